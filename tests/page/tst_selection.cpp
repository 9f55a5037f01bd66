// Several components at once and the keys of the page window: Shift/Ctrl-click and the band,
// moving them together, arrow-key nudges, Esc, the page keys, Ctrl+S, the drawing order and the
// snapping of dragged edges.

#include "page_helper.h"

#include "document/lesson.h"
#include "page/componentediting.h"
#include "page/propertypanel.h"
#include "page/selectionmarks.h"
#include "session/componentordercommand.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;

namespace {

void click(QWidget *control, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    dragBy(control, QPoint(3, 3), {}, modifiers);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

struct ShownWindow {
    std::unique_ptr<PageWindow> window;
    explicit ShownWindow(PageFixture &f) : window(f.openWindow())
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the page window did not become active");
    }
    PageWindow *operator->() const { return window.get(); }
};

std::optional<QRect> geometryOf(PageFixture &f, const QString &name)
{
    const document::LessonComponent *c = f.state.lesson.page(f.state.currentPage)->component(name);
    return c ? c->geometry() : std::nullopt;
}

// One page with a text box, a picture box and a video box apart from each other and the centre.
void buildPage(PageFixture &f, int pages = 1)
{
    newProject(f.doc);
    for (int page = 1; page <= pages; ++page)
        addPage(f.doc, page);
    addTextBox(f.doc, 1, 1, QStringLiteral("文字"), QRect(10, 10, 200, 60));
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"), QRect(50, 150, 100, 80));
    addVideoBox(f.doc, 1, 1, QStringLiteral("无"), QRect(700, 500, 160, 120));
    if (pages >= 2) {
        addPictureBox(f.doc, 2, 1, QStringLiteral("无"), QRect(50, 150, 100, 80));
        addTextBox(f.doc, 2, 1, QStringLiteral("文字"), QRect(10, 10, 200, 60));
    }
}

const QString text1 = QStringLiteral("文本框1");
const QString picture1 = QStringLiteral("图片框1");
const QString video1 = QStringLiteral("视频框1");

} // namespace

class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    void clicksAndBandSelectSeveral();
    void severalMoveTogetherInOneStep();
    void nudgeBurstIsOneStep();
    void escSelectsNothing();
    void pageKeysTurnThroughTheGuard();
    void ctrlSSavesWhatIsStillBeingEdited();
    void orderChangesTheStoredOrder();
    void draggedEdgeSnapsUnlessAltIsHeld();
};

void SelectionTest::clicksAndBandSelectSeveral()
{
    PageFixture f;
    buildPage(f);
    ShownWindow w(f);
    click(w->controlOf(picture1));
    click(w->controlOf(video1), Qt::ControlModifier);
    click(w->controlOf(text1), Qt::ShiftModifier);
    QCOMPARE(w->selectedNames(), (QStringList{picture1, video1, text1}));
    // The first is the panel's and has the handles; the others are framed.
    QCOMPARE(w->chooser()->currentText(), picture1);
    QCOMPARE(w->editing().marks()->frames(),
             (QList<QRect>{w->controlOf(video1)->geometry(), w->controlOf(text1)->geometry()}));
    // A second Ctrl-click takes one away, also the first.
    click(w->controlOf(video1), Qt::ControlModifier);
    click(w->controlOf(picture1), Qt::ControlModifier);
    QCOMPARE(w->selectedNames(), QStringList{text1});
    QCOMPARE(w->chooser()->currentText(), text1);
    QVERIFY(w->editing().marks()->frames().isEmpty());

    // A band on the empty page selects what it touches, in the page's order.
    QWidget *board = boardOf(*w.window);
    dragBy(board, QPoint(900, 700), {QPoint(-20, -20), QPoint(-820, -530)});
    QCOMPARE(w->selectedNames(), (QStringList{picture1, video1}));
    // One that touches nothing keeps the selection; with Shift a band adds.
    dragBy(board, QPoint(950, 30), {QPoint(40, 40)});
    QCOMPARE(w->selectedNames(), (QStringList{picture1, video1}));
    dragBy(board, QPoint(250, 30), {QPoint(-50, 10)}, Qt::ShiftModifier);
    QCOMPARE(w->selectedNames(), (QStringList{picture1, video1, text1}));
    // Ctrl+A: the whole page, the panel's one first.
    click(w->controlOf(video1));
    press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->selectedNames(), (QStringList{video1, text1, picture1}));
    QVERIFY(!f.state.isModified());
}

void SelectionTest::severalMoveTogetherInOneStep()
{
    PageFixture f;
    buildPage(f);
    ShownWindow w(f);
    const QByteArray before = f.bytes();
    click(w->controlOf(picture1));
    click(w->controlOf(text1), Qt::ControlModifier);
    // Dragging either one moves both; Alt keeps the edges from snapping.
    dragBy(w->controlOf(text1), QPoint(5, 5), {QPoint(10, 10), QPoint(33, 21)}, Qt::AltModifier);
    QCOMPARE(geometryOf(f, picture1), QRect(83, 171, 100, 80));
    QCOMPARE(geometryOf(f, text1), QRect(43, 31, 200, 60));
    QCOMPARE(w->controlOf(picture1)->pos(), QPoint(83, 171));
    QCOMPARE(f.state.undoStack.count(), 1);
    QCOMPARE(w->selectedNames(), (QStringList{text1, picture1}));
    w->undo();
    QCOMPARE(f.bytes(), before);
    QCOMPARE(w->selectedNames(), (QStringList{text1, picture1}));
}

void SelectionTest::nudgeBurstIsOneStep()
{
    PageFixture f;
    buildPage(f);
    ShownWindow w(f);
    const QByteArray before = f.bytes();
    click(w->controlOf(picture1));
    click(w->controlOf(video1), Qt::ControlModifier);

    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Right);
        f.clock.advance(150);
    }
    press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(geometryOf(f, picture1), QRect(53, 160, 100, 80));
    QCOMPARE(geometryOf(f, video1), QRect(703, 510, 160, 120));
    QCOMPARE(w->controlOf(video1)->pos(), QPoint(703, 510));
    QCOMPARE(f.state.undoStack.count(), 1);
    const QByteArray burst = f.bytes();

    // After a pause, a new step.
    f.clock.advance(1500);
    press(Qt::Key_Left);
    QCOMPARE(f.state.undoStack.count(), 2);
    // Another selection, a new step however soon.
    click(w->controlOf(picture1));
    press(Qt::Key_Up);
    QCOMPARE(f.state.undoStack.count(), 3);
    QCOMPARE(geometryOf(f, picture1), QRect(52, 159, 100, 80));

    w->undo();
    w->undo();
    QCOMPARE(f.bytes(), burst);
    w->undo();
    QCOMPARE(f.bytes(), before);
}

void SelectionTest::escSelectsNothing()
{
    PageFixture f;
    buildPage(f);
    ShownWindow w(f);
    click(w->controlOf(picture1));
    click(w->controlOf(text1), Qt::ControlModifier);
    press(Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QVERIFY(w->selectedNames().isEmpty());
    QCOMPARE(w->chooser()->currentIndex(), -1);
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("左上标签"))->isVisible());
    QVERIFY(w->editing().marks()->frames().isEmpty());
    // Nothing selected: the arrows and Delete change nothing.
    press(Qt::Key_Right);
    press(Qt::Key_Delete);
    QCOMPARE(f.state.undoStack.count(), 0);
}

void SelectionTest::pageKeysTurnThroughTheGuard()
{
    PageFixture f;
    buildPage(f, 4);
    ShownWindow w(f);
    click(w->controlOf(picture1));
    click(w->controlOf(text1), Qt::ControlModifier);
    press(Qt::Key_PageUp); // on the first page: nothing, and no turn taken
    press(Qt::Key_PageDown);
    QCOMPARE(f.state.currentPage, 2);
    // Components of the same names on the new page are not selected with the first.
    QCOMPARE(w->selectedNames(), QStringList{picture1});
    f.clock.advance(500);
    press(Qt::Key_PageDown);
    QCOMPARE(f.state.currentPage, 2);
    f.clock.advance(300); // exactly 800 ms is too soon
    press(Qt::Key_End);
    QCOMPARE(f.state.currentPage, 2);
    f.clock.advance(1);
    press(Qt::Key_End);
    QCOMPARE(f.state.currentPage, 4);
    f.clock.advance(801);
    press(Qt::Key_Home);
    QCOMPARE(f.state.currentPage, 1);
    f.clock.advance(801);
    press(Qt::Key_PageDown);
    QCOMPARE(f.state.currentPage, 2);
}

void SelectionTest::ctrlSSavesWhatIsStillBeingEdited()
{
    PageFixture f;
    buildPage(f);
    ShownWindow w(f);
    std::optional<QString> savedLeft;
    w->setSaveHandler([&] {
        savedLeft = f.state.lesson.page(1)->component(picture1)->attribute(QStringLiteral("左边"));
    });
    click(w->controlOf(picture1));
    QTableWidget *table = w->propertyPanel()->table();
    table->setCurrentCell(0, 1);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Space);
    QLineEdit *editor = w->propertyPanel()->numericEditor();
    QVERIFY(editor->hasFocus());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("77"));
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(savedLeft, QStringLiteral("77"));
}

void SelectionTest::orderChangesTheStoredOrder()
{
    PageFixture f;
    buildPage(f);
    ShownWindow w(f);
    const auto order = [&f] {
        QStringList names;
        for (const document::LessonComponent *c : f.state.lesson.page(1)->components())
            names.append(c->name());
        return names;
    };
    const QByteArray before = f.bytes();
    click(w->controlOf(text1));
    click(w->controlOf(picture1), Qt::ControlModifier);
    w->orderSelection(editor::ComponentOrderCommand::Place::Top);
    QCOMPARE(order(), (QStringList{video1, text1, picture1}));
    QCOMPARE(w->selectedNames(), (QStringList{text1, picture1}));
    // Already on top: no step.
    w->orderSelection(editor::ComponentOrderCommand::Place::Top);
    QCOMPARE(f.state.undoStack.count(), 1);

    click(w->controlOf(picture1));
    QMenu *menu = w->editing().contextMenu(widgets::ComponentKind::PictureBox);
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("置于底层"))
            action->trigger();
    }
    QCOMPARE(order(), (QStringList{picture1, video1, text1}));
    w->undo();
    QCOMPARE(order(), (QStringList{video1, text1, picture1}));
    w->undo();
    QCOMPARE(f.bytes(), before);
}

void SelectionTest::draggedEdgeSnapsUnlessAltIsHeld()
{
    PageFixture f;
    buildPage(f);
    ShownWindow w(f);
    // The picture's left edge comes 3 px right of the text box's right edge (210).
    QWidget *picture = w->controlOf(picture1);
    const QPoint start = picture->mapToGlobal(QPoint(5, 5));
    sendMouse(picture, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(5, 5));
    sendMouse(picture, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
              picture->mapFromGlobal(start + QPoint(163, 0)));
    QCOMPARE(picture->pos(), QPoint(210, 150));
    QCOMPARE(w->editing().marks()->guideX(), 210);
    QVERIFY(w->editing().marks()->isVisible());
    sendMouse(picture, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
              picture->mapFromGlobal(start + QPoint(163, 0)));
    QCOMPARE(geometryOf(f, picture1), QRect(210, 150, 100, 80));
    QVERIFY(!w->editing().marks()->guideX());

    dragBy(picture, QPoint(5, 5), {QPoint(3, 0)}, Qt::AltModifier);
    QCOMPARE(geometryOf(f, picture1), QRect(213, 150, 100, 80));

    // A resized edge snaps too: the right-hand handle brings the right edge to the page centre.
    click(w->controlOf(picture1));
    QLabel *right = w->findChild<QLabel *>(QStringLiteral("右标签"));
    dragBy(right, QPoint(2, 2), {QPoint(196, 0)});
    QCOMPARE(geometryOf(f, picture1), QRect(213, 150, 299, 80));
}

QTEST_MAIN(SelectionTest)
#include "tst_selection.moc"
