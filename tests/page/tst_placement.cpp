// Placing components on a page: the tool strip, the rubber band, numbering, selecting and
// moving, the focus handles, the context menus and deleting.

#include "page_helper.h"

#include "document/lessoncomponent.h"
#include "page/componentediting.h"
#include "page/rubberbandoverlay.h"
#include "page/textediting.h"
#include "page/toolstrip.h"
#include "text/gbk.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagecomponents.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;
using widgets::ComponentKind;
using SelectedKind = editor::PageWindowState::SelectedKind;
using Attributes = QList<std::pair<QString, QString>>;

// Drives a shown page window with synthetic mouse events and checks what placing, selecting,
// moving, resizing and deleting components does to the widgets, the selection state, the stored
// document and the media log. The helpers in the anonymous namespace look up the eight focus
// handles and compute where they belong, read an element's attributes back out of the GBK-encoded
// project bytes, and arm a tool and drag a band across the page surface. Each test builds a
// PageFixture, adds pages and components to its document, opens a ShownWindow over it, and then
// acts. Compares are made against both the widgets and the stored attributes, so geometry must
// agree in both places. The macro registers ComponentKind with Qt's meta-type system so it can be
// held in a QVariant.
Q_DECLARE_METATYPE(ComponentKind)

namespace {

// Searches only the page surface's children by object name and returns null when no handle has
// that name; every caller dereferences the result directly, so the name must be one of
// handleNames.
QLabel *handle(PageWindow &window, const QString &name)
{
    return boardOf(window)->findChild<QLabel *>(name);
}

// The order matters: index i here pairs with index i of handlePositions, which places them
// top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
const QStringList handleNames{QStringLiteral("左上标签"), QStringLiteral("上标签"),
                              QStringLiteral("右上标签"), QStringLiteral("左标签"),
                              QStringLiteral("右标签"),   QStringLiteral("左下标签"),
                              QStringLiteral("下标签"),   QStringLiteral("右下标签")};

// Where the eight handles belong around a control of that geometry.
QList<QPoint> handlePositions(const QRect &g)
{
    // For g = (100, 100, 80, 60) this gives (94, 94), (137, 94), (181, 94), (94, 128), (181, 128),
    // (94, 161), (137, 161), (181, 161); the halves are taken in floating point and then
    // truncated, so an odd width of 81 still yields 137 for the middle column.
    const int l = g.x(), t = g.y(), w = g.width(), h = g.height();
    return {{l - 6, t - 6},
            {int(l + w / 2.0 - 3), t - 6},
            {l + w + 1, t - 6},
            {l - 6, int(t + h / 2.0 - 2)},
            {l + w + 1, int(t + h / 2.0 - 2)},
            {l - 6, t + h + 1},
            {int(l + w / 2.0 - 3), t + h + 1},
            {l + w + 1, t + h + 1}};
}

void verifyHandlesAround(PageWindow &window, const QRect &geometry)
{
    // On a failing check the QTest macros return only from this helper, so the calling test keeps
    // running and may report further mismatches.
    const QList<QPoint> expected = handlePositions(geometry);
    for (int i = 0; i < handleNames.size(); ++i) {
        QLabel *h = handle(window, handleNames[i]);
        // The handle's object name is the failure message, which tells which of the eight handles
        // is hidden.
        QVERIFY2(h->isVisible(), qPrintable(handleNames[i]));
        QCOMPARE(h->pos(), expected[i]);
    }
}

// Used after deletions, where the selection may name nothing and all handles are expected hidden.
bool anyHandleVisible(PageWindow &window)
{
    for (const QString &name : handleNames) {
        if (handle(window, name)->isVisible())
            return true;
    }
    return false;
}

// The attributes of an element as stored, in their order.
Attributes storedAttributes(const ProjectDocument &document, const QString &name)
{
    // The document serialises to GBK bytes, so they are decoded before any matching; a regex on
    // raw bytes would miss the element names.
    const QString xml = text::fromGbk(document.toBytes());
    // Matches the first "<name" followed by zero or more space-separated key="value" pairs and an
    // optional "/" before ">"; capture 1 holds the whole run of pairs, e.g. ' 左边="120" 顶边="90"'
    // for a tag written as <图片框1 左边="120" 顶边="90"/>.
    const QRegularExpression tag(u'<' + name + QStringLiteral("((?: [^ =]+=\"[^\"]*\")*)/?>"));
    const QRegularExpressionMatch match = tag.match(xml);
    Attributes attributes;
    // An element that is absent yields an empty list, which compares unequal to any expected
    // geometry.
    if (!match.hasMatch())
        return attributes;
    // Static so the pair pattern is compiled once; each match splits one key="value" and keeps the
    // stored order, which the tests compare exactly.
    static const QRegularExpression pair(QStringLiteral(" ([^ =]+)=\"([^\"]*)\""));
    for (auto it = pair.globalMatch(match.captured(1)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        attributes.append({m.captured(1), m.captured(2)});
    }
    return attributes;
}

// Gives the four geometry attributes in the order the document stores them first, so tests can
// compare them against the head of storedAttributes, or the whole list for kinds with no
// attributes of their own.
Attributes geometryAttributes(const QRect &g)
{
    return {{QStringLiteral("左边"), QString::number(g.x())},
            {QStringLiteral("顶边"), QString::number(g.y())},
            {QStringLiteral("宽度"), QString::number(g.width())},
            {QStringLiteral("高度"), QString::number(g.height())}};
}

// The release reports no buttons still held, as a real release would, so the window sees a
// complete right click at one point.
void rightPress(QWidget *widget, const QPoint &at)
{
    sendMouse(widget, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    sendMouse(widget, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
}

// Indices follow the strip's buttons as the tool strip test lists them: 0 cancels the selection
// tool, then text box, picture box, video, music and animation box.
void chooseTool(PageWindow &window, int index)
{
    auto *strip = window.findChild<editor::ToolStrip *>(QStringLiteral("工具条1"));
    QTest::mouseClick(strip->button(index), Qt::LeftButton);
}

// Arms the tool and drags a band on the page surface from a to b.
void drawBand(PageWindow &window, int tool, const QPoint &a, const QPoint &b)
{
    // The move to the midpoint gives the band an intermediate size before its final one; for a =
    // (120, 90) and b = (320, 200) it passes through (220, 145).
    chooseTool(window, tool);
    QWidget *board = boardOf(window);
    sendMouse(board, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, a);
    sendMouse(board, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, (a + b) / 2);
    sendMouse(board, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, b);
    sendMouse(board, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, b);
}

// Returns the first control whose tag matches, or null; the tests' tags are the kind's hundred
// plus the box number, such as 202 for picture box 2 or 612 for text box 12.
template <typename T> T *byTag(const QList<T *> &list, int tag)
{
    for (T *control : list) {
        if (widgets::tagOf(control) == tag)
            return control;
    }
    return nullptr;
}

// The page window shown and active, as the user works in it.
struct ShownWindow {
    // Owns the window so it is destroyed when the test function returns, after every check on it.
    std::unique_ptr<PageWindow> window;
    explicit ShownWindow(PageFixture &f) : window(f.openWindow())
    {
        window->show();
        window->activateWindow();
        // A window that never becomes active only logs a warning; the test carries on and its own
        // checks decide the outcome.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the page window did not become active");
    }
    // Lets tests write window->member and *window as if holding the PageWindow itself.
    PageWindow *operator->() const { return window.get(); }
    PageWindow &operator*() const { return *window; }
};

} // namespace

// Each private slot is one test function run by QTEST_MAIN; a slot ending in _data supplies the
// rows that its namesake fetches with QFETCH.
class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void toolStripArmsTheSurface();
    void bandCreatesEachKind_data();
    void bandCreatesEachKind();
    void bandDirectionsAndClicks_data();
    void bandDirectionsAndClicks();
    void bandLeavesNoTrace();
    void smallestFreeNumbers();
    void musicBoxesGrowThePlayerList();
    void clickSelectsExactlyItsItem();
    void clickAndRightClickChangeNothing();
    void dragMovesLive();
    void handlesResizeInTheirDirections_data();
    void handlesResizeInTheirDirections();
    void textBoxResizeMovesItsEditor();
    void newTextBoxesNumberAfterUneditedOnes();
    void deletingSelectsFirstOrHidesHandles();
    void deletingMusicBoxes();
    void staleSelectionDoesNothing();
    void musicMenuPlaysAndStops();
    void animationMenuPlaysAndStops();
};

void PlacementTest::toolStripArmsTheSurface()
{
    // A page with one picture box, which starts selected, so the last block can check that an
    // unarmed press keeps that selection.
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"));
    ShownWindow window(f);

    auto *panel = window->findChild<QWidget *>(QStringLiteral("属性画板"));
    auto *strip = panel->findChild<editor::ToolStrip *>(QStringLiteral("工具条1"));
    QVERIFY(strip);
    // The strip sits in the property panel, and the loop below checks that each button's
    // bottom-right corner, mapped into the panel, falls inside the strip's geometry, so all six
    // buttons fit within it.
    QCOMPARE(strip->geometry(), QRect(5, 15, 124, 68));
    const QStringList hints{QStringLiteral("取消选择"), QStringLiteral("文本框"),
                            QStringLiteral("图片框"),   QStringLiteral("视频播放框"),
                            QStringLiteral("音乐"),     QStringLiteral("矢量动画框")};
    for (int i = 0; i < hints.size(); ++i) {
        QVERIFY(strip->button(i)->isCheckable());
        QCOMPARE(strip->button(i)->toolTip(), hints[i]);
        QVERIFY(strip->geometry().contains(
            strip->mapToParent(strip->button(i)->geometry().bottomRight())));
    }
    // The window opens with the first tool checked and an arrow cursor over the page surface.
    QCOMPARE(strip->checkedIndex(), 0);
    QWidget *board = boardOf(*window);
    QCOMPARE(board->cursor().shape(), Qt::ArrowCursor);

    // Arming the video tool switches the surface to a cross cursor and records index 3 both in the
    // page state and in the strip.
    chooseTool(*window, 3);
    QCOMPARE(board->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(window->pageState().currentTool, 3);
    QCOMPARE(strip->checkedIndex(), 3);
    chooseTool(*window, 0);
    QCOMPARE(board->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(window->pageState().currentTool, 3); // the tool keeps its index
    // Unarmed, a press on the surface creates nothing and keeps the selection.
    dragBy(board, QPoint(400, 400), {QPoint(50, 50)});
    QCOMPARE(window->pageState().components.videoBoards.size(), 0);
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("图片框1"));
    QCOMPARE(window->pageState().selectedTag, 201);
    QVERIFY(!f.state.isModified());
}

// Each row gives the tool index, the element name the band creates, its tag, its initial text and
// the attributes stored after the four geometry ones.
void PlacementTest::bandCreatesEachKind_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("elementText");
    QTest::addColumn<Attributes>("ownAttributes");

    // The text box's chooser data differs from its tag: the test expects 101 in the chooser but
    // 601 as selectedTag.
    QTest::newRow("text box") << 1 << QStringLiteral("文本框1") << 601
                              << QStringLiteral("双击修改文本内容")
                              << Attributes{{QStringLiteral("对齐方式"), QStringLiteral("0")},
                                            {QStringLiteral("允许多行"), QStringLiteral("真")},
                                            {QStringLiteral("文本颜色"), QStringLiteral("0")},
                                            {QStringLiteral("字体"),
                                             QStringLiteral("宋体,18,假,假,假,假")}};
    QTest::newRow("picture box") << 2 << QStringLiteral("图片框1") << 201 << QStringLiteral("无")
                                 << Attributes{
                                        {QStringLiteral("边框"), QStringLiteral("0")},
                                        {QStringLiteral("背景颜色"), QStringLiteral("16777215")},
                                        {QStringLiteral("显示方式"), QStringLiteral("1")},
                                        {QStringLiteral("播放动画"), QStringLiteral("假")}};
    QTest::newRow("video box") << 3 << QStringLiteral("视频框1") << 301 << QStringLiteral("无")
                               << Attributes{
                                      {QStringLiteral("边框"), QStringLiteral("0")},
                                      {QStringLiteral("背景颜色"), QStringLiteral("0")},
                                      {QStringLiteral("播放方式"), QStringLiteral("自动播放")},
                                      {QStringLiteral("播放次数"), QStringLiteral("1")}};
    QTest::newRow("music box") << 4 << QStringLiteral("音乐框1") << 401 << QStringLiteral("无")
                               << Attributes{
                                      {QStringLiteral("播放方式"), QStringLiteral("点击后播放")},
                                      {QStringLiteral("播放次数"), QStringLiteral("1")},
                                      {QStringLiteral("全局播放"), QStringLiteral("假")}};
    // The animation box stores nothing beyond its geometry, so its expected attribute list is
    // exactly the geometry list.
    QTest::newRow("animation box")
        << 5 << QStringLiteral("动画框1") << 501 << QStringLiteral("无") << Attributes{};
}

void PlacementTest::bandCreatesEachKind()
{
    QFETCH(int, tool);
    QFETCH(QString, name);
    QFETCH(int, tag);
    QFETCH(QString, elementText);
    QFETCH(Attributes, ownAttributes);

    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addPage(f.doc, 2);
    ShownWindow window(f);
    // Rendering page 2 makes it the target, so the new element is looked up under "页面2"; the
    // prompter is cleared so only prompts raised by the band count.
    window->renderPage(2);
    f.prompter.clear();

    const QRect rect(120, 90, 200, 110);
    // The end point is built from width and height rather than rect.bottomRight(), which is one
    // pixel short on each axis; dragging from (120, 90) to (320, 200) yields a 200 × 110 box.
    drawBand(*window, tool, rect.topLeft(), rect.topLeft() + QPoint(rect.width(), rect.height()));

    const QString path = QStringLiteral("@1/页面2/") + name;
    QCOMPARE(f.document().text(path), elementText);
    // Geometry comes first and the kind's own attributes follow, in that exact order.
    QCOMPARE(storedAttributes(f.document(), name), geometryAttributes(rect) + ownAttributes);
    QVERIFY(f.state.isModified());
    QCOMPARE(window->chooser()->currentText(), name);
    // For the text box the chooser carries 101 rather than its tag, as the data comment notes.
    QCOMPARE(window->chooser()->currentData().toInt(), tool == 1 ? 101 : tag);
    QCOMPARE(window->pageState().selectedTag, tag);
    QWidget *control = window->selectedControl();
    QVERIFY(control);
    QVERIFY(control->isVisible());
    QCOMPARE(control->geometry(), rect);
    verifyHandlesAround(*window, rect);
    // Once the box is placed the tool falls back: arrow cursor, first button checked, band overlay
    // hidden.
    QCOMPARE(boardOf(*window)->cursor().shape(), Qt::ArrowCursor);
    auto *strip = window->findChild<editor::ToolStrip *>(QStringLiteral("工具条1"));
    QCOMPARE(strip->checkedIndex(), 0);
    QVERIFY(!window->findChild<editor::RubberBandOverlay *>()->isVisible());
    // A text box has no editor until editorFor is asked; the editor it returns then becomes the
    // selected editor, hidden, with the label's geometry and text, and multi-line.
    if (tool == 1) {
        // The new box has no editor until editing starts; the one made then lies on the label.
        QVERIFY(!window->selectedTextEditor());
        auto *editor =
            window->textEditing().editorFor(qobject_cast<widgets::TransparentLabel *>(control));
        QVERIFY(editor);
        QCOMPARE(window->selectedTextEditor(), editor);
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->geometry(), rect);
        QCOMPARE(editor->toPlainText(), QStringLiteral("双击修改文本内容"));
        QVERIFY(editor->isMultiLine());
        QCOMPARE(qobject_cast<QLabel *>(control)->text(), QStringLiteral("双击修改文本内容"));
    }
    // Only a music box adds an entry to the media player list.
    QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(tool == 4 ? 1 : 0));
    QVERIFY(f.prompter.prompts().isEmpty());
}

void PlacementTest::bandDirectionsAndClicks_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");

    // Each direction normalises to the same rectangle: from (260, 150) to (100, 80) still gives
    // left 100, top 80, width 260 − 100 = 160, height 150 − 80 = 70.
    QTest::newRow("down-right") << QPoint(100, 80) << QPoint(260, 150) << QRect(100, 80, 160, 70);
    QTest::newRow("up-left") << QPoint(260, 150) << QPoint(100, 80) << QRect(100, 80, 160, 70);
    QTest::newRow("up-right") << QPoint(100, 150) << QPoint(260, 80) << QRect(100, 80, 160, 70);
    // A press and release at one point makes a 0 × 0 box at that point.
    QTest::newRow("click") << QPoint(300, 200) << QPoint(300, 200) << QRect(300, 200, 0, 0);
}

void PlacementTest::bandDirectionsAndClicks()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);

    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // The text box sits far from every band, so the presses land on the bare surface.
    addTextBox(f.doc, 1, 1, QStringLiteral("x"), QRect(600, 10, 50, 30));
    ShownWindow window(f);
    chooseTool(*window, 2);
    QWidget *board = boardOf(*window);
    sendMouse(board, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    // The click row sends no move at all, so the release alone must finish the band.
    if (from != to)
        sendMouse(board, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    sendMouse(board, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);

    QCOMPARE(window->pageState().components.pictureBoxes.size(), 1);
    QCOMPARE(window->pageState().components.pictureBoxes.first()->geometry(), expected);
    // Only the first four attributes, the geometry, are checked; the picture box's own ones were
    // checked in bandCreatesEachKind.
    QCOMPARE(storedAttributes(f.document(), QStringLiteral("图片框1")).mid(0, 4),
             geometryAttributes(expected));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("图片框1"));
    verifyHandlesAround(*window, expected);
}

void PlacementTest::bandLeavesNoTrace()
{
    PageFixture f;
    newProject(f.doc);
    // A page background and a selected picture box at (700, 500) give the surface real pixels to
    // disturb and handles that later move away.
    addPage(f.doc, 1, QStringLiteral("#背景3"));
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"), QRect(700, 500, 40, 40));
    ShownWindow window(f);
    QWidget *board = boardOf(*window);
    // Snapshot of the surface before the band, against which the outline and any leftovers are
    // measured.
    const QImage before = board->grab().toImage();

    chooseTool(*window, 3);
    const QPoint a(100, 100);
    const QPoint b(300, 220);
    sendMouse(board, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, a);
    // The first move overshoots to (400, 300) and the second shrinks the band back to b, so the
    // overlay must follow a band that gets smaller.
    sendMouse(board, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(400, 300));
    sendMouse(board, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, b);
    auto *band = window->findChild<editor::RubberBandOverlay *>();
    // QRect(a, b) includes both corners, so the band is 201 × 121 while the box created later is
    // 200 × 120.
    QCOMPARE(band->band(), QRect(a, b));
    // The outline shows along the band's edges and nowhere else.
    const QImage during = board->grab().toImage();
    // Counts changed pixels along the top edge y = 100 from x = 100 to 300; more than a quarter of
    // the 200-pixel span must differ, which passes for a dashed or patterned outline too.
    int changedOnEdge = 0;
    for (int x = a.x(); x <= b.x(); ++x)
        changedOnEdge += during.pixel(x, a.y()) != before.pixel(x, a.y());
    QVERIFY2(changedOnEdge > (b.x() - a.x()) / 4, qPrintable(QString::number(changedOnEdge)));
    QCOMPARE(during.pixel(350, 260), before.pixel(350, 260)); // beyond the band's last position
    QCOMPARE(during.pixel(200, 150), before.pixel(200, 150)); // inside: only an outline

    sendMouse(board, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, b);
    const QImage after = board->grab().toImage();
    // Outside the new video box (100, 100, 200 × 120) and the handles that moved from the old
    // selection to it, the page looks as before; the band's right and bottom edges lie just
    // outside the box.
    const QRect box(100, 100, 200, 120);
    // Seven pixels around a box cover its handles, whose outer corners lie 6 pixels before and a
    // few pixels after the edges; for the new box this excludes x 93 to 306 and y 93 to 226.
    const QRect oldHandles = QRect(700, 500, 40, 40).adjusted(-7, -7, 7, 7);
    const QRect newHandles = box.adjusted(-7, -7, 7, 7);
    int traces = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (after.pixel(x, y) != before.pixel(x, y) && !oldHandles.contains(x, y) &&
                !newHandles.contains(x, y))
                ++traces;
        }
    }
    QCOMPARE(traces, 0);
    // Row y = 220, the band's bottom edge, falls inside the excluded handle area above, so it is
    // checked separately here.
    for (int x = a.x(); x <= b.x(); ++x)
        QCOMPARE(after.pixel(x, b.y()), before.pixel(x, b.y()));
}

void PlacementTest::smallestFreeNumbers()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // Picture boxes 1 and 3 and text boxes 1 and 2 exist, so the smallest free numbers are picture
    // box 2, then 4, and text box 3.
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"));
    addPictureBox(f.doc, 1, 3, QStringLiteral("无"));
    addTextBox(f.doc, 1, 1, QStringLiteral("a"), QRect(10, 300, 50, 30));
    addTextBox(f.doc, 1, 2, QStringLiteral("b"), QRect(10, 400, 50, 30));
    ShownWindow window(f);

    drawBand(*window, 2, QPoint(200, 200), QPoint(240, 240));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("图片框2"));
    drawBand(*window, 2, QPoint(300, 200), QPoint(340, 240));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("图片框4"));
    QVERIFY(f.document().text(QStringLiteral("@1/页面1/图片框2")));
    QVERIFY(f.document().text(QStringLiteral("@1/页面1/图片框4")));

    drawBand(*window, 1, QPoint(400, 200), QPoint(440, 240));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("文本框3"));
    // The chooser carries 103 for text box 3, matching the 101 seen for text box 1.
    QCOMPARE(window->chooser()->currentData().toInt(), 103);
    QStringList items;
    for (int i = 0; i < window->chooser()->count(); ++i)
        items.append(window->chooser()->itemText(i));
    // The chooser must keep its items sorted after insertions; 7 counts the four added boxes plus
    // the three drawn ones.
    QStringList sorted = items;
    sorted.sort();
    QCOMPARE(items, sorted);
    QCOMPARE(items.size(), 7);
}

void PlacementTest::musicBoxesGrowThePlayerList()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // Adding music box 2 alone already makes the player list two long, so the list reaches the
    // highest box number.
    addMusicBox(f.doc, 1, 2, QStringLiteral("无"));
    ShownWindow window(f);
    QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(2));

    // Number 1 is free: the list already holds it.
    drawBand(*window, 4, QPoint(100, 100), QPoint(132, 132));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("音乐框1"));
    QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(2));
    // Number 3 grows it by one.
    drawBand(*window, 4, QPoint(200, 100), QPoint(232, 132));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("音乐框3"));
    QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(3));
    // The player for box 3 exists once that box has been placed.
    QVERIFY(window->musicPlayer(3));
}

void PlacementTest::clickSelectsExactlyItsItem()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // Numbers 12 and 1 share a leading digit; the sequence 1, 12, 1 checks that each click lands
    // on the label's own chooser item and that going back to 1 works.
    addTextBox(f.doc, 1, 12, QStringLiteral("十二"), QRect(10, 10, 100, 40));
    addTextBox(f.doc, 1, 1, QStringLiteral("一"), QRect(10, 100, 100, 40));
    ShownWindow window(f);
    const auto &labels = window->pageState().components.textLabels;

    for (const int number : {1, 12, 1}) {
        QWidget *label = byTag(labels, 600 + number);
        // A press at (5, 5) with no intermediate points, so the label is selected without being
        // moved.
        dragBy(label, QPoint(5, 5), {});
        QCOMPARE(window->chooser()->currentText(),
                 QStringLiteral("文本框") + QString::number(number));
        QCOMPARE(window->pageState().selectedKind, SelectedKind::TextBox);
        QCOMPARE(window->pageState().selectedTag, 600 + number);
        verifyHandlesAround(*window, label->geometry());
    }
}

void PlacementTest::clickAndRightClickChangeNothing()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addVideoBox(f.doc, 1, 1, QStringLiteral("无"), QRect(300, 50, 160, 120));
    addPictureBox(f.doc, 1, 2, QStringLiteral("无"), QRect(50, 60, 100, 80));
    ShownWindow window(f);
    // Picture box 2 has tag 202; the video box, number 1, has tag 301.
    QWidget *picture = byTag(window->pageState().components.pictureBoxes, 202);

    // A plain click selects and changes nothing: the project stays unmodified.
    const QByteArray before = f.bytes();
    dragBy(picture, QPoint(10, 10), {});
    QVERIFY(!f.state.isModified());
    QCOMPARE(f.bytes(), before);
    QCOMPARE(picture->geometry(), QRect(50, 60, 100, 80));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("图片框2"));

    // A right press selects and shows the kind's menu 3 pixels right and down; no dirty flag.
    f.state.undoStack.setClean();
    QWidget *video = byTag(window->pageState().components.videoBoards, 301);
    rightPress(video, QPoint(20, 30));
    QVERIFY(!f.state.isModified());
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("视频框1"));
    verifyHandlesAround(*window, video->geometry());
    QMenu *menu = window->editing().contextMenu(ComponentKind::VideoBox);
    QVERIFY(menu->isVisible());
    // The menu opens 3 pixels right and below the press point in global coordinates.
    QCOMPARE(menu->pos(), video->mapToGlobal(QPoint(20, 30)) + QPoint(3, 3));
    QCOMPARE(menu->objectName(), QStringLiteral("视频"));
    QStringList items;
    // Separators become "-" so the menu's order, separators included, compares as one list.
    for (QAction *action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    const QStringList order{QStringLiteral("置于顶层"), QStringLiteral("置于底层"),
                            QStringLiteral("-"), QStringLiteral("删除")};
    QCOMPARE(items, (QStringList{QStringLiteral("播放"), QStringLiteral("-")} + order));
    // "播放" of a video box does nothing.
    const QByteArray saved = f.bytes();
    menu->actions().first()->trigger();
    menu->hide();
    QCOMPARE(f.bytes(), saved);
    QVERIFY(!f.state.isModified());
    QCOMPARE(window->pageState().components.videoBoards.size(), 1);

    // The other kinds' menus share the trailing "order" items; the picture box's menu has nothing
    // before them.
    const QList<std::pair<ComponentKind, QStringList>> menus{
        {ComponentKind::TextBox, QStringList{QStringLiteral("编辑"), QStringLiteral("-")} + order},
        {ComponentKind::PictureBox, order},
        {ComponentKind::MusicBox, QStringList{QStringLiteral("播放"), QStringLiteral("-")} + order},
        {ComponentKind::AnimationBox,
         QStringList{QStringLiteral("播放"), QStringLiteral("转换为视频"), QStringLiteral("-")} +
             order},
    };
    for (const auto &[kind, expected] : menus) {
        QStringList texts;
        for (QAction *action : window->editing().contextMenu(kind)->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, expected);
    }
}

void PlacementTest::dragMovesLive()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addAnimationBox(f.doc, 1, 1, QStringLiteral("无"), QRect(600, 200, 200, 150));
    addTextBox(f.doc, 1, 1, QStringLiteral("文字"), QRect(10, 20, 200, 60));
    ShownWindow window(f);

    // The animation frame starts at (600, 200); the text box is at (10, 20).
    QWidget *frame = window->pageState().components.animationFrames.first();
    // The frame moves during the drag, so positions are kept in global coordinates and mapped back
    // into the frame for each event.
    const QPoint start = frame->mapToGlobal(QPoint(30, 30));
    sendMouse(frame, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(30, 30));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("动画框1"));
    sendMouse(frame, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
              frame->mapFromGlobal(start + QPoint(-40, 25)));
    // A move of (−40, 25) puts the frame at (560, 225) while the button is still held, and nothing
    // is written yet.
    QCOMPARE(frame->pos(), QPoint(560, 225)); // follows the pointer before the release
    QVERIFY(!f.state.isModified());
    sendMouse(frame, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
              frame->mapFromGlobal(start + QPoint(-100, -50)));
    sendMouse(frame, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
              frame->mapFromGlobal(start + QPoint(-100, -50)));
    // The release at (−100, −50) leaves the frame at (500, 150), and only then does the document
    // store it and become modified.
    QCOMPARE(frame->geometry(), QRect(500, 150, 200, 150));
    QCOMPARE(storedAttributes(f.document(), QStringLiteral("动画框1")),
             geometryAttributes(QRect(500, 150, 200, 150)));
    QVERIFY(f.state.isModified());
    verifyHandlesAround(*window, frame->geometry());

    // A text box that has been edited: the label moves, its hidden editor follows at the release.
    auto *label = window->pageState().components.textLabels.first();
    // Asking for the editor here creates it, so the label now has a hidden editor that must follow
    // the drag.
    QWidget *editor = window->textEditing().editorFor(label);
    dragBy(label, QPoint(5, 5), {QPoint(20, 20), QPoint(33, 44)});
    // The label ends at (43, 64), its start (10, 20) plus the last point (33, 44); the editor gets
    // the same geometry and stays hidden.
    QCOMPARE(label->geometry(), QRect(43, 64, 200, 60));
    QCOMPARE(editor->geometry(), QRect(43, 64, 200, 60));
    QVERIFY(!editor->isVisible());
    // Only the position changes in the document; the text stays as it was.
    QCOMPARE(f.document().attribute(QStringLiteral("@1/页面1/文本框1"), QStringLiteral("顶边")),
             QStringLiteral("64"));
    QCOMPARE(f.document().text(QStringLiteral("@1/页面1/文本框1")), QStringLiteral("文字"));
    // After the drag the focus sink holds keyboard focus.
    QVERIFY(window->focusSink()->hasFocus());
}

void PlacementTest::handlesResizeInTheirDirections_data()
{
    QTest::addColumn<QString>("handleName");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("expected");

    // The box starts at 100, 100, 80 × 60; each handle is dragged by (10, 7).
    QTest::newRow("top-left") << QStringLiteral("左上标签") << QPoint(10, 7)
                              << QRect(110, 107, 70, 53);
    // Dragging the top handle by (10, 7) moves only the top edge: the horizontal part is ignored
    // and the height drops from 60 to 53.
    QTest::newRow("top") << QStringLiteral("上标签") << QPoint(10, 7) << QRect(100, 107, 80, 53);
    QTest::newRow("top-right") << QStringLiteral("右上标签") << QPoint(10, 7)
                               << QRect(100, 107, 90, 53);
    QTest::newRow("left") << QStringLiteral("左标签") << QPoint(10, 7) << QRect(110, 100, 70, 60);
    QTest::newRow("right") << QStringLiteral("右标签") << QPoint(10, 7) << QRect(100, 100, 90, 60);
    QTest::newRow("bottom-left") << QStringLiteral("左下标签") << QPoint(10, 7)
                                 << QRect(110, 100, 70, 67);
    QTest::newRow("bottom") << QStringLiteral("下标签") << QPoint(10, 7) << QRect(100, 100, 80, 67);
    QTest::newRow("bottom-right") << QStringLiteral("右下标签") << QPoint(10, 7)
                                  << QRect(100, 100, 90, 67);
    // An edge pulled over the opposite one stops there.
    QTest::newRow("left past right")
        << QStringLiteral("左标签") << QPoint(200, 0) << QRect(180, 100, 0, 60);
    QTest::newRow("top past bottom")
        << QStringLiteral("上标签") << QPoint(0, 90) << QRect(100, 160, 80, 0);
}

void PlacementTest::handlesResizeInTheirDirections()
{
    QFETCH(QString, handleName);
    QFETCH(QPoint, offset);
    QFETCH(QRect, expected);

    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // Every row starts from the same 80 × 60 box at (100, 100), which is the only component and so
    // starts selected.
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"), QRect(100, 100, 80, 60));
    ShownWindow window(f);
    QWidget *picture = window->pageState().components.pictureBoxes.first();
    QLabel *h = handle(*window, handleName);

    // The handle itself moves as the box is resized, so the target is computed globally from the
    // press point and mapped back into the handle.
    const QPoint start = h->mapToGlobal(QPoint(2, 2));
    sendMouse(h, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(2, 2));
    sendMouse(h, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, h->mapFromGlobal(start + offset));
    // The box follows the handle before the release without modifying the project; the release
    // writes it.
    QCOMPARE(picture->geometry(), expected); // live
    QVERIFY(!f.state.isModified());
    sendMouse(h, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
              h->mapFromGlobal(start + offset));
    QCOMPARE(picture->geometry(), expected);
    QVERIFY(f.state.isModified());
    QCOMPARE(storedAttributes(f.document(), QStringLiteral("图片框1")).mid(0, 4),
             geometryAttributes(expected));
    // After the release the handles sit around the new geometry, including a zero-sized one.
    verifyHandlesAround(*window, expected);
}

void PlacementTest::textBoxResizeMovesItsEditor()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 2, QStringLiteral("甲"), QRect(40, 40, 120, 50));
    ShownWindow window(f);
    // The only text box starts selected, so selectedControl returns its label.
    auto *label = qobject_cast<widgets::TransparentLabel *>(window->selectedControl());
    // An editor made before (the box was edited) follows the label.
    QWidget *editor = window->textEditing().editorFor(label);
    QLabel *h = handle(*window, QStringLiteral("右下标签"));

    dragBy(h, QPoint(2, 2), {QPoint(15, 10), QPoint(60, 30)});
    // Dragging the bottom-right handle by the last point (60, 30) grows 120 × 50 to 180 × 80 at
    // the same top-left, and the editor takes the label's geometry.
    QCOMPARE(label->geometry(), QRect(40, 40, 180, 80));
    QCOMPARE(editor->geometry(), label->geometry());
    QCOMPARE(storedAttributes(f.document(), QStringLiteral("文本框2")).mid(0, 4),
             geometryAttributes(QRect(40, 40, 180, 80)));
    QVERIFY(f.state.isModified());

    // Editing afterwards shows the editor exactly over the label.
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(window->selectedTextEditor(), editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->geometry(), QRect(40, 40, 180, 80));
}

void PlacementTest::newTextBoxesNumberAfterUneditedOnes()
{
    // Text boxes 1 and 3 exist, neither edited: new ones take 2, then 4.
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("一"), QRect(10, 10, 100, 40));
    addTextBox(f.doc, 1, 3, QStringLiteral("三"), QRect(10, 60, 100, 40));
    ShownWindow window(f);
    // The same band is drawn twice; each time the new box takes the smallest free number and its
    // initial text.
    for (const QString &name : {QStringLiteral("文本框2"), QStringLiteral("文本框4")}) {
        drawBand(*window, 1, QPoint(300, 300), QPoint(400, 350));
        QCOMPARE(window->chooser()->currentText(), name);
        QCOMPARE(f.document().text(QStringLiteral("@1/页面1/") + name),
                 QStringLiteral("双击修改文本内容"));
    }
    // The boxes that were there keep their texts.
    QCOMPARE(f.document().text(QStringLiteral("@1/页面1/文本框1")), QStringLiteral("一"));
    QCOMPARE(f.document().text(QStringLiteral("@1/页面1/文本框3")), QStringLiteral("三"));
    QCOMPARE(window->pageState().components.textLabels.size(), 4);
    // No editor exists for any of the four boxes, since none was edited and editorFor was never
    // asked.
    QVERIFY(window->pageState().components.textEditors.isEmpty());
}

void PlacementTest::deletingSelectsFirstOrHidesHandles()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("x"), QRect(10, 10, 60, 30));
    addPictureBox(f.doc, 1, 2, QStringLiteral("无"), QRect(200, 10, 60, 30));
    addVideoBox(f.doc, 1, 1, QStringLiteral("无"), QRect(300, 10, 60, 30));
    ShownWindow window(f);
    // A reference to the live component lists, so the checks below see each deletion as it
    // happens.
    const auto &c = window->pageState().components;

    // Deleting one of several makes the chooser's first item (sorted) the selection.
    QWidget *video = c.videoBoards.first();
    rightPress(video, QPoint(5, 5));
    // The last action of each kind's menu deletes the selected component.
    window->editing().contextMenu(ComponentKind::VideoBox)->actions().last()->trigger();
    QVERIFY(f.state.isModified());
    QVERIFY(c.videoBoards.isEmpty());
    QVERIFY(!f.document().text(QStringLiteral("@1/页面1/视频框1")));
    QCOMPARE(window->chooser()->count(), 2);
    // The remaining items are sorted, and picture box 2 comes first, so it becomes the selection
    // with tag 202 and handles around its geometry.
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("图片框2"));
    QCOMPARE(window->pageState().selectedTag, 202);
    verifyHandlesAround(*window, QRect(200, 10, 60, 30));

    // A text box goes with its editor (made when it was edited).
    QVERIFY(window->textEditing().editorFor(c.textLabels.first()));
    rightPress(c.textLabels.first(), QPoint(5, 5));
    window->editing().contextMenu(ComponentKind::TextBox)->actions().last()->trigger();
    QVERIFY(c.textLabels.isEmpty());
    QVERIFY(c.textEditors.isEmpty());
    QVERIFY(!f.document().text(QStringLiteral("@1/页面1/文本框1")));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("图片框2"));

    // The page's last component: no current item, the handles hidden.
    rightPress(c.pictureBoxes.first(), QPoint(5, 5));
    window->editing().contextMenu(ComponentKind::PictureBox)->actions().last()->trigger();
    QVERIFY(window->pageState().components.isEmpty());
    QCOMPARE(window->chooser()->count(), 0);
    QCOMPARE(window->chooser()->currentIndex(), -1);
    QVERIFY(!anyHandleVisible(*window));
    QCOMPARE(f.document().childNames(QStringLiteral("@1/页面1")), QStringList());
}

void PlacementTest::deletingMusicBoxes()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addMusicBox(f.doc, 1, 1, QStringLiteral("无"), QRect(10, 10, 32, 32));
    addMusicBox(f.doc, 1, 2, QStringLiteral("无"), QRect(60, 10, 32, 32));
    addMusicBox(f.doc, 1, 3, QStringLiteral("无"), QRect(110, 10, 32, 32));
    ShownWindow window(f);
    // The three music buttons have tags 401, 402 and 403; the media log is cleared so only the
    // deletions' calls are counted.
    const auto &buttons = window->pageState().components.musicButtons;
    QMenu *menu = window->editing().contextMenu(ComponentKind::MusicBox);
    f.mediaLog.clear();

    // A middle one: its player is stopped and closed and stays in the list.
    rightPress(byTag(buttons, 402), QPoint(5, 5));
    menu->actions().last()->trigger();
    QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(3));
    QCOMPARE(f.mediaLog.filter(QStringLiteral("2 stop")).size(), 1);
    QVERIFY(f.mediaLog.contains(QStringLiteral("2 close")));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("音乐框1"));

    // The last one shortens the list.
    rightPress(byTag(buttons, 403), QPoint(5, 5));
    menu->actions().last()->trigger();
    QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(2));
    QVERIFY(f.mediaLog.contains(QStringLiteral("3 close")));

    // A new music box reuses number 2 and its entry.
    drawBand(*window, 4, QPoint(300, 300), QPoint(332, 332));
    QCOMPARE(window->chooser()->currentText(), QStringLiteral("音乐框2"));
    QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(2));
}

void PlacementTest::staleSelectionDoesNothing()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("x"), QRect(10, 10, 60, 30));
    ShownWindow window(f);
    // Deleting the only component leaves selectedKind at TextBox, although nothing with that kind
    // and tag remains.
    rightPress(window->pageState().components.textLabels.first(), QPoint(5, 5));
    QMenu *menu = window->editing().contextMenu(ComponentKind::TextBox);
    menu->actions().last()->trigger();
    QVERIFY(window->pageState().components.isEmpty());
    QCOMPARE(window->pageState().selectedKind, SelectedKind::TextBox);

    // The old kind and tag name nothing: every handler that would look it up does nothing.
    f.state.undoStack.setClean();
    // The bytes after the deletion; every call below must leave them unchanged.
    const QByteArray saved = f.bytes();
    QVERIFY(!window->selectedControl());
    QVERIFY(!window->selectedTextEditor());
    QVERIFY(window->selectedName().isEmpty());
    // changeComponent with the empty selected name returns false, and its callback is never
    // expected to matter.
    QVERIFY(!window->changeComponent(window->selectedName(), QStringLiteral("x"),
                                     [](document::LessonComponent &) {}));
    window->placeFocusHandles();
    window->finishTextEditing();
    // The text box menu's last and first actions, then the first actions of the music and
    // animation menus, all run with a selection that names nothing.
    menu->actions().last()->trigger();  // delete again
    menu->actions().first()->trigger(); // edit
    window->editing().contextMenu(ComponentKind::MusicBox)->actions().first()->trigger();
    window->editing().contextMenu(ComponentKind::AnimationBox)->actions().first()->trigger();
    QCOMPARE(f.bytes(), saved);
    QVERIFY(!anyHandleVisible(*window));
    // Any prompt that was not expected counts as a failure here.
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void PlacementTest::musicMenuPlaysAndStops()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // Box 1 has a real file so its player can open it; box 2 has "无".
    const QString file = fixturePath(QStringLiteral("green.png")); // any existing file
    addMusicBox(f.doc, 1, 1, file, QRect(10, 10, 32, 32));
    addMusicBox(f.doc, 1, 2, QStringLiteral("无"), QRect(60, 10, 32, 32));
    ShownWindow window(f);
    QWidget *button = byTag(window->pageState().components.musicButtons, 401);
    QMenu *menu = window->editing().contextMenu(ComponentKind::MusicBox);
    // The music box's file is read from this table, row 4, column 1.
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("高级表格1"));
    f.mediaLog.clear();

    rightPress(button, QPoint(5, 5));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("播放"));
    // The right press polls player 1's status, which decides whether the first item reads "播放" or
    // "停止".
    QVERIFY(!f.mediaLog.filter(QStringLiteral("1 status")).isEmpty());
    // The file is the one the table shows in the music box's row 4.
    if (table->rowCount() < 5)
        table->setRowCount(8);
    table->setItem(4, 1, new QTableWidgetItem(file));
    f.mediaLog.clear();
    // Playing opens and plays only player 1, and playing does not modify the project.
    menu->actions().first()->trigger();
    menu->hide();
    QVERIFY2(!f.mediaLog.filter(QStringLiteral("1 open ")).isEmpty(),
             qPrintable(f.mediaLog.join(u'\n')));
    QVERIFY(!f.mediaLog.filter(QStringLiteral("1 play ")).isEmpty());
    // The other box is neither opened nor played (its status may be polled meanwhile).
    QVERIFY2(f.mediaLog.filter(QRegularExpression(QStringLiteral("^2 (open|play)"))).isEmpty(),
             qPrintable(f.mediaLog.join(u'\n')));
    QVERIFY(!f.state.isModified());

    // While it plays the item reads "停止" and stops and closes it.
    f.senders[0]->status = QStringLiteral("playing");
    rightPress(button, QPoint(5, 5));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("停止"));
    f.mediaLog.clear();
    menu->actions().first()->trigger();
    menu->hide();
    // Stopping sends exactly one stop and one close to player 1 and opens nothing.
    QCOMPARE(f.mediaLog.filter(QStringLiteral("1 stop")).size(), 1);
    QCOMPARE(f.mediaLog.filter(QStringLiteral("1 close")).size(), 1);
    QVERIFY(f.mediaLog.filter(QStringLiteral("1 open")).isEmpty());

    // An empty file row opens nothing.
    f.senders[0]->status.clear();
    rightPress(byTag(window->pageState().components.musicButtons, 402), QPoint(5, 5));
    table->setItem(4, 1, new QTableWidgetItem(QString()));
    f.mediaLog.clear();
    menu->actions().first()->trigger();
    menu->hide();
    QVERIFY(f.mediaLog.filter(QStringLiteral("open")).isEmpty());
}

void PlacementTest::animationMenuPlaysAndStops()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // The first box gets an animation file from the fixtures, the second a picture that is not
    // one.
    const QString swf = QStringLiteral(VELUNAR_FIXTURES "/swf/simple_shapes-layers/test.swf");
    addAnimationBox(f.doc, 1, 1, swf, QRect(10, 10, 200, 150));
    addAnimationBox(f.doc, 1, 2, fixturePath(QStringLiteral("green.png")),
                    QRect(300, 10, 200, 150));
    ShownWindow window(f);
    const auto &frames = window->pageState().components.animationFrames;
    auto *frame1 = qobject_cast<widgets::FlashFrame *>(byTag(frames, 501));
    auto *frame2 = qobject_cast<widgets::FlashFrame *>(byTag(frames, 502));
    // Sound is turned off on the first frame before anything plays.
    frame1->setSoundEnabled(false);
    QMenu *menu = window->editing().contextMenu(ComponentKind::AnimationBox);
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("高级表格1"));
    // Writes the file cell that the animation menu reads, adding rows only when row 4 is missing.
    auto setFileCell = [table](const QString &text) {
        if (table->rowCount() < 5)
            table->setRowCount(5);
        table->setItem(4, 1, new QTableWidgetItem(text));
    };

    rightPress(frame1, QPoint(5, 5));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("播放"));
    setFileCell(swf);
    menu->actions().first()->trigger();
    menu->hide();
    // Playing the animation file loads the frame and starts it, with no prompt.
    QVERIFY(!frame1->isEmpty());
    QVERIFY(frame1->isPlaying());
    QVERIFY(f.prompter.prompts().isEmpty());

    // A file that is no animation: the message, and the item reads "停止".
    rightPress(frame2, QPoint(5, 5));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("播放"));
    setFileCell(fixturePath(QStringLiteral("green.png")));
    menu->actions().first()->trigger();
    menu->hide();
    // The second box's file cannot be loaded: one message with the title "错误" and no icon, and the
    // first item still switches to "停止".
    QCOMPARE(f.prompter.messageTexts(), QStringList{QStringLiteral("不支持的动画格式！")});
    QCOMPARE(f.prompter.prompts().first().title, QStringLiteral("错误"));
    QCOMPARE(f.prompter.prompts().first().icon, ui::Prompter::Icon::None);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("停止"));
    // The second frame may be empty or loaded but is not playing.
    QVERIFY(frame2->isEmpty() || !frame2->isPlaying());

    // Back on the playing box the item offers to stop it; stopping loads the empty animation.
    rightPress(frame1, QPoint(5, 5));
    // The first item reads "停止" again for the playing box; stopping leaves the frame empty and not
    // playing, and the project unmodified.
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("停止"));
    menu->actions().first()->trigger();
    menu->hide();
    QVERIFY(frame1->isEmpty());
    QVERIFY(!frame1->isPlaying());
    QVERIFY(!f.state.isModified());
}

// Generates main, which creates the application and runs every test slot; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"
