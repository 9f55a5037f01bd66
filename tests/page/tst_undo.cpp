// Undo and redo in the page window: every change to a lesson is one step, undone to the byte and
// done again to the byte; undoing a change on another page turns to that page first.

#include "page_helper.h"

#include "page/componentediting.h"
#include "page/propertycolorpicker.h"
#include "page/propertypanel.h"
#include "page/textediting.h"
#include "page/toolstrip.h"
#include "shell/mediawiring.h"
#include "widgets/attachedresourceswindow.h"
#include "widgets/picturebox.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <ctime>
#include <functional>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;

namespace {

// Returns the first control in the list whose tag equals the given one, or nullptr when none has
// it; callers that go on to use the result rely on the tag being present on the page shown.
template <typename T> T *byTag(const QList<T *> &list, int tag)
{
    for (T *control : list) {
        if (widgets::tagOf(control) == tag)
            return control;
    }
    return nullptr;
}

QWidget *picture1(PageWindow &w)
{
    // Looks in the current page's picture boxes only, so after a page turn this finds the box of
    // that page; buildProject gives pages 1, 2 and 3 each a picture box that this lookup finds.
    return byTag(w.pageState().components.pictureBoxes, 201);
}

// Makes a component the selection through the chooser, as the user would.
void choose(PageWindow &w, const QString &name)
{
    QComboBox *chooser = w.chooser();
    // findText gives -1 for a name not in the chooser, and setCurrentIndex(-1) then leaves it with
    // no current item rather than failing.
    chooser->setCurrentIndex(chooser->findText(name));
    // A programmatic setCurrentIndex does not raise activated in Qt, so the signal the window
    // reacts to is emitted by hand with the index just set.
    emit chooser->activated(chooser->currentIndex());
}

// Opens the value editor of a row of the selected component's table.
void currentRow(PageWindow &w, int row)
{
    // Row numbers are positions in the selected component's table, so they mean different
    // properties per kind and need choose to have run first.
    w.propertyPanel()->table()->setCurrentCell(row, 1);
}

QAbstractButton *button(PageWindow &w, const char *name)
{
    return w.findChild<QAbstractButton *>(QString::fromUtf8(name));
}

// The attached-resources button opens the editor's window, as in the editor.
void openResourcesWith(PageFixture &f, PageWindow &w,
                       std::function<void(widgets::AttachedResourcesWindow &)> drive)
{
    // The handler keeps references to the fixture and the window, so both must outlive the click
    // below.
    w.setAttachedResourcesHandler([&f, &w] { editor::openAttachedResources(f.state, &w); });
    // The dialog driver must be queued before the click that opens the dialog; a dialog of another
    // type makes the reference dynamic_cast throw std::bad_cast.
    f.runner.onNext([drive](QDialog &dialog) {
        drive(dynamic_cast<widgets::AttachedResourcesWindow &>(dialog));
    });
    button(w, "附加资源按钮")->click();
}

// Three pages; page 1 has one component of every kind and attached resources, with stored
// forms an editor would not write itself (an unknown attribute, escapes).
void buildProject(ProjectDocument &doc)
{
    newProject(doc, QStringLiteral("#背景2"));
    addPage(doc, 1, QStringLiteral("#背景1"));
    // The text is stored with an escape in it, so a byte-exact undo must give back this stored
    // form, not a rewritten one.
    addTextBox(doc, 1, 1, QStringLiteral("甲&quot;乙"), QRect(40, 50, 300, 120));
    addPictureBox(doc, 1, 1, QStringLiteral("无"), QRect(400, 60, 100, 80));
    // An attribute added beside the ones the box already has, with its value stored inside quotes,
    // again a form the undo must reproduce byte for byte.
    doc.addAttribute(QStringLiteral("@1/页面1/图片框1"), QStringLiteral("透明"),
                     QStringLiteral("\"是\""));
    addVideoBox(doc, 1, 1, QStringLiteral("无"), QRect(550, 60, 160, 120));
    addMusicBox(doc, 1, 1, QStringLiteral("无"), QRect(750, 60, 32, 32));
    addAnimationBox(doc, 1, 1, QStringLiteral("无"), QRect(600, 300, 200, 150));
    doc.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("附加资源"), QStringLiteral("2"));
    doc.insertChild(QStringLiteral("@1/页面1/附加资源"), QStringLiteral("音乐"),
                    QStringLiteral("/m/a.mp3;/m/b.mp3"));
    // Pages 2 and 3 get distinct backgrounds and one picture box each, giving page-turn tests a
    // box to drag on every page.
    for (int page = 2; page <= 3; ++page) {
        addPage(doc, page, QStringLiteral("#背景%1").arg(page));
        addPictureBox(doc, page, 1, QStringLiteral("无"), QRect(100, 100, 50, 50));
    }
}

// The page window shown and active, as the user works in it.
struct ShownWindow {
    std::unique_ptr<PageWindow> window;
    // The unique_ptr owns the window, so leaving the scope of a ShownWindow destroys it;
    // historySurvivesPageTurnsAndTheWindow uses this to close the window and open another on the
    // same fixture.
    explicit ShownWindow(PageFixture &f) : window(f.openWindow())
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the page window did not become active");
    }
    // Forwards to the PageWindow so tests can write w->undo(); helpers that need a reference take
    // *w.window instead.
    PageWindow *operator->() const { return window.get(); }
};

// One user action under test: name labels failures, text is compared with the undo stack's
// undoText, and make performs the action on a freshly built project.
struct Change {
    const char *name;
    QString text; // the step's name in the undo item
    std::function<void(PageFixture &, PageWindow &)> make;
};

// Each entry is driven through the window's own controls and must leave exactly one undo step.
QList<Change> everyKindOfChange()
{
    return {
        {"create", QStringLiteral("新建 图片框2"),
         [](PageFixture &, PageWindow &w) {
             // Arms the tool strip's button 2, then the press, move and release below draw the new
             // box on the board from (20,400) to (90,470).
             QTest::mouseClick(w.editing().toolStrip()->button(2), Qt::LeftButton);
             QWidget *board = boardOf(w);
             sendMouse(board, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                       QPoint(20, 400));
             // The move carries no button of its own but LeftButton in the held buttons, as a real
             // drag reports it.
             sendMouse(board, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(90, 470));
             sendMouse(board, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                       QPoint(90, 470));
         }},
        {"delete", QStringLiteral("删除 视频框1"),
         [](PageFixture &, PageWindow &w) {
             choose(w, QStringLiteral("视频框1"));
             // Deletes whatever choose just made the selection, so the order of these two calls
             // matters.
             w.editing().deleteSelected();
         }},
        {"move", QStringLiteral("移动 图片框1"),
         [](PageFixture &, PageWindow &w) {
             // Two moves in one drag still have to make a single step.
             dragBy(picture1(w), QPoint(10, 10), {QPoint(5, 3), QPoint(15, 10)});
         }},
        {"resize", QStringLiteral("调整大小 图片框1"),
         [](PageFixture &, PageWindow &w) {
             choose(w, QStringLiteral("图片框1"));
             // The corner handle only acts on a selection, hence choose before the drag.
             dragBy(boardOf(w)->findChild<QWidget *>(QStringLiteral("右下标签")), QPoint(2, 2),
                    {QPoint(20, 30)});
         }},
        {"list value", QStringLiteral("修改 图片框1 边框"),
         [](PageFixture &, PageWindow &w) {
             choose(w, QStringLiteral("图片框1"));
             currentRow(w, 4);
             // Emitting activated stands in for the user picking the fourth entry of the list
             // editor opened for row 4.
             emit w.propertyPanel()->listEditor()->activated(3);
         }},
        {"numeric value", QStringLiteral("修改 视频框1 播放次数"),
         [](PageFixture &, PageWindow &w) {
             choose(w, QStringLiteral("视频框1"));
             currentRow(w, 8);
             // Space on the table starts the numeric editor; its text is then set and applied.
             QTest::keyClick(w.propertyPanel()->table(), Qt::Key_Space);
             w.propertyPanel()->numericEditor()->setText(QStringLiteral("3"));
             w.propertyPanel()->applyNumericValue();
         }},
        {"colour", QStringLiteral("修改 文本框1 文本颜色"),
         [](PageFixture &, PageWindow &w) {
             choose(w, QStringLiteral("文本框1"));
             currentRow(w, 4);
             // The picker's signal is emitted directly, so no colour dialog is opened.
             emit w.propertyPanel()->colorPicker()->colorChosen(QColor(255, 0, 0));
         }},
        {"font", QStringLiteral("修改 文本框1 字体"),
         [](PageFixture &f, PageWindow &w) {
             choose(w, QStringLiteral("文本框1"));
             currentRow(w, 5);
             QFont font(QStringLiteral("黑体"));
             font.setPointSize(30);
             font.setBold(true);
             // The prompter's answer is queued before the click that asks for a font.
             f.prompter.answerFont(font);
             w.propertyPanel()->ellipsisButton()->click();
         }},
        {"file", QStringLiteral("修改 音乐框1 音乐文件"),
         [](PageFixture &f, PageWindow &w) {
             choose(w, QStringLiteral("音乐框1"));
             currentRow(w, 4);
             // A path with a space and an ampersand checks that the stored escaping also
             // round-trips.
             f.prompter.answerOpenFile(QStringLiteral("/音乐/歌 & 曲.mp3"));
             w.propertyPanel()->ellipsisButton()->click();
         }},
        {"text", QStringLiteral("编辑文本 文本框1"),
         [](PageFixture &, PageWindow &w) {
             auto *label = w.pageState().components.textLabels.first();
             w.textEditing().startEditing(label);
             auto *editor = w.pageState().components.textEditors.first();
             // Replacing the text, inserting more and finishing must all fold into one "编辑文本"
             // step, with the newline and markup characters kept as text.
             editor->setPlainText(QStringLiteral("第一行\n第二行 <b>"));
             editor->insertPlainText(QStringLiteral("!"));
             w.finishTextEditing();
         }},
        {"add page", QStringLiteral("添加 页面4"),
         [](PageFixture &, PageWindow &w) { button(w, "添加页面按钮")->click(); }},
        {"insert page", QStringLiteral("插入 页面1"),
         [](PageFixture &, PageWindow &w) { button(w, "插入页面按钮")->click(); }},
        {"delete page", QStringLiteral("删除 页面1"),
         [](PageFixture &f, PageWindow &w) {
             // Confirms the delete prompt ahead of the click; an unanswered prompt would show up
             // in unexpectedPrompts.
             f.prompter.answerMessage(ui::Prompter::Answer::Ok);
             button(w, "删除页面按钮")->click();
         }},
        {"page background", QStringLiteral("修改 页面1 背景"),
         [](PageFixture &f, PageWindow &w) {
             // Drives the background dialog when it opens: two choices, then its OK button.
             f.runner.onNext([](QDialog &dialog) {
                 dialog.findChild<QRadioButton *>(QStringLiteral("单选框7"))->click();
                 dialog.findChild<QCheckBox *>(QStringLiteral("选择框1"))->click();
                 dialog.findChild<QPushButton *>(QStringLiteral("确定按钮"))->click();
             });
             button(w, "背景按钮")->click();
         }},
        {"add resource", QStringLiteral("添加附加资源 c.mp3"),
         [](PageFixture &f, PageWindow &w) {
             openResourcesWith(f, w, [](widgets::AttachedResourcesWindow &resources) {
                 resources.addResource(QStringLiteral("音乐"), QStringLiteral("/m/c.mp3"));
             });
         }},
        {"delete resource", QStringLiteral("删除附加资源 a.mp3"),
         [](PageFixture &f, PageWindow &w) {
             openResourcesWith(f, w, [](widgets::AttachedResourcesWindow &resources) {
                 // Selects the first listed resource before deleting, which the step's text names
                 // as a.mp3.
                 resources.list()->setCurrentItem(resources.list()->topLevelItem(0));
                 resources.deleteSelected();
             });
         }},
    };
}

} // namespace

class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void everyChangeUndoesAndRedoesToTheByte();
    void dragOfThirtyMovesIsOneStep();
    void undoTurnsToThePageOfTheChange();
    void historySurvivesPageTurnsAndTheWindow();
    void shortcutsAndItemNames();
    void pressWithoutChangeRecordsNothing();
    void historyIsBounded();
    void textBeingEditedStaysOnItsPage();
};

void UndoTest::everyChangeUndoesAndRedoesToTheByte()
{
    // Each change gets its own fixture and window, so exactly one step exists when the count is
    // checked.
    for (const Change &change : everyKindOfChange()) {
        PageFixture f;
        buildProject(f.doc);
        ShownWindow w(f);
        const QByteArray before = f.bytes();
        QVERIFY(!f.state.isModified());

        change.make(f, *w.window);
        // Any prompt the change raised without a queued answer fails here with its text.
        QVERIFY2(f.prompter.unexpectedPrompts().isEmpty(),
                 qPrintable(f.prompter.unexpectedPrompts().join('\n')));
        QCOMPARE(f.state.undoStack.count(), 1);
        QCOMPARE(f.state.undoStack.undoText(), change.text);
        QVERIFY(f.state.isModified());
        const QByteArray done = f.bytes();
        QVERIFY2(done != before, change.name);

        // Undo, redo and undo again: the first undo must also clear the modified state, redo must
        // give back the changed bytes, and the step must undo a second time.
        w->undo();
        QVERIFY2(f.bytes() == before, change.name);
        QVERIFY(!f.state.isModified());
        w->redo();
        QVERIFY2(f.bytes() == done, change.name);
        w->undo();
        QVERIFY2(f.bytes() == before, change.name);
    }
}

void UndoTest::dragOfThirtyMovesIsOneStep()
{
    PageFixture f;
    buildProject(f.doc);
    ShownWindow w(f);
    QWidget *picture = picture1(*w.window);
    // The moves run from (1,0) to (30,15), each a position relative to the press.
    QList<QPoint> moves;
    for (int i = 1; i <= 30; ++i)
        moves.append(QPoint(i, i / 2));
    dragBy(picture, QPoint(10, 10), moves);
    QCOMPARE(f.state.undoStack.count(), 1);
    // The left edge goes from 400 to 430, taking the last move's offset of 30 once; adding every
    // move's x would have given 865.
    QCOMPARE(f.document().attribute(QStringLiteral("@1/页面1/图片框1"), QStringLiteral("左边")),
             QStringLiteral("430"));

    w->undo();
    // Back to the rectangle buildProject gave the box.
    QCOMPARE(picture1(*w.window)->geometry(), QRect(400, 60, 100, 80));
    QCOMPARE(f.document().attribute(QStringLiteral("@1/页面1/图片框1"), QStringLiteral("左边")),
             QStringLiteral("400"));
    // The undone component is the selection again.
    QCOMPARE(w->chooser()->currentText(), QStringLiteral("图片框1"));
}

void UndoTest::undoTurnsToThePageOfTheChange()
{
    PageFixture f;
    buildProject(f.doc);
    ShownWindow w(f);
    w->pageList().goToPage(3);
    // Moves page 3's box 40 to the right before turning to page 1.
    dragBy(picture1(*w.window), QPoint(5, 5), {QPoint(40, 0)});
    w->pageList().goToPage(1);
    QCOMPARE(f.state.currentPage, 1);

    // Undo from page 1 must first show page 3, where the box is back at 100.
    w->undo();
    QCOMPARE(f.state.currentPage, 3);
    QCOMPARE(picture1(*w.window)->geometry(), QRect(100, 100, 50, 50));
    QCOMPARE(w->chooser()->currentText(), QStringLiteral("图片框1"));

    // Redo, from page 2, shows page 3 with the move done again.
    w->pageList().goToPage(2);
    // From page 2, redo again shows page 3 and puts the box at 100 + 40 = 140.
    w->redo();
    QCOMPARE(f.state.currentPage, 3);
    QCOMPARE(picture1(*w.window)->geometry(), QRect(140, 100, 50, 50));

    // A deleted page comes back where it was, and is shown.
    f.prompter.answerMessage(ui::Prompter::Answer::Ok);
    f.clock.advance(1000);
    w->pageList().goToPage(2);
    // Deleting page 2 of three leaves two; undoing from page 1 brings it back as page 2 and shows
    // it.
    button(*w.window, "删除页面按钮")->click();
    QCOMPARE(f.state.pageCount, 2);
    w->pageList().goToPage(1);
    w->undo();
    QCOMPARE(f.state.currentPage, 2);
    QCOMPARE(f.state.pageCount, 3);
}

void UndoTest::historySurvivesPageTurnsAndTheWindow()
{
    PageFixture f;
    buildProject(f.doc);
    f.openLesson();
    const QByteArray before = f.bytes();
    {
        // This window is destroyed at the end of the block, after a change on page 1 and a turn to
        // page 2.
        ShownWindow w(f);
        dragBy(picture1(*w.window), QPoint(5, 5), {QPoint(0, 25)});
        f.clock.advance(1000);
        button(*w.window, "下页按钮")->click();
        QCOMPARE(f.state.currentPage, 2);
    }
    // The history lives in the fixture's state, not in the window, so a new window still has the
    // one step and can undo it.
    ShownWindow again(f);
    QCOMPARE(f.state.undoStack.count(), 1);
    QVERIFY(again->undoAction()->isEnabled());
    again->undo();
    // The undo, made while page 2 is current, restores the bytes as saved and clears the modified
    // state.
    QCOMPARE(f.bytes(), before);
    QVERIFY(!f.state.isModified());
}

void UndoTest::shortcutsAndItemNames()
{
    PageFixture f;
    buildProject(f.doc);
    ShownWindow w(f);
    QCOMPARE(w->undoAction()->text(), QStringLiteral("撤销"));
    // With an empty history the item has its bare name and is disabled.
    QVERIFY(!w->undoAction()->isEnabled());
    dragBy(picture1(*w.window), QPoint(5, 5), {QPoint(10, 0)});
    QCOMPARE(w->undoAction()->text(), QStringLiteral("撤销 移动 图片框1"));
    QCOMPARE(w->redoAction()->text(), QStringLiteral("重做"));
    const QByteArray moved = f.bytes();

    // The keys go where the keyboard focus is: after a click on the page that is the hidden
    // focus sink, an edit line that must not keep them for itself.
    QCOMPARE(QApplication::focusWidget(), w->focusSink());
    // Keys go to whichever widget has the focus, as a real key press would.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    press(Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z took the one step back, leaving index 0, and the redo item now names it.
    QCOMPARE(f.state.undoStack.index(), 0);
    QCOMPARE(w->redoAction()->text(), QStringLiteral("重做 移动 图片框1"));
    press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.bytes(), moved);
    press(Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z then Ctrl+Shift+Z: the second combination must redo, so the bytes end as after the
    // move.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.bytes(), moved);

    // The page surface's menu holds the same two items, and paste.
    const QList<QAction *> items = w->historyMenu()->actions();
    // Four actions in all; only the first and the last are checked by text.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0)->text(), QStringLiteral("撤销 移动 图片框1"));
    QCOMPARE(items.at(3)->text(), QStringLiteral("粘贴"));
}

void UndoTest::pressWithoutChangeRecordsNothing()
{
    PageFixture f;
    buildProject(f.doc);
    ShownWindow w(f);
    // An empty move list is a press and release with no movement.
    dragBy(picture1(*w.window), QPoint(5, 5), {});
    choose(*w.window, QStringLiteral("图片框1"));
    currentRow(*w.window, 4);
    emit w->propertyPanel()->listEditor()->activated(0); // the border it already has
    // An empty file answer makes the following file prompt a cancel.
    f.prompter.answerOpenFile(QString());
    currentRow(*w.window, 6);
    w->propertyPanel()->ellipsisButton()->click(); // cancelled
    // None of the three actions may push a step or mark the lesson modified.
    QCOMPARE(f.state.undoStack.count(), 0);
    QVERIFY(!f.state.isModified());
}

// The history keeps its last 200 steps, and a step keeps what it changed, never a copy of the
// lesson: on a project of 20,000 pages a copy per step took seconds for these moves alone.
void UndoTest::historyIsBounded()
{
    PageFixture f;
    buildProject(f.doc);
    // Pages 4 to 20003 are added, each with one picture box, to make the lesson large.
    constexpr int extraPages = 20000;
    for (int page = 4; page < 4 + extraPages; ++page) {
        addPage(f.doc, page, QStringLiteral("#背景1"));
        addPictureBox(f.doc, page, 1, QStringLiteral("无"), QRect(10, 10, 50, 50));
    }
    ShownWindow w(f);
    const QByteArray before = f.bytes();
    // std::clock measures processor time, so the limit is not thrown off by time the test spends
    // waiting.
    const std::clock_t started = std::clock();
    // Each drag goes i pixels from where the box is, so the box ends 1 + 2 + ... + (undoSteps + 5)
    // to the right of 400.
    for (int i = 1; i <= editor::limits::undoSteps + 5; ++i)
        dragBy(picture1(*w.window), QPoint(5, 5), {QPoint(i, 0)}, Qt::AltModifier);
    const qint64 ms = qint64(std::clock() - started) * 1000 / CLOCKS_PER_SEC;
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    // The five oldest steps were dropped, keeping exactly undoSteps.
    QCOMPARE(f.state.undoStack.count(), editor::limits::undoSteps);

    // The oldest five steps are gone: undoing everything kept ends five moves in, modified.
    while (f.state.undoStack.canUndo())
        w->undo();
    // Undoing all kept steps leaves the first five drags in place: 400 + 15 = 415.
    QCOMPARE(picture1(*w.window)->x(), 400 + 1 + 2 + 3 + 4 + 5);
    QVERIFY(f.state.isModified());
    // The clean state went with the dropped steps, so the lesson stays modified and differs from
    // the start.
    QVERIFY(f.bytes() != before);
}

// A text box still being edited when a page is inserted or deleted keeps its text on its own
// page: the pages are renumbered only after the edit went in.
void UndoTest::textBeingEditedStaysOnItsPage()
{
    for (const char *which : {"插入页面按钮", "删除页面按钮"}) {
        PageFixture f;
        buildProject(f.doc);
        // Page 2 now holds a text box as well as its picture box, and it is the only text box
        // there.
        addTextBox(f.doc, 2, 1, QStringLiteral("第二页"), QRect(10, 10, 100, 40));
        ShownWindow w(f);
        w->pageList().goToPage(2);
        // The components are those of the page shown, so this is page 2's text box.
        auto *label = w->pageState().components.textLabels.first();
        w->textEditing().startEditing(label);
        // The edit is left open; the page button has to finish it before the pages are renumbered.
        w->pageState().components.textEditors.first()->setPlainText(QStringLiteral("改过"));
        if (QByteArray(which) == "删除页面按钮")
            f.prompter.answerMessage(ui::Prompter::Answer::Ok);
        button(*w.window, which)->click();

        // A copy of the document, taken before the undo below changes it.
        const ProjectDocument d = f.document();
        if (QByteArray(which) == "插入页面按钮") {
            // The new page 2 keeps its default title; the edited page is page 3 now.
            QCOMPARE(d.text(QStringLiteral("@1/页面3/文本框1")), QStringLiteral("改过"));
            QCOMPARE(d.text(QStringLiteral("@1/页面2/文本框1")),
                     QStringLiteral("编辑课件页面标题"));
        } else {
            // Page 3 moved to 2 and has no text box 1; the edit went with the deleted page.
            QVERIFY(!d.text(QStringLiteral("@1/页面2/文本框1")));
            // One undo brings the deleted page back as page 2 with the edited text, so the edit
            // was in the document when the page was removed.
            w->undo();
            QCOMPARE(f.document().text(QStringLiteral("@1/页面2/文本框1")), QStringLiteral("改过"));
        }
    }
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
