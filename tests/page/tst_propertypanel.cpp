// The property panel: the rows per kind, the value editors over the table and how each applied
// value reaches the live control, the project document and the dirty flag.

#include "page_helper.h"

#include "page/propertycolorpicker.h"
#include "page/propertypanel.h"
#include "page/textediting.h"
#include "text/textvalues.h"
#include "widgets/pageboard.h"
#include "widgets/picturebox.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;
using editor::PropertyPanel;
using SelectedKind = editor::PageWindowState::SelectedKind;
using Prompter = ui::Prompter;
using ScriptedPrompter = ui::ScriptedPrompter;

namespace {

// Prefix of every element path on the single page; attribute() and the text lookups append a
// component name to it, as in "@1/页面1/" followed by "图片框1".
const QString page1 = QStringLiteral("@1/页面1/");

// One page with every kind: 文本框1, 图片框1, 图片框2, 视频框1, 音乐框1, 动画框1.
void buildPage(ProjectDocument &document)
{
    // Builds six components, one of each kind plus a second picture box. Later tests rely on the
    // tags this gives, such as 201 for 图片框1, 202 for 图片框2, 301 for 视频框1 and 601 for 文本框1, and on
    // the geometries passed here.
    newProject(document);
    addPage(document, 1);
    addTextBox(document, 1, 1, QStringLiteral("标题"), QRect(10, 20, 200, 60),
               QStringLiteral("宋体,18,真,假,假,假"), 1, true, 255);
    // The colour 65280 is what the swatch later shows as (0, 255, 0), while the text box's 255
    // shows as (255, 0, 0). Border 2 and display mode 2 preselect the third list entries.
    addPictureBox(document, 1, 1, QStringLiteral("无"), QRect(0, 100, 120, 80), 2, 65280, 2, false);
    addPictureBox(document, 1, 2, QStringLiteral("无"), QRect(400, 300, 50, 40));
    addVideoBox(document, 1, 1, QStringLiteral("/media/课堂.avi"), QRect(300, 50, 160, 120));
    addMusicBox(document, 1, 1, QStringLiteral("无"), QRect(500, 50, 32, 32));
    addAnimationBox(document, 1, 1, QStringLiteral("/media/片头.swf"), QRect(600, 200, 200, 150));
}

// Handle on an open page window and the panel parts the tests drive. window owns the PageWindow;
// the other three pointers are borrowed from it and are valid only while window lives.
struct Panel {
    std::unique_ptr<PageWindow> window;
    PropertyPanel *panel = nullptr;
    QTableWidget *table = nullptr;
    QComboBox *chooser = nullptr;

    // Returns an empty string for a missing item, so a row with no value item compares equal to
    // QString() instead of crashing.
    QString cell(int row, int column = 1) const
    {
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QString();
    }
    // Reads one column top to bottom; rowsPerKind compares the whole caption and value lists at
    // once with it.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << cell(row, column);
        return texts;
    }
    // Rows are taken to share the height of row 0. For example, with 20-pixel rows and the table
    // at y 104, row 4 starts at 104 + 80 = 184. Editor and swatch positions are checked against
    // this.
    int rowTop(int row) const { return table->y() + table->rowHeight(0) * row; }
    QPoint cellCentre(int row, int column) const
    {
        // Centre of the cell in viewport coordinates, which is what QTest expects when clicking on
        // table->viewport().
        return table->visualRect(table->model()->index(row, column)).center();
    }
    // The user picks a chooser item.
    void choose(const QString &name) const
    {
        // Items are matched by their display text. If the name is not found, QVERIFY2 fails and
        // returns from this helper only, so the caller keeps running.
        const int index = chooser->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        chooser->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction,
        // so the signal is emitted by hand to reach the panel's handler.
        emit chooser->activated(index);
    }
    void click(int row, int column) const
    {
        // Clicks the viewport rather than the table, because the viewport is the widget that
        // receives item mouse events.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    // As the system delivers it: press, release, then the double-click.
    void doubleClick(int row, int column) const
    {
        click(row, column);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    QWidget *control(const QString &tag) const
    {
        // Searches the board's whole subtree and skips hidden widgets. A hidden widget carrying
        // the same tag is therefore never returned, and nullptr means no visible match.
        for (QWidget *child : window->board()->findChildren<QWidget *>()) {
            if (child->property("tag").toString() == tag && child->isVisible())
                return child;
        }
        return nullptr;
    }
    // Types into the open numeric editor and confirms with Enter.
    void typeNumber(const QString &text) const
    {
        // Assumes the editor has already been opened, for example by doubleClick on a numeric
        // value cell.
        QLineEdit *editor = panel->numericEditor();
        // Selecting everything first makes the typed text replace the current value instead of
        // being appended to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

// A left click on a control of the page, delivered to it as the window system does.
void clickOn(QWidget *widget)
{
    // On a null widget QVERIFY returns from this helper before any event is built.
    QVERIFY(widget);
    const QPoint at = widget->rect().center();
    // Press with the left button held, then release with no button held, because a release event's
    // buttons() excludes the button just released.
    for (const auto &[type, buttons] :
         {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
          std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, {});
        // sendEvent delivers to this widget directly and synchronously, so the handlers have run
        // by the time clickOn returns.
        QApplication::sendEvent(widget, &event);
    }
}

// The window is shown and activated first, since focus checks such as table->hasFocus() only hold
// in an active window. Failing to activate is only a warning, and later focus assertions then
// report it.
Panel openPanel(PageFixture &f)
{
    Panel p;
    p.window = f.openWindow();
    p.window->show();
    if (!QTest::qWaitForWindowActive(p.window.get()))
        qWarning("page window not active");
    p.panel = p.window->propertyPanel();
    p.table = p.panel->table();
    p.chooser = p.panel->chooser();
    return p;
}

QString attribute(const PageFixture &f, const QString &component, const QString &name)
{
    return f.document().attribute(page1 + component, name).value_or(QStringLiteral("<none>"));
}

} // namespace

// Qt Test slots, each run on a fresh PageFixture. The _data slots feed the same-named slot one row
// per case.
class PropertyPanelTest : public QObject {
    Q_OBJECT
private slots:
    void panelLayout();
    void rowsPerKind_data();
    void rowsPerKind();
    void cutValueShowsWholeInTooltip();
    void choosingAnItemSelectsWithoutWriting();
    void numericEditorOpens_data();
    void numericEditorOpens();
    void numericValueMovesTheControl();
    void escapeKeepsTheValue();
    void pendingNumericEditGoesToItsComponent();
    void listValues_data();
    void listValues();
    void colours();
    void editsAfterTextEditingAreWritten();
    void fontDialog();
    void fileDialogs_data();
    void fileDialogs();
    void unsupportedAnimation();
    void readFailureStopsTheLoading();
    void gripMovesThePanel();
    void deletedSelectionTakesNoValues();
};

void PropertyPanelTest::panelLayout()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);

    // bottomRight of a QRect is one less than the right and bottom edges, so 1024 - 5 - 1 puts the
    // panel's outer edge five pixels inside a 1024 by 768 window.
    QCOMPARE(p.panel->size(), QSize(142, 304));
    QCOMPARE(p.panel->geometry().bottomRight(), QPoint(1024 - 5 - 1, 768 - 5 - 1));
    const QList<std::pair<QString, QRect>> controls{
        {QStringLiteral("移动标签"), QRect(0, -1, 118, 12)},
        {QStringLiteral("关闭按钮"), QRect(120, 0, 12, 12)},
        {QStringLiteral("组件组合框"), QRect(0, 82, 134, 20)},
        {QStringLiteral("高级表格1"), QRect(0, 104, 136, 187)},
    };
    // Looks up each child by its object name and compares its geometry in the panel's coordinates.
    for (const auto &[name, geometry] : controls) {
        auto *control = p.panel->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->geometry(), geometry);
    }
    QCOMPARE(p.panel->findChild<QLabel *>(QStringLiteral("移动标签"))->text(),
             QStringLiteral("━━━━━━━━━━"));
    QCOMPARE(p.panel->ellipsisButton()->text(), QStringLiteral("…"));

    // Two columns filling the table, the value column 72 pixels, nine rows fit its height.
    QCOMPARE(p.table->columnCount(), 2);
    QCOMPARE(p.table->columnWidth(1), 72);
    // The caption column takes whatever the fixed 72-pixel value column leaves, so together they
    // span the viewport exactly.
    QCOMPARE(p.table->columnWidth(0) + 72, p.table->viewport()->width());
    QVERIFY(p.table->rowHeight(0) * 9 <= p.table->viewport()->height());

    // The close button hides the panel; its tab, or F4, shows it again, and F4 hides it too.
    QWidget *page = p.panel->parentWidget();
    auto *tab = page->findChild<QAbstractButton *>(QStringLiteral("属性面板按钮"));
    // The tab is hidden while the panel shows; the two are always in opposite states in the steps
    // below.
    QVERIFY(tab && !tab->isVisible());
    QTest::mouseClick(p.panel->findChild<QWidget *>(QStringLiteral("关闭按钮")), Qt::LeftButton);
    QVERIFY(!p.panel->isVisible());
    QVERIFY(tab->isVisible());
    QTest::mouseClick(tab, Qt::LeftButton);
    QVERIFY(p.panel->isVisible());
    QVERIFY(!tab->isVisible());
    // Reopening through the tab also moves the focus into the table, so keyboard editing works at
    // once.
    QVERIFY(p.table->hasFocus());
    // F4 is sent to the page rather than the panel, so the shortcut works even while the panel is
    // hidden.
    QTest::keyClick(page, Qt::Key_F4);
    QVERIFY(!p.panel->isVisible());
    QTest::keyClick(page, Qt::Key_F4);
    QVERIFY(p.panel->isVisible());
}

void PropertyPanelTest::rowsPerKind_data()
{
    // swatchRow is -1 for kinds without a colour row; swatchColor is then an invalid QColor and is
    // not compared.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("swatchRow");
    QTest::addColumn<QColor>("swatchColor");

    // The colour cell shows no text because the swatch covers it. The font row shows the stored
    // six-field text, and the alignment row shows the list entry "居中" for the stored value 1.
    QTest::newRow("text box") << QStringLiteral("文本框1")
                              << QStringList{"左边",     "顶边", "宽度",     "高度",
                                             "文本颜色", "字体", "允许多行", "对齐方式"}
                              << QStringList{"10", "20",  "200", "60", "", "宋体,18,真,假,假,假",
                                             "真", "居中"}
                              << 4 << QColor(255, 0, 0);
    QTest::newRow("picture box") << QStringLiteral("图片框1")
                                 << QStringList{"左边",     "顶边", "宽度",     "高度",    "边框",
                                                "背景颜色", "图片", "显示方式", "播放动画"}
                                 << QStringList{"0", "100", "120",      "80", "凸出式",
                                                "",  "",    "图片居中", "假"}
                                 << 5 << QColor(0, 255, 0);
    // The video box was built without border or colour arguments, so these are its defaults. The
    // file row shows only the name after the last '/', 课堂.avi, of the stored path.
    QTest::newRow("video box") << QStringLiteral("视频框1")
                               << QStringList{"左边",     "顶边",     "宽度",     "高度",    "边框",
                                              "背景颜色", "视频文件", "播放方式", "播放次数"}
                               << QStringList{"300", "50",       "160",      "120", "凹入式",
                                              "",    "课堂.avi", "自动播放", "1"}
                               << 5 << QColor(0, 0, 0);
    // The music box has no colour row and no border row, so eight rows and no swatch.
    QTest::newRow("music box") << QStringLiteral("音乐框1")
                               << QStringList{"左边",     "顶边",     "宽度",     "高度",
                                              "音乐文件", "播放方式", "播放次数", "全局播放"}
                               << QStringList{"500", "50", "32", "32", "", "点击后播放", "1", "假"}
                               << -1 << QColor();
    QTest::newRow("animation box")
        << QStringLiteral("动画框1") << QStringList{"左边", "顶边", "宽度", "高度", "动画文件"}
        << QStringList{"600", "200", "200", "150", "片头.swf"} << -1 << QColor();
}

void PropertyPanelTest::cutValueShowsWholeInTooltip()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    p.choose(QStringLiteral("文本框1"));
    // The font text does not fit the 72-pixel value column; the left edge does.
    const QString font = QStringLiteral("宋体,18,真,假,假,假");
    // Row 5 holds the font for a text box, as the captions in rowsPerKind_data show.
    QCOMPARE(p.cell(5), font);
    QVERIFY(p.table->fontMetrics().horizontalAdvance(font) > p.table->columnWidth(1));
    // The tooltip carries the full text only when it is wider than the column. The left edge "10"
    // fits, so row 0 gets an empty tooltip.
    QCOMPARE(p.table->item(5, 1)->toolTip(), font);
    QCOMPARE(p.table->item(0, 1)->toolTip(), QString());
}

void PropertyPanelTest::rowsPerKind()
{
    QFETCH(QString, item);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, values);
    QFETCH(int, swatchRow);
    QFETCH(QColor, swatchColor);

    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    // Start from the largest table so the shorter kinds show that rows go.
    p.choose(QStringLiteral("图片框2"));
    p.choose(item);

    QCOMPARE(p.table->rowCount(), captions.size());
    QCOMPARE(p.column(0), captions);
    QCOMPARE(p.column(1), values);
    // No item is editable by the table itself; values change only through the panel's own editors,
    // checked in the later tests.
    for (int row = 0; row < p.table->rowCount(); ++row) {
        for (int column = 0; column < 2; ++column)
            QVERIFY(!(p.table->item(row, column)->flags() & Qt::ItemIsEditable));
        QCOMPARE(p.table->item(row, 0)->background().color(), QColor(208, 222, 227));
    }

    // The swatch sits 4 pixels inside the value cell of the colour row, measured from the caption
    // column's width and the row top.
    QWidget *swatch = p.panel->swatch();
    QCOMPARE(swatch->isVisible(), swatchRow >= 0);
    if (swatchRow >= 0) {
        QCOMPARE(swatch->pos(), QPoint(p.table->columnWidth(0) + 4, p.rowTop(swatchRow) + 4));
        QCOMPARE(swatch->palette().color(QPalette::Window), swatchColor);
    }
    // Freshly loaded rows open no editor of any type until a cell is clicked.
    QVERIFY(!p.panel->numericEditor()->isVisible());
    QVERIFY(!p.panel->colorPicker()->isVisible());
    QVERIFY(!p.panel->listEditor()->isVisible());
    QVERIFY(!p.panel->ellipsisButton()->isVisible());
}

void PropertyPanelTest::choosingAnItemSelectsWithoutWriting()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    // The serialized project is kept so the end can prove that selecting through the chooser
    // writes nothing.
    const QByteArray before = f.bytes();

    p.choose(QStringLiteral("图片框1"));
    QCOMPARE(p.window->pageState().selectedKind, SelectedKind::PictureBox);
    QCOMPARE(p.window->pageState().selectedTag, 201);
    QWidget *picture = p.control(QStringLiteral("201"));
    QVERIFY(picture);
    // On top of the other components (only the focus handles lie above it).
    const QObjectList children = p.window->board()->children();
    QVERIFY(children.indexOf(picture) > children.indexOf(p.control(QStringLiteral("202"))));
    QVERIFY(children.indexOf(picture) > children.indexOf(p.control(QStringLiteral("601"))));
    auto *corner = p.window->findChild<QLabel *>(QStringLiteral("左上标签"));
    // The top-left handle sits 6 pixels up and left of the selection: picture box (0, 100) gives
    // (-6, 94), and text box (10, 20) gives (4, 14).
    QCOMPARE(corner->pos(), QPoint(-6, 94));

    p.choose(QStringLiteral("文本框1"));
    QCOMPARE(p.window->pageState().selectedKind, SelectedKind::TextBox);
    QCOMPARE(p.window->pageState().selectedTag, 601);
    QCOMPARE(corner->pos(), QPoint(4, 14));

    QVERIFY(!f.state.isModified());
    QCOMPARE(f.bytes(), before);
}

void PropertyPanelTest::numericEditorOpens_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("bySpace");
    QTest::addColumn<bool>("opens");

    // Only numeric rows open the line editor: edges, sizes and the play count. File, border, font
    // and colour cells and every caption cell do not.
    QTest::newRow("value cell") << "视频框1" << 2 << 1 << false << true;
    QTest::newRow("caption cell") << "视频框1" << 2 << 0 << false << false;
    QTest::newRow("value 0") << "图片框1" << 0 << 1 << false << true;
    QTest::newRow("play count") << "视频框1" << 8 << 1 << false << true;
    QTest::newRow("file path") << "视频框1" << 6 << 1 << false << false;
    QTest::newRow("border name") << "视频框1" << 4 << 1 << false << false;
    QTest::newRow("font text") << "文本框1" << 5 << 1 << false << false;
    QTest::newRow("empty colour cell") << "文本框1" << 4 << 1 << false << false;
    // Space on the current cell follows the same rule as a double click, so a value cell opens and
    // a caption cell does not.
    QTest::newRow("space on a value") << "音乐框1" << 3 << 1 << true << true;
    QTest::newRow("space on a caption") << "音乐框1" << 3 << 0 << true << false;
}

void PropertyPanelTest::numericEditorOpens()
{
    QFETCH(QString, item);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, bySpace);
    QFETCH(bool, opens);

    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    p.choose(item);

    if (bySpace) {
        // The current cell and the focus are set directly, so the key press reaches the table on
        // that cell.
        p.table->setCurrentCell(row, column);
        p.table->setFocus();
        QTest::keyClick(p.table, Qt::Key_Space);
    } else {
        p.doubleClick(row, column);
    }
    QLineEdit *editor = p.panel->numericEditor();
    QCOMPARE(editor->isVisible(), opens);
    if (opens) {
        // The editor is placed at x 62 and 2 pixels below the row top, is seeded with the cell
        // text and takes the focus.
        QCOMPARE(editor->pos(), QPoint(62, p.rowTop(row) + 2));
        QCOMPARE(editor->text(), p.cell(row));
        QVERIFY(editor->hasFocus());
    }
}

void PropertyPanelTest::numericValueMovesTheControl()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);

    // A text box: label and editor move together; Enter applies.
    p.choose(QStringLiteral("文本框1"));
    // Row 2 is 宽度 for every kind, as the captions in rowsPerKind_data show.
    p.doubleClick(2, 1);
    p.typeNumber(QStringLiteral("260"));
    auto *label = qobject_cast<widgets::TransparentLabel *>(p.control(QStringLiteral("601")));
    // The editor, made when editing starts, lies where the label went.
    QVERIFY(!p.window->selectedTextEditor());
    QWidget *textEditor = p.window->textEditing().editorFor(label);
    QVERIFY(textEditor);
    QCOMPARE(label->geometry(), QRect(10, 20, 260, 60));
    QCOMPARE(textEditor->geometry(), QRect(10, 20, 260, 60));
    QCOMPARE(p.cell(2), QStringLiteral("260"));
    QVERIFY(!p.panel->numericEditor()->isVisible());
    QVERIFY(f.state.isModified());
    QCOMPARE(attribute(f, QStringLiteral("文本框1"), QStringLiteral("宽度")),
             QStringLiteral("260"));
    // After applying, the same value cell stays current and the table keeps the focus, so the next
    // edit can start from the keyboard.
    QCOMPARE(p.table->currentRow(), 2);
    QCOMPARE(p.table->currentColumn(), 1);
    QVERIFY(p.table->hasFocus());
    // The bottom-right handle sits one pixel past the new corner: 10 + 260 + 1 = 271 and 20 + 60 +
    // 1 = 81.
    QCOMPARE(p.window->findChild<QLabel *>(QStringLiteral("右下标签"))->pos(),
             QPoint(10 + 260 + 1, 20 + 60 + 1));

    // Losing the focus applies too; text that is no number moves to 0.
    f.state.undoStack.setClean();
    p.choose(QStringLiteral("图片框1"));
    p.doubleClick(1, 1);
    QLineEdit *editor = p.panel->numericEditor();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    // Clicking another row's caption takes the focus from the editor, which applies "abc".
    p.click(5, 0);
    QVERIFY(!editor->isVisible());
    // "abc" is not a number and moves the top edge to 0; the cell keeps the typed text while the
    // element stores "0".
    QCOMPARE(p.control(QStringLiteral("201"))->geometry(), QRect(0, 0, 120, 80));
    QCOMPARE(p.cell(1), QStringLiteral("abc"));
    QVERIFY(f.state.isModified());
    QCOMPARE(attribute(f, QStringLiteral("图片框1"), QStringLiteral("顶边")), QStringLiteral("0"));

    // A play count reaches the document as typed, through the cell.
    p.choose(QStringLiteral("视频框1"));
    p.doubleClick(8, 1);
    p.typeNumber(QStringLiteral("3"));
    QCOMPARE(attribute(f, QStringLiteral("视频框1"), QStringLiteral("播放次数")),
             QStringLiteral("3"));
    // Unlike the top edge, text such as "2x" is written to the play count as it stands, without
    // turning it into a number.
    p.doubleClick(8, 1);
    p.typeNumber(QStringLiteral("2x"));
    QCOMPARE(attribute(f, QStringLiteral("视频框1"), QStringLiteral("播放次数")),
             QStringLiteral("2x"));
}

void PropertyPanelTest::escapeKeepsTheValue()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    p.choose(QStringLiteral("图片框1"));

    // Row 2 of 图片框1 is its width, 120.
    p.doubleClick(2, 1);
    QLineEdit *editor = p.panel->numericEditor();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("999"));
    QTest::keyClick(editor, Qt::Key_Escape);

    QVERIFY(!editor->isVisible());
    QCOMPARE(p.cell(2), QStringLiteral("120"));
    QCOMPARE(p.control(QStringLiteral("201"))->width(), 120);
    QCOMPARE(attribute(f, QStringLiteral("图片框1"), QStringLiteral("宽度")),
             QStringLiteral("120"));
    // The apply still ran, with the value the component had: nothing to record.
    QVERIFY(!f.state.isModified());
    // An undo count of 0 shows that no command was pushed, not only that the stack is clean.
    QCOMPARE(f.state.undoStack.count(), 0);
}

void PropertyPanelTest::pendingNumericEditGoesToItsComponent()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    // The same line editor is reused for every edit, so one pointer serves all three steps.
    QLineEdit *editor = p.panel->numericEditor();

    // Another component chosen in the chooser.
    p.choose(QStringLiteral("图片框1"));
    p.doubleClick(2, 1);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("77"));
    // Switching components with text pending first applies it to 图片框1 (77), then loads 图片框2's
    // rows, so cell 2 shows its own 50.
    p.choose(QStringLiteral("图片框2"));
    QCOMPARE(p.control(QStringLiteral("201"))->width(), 77);
    QCOMPARE(p.control(QStringLiteral("202"))->width(), 50);
    QCOMPARE(attribute(f, QStringLiteral("图片框1"), QStringLiteral("宽度")), QStringLiteral("77"));
    QCOMPARE(attribute(f, QStringLiteral("图片框2"), QStringLiteral("宽度")), QStringLiteral("50"));
    QCOMPARE(p.cell(2), QStringLiteral("50"));
    QCOMPARE(p.window->pageState().selectedTag, 202);

    // A click on a component on the page: the selection changes before the focus leaves the
    // editor, and the table is reloaded after.
    p.doubleClick(0, 1);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("444"));
    // The pending 444 goes to 图片框2, the component the editor was opened for, not to the newly
    // selected text box at left 10.
    clickOn(p.control(QStringLiteral("601")));
    QCOMPARE(p.control(QStringLiteral("202"))->x(), 444);
    QCOMPARE(p.control(QStringLiteral("601"))->x(), 10);
    QCOMPARE(attribute(f, QStringLiteral("图片框2"), QStringLiteral("左边")),
             QStringLiteral("444"));
    QCOMPARE(attribute(f, QStringLiteral("文本框1"), QStringLiteral("左边")), QStringLiteral("10"));
    QCOMPARE(p.cell(0), QStringLiteral("10"));
    QCOMPARE(p.window->pageState().selectedTag, 601);
    QCOMPARE(p.window->findChild<QLabel *>(QStringLiteral("左上标签"))->pos(), QPoint(4, 14));

    // The same from a text box to a picture box, whose click reloads the table first.
    p.doubleClick(2, 1);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("99"));
    clickOn(p.control(QStringLiteral("201")));
    QCOMPARE(p.control(QStringLiteral("601"))->width(), 99);
    QCOMPARE(p.control(QStringLiteral("201"))->width(), 77);
    QCOMPARE(attribute(f, QStringLiteral("文本框1"), QStringLiteral("宽度")), QStringLiteral("99"));
    QCOMPARE(attribute(f, QStringLiteral("图片框1"), QStringLiteral("宽度")), QStringLiteral("77"));
    QCOMPARE(p.cell(2), QStringLiteral("77"));
    QCOMPARE(p.window->pageState().selectedTag, 201);
    // The editor closes once the pending value has been applied and the table reloaded.
    QVERIFY(!editor->isVisible());
}

void PropertyPanelTest::listValues_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("attributeName");
    QTest::addColumn<QString>("stored");

    // stored is what the element receives: the text for the true/false rows and the play modes,
    // the list index for alignment, border and display mode.
    QTest::newRow("text multi-line")
        << "文本框1" << 6 << QStringList{"真", "假"} << 0 << 1 << "允许多行"
        << "假";
    QTest::newRow("text alignment")
        << "文本框1" << 7 << QStringList{"左对齐", "居中", "右对齐"} << 1 << 2 << "对齐方式"
        << "2";
    // Preselected index 2 matches the border value 2 that buildPage gave 图片框1; the video box,
    // built without one, preselects 1.
    QTest::newRow("picture border")
        << "图片框1" << 4
        << QStringList{"无边框", "凹入式", "凸出式", "浅凹入式", "镜框式", "单线边框式"} << 2 << 5
        << "边框"
        << "5";
    QTest::newRow("picture mode") << "图片框1" << 7
                                  << QStringList{"图片居左上", "缩放图片", "图片居中"} << 2 << 0
                                  << "显示方式"
                                  << "0";
    QTest::newRow("picture animate")
        << "图片框1" << 8 << QStringList{"真", "假"} << 1 << 0 << "播放动画"
        << "真";
    QTest::newRow("video border") << "视频框1" << 4
                                  << QStringList{"无边框",   "凹入式", "凸出式",
                                                 "浅凹入式", "镜框式", "单线边框式"}
                                  << 1 << 3 << "边框"
                                  << "3";
    QTest::newRow("video play mode")
        << "视频框1" << 7 << QStringList{"自动播放", "点击后播放"} << 0 << 1 << "播放方式"
        << "点击后播放";
    QTest::newRow("music play mode")
        << "音乐框1" << 5 << QStringList{"自动播放", "点击后播放"} << 1 << 0 << "播放方式"
        << "自动播放";
    QTest::newRow("music global") << "音乐框1" << 7 << QStringList{"真", "假"} << 1 << 0
                                  << "全局播放"
                                  << "真";
}

void PropertyPanelTest::listValues()
{
    QFETCH(QString, item);
    QFETCH(int, row);
    QFETCH(QStringList, items);
    QFETCH(int, preselected);
    QFETCH(int, chosen);
    QFETCH(QString, attributeName);
    QFETCH(QString, stored);

    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    p.choose(item);
    // A click on the caption cell of a list row opens the list editor over that row.
    p.click(row, 0);

    QComboBox *list = p.panel->listEditor();
    QVERIFY(list->isVisible());
    // The list sits at x 61 and 2 pixels below the row top, one pixel left of where the numeric
    // editor goes.
    QCOMPARE(list->pos(), QPoint(61, p.rowTop(row) + 2));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) {
        shown << list->itemText(i);
        // Each entry's data is its own index, which is what the index-valued attributes store.
        QCOMPARE(list->itemData(i).toInt(), i);
    }
    QCOMPARE(shown, items);
    QCOMPARE(list->currentIndex(), preselected);
    // Opening the list and preselecting the current value records nothing.
    QVERIFY(!f.state.isModified());

    list->setCurrentIndex(chosen);
    emit list->activated(chosen);
    QCOMPARE(p.cell(row), items[chosen]);
    // Choosing moves the current cell to the value column of that row.
    QCOMPARE(p.table->currentColumn(), 1);
    QVERIFY(f.state.isModified());
    QCOMPARE(attribute(f, item, attributeName), stored);

    // The live change; a text box's editor, made when editing starts, takes it too.
    QWidget *control = p.window->selectedControl();
    if (item == QStringLiteral("文本框1")) {
        auto *label = qobject_cast<widgets::TransparentLabel *>(control);
        QVERIFY(label);
        QVERIFY(!p.window->selectedTextEditor());
        auto *editor = p.window->textEditing().editorFor(label);
        QVERIFY(editor);
        // Row 6 is 允许多行, set to 假 here, and row 7 is 对齐方式, set to 右对齐; both the label and its
        // editor must follow.
        if (row == 6) {
            QVERIFY(!label->wordWrap());
            QVERIFY(!editor->isMultiLine());
        } else {
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            QCOMPARE(editor->textAlignment(), Qt::AlignRight);
        }
    } else if (auto *picture = qobject_cast<widgets::PictureBox *>(control)) {
        if (row == 4)
            QCOMPARE(picture->borderStyle(), 5);
        else if (row == 7)
            QCOMPARE(picture->displayMode(), 0);
        else
            QVERIFY(picture->animated());
    } else if (auto *video = qobject_cast<widgets::VideoBoard *>(control); video && row == 4) {
        QCOMPARE(video->borderStyle(), 3);
    }
}

void PropertyPanelTest::colours()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    editor::PropertyColorPicker *picker = p.panel->colorPicker();

    // Text box: a press on the swatch opens the picker on row 4; "其他颜色…" asks the dialog.
    p.choose(QStringLiteral("文本框1"));
    // A press on the swatch opens the same picker as a click on the colour row.
    QTest::mouseClick(p.panel->swatch(), Qt::LeftButton);
    QVERIFY(picker->isVisible());
    // The picker takes the value column's left edge plus 1 and the row top plus 2, and starts on
    // the current colour.
    QCOMPARE(picker->pos(), QPoint(p.table->columnWidth(0) + 1, p.rowTop(4) + 2));
    QCOMPARE(picker->color(), QColor(255, 0, 0));
    f.prompter.answerColor(QColor(10, 20, 30));
    // Picking the "other colour" entry asks the prompter; the scripted answer stands in for the
    // user's choice in the dialog.
    emit picker->activated(picker->otherColorIndex());
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
    auto *label = qobject_cast<widgets::TransparentLabel *>(p.window->selectedControl());
    auto *editor = p.window->textEditing().editorFor(label);
    QVERIFY(editor);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(10, 20, 30));
    QCOMPARE(editor->textColour(), QColor(10, 20, 30));
    QCOMPARE(p.panel->swatch()->palette().color(QPalette::Window), QColor(10, 20, 30));
    QVERIFY(f.state.isModified());
    QCOMPARE(attribute(f, QStringLiteral("文本框1"), QStringLiteral("文本颜色")),
             QString::number(text::colorValue(QColor(10, 20, 30))));
    QCOMPARE(p.table->currentColumn(), 1);

    // A cancelled colour dialog changes nothing.
    f.state.undoStack.setClean();
    // A null answer means the dialog was cancelled; after setClean, a clean stack proves nothing
    // was recorded.
    f.prompter.answerColor(std::nullopt);
    emit picker->activated(picker->otherColorIndex());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(10, 20, 30));
    QVERIFY(!f.state.isModified());

    // Picture box: the background colour from a list colour; moving off the row puts the
    // swatch back over the colour cell.
    p.choose(QStringLiteral("图片框1"));
    p.click(5, 0);
    QVERIFY(picker->isVisible());
    // The list colours are found by their text; 红色 arrives as (255, 0, 0) and is stored as "255".
    const int red = picker->findText(QStringLiteral("红色"));
    emit picker->activated(red);
    auto *picture = qobject_cast<widgets::PictureBox *>(p.window->selectedControl());
    QCOMPARE(picture->backgroundColor(), QColor(255, 0, 0));
    QCOMPARE(attribute(f, QStringLiteral("图片框1"), QStringLiteral("背景颜色")),
             QStringLiteral("255"));
    QVERIFY(f.state.isModified());
    // Leaving the colour row hides the picker and puts the swatch back at its cell, 4 pixels in.
    p.click(0, 0);
    QVERIFY(!picker->isVisible());
    QCOMPARE(p.panel->swatch()->pos(), QPoint(p.table->columnWidth(0) + 4, p.rowTop(5) + 4));
}

void PropertyPanelTest::editsAfterTextEditingAreWritten()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    QWidget *label = p.control(QStringLiteral("601"));
    const QPoint at(5, 5);
    // The first click selects the text box; the press and double-click that follow, then the
    // release, start text editing on it.
    clickOn(label);
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
        QMouseEvent press(type, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(label, &press);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(label, &release);
    QCOMPARE(p.window->pageState().selectedKind, SelectedKind::TextEditing);

    // The table takes the focus, which ends the editing; the value then goes to that text box.
    p.click(6, 0);
    QVERIFY(label->isVisible());
    // Entry 1 of the true/false list is 假.
    emit p.panel->listEditor()->activated(1);
    QVERIFY(!qobject_cast<QLabel *>(label)->wordWrap());
    QCOMPARE(attribute(f, QStringLiteral("文本框1"), QStringLiteral("允许多行")),
             QStringLiteral("假"));
    QCOMPARE(p.window->pageState().selectedKind, SelectedKind::TextBox);
}

void PropertyPanelTest::fontDialog()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    p.choose(QStringLiteral("文本框1"));
    p.click(5, 0);
    QAbstractButton *ellipsis = p.panel->ellipsisButton();
    QVERIFY(ellipsis->isVisible());
    // The ellipsis button sits 18 pixels in from the right of the value column and 3 below the row
    // top.
    QCOMPARE(ellipsis->pos(),
             QPoint(p.table->columnWidth(0) + p.table->columnWidth(1) - 18, p.rowTop(5) + 3));

    // Confirmed: editor and label take the six values, the cell and the element the font text.
    QFont chosen(QStringLiteral("黑体"));
    chosen.setPointSize(24);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    f.prompter.answerFont(chosen);
    QTest::mouseClick(ellipsis, Qt::LeftButton);
    QCOMPARE(f.prompter.prompts().size(), 1);
    QFont preset;
    // The preset reaches the dialog as QFont::toString text in the prompt, parsed back here from
    // the stored "宋体,18,真,假,假,假".
    QVERIFY(preset.fromString(f.prompter.prompts()[0].text));
    QCOMPARE(preset.family(), QStringLiteral("宋体"));
    QCOMPARE(preset.pointSize(), 18);
    QVERIFY(preset.bold());
    QVERIFY(!preset.italic());

    // The six fields follow family, size, bold, italic, underline and strikeout, as the chosen 黑体
    // 24, italic and underlined, shows.
    const QString fontText = QStringLiteral("黑体,24,假,真,真,假");
    QCOMPARE(p.cell(5), fontText);
    QCOMPARE(attribute(f, QStringLiteral("文本框1"), QStringLiteral("字体")), fontText);
    auto *label = qobject_cast<widgets::TransparentLabel *>(p.window->selectedControl());
    QWidget *editor = p.window->textEditing().editorFor(label);
    QVERIFY(editor);
    // The label and its editor must both carry every font field from the dialog.
    for (QWidget *control : {static_cast<QWidget *>(label), editor}) {
        QCOMPARE(control->font().family(), QStringLiteral("黑体"));
        QCOMPARE(control->font().pointSize(), 24);
        QVERIFY(control->font().italic() && control->font().underline());
        QVERIFY(!control->font().bold() && !control->font().strikeOut());
    }
    QVERIFY(f.state.isModified());

    // Cancelled: nothing changes and nothing is recorded.
    f.state.undoStack.setClean();
    const int steps = f.state.undoStack.count();
    f.prompter.answerFont(std::nullopt);
    QTest::mouseClick(ellipsis, Qt::LeftButton);
    QCOMPARE(p.cell(5), fontText);
    QCOMPARE(label->font().family(), QStringLiteral("黑体"));
    QVERIFY(!f.state.isModified());
    QCOMPARE(f.state.undoStack.count(), steps);

    // The installed face a project face maps to keeps the project's face name.
    QFont mapped(QFontInfo(QFont(QStringLiteral("黑体"))).family());
    mapped.setPointSize(30);
    f.prompter.answerFont(mapped);
    QTest::mouseClick(ellipsis, Qt::LeftButton);
    QCOMPARE(p.cell(5), QStringLiteral("黑体,30,假,假,假,假"));
    QCOMPARE(label->font().family(), QStringLiteral("黑体"));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void PropertyPanelTest::fileDialogs_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("initial");

    // The filter is one string of alternating caption and pattern parts joined by '|'. initial is
    // the stored path, empty where the element holds 无.
    QTest::newRow("picture")
        << "图片框1" << 6 << "请选择图片:"
        << "图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.ico;*.cur)|*.bmp;*.jpg;"
           "*.jpeg;*.gif;*.png;*.ico;*.cur|BMP图片(*.bmp)|*.bmp|JPEG图片(*.jpg;"
           "*.jpeg)|*.jpg;*.jpeg|GIF图片(*.gif)|*.gif|PNG图片(*.png)|*.png|"
           "图标文件(*.ico)|*.ico|鼠标指针(*.cur)|*.cur|所有文件(*.*)|*.*"
        << "";
    QTest::newRow("video") << "视频框1" << 6 << "请选择视频文件:"
                           << "常见视频类型(*.asf;*.wmv;*.avi;*.mpeg;*.mpg;*.mov;*.rm;*.rmvb;*.mp4;"
                              "*.mkv;*.webm)|*.asf;*.wmv;*.avi;*.mpeg;*.mpg;*.mov;*.rm;*.rmvb;"
                              "*.mp4;*.mkv;*.webm|所有文件(*.*)|*.*"
                           << "/media/课堂.avi";
    QTest::newRow("music") << "音乐框1" << 4 << "请选择音频文件:"
                           << "常见音频类型(*.wav;*.mp3;*.wma;*.mid;*.rmi;*.ogg;*.flac)|*.wav;"
                              "*.mp3;*.wma;*.mid;*.rmi;*.ogg;*.flac|所有文件(*.*)|*.*"
                           << "";
    QTest::newRow("animation") << "动画框1" << 4 << "请选择矢量动画文件:"
                               << "矢量动画文件(*.swf)|*.swf|所有文件(*.*)|*.*"
                               << "/media/片头.swf";
}

void PropertyPanelTest::fileDialogs()
{
    QFETCH(QString, item);
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, initial);

    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    p.choose(item);
    // A click on the value cell of a file row shows the ellipsis button for that row.
    p.click(row, 1);
    QAbstractButton *ellipsis = p.panel->ellipsisButton();
    QVERIFY(ellipsis->isVisible());
    // value() is called without a check, so the element is expected to have text here.
    const QString before = f.document().text(page1 + item).value();

    // Cancelled: nothing changes and nothing is recorded.
    f.prompter.answerOpenFile(QString());
    QTest::mouseClick(ellipsis, Qt::LeftButton);
    QCOMPARE(f.prompter.prompts().size(), 1);
    // The first prompt is the file dialog; its title, filter and starting file name are checked
    // before anything else.
    const auto &dialog = f.prompter.prompts()[0].dialog;
    QCOMPARE(dialog.title, title);
    QCOMPARE(dialog.filter, filter);
    QCOMPARE(dialog.fileName, initial);
    QVERIFY(!f.state.isModified());
    QCOMPARE(f.document().text(page1 + item).value(), before);
    // A file row shows the file's name; the whole path is its tooltip and opens the dialog.
    const auto fileName = [](const QString &path) { return path.section(QLatin1Char('/'), -1); };
    auto *table = p.panel->findChild<QTableWidget *>(QStringLiteral("高级表格1"));
    QCOMPARE(p.cell(row), fileName(initial));
    if (!initial.isEmpty())
        QCOMPARE(table->item(row, 1)->toolTip(), initial);

    // Confirmed: the cell, the element text and the live control.
    f.state.undoStack.setClean();
    // Picture and animation boxes get real fixture files so their live controls can load them; the
    // others get any path, as only the text and cell are checked.
    const QString chosen =
        item == QStringLiteral("图片框1") ? fixturePath(QStringLiteral("green.png"))
        : item == QStringLiteral("动画框1")
            ? QStringLiteral(VELUNAR_FIXTURES "/swf/simple_shapes-layers/test.swf")
            : QStringLiteral("/其他/选中的文件");
    f.prompter.answerOpenFile(chosen);
    QTest::mouseClick(ellipsis, Qt::LeftButton);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
    QCOMPARE(f.prompter.prompts().size(), 2);
    QCOMPARE(p.cell(row), fileName(chosen));
    QCOMPARE(table->item(row, 1)->toolTip(), chosen);
    QCOMPARE(f.document().text(page1 + item).value(), chosen);
    QVERIFY(f.state.isModified());
    QWidget *control = p.window->selectedControl();
    if (auto *picture = qobject_cast<widgets::PictureBox *>(control)) {
        QVERIFY(picture->hasPicture());
        // green.png's first pixel has green 255, so this shows that the image actually loaded into
        // the control.
        QCOMPARE(picture->currentFrame().pixelColor(0, 0).green(), 255);
    }
    if (auto *video = qobject_cast<widgets::VideoBoard *>(control))
        QVERIFY(video->placeholderShown());
}

void PropertyPanelTest::unsupportedAnimation()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    int attachedOpened = 0;
    // Counts calls to the attached-resources handler, which only the Yes answer should make.
    p.window->setAttachedResourcesHandler([&] { ++attachedOpened; });
    p.choose(QStringLiteral("动画框1"));
    p.click(4, 1);

    QTemporaryDir folder;
    // The file has a .swf name but does not contain a swf animation.
    const QString notSwf = folder.filePath(QStringLiteral("movie.swf"));
    {
        QFile file(notSwf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("GIF89a not an animation");
    }
    for (const auto answer : {Prompter::Answer::No, Prompter::Answer::Yes}) {
        // Clearing the prompts each round keeps the file dialog at index 0 and the message at
        // index 1.
        f.prompter.clear();
        f.state.undoStack.setClean();
        f.prompter.answerOpenFile(notSwf);
        f.prompter.answerMessage(answer);
        QTest::mouseClick(p.panel->ellipsisButton(), Qt::LeftButton);
        QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
        QCOMPARE(f.prompter.prompts().size(), 2);
        const ScriptedPrompter::Prompt &question = f.prompter.prompts()[1];
        QVERIFY(question.text.startsWith(QStringLiteral("不支持的动画格式！")));
        QCOMPARE(question.title, QStringLiteral("注意:"));
        QCOMPARE(question.icon, Prompter::Icon::Error);
        QCOMPARE(question.buttons, Prompter::Buttons::YesNo);
        // Either answer leaves the cell, the element text and the dirty flag as they were; only
        // Yes opens the attached resources.
        QCOMPARE(attachedOpened, answer == Prompter::Answer::Yes ? 1 : 0);
        QCOMPARE(p.cell(4), QStringLiteral("片头.swf"));
        QCOMPARE(f.document().text(page1 + QStringLiteral("动画框1")).value(),
                 QStringLiteral("/media/片头.swf"));
        QVERIFY(!f.state.isModified());
    }
}

void PropertyPanelTest::readFailureStopsTheLoading()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("甲"));
    addVideoBox(f.doc, 1, 1, QStringLiteral("无"), QRect(300, 50, 160, 120));
    Panel p = openPanel(f);
    // The element loses its play mode after the page was shown.
    f.state.lesson.page(1)->takeComponent(QStringLiteral("视频框1"));
    f.state.lesson.page(1)->appendComponent(
        document::LessonComponent(document::ComponentKind::VideoBox, 1, QStringLiteral("无")));
    auto *corner = p.window->findChild<QLabel *>(QStringLiteral("左上标签"));
    const QPoint handle = corner->pos();

    p.choose(QStringLiteral("视频框1"));
    // Loading stops at the first attribute that fails to read, so exactly one message shows.
    QCOMPARE(f.prompter.messageTexts(), QStringList{QStringLiteral("项目文件读取失败!")});
    // The width cell still shows 160, while the rows after the failure stay empty.
    QCOMPARE(p.cell(2), QStringLiteral("160"));
    QCOMPARE(p.cell(6), QString());
    QCOMPARE(p.cell(7), QString());
    QCOMPARE(p.cell(8), QString());
    // The selection is made, the handles stay where they were.
    QCOMPARE(p.window->pageState().selectedTag, 301);
    // The selection is made anyway, yet the handles are not moved to the video box.
    QCOMPARE(corner->pos(), handle);
}

void PropertyPanelTest::gripMovesThePanel()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    auto *grip = p.panel->findChild<QLabel *>(QStringLiteral("移动标签"));
    const QPoint start = p.panel->pos();

    // The press at (20, 5) is the drag origin; the move to (-280, -195) is 300 left and 200 up
    // from it.
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(20, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(20 - 300, 5 - 200),
                     grip->mapToGlobal(QPointF(20 - 300, 5 - 200)), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(grip, &move);
    QCOMPARE(p.panel->pos(), start - QPoint(300, 200));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(20 - 300, 5 - 200));

    // Further moves without the button do nothing; the panel never leaves the window.
    QMouseEvent idle(QEvent::MouseMove, QPointF(0, 0), grip->mapToGlobal(QPointF(0, 0)),
                     Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(grip, &idle);
    QCOMPARE(p.panel->pos(), start - QPoint(300, 200));
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(20, 5));
    QMouseEvent far(QEvent::MouseMove, QPointF(5000, 5000), grip->mapToGlobal(QPointF(5000, 5000)),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grip, &far);
    // The far drag is clamped to the window, leaving the bottom-right at (1023, 767), the last
    // pixel of a 1024 by 768 window.
    QCOMPARE(p.panel->geometry().bottomRight(), QPoint(1023, 767));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(0, 0));
}

void PropertyPanelTest::deletedSelectionTakesNoValues()
{
    PageFixture f;
    buildPage(f.doc);
    Panel p = openPanel(f);
    p.choose(QStringLiteral("图片框2"));
    p.doubleClick(2, 1);
    QVERIFY(p.panel->numericEditor()->isVisible());
    // A first edit that succeeds proves the editor works while the control exists.
    p.typeNumber(QStringLiteral("60"));
    QCOMPARE(p.control(QStringLiteral("202"))->width(), 60);

    // The control goes while the table still shows its rows (as after deleting the last
    // component of a page): the editors take nothing and nothing is written.
    auto &components = p.window->pageState().components;
    // Removes the last picture box, 图片框2, from the page state and destroys it, while the panel
    // still shows its rows.
    widgets::PictureBox *gone = components.pictureBoxes.takeLast();
    delete gone;
    f.state.undoStack.setClean();
    const QByteArray before = f.bytes();
    // Row 3 is the height row, a numeric one that opens the editor when its control exists.
    p.doubleClick(3, 1);
    QVERIFY(!p.panel->numericEditor()->isVisible());
    // Then, in turn: the border list on row 4, and the picture file on row 6 through the ellipsis.
    p.click(4, 0);
    emit p.panel->listEditor()->activated(1);
    p.click(6, 1);
    QTest::mouseClick(p.panel->ellipsisButton(), Qt::LeftButton);
    // No dialog may be shown, and the stack and the bytes must both stay unchanged.
    QVERIFY(f.prompter.prompts().isEmpty());
    QVERIFY(!f.state.isModified());
    QCOMPARE(f.bytes(), before);
}

// QTEST_MAIN builds the application object that the widgets need and runs every private slot in
// declaration order.
QTEST_MAIN(PropertyPanelTest)
#include "tst_propertypanel.moc"
