/*
 * Drives the editor's main window through an EditorFixture and checks it against a fixed window
 * definition: widget geometries and texts, the draggable title strip, the caption-button menus,
 * accelerators, the side menu, and the save question that guards exit, close and packaging. Each
 * test builds its own fixture and calls start() before touching the window. It queues the
 * prompter's answers before the action that asks, then inspects the recorded prompts, the modal
 * runner's opened list, exitCode and files on disk. Commands are reached by menu action, side-menu
 * click or key, so one rule is often checked along more than one route.
 */
#include "shellfixture_helper.h"

#include "shell/commands.h"
#include "shell/platformbridge.h"
#include "widgets/picturebutton.h"
#include "widgets/sidemenu.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using namespace velunar;
using shelltest::EditorFixture;
using shelltest::markModified;
using Prompter = ui::Prompter;
using Kind = ui::ScriptedPrompter::Kind;

namespace {

// Finds a child by object name anywhere under the main window; the result is null when no child of
// type T has that name, so callers check it before use.
template <typename T = QWidget> T *child(EditorFixture &f, const QString &name)
{
    return f.window().findChild<T *>(name);
}

void clickChild(EditorFixture &f, const QString &name)
{
    QWidget *widget = child(f, name);
    // QVERIFY2 returns only from this helper, so a missing control is recorded as a failure with
    // its name while the calling test goes on to its next statement.
    QVERIFY2(widget, qPrintable(name));
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Clicks a side-menu item as a user would: when another group is current it first clicks this
// group's header, because items of a closed group have an empty rect, as
// sideMenuShowsGroupsWithIconsAndHints checks.
void clickSideMenu(EditorFixture &f, int group, int item)
{
    auto *menu = child<widgets::SideMenu>(f, QStringLiteral("卷帘式菜单1"));
    QVERIFY(menu);
    if (menu->currentGroup() != group)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->groupHeaderRect(group).center());
    // Confirms the header click switched groups before aiming at an item; e.g. clickSideMenu(f, 4,
    // 1) clicks header 4 and then the centre of item 1 in group 4.
    QCOMPARE(menu->currentGroup(), group);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(group, item).center());
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void layoutMatchesTheWindowDefinition_data();
    void layoutMatchesTheWindowDefinition();
    void pressOnTitleStripMovesWindow_data();
    void pressOnTitleStripMovesWindow();
    void captionButtonDropsMenuOnePixelUnderIt();
    void commandsNeedingProjectRefuseWithoutOne_data();
    void commandsNeedingProjectRefuseWithoutOne();
    void acceleratorsReachTheirCommands();
    void undoAndRedoItemsFollowTheHistory();
    void unknownSideMenuPairDoesNothing();
    void sideMenuShowsGroupsWithIconsAndHints();
    void exitWithCancelKeepsEverything_data();
    void exitWithCancelKeepsEverything();
    void exitWithNoEndsWithoutSaving_data();
    void exitWithNoEndsWithoutSaving();
    void exitWithYesSavesFirst();
    void closeRequestFollowsTheSaveQuestion();
    void helpAndAboutOpenModallyWithFittedHeights();
    void packageCommandAsksBeforePackaging();
    void projectAndSettingsCommandsReachTheirOwners();
    void quickPlayAsksForTheFileFirst();
};

// Each row names a window child, its expected geometry in parent coordinates and its text; a
// label's text is always compared, so an empty text there means the label must be empty, while a
// button's text is compared only when the row's text is not empty.
void MainWindowTest::layoutMatchesTheWindowDefinition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("icon") << "图形按钮3" << QRect(6, 4, 20, 20) << "";
    QTest::newRow("title") << "透明标签1" << QRect(40, 13, 568, 16) << "Velunar";
    QTest::newRow("minimise") << "最小化按钮" << QRect(635, 6, 16, 16) << "";
    QTest::newRow("close") << "关闭按钮" << QRect(658, 6, 16, 16) << "";
    QTest::newRow("project") << "超级按钮1" << QRect(28, 45, 58, 18) << "&I.项目";
    QTest::newRow("tools") << "超级按钮2" << QRect(88, 45, 58, 18) << "&T.工具";
    QTest::newRow("settings") << "超级按钮3" << QRect(148, 45, 58, 18) << "&O.设置";
    QTest::newRow("build") << "超级按钮4" << QRect(208, 45, 58, 18) << "&C.编译";
    QTest::newRow("help") << "超级按钮5" << QRect(268, 45, 58, 18) << "&H.帮助";
    QTest::newRow("glyph") << "图形按钮4" << QRect(8, 46, 16, 16) << "";
    QTest::newRow("version caption") << "透明标签2" << QRect(480, 48, 56, 16) << "当前版本：";
    QTest::newRow("version") << "透明标签3" << QRect(536, 48, 32, 16) << "v1.4";
    QTest::newRow("latest caption") << "透明标签4" << QRect(576, 48, 56, 16) << "最新版本：";
    QTest::newRow("latest") << "透明标签5" << QRect(632, 48, 40, 16) << "无网络";
    QTest::newRow("side menu") << "卷帘式菜单1" << QRect(4, 67, 96, 419) << "";
    QTest::newRow("picture") << "图片框1" << QRect(101, 64, 574, 424) << "";
    QTest::newRow("status bar") << "状态条1" << QRect(5, 488, 670, 24) << "";
}

void MainWindowTest::layoutMatchesTheWindowDefinition()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    EditorFixture f;
    QVERIFY(f.start());
    // All rows are laid out inside this 681×515 frameless window; e.g. the status bar at x 5 and
    // 670 wide ends at 675, six pixels short of the right edge.
    QCOMPARE(f.window().size(), QSize(681, 515));
    QVERIFY(f.window().windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velunar"));
    QWidget *widget = child(f, name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isVisible());
    // QLabel is not a QAbstractButton, so at most one of the two casts matches any widget.
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !text.isEmpty())
        QCOMPARE(button->text(), text);
    // Start-up alone must raise no prompt that the test did not script.
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void MainWindowTest::pressOnTitleStripMovesWindow_data()
{
    // Points are in window coordinates and pin the strip's edges: x 36 and 621 lie outside and x
    // 37 and 620 inside, and y 36 lies below while y 35 lies inside, so the strip covers x 37–620
    // and y 0–35.
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left edge x=36") << QPoint(36, 10) << false;
    QTest::newRow("right edge x=621") << QPoint(621, 10) << false;
    QTest::newRow("inside corner (37,35)") << QPoint(37, 35) << true;
    QTest::newRow("last column x=620") << QPoint(620, 2) << true;
    QTest::newRow("below strip y=36") << QPoint(100, 36) << false;
    QTest::newRow("title text") << QPoint(300, 20) << true;
    QTest::newRow("left of title text") << QPoint(38, 20) << true;
    QTest::newRow("body") << QPoint(300, 300) << false;
}

void MainWindowTest::pressOnTitleStripMovesWindow()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, moves);
    EditorFixture f;
    QVERIFY(f.start());
    QSignalSpy spy(&f.window(), &editor::MainWindow::moveStarted);
    // Press where a user would: on whatever control lies at that point.
    QWidget *target = f.window().childAt(pos);
    // childAt gives null over the window's own background, so the press then goes to the window
    // itself.
    if (!target)
        target = &f.window();
    // mousePress takes coordinates local to the target, so the point is mapped to make the press
    // land on the same spot as pos.
    const QPoint local = target->mapFrom(&f.window(), pos);
    const QPoint before = f.window().pos();
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    // moveStarted must fire exactly once for a press in the strip, including one on a child such
    // as the title label, and never for a press outside it.
    QCOMPARE(spy.count(), moves ? 1 : 0);
    if (moves) {
        // The window follows the mouse while the button is held.
        QMouseEvent drag(QEvent::MouseMove, QPointF(pos + QPoint(30, 20)),
                         QPointF(f.window().mapToGlobal(pos + QPoint(30, 20))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&f.window(), &drag);
        QCOMPARE(f.window().pos(), before + QPoint(30, 20));
        QTest::mouseRelease(&f.window(), Qt::LeftButton, {}, pos + QPoint(30, 20));
        // Releasing ends the move, so later mouse moves no longer drag the window.
        QVERIFY(!f.window().isMoving());
    } else {
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        QCOMPARE(f.window().pos(), before);
    }
}

// Checks that caption button k owns the menu at index k - 1 in menus(), with the expected title
// and items (separators compared as empty strings), and that a click pops that menu one pixel
// under the button.
void MainWindowTest::captionButtonDropsMenuOnePixelUnderIt()
{
    EditorFixture f;
    QVERIFY(f.start());
    const QStringList titles = {"&I.项目", "&T.工具", "&O.设置", "&C.编译", "&H.帮助"};
    const QList<QStringList> items = {
        {"新建(&N)", "打开(&O)", "最近的项目(&R)", "", "保存(&S)", "另存为(&A)", "", "撤销", "重做",
         "", "发布为网页(&W)...", "", "关闭(&C)", "", "退出(&X)"},
        {"编辑(&E)", "", "预览(&V)", "", "音乐播放(&A)", "视频播放(&M)", "Flash动画播放(&F)"},
        {"默认背景(&B)", "", "系统配置(&S)"},
        {"项目打包"},
        {"使用帮助(&H)", "", "关于(&A)..."},
    };
    for (int k = 1; k <= 5; ++k) {
        auto *button = child<QAbstractButton>(f, QStringLiteral("超级按钮%1").arg(k));
        QMenu *menu = f.window().menus().at(k - 1);
        QCOMPARE(menu->title(), titles[k - 1]);
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QString() : action->text());
        QCOMPARE(texts, items[k - 1]);

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        // Expected top-left = window pos + button pos + (0, height + 1); e.g. the project button
        // at (28, 45) and 18 high puts the menu at window pos + (28, 64).
        const QPoint expected = f.window().pos() + button->pos() + QPoint(0, button->height() + 1);
        QCOMPARE(menu->pos(), expected);
        // Closes this popup before the next caption button is clicked.
        menu->hide();
    }
}

void MainWindowTest::commandsNeedingProjectRefuseWithoutOne_data()
{
    // A route is "menu:" plus an item text, resolved through commandForMenuText, or "side:" plus a
    // group,item pair for clickSideMenu; both prefixes are five characters long, so mid(5) strips
    // either.
    QTest::addColumn<QString>("route");
    QTest::newRow("save by menu") << "menu:保存(&S)";
    QTest::newRow("save by side menu") << "side:0,2";
    QTest::newRow("edit by menu") << "menu:编辑(&E)";
    QTest::newRow("edit by side menu") << "side:1,0";
}

void MainWindowTest::commandsNeedingProjectRefuseWithoutOne()
{
    QFETCH(QString, route);
    EditorFixture f;
    QVERIFY(f.start());
    int pageWindows = 0;
    // Counts page-window openings instead of opening one, so the test sees whether Edit got past
    // its project check.
    f.app().setPageWindowOpener([&] { ++pageWindows; });
    const auto runRoute = [&] {
        if (route.startsWith(QLatin1String("menu:"))) {
            const auto command = editor::commandForMenuText(route.mid(5));
            // Inside the lambda QVERIFY returns only from the lambda, but the failure is still
            // recorded for the test.
            QVERIFY(command);
            f.window().action(*command)->trigger();
        } else {
            const QStringList pair = route.mid(5).split(',');
            clickSideMenu(f, pair[0].toInt(), pair[1].toInt());
        }
    };
    // One Ok is queued for the single information message the refusal shows.
    f.prompter.answerMessage(Prompter::Answer::Ok);
    runRoute();
    QCOMPARE(pageWindows, 0);
    QVERIFY2(f.prompter.unexpectedPrompts().isEmpty(),
             qPrintable(f.prompter.unexpectedPrompts().join('\n')));
    QCOMPARE(f.prompter.prompts().size(), 1);
    const auto &prompt = f.prompter.prompts().first();
    QCOMPARE(prompt.text, QStringLiteral("当前没有打开课件项目!"));
    QCOMPARE(prompt.title, QStringLiteral("信息："));
    QCOMPARE(prompt.icon, Prompter::Icon::Information);
    QCOMPARE(prompt.buttons, Prompter::Buttons::Ok);
    // A refusal leaves the state as it was: no project, not modified, the bare caption and no
    // dialog opened.
    QVERIFY(f.state().projectPath.isEmpty());
    QVERIFY(!f.state().isModified());
    QCOMPARE(f.window().caption(), QStringLiteral("Velunar"));
    QVERIFY(f.runner.opened().isEmpty());

    // With a project open, Edit goes on to the page window.
    if (route.contains(QStringLiteral("编辑")) || route.endsWith(QLatin1String("1,0"))) {
        f.state().projectPath = QStringLiteral("新项目1");
        runRoute();
        QCOMPARE(pageWindows, 1);
        QCOMPARE(f.prompter.prompts().size(), 1);
    }
}

void MainWindowTest::acceleratorsReachTheirCommands()
{
    EditorFixture f;
    QVERIFY(f.start());
    QStringList ran;
    // Replaces the New, Open and Save routines with recorders, so the keys are seen reaching the
    // dispatcher without running the real commands.
    f.app().dispatcher().setRoutine(editor::Command::NewProject, [&] { ran << "new"; });
    f.app().dispatcher().setRoutine(editor::Command::OpenProject, [&] { ran << "open"; });
    f.app().dispatcher().setRoutine(editor::Command::SaveProject, [&] { ran << "save"; });
    // Save refuses without a project, so a path is set before the first Ctrl+S.
    f.state().projectPath = QStringLiteral("新项目1");

    QTest::keyClick(&f.window(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&f.window(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ran, QStringList({"new", "open", "save"}));

    // Without a project Ctrl+S meets the command's check.
    f.state().projectPath.clear();
    f.prompter.answerMessage(Prompter::Answer::Ok);
    QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
    // With the path cleared, Ctrl+S stops at the project check before its routine, so ran stays at
    // three entries.
    QCOMPARE(ran.size(), 3);
    QCOMPARE(f.prompter.messageTexts(), QStringList({"当前没有打开课件项目!"}));

    // The caption buttons answer to their Alt letters; F1 opens the help window.
    QTest::keyClick(&f.window(), Qt::Key_I, Qt::AltModifier);
    QTRY_VERIFY(f.window().menus().at(0)->isVisible());
    f.window().menus().at(0)->hide();
    // Makes the main window active again after the popup, so that the F1 key sent next reaches it.
    QApplication::setActiveWindow(&f.window());
    QVERIFY(QTest::qWaitForWindowActive(&f.window()));
    // The runner hands the help dialog to this handler; opened() then lists it as "帮助窗口", an entry
    // distinct from its window title.
    f.runner.onNext(
        [](QDialog &dialog) { QCOMPARE(dialog.windowTitle(), QStringLiteral("使用帮助")); });
    QTest::keyClick(&f.window(), Qt::Key_F1);
    QCOMPARE(f.runner.opened(), QStringList({"帮助窗口"}));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void MainWindowTest::unknownSideMenuPairDoesNothing()
{
    EditorFixture f;
    QVERIFY(f.start());
    // No pair has a side-menu command: group 0 has items 0–4 and the groups run 0–4, so each one
    // must make commandForSideMenu return nothing.
    const QList<QPoint> pairs = {{3, 1}, {0, 5}, {5, 0}, {-1, 0}, {2, 2}};
    for (const QPoint &pair : pairs) {
        QVERIFY(!editor::commandForSideMenu(pair.x(), pair.y()));
        // Emits the signal directly because these pairs have no item rect to click; each must show
        // no prompt, open no dialog or packaging, and not exit.
        emit f.window().sideMenuClicked(pair.x(), pair.y());
    }
    QVERIFY(f.prompter.prompts().isEmpty());
    QVERIFY(f.runner.opened().isEmpty());
    QVERIFY(!f.exitCode);
    QCOMPARE(f.packagingOpened, 0);
}

void MainWindowTest::sideMenuShowsGroupsWithIconsAndHints()
{
    EditorFixture f;
    QVERIFY(f.start());
    auto *menu = child<widgets::SideMenu>(f, QStringLiteral("卷帘式菜单1"));
    QCOMPARE(menu->groupCount(), 5);
    QCOMPARE(menu->currentGroup(), 0);
    const QStringList groups = {"项目", "工具", "设置", "编译", "帮助"};
    for (int g = 0; g < 5; ++g)
        QCOMPARE(menu->groupCaption(g), groups[g]);
    QCOMPARE(menu->itemCount(0), 5);
    QCOMPARE(menu->itemCaption(0, 3), QStringLiteral("另存为"));
    // Icons are compared as integer indices, not as images.
    QCOMPARE(menu->itemIcon(0, 3), 13);
    QCOMPARE(menu->itemHint(1, 4), QStringLiteral("播放Flash动画文件"));
    QCOMPARE(menu->itemIcon(1, 2), 6);
    QCOMPARE(menu->itemHint(4, 1), QStringLiteral("关于我们..."));

    // A click on a group header opens that group; its item then runs its command.
    clickSideMenu(f, 4, 1);
    QCOMPARE(f.runner.opened(), QStringList({"关于窗口"}));
    // showSideMenuGroup switches groups from code; items of the group left behind get empty rects.
    f.window().showSideMenuGroup(1);
    QCOMPARE(menu->currentGroup(), 1);
    QVERIFY(menu->itemRect(0, 0).isEmpty());

    // The music command reads "音乐停止" in both routes while music plays.
    f.window().setMusicPlaying(true);
    // The one music flag drives the side-menu caption and icon and the menu action's text, each
    // action text keeping its own mnemonic.
    QCOMPARE(menu->itemCaption(1, 2), QStringLiteral("音乐停止"));
    QCOMPARE(menu->itemIcon(1, 2), 15);
    QCOMPARE(f.window().action(editor::Command::Music)->text(), QStringLiteral("音乐停止(&S)"));
    f.window().setMusicPlaying(false);
    QCOMPARE(menu->itemCaption(1, 2), QStringLiteral("音乐播放"));
    QCOMPARE(f.window().action(editor::Command::Music)->text(), QStringLiteral("音乐播放(&A)"));
}

void MainWindowTest::exitWithCancelKeepsEverything_data()
{
    // Each row picks the route (close button or Exit action) and how the question is answered.
    QTest::addColumn<bool>("byCloseButton");
    QTest::addColumn<bool>("yesThenCancelDialog"); // otherwise Cancel on the question
    QTest::newRow("close button, Cancel") << true << false;
    QTest::newRow("menu item, Cancel") << false << false;
    // Yes on a project never saved asks for a file; cancelling that dialog saved nothing, so the
    // editor must stay with the project instead of ending and losing it.
    QTest::newRow("close button, Yes and the save dialog cancelled") << true << true;
    QTest::newRow("menu item, Yes and the save dialog cancelled") << false << true;
}

// Undo and Redo sit in the project menu and take their text from the undo stack: the bare word
// when there is nothing to undo or redo, otherwise the word followed by the step's text.
void MainWindowTest::undoAndRedoItemsFollowTheHistory()
{
    EditorFixture f;
    QVERIFY(f.start());
    QAction *undo = f.window().action(editor::Command::Undo);
    QAction *redo = f.window().action(editor::Command::Redo);
    QVERIFY(undo && redo);
    QCOMPARE(undo->text(), QStringLiteral("撤销"));
    QVERIFY(!undo->isEnabled());
    auto *projectMenu = f.window().findChild<QMenu *>(QStringLiteral("&I.项目"));
    QVERIFY(projectMenu && projectMenu->actions().contains(undo) &&
            projectMenu->actions().contains(redo));

    f.state().projectPath = QStringLiteral("新项目1");
    // After this one modification the Undo text names the step it would undo, "修改 页面1 背景".
    markModified(f.state());
    QCOMPARE(undo->text(), QStringLiteral("撤销 修改 页面1 背景"));
    QTest::keyClick(&f.window(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z moves the stack index from 1 to 0, and at 0 the state no longer counts as modified.
    QCOMPARE(f.state().undoStack.index(), 0);
    QVERIFY(!f.state().isModified());
    QCOMPARE(redo->text(), QStringLiteral("重做 修改 页面1 背景"));
    QTest::keyClick(&f.window(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.state().undoStack.index(), 1);
    QTest::keyClick(&f.window(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z and then Ctrl+Shift+Z undo and redo the single step, so the index returns to 1; with
    // nothing left to redo, Redo shows the bare word.
    QTest::keyClick(&f.window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.state().undoStack.index(), 1);
    QCOMPARE(redo->text(), QStringLiteral("重做"));
}

void MainWindowTest::exitWithCancelKeepsEverything()
{
    QFETCH(bool, byCloseButton);
    QFETCH(bool, yesThenCancelDialog);
    EditorFixture f;
    QVERIFY(f.start());
    f.state().projectPath = QStringLiteral("新项目1");
    markModified(f.state());
    // Yes is followed by an empty save-file answer, which stands for the save dialog being
    // cancelled.
    if (yesThenCancelDialog) {
        f.prompter.answerMessage(Prompter::Answer::Yes);
        f.prompter.answerSaveFile(QString());
    } else {
        f.prompter.answerMessage(Prompter::Answer::Cancel);
    }
    if (byCloseButton)
        clickChild(f, QStringLiteral("关闭按钮"));
    else
        f.window().action(editor::Command::Exit)->trigger();
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
    // Two prompts when Yes is given (the question, then the save dialog), and one when Cancel ends
    // it at the question.
    QCOMPARE(f.prompter.prompts().size(), yesThenCancelDialog ? 2 : 1);
    const auto &prompt = f.prompter.prompts().first();
    QCOMPARE(prompt.text, QStringLiteral("当前项目已被编辑,要保存当前项目吗?"));
    QCOMPARE(prompt.buttons, Prompter::Buttons::YesNoCancel);
    QCOMPARE(prompt.icon, Prompter::Icon::Question);
    // Nothing may be torn down: no exit code, the window still shown, still modified, the lesson
    // kept and the run temp folder still in place.
    QVERIFY(!f.exitCode);
    QVERIFY(f.window().isVisible());
    QVERIFY(f.state().isModified());
    QCOMPARE(f.state().projectPath, QStringLiteral("新项目1"));
    QVERIFY(!f.state().lesson.isEmpty());
    QVERIFY(QFileInfo(f.runTempFolder()).isDir());
}

void MainWindowTest::exitWithNoEndsWithoutSaving_data()
{
    QTest::addColumn<bool>("dirty");
    QTest::newRow("modified, answered No") << true;
    QTest::newRow("unmodified, no question") << false;
}

void MainWindowTest::exitWithNoEndsWithoutSaving()
{
    QFETCH(bool, dirty);
    EditorFixture f;
    QVERIFY(f.start());
    // A real project file with known bytes lets the test prove afterwards that no save happened.
    const QString project = f.folders.root() + QStringLiteral("/saved.epm");
    QFile file(project);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("original");
    file.close();
    f.state().projectPath = project;
    if (dirty)
        markModified(f.state());
    // Puts a file in the private temp folder so the exit can be seen removing it along with the
    // run folder.
    QFile playerCopy(editor::shellplatform::privateTempFolder() +
                     QStringLiteral("/lessonview.dll"));
    QVERIFY(playerCopy.open(QIODevice::WriteOnly));
    playerCopy.close();
    const QString runFolder = f.runTempFolder();
    QVERIFY(QFileInfo(runFolder).isDir());
    // An unmodified project must exit without asking, so no answer is queued; pendingAnswers being
    // 0 afterwards shows the dirty row used its No.
    if (dirty)
        f.prompter.answerMessage(Prompter::Answer::No);

    clickChild(f, QStringLiteral("关闭按钮"));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
    QCOMPARE(f.prompter.pendingAnswers(), 0);
    // Exit code 0 is recorded in exitCode, while the window and folders are checked afterwards.
    QCOMPARE(f.exitCode, std::optional<int>(0));
    QVERIFY(!QFileInfo::exists(runFolder));
    QVERIFY(!playerCopy.exists());
    // Nothing was saved.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("original"));
    // Ending without a save still clears the lesson from the state.
    QVERIFY(f.state().lesson.isEmpty());
}

void MainWindowTest::exitWithYesSavesFirst()
{
    EditorFixture f;
    QVERIFY(f.start());
    const QString project = f.folders.root() + QStringLiteral("/lesson.epm");
    QFile file(project);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old contents");
    file.close();
    f.state().projectPath = project;
    markModified(f.state());
    // Yes on a project that already has a real path saves straight to it with no file dialog, and
    // then shows a success message answered by the queued Ok.
    f.prompter.answerMessage(Prompter::Answer::Yes);
    f.prompter.answerMessage(Prompter::Answer::Ok); // "项目文件保存成功!"
    f.window().action(editor::Command::Exit)->trigger();
    QVERIFY2(f.prompter.unexpectedPrompts().isEmpty(),
             qPrintable(f.prompter.unexpectedPrompts().join('\n')));
    QCOMPARE(f.prompter.messageTexts().last(), QStringLiteral("项目文件保存成功!"));
    QCOMPARE(f.exitCode, std::optional<int>(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The saved bytes replace the old contents and contain the text "lesson".
    QVERIFY(saved != "old contents");
    QVERIFY(saved.contains("lesson"));
}

// Calls QWidget::close directly, whose result reports whether the close went through, answering
// Cancel, then Yes with no file chosen, then No on the same modified project.
void MainWindowTest::closeRequestFollowsTheSaveQuestion()
{
    EditorFixture f;
    QVERIFY(f.start());
    f.state().projectPath = QStringLiteral("新项目1");
    markModified(f.state());
    const QString runFolder = f.runTempFolder();

    f.prompter.answerMessage(Prompter::Answer::Cancel);
    // Cancel refuses the close, and the run folder survives it.
    QVERIFY(!f.window().close());
    QVERIFY(f.window().isVisible());
    QVERIFY(QFileInfo(runFolder).isDir());

    // Yes, and then no file chosen: nothing was saved, so the window stays.
    f.prompter.answerMessage(Prompter::Answer::Yes);
    f.prompter.answerSaveFile(QString());
    QVERIFY(!f.window().close());
    QVERIFY(f.window().isVisible());
    QVERIFY(f.state().isModified());
    QVERIFY(QFileInfo(runFolder).isDir());

    f.prompter.answerMessage(Prompter::Answer::No);
    // No lets the close through, and only then is the run temp folder removed.
    QVERIFY(f.window().close());
    QVERIFY(!QFileInfo::exists(runFolder));
    // Three questions in total, one for each close attempt; the cancelled save dialog is not
    // counted among the message texts.
    QCOMPARE(f.prompter.messageTexts().size(), 3);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void MainWindowTest::helpAndAboutOpenModallyWithFittedHeights()
{
    EditorFixture f;
    QVERIFY(f.start());
    bool checkedHelp = false;
    // onNext hands the next dialog the runner opens to this handler, so the checks below run on
    // the help window opened by the side-menu click.
    f.runner.onNext([&](QDialog &help) {
        QCOMPARE(help.windowTitle(), QStringLiteral("使用帮助"));
        QCOMPARE(help.height(), 440);
        auto *guide = help.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
        QVERIFY(guide);
        QCOMPARE(guide->geometry(), QRect(13, 15, 609, 370));
        const QString text = guide->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("《Velunar》使用说明")));
        for (const char *section :
             {"一、软件特色", "二、操作方法", "三、打包编译", "四、课件执行和预览", "五、已知问题"})
            QVERIFY2(text.contains(QString::fromUtf8(section)), section);
        // A lower bound on length, together with the five section headings, shows the guide's full
        // text was loaded.
        QVERIFY(text.size() > 1800);
        auto *site = help.findChild<QPushButton *>(QStringLiteral("官网"));
        QCOMPARE(site->geometry(), QRect(528, 400, 85, 25));
        auto *ok = help.findChild<QPushButton *>(QStringLiteral("确定按钮"));
        QCOMPARE(ok->geometry(), QRect(275, 402, 85, 25));
        QCOMPARE(ok->text(), QStringLiteral("确 定(&Y)"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!help.isVisible());
        // The OK button both hides the dialog and accepts it.
        QCOMPARE(help.result(), int(QDialog::Accepted));
        checkedHelp = true;
    });
    clickSideMenu(f, 4, 0);
    // The flag proves the handler ran at all; a failed check inside it returns only from the
    // lambda.
    QVERIFY(checkedHelp);

    bool checkedAbout = false;
    f.runner.onNext([&](QDialog &about) {
        QCOMPARE(about.windowTitle(), QStringLiteral("关于..."));
        QCOMPARE(about.height(), 330);
        // Each named control must exist in the About dialog; only "标签14" and "标签11" also have
        // their text checked.
        const QStringList names = {"图片框4", "标签11", "标签13", "标签15", "标签14", "外形框6"};
        for (const QString &name : names)
            QVERIFY2(about.findChild<QWidget *>(name), qPrintable(name));
        auto *text = about.findChild<QLabel *>(QStringLiteral("标签14"));
        QVERIFY(text->text().startsWith(QStringLiteral("关于我们\n\n版本信息：\n程序版本：v1.0")));
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("标签11"))->text(),
                 QStringLiteral("Velunar"));
        QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("确定按钮")),
                          Qt::LeftButton);
        QCOMPARE(about.result(), int(QDialog::Accepted));
        checkedAbout = true;
    });
    f.window().action(editor::Command::About)->trigger();
    QVERIFY(checkedAbout);
    // opened() accumulates across both dialogs, in the order they opened.
    QCOMPARE(f.runner.opened(), QStringList({"帮助窗口", "关于窗口"}));
}

void MainWindowTest::packageCommandAsksBeforePackaging()
{
    EditorFixture f;
    QVERIFY(f.start());
    // No project.
    f.prompter.answerMessage(Prompter::Answer::Ok);
    // Without a project, Package shows its own wording, different from the save and edit refusal.
    clickSideMenu(f, 3, 0);
    QCOMPARE(f.prompter.messageTexts(), QStringList({"请先打开一个课件项目!"}));
    QCOMPARE(f.prompter.prompts().last().icon, Prompter::Icon::Information);

    // A project never saved, answered No: no packaging.
    f.prompter.clear();
    f.state().projectPath = QStringLiteral("新项目1");
    markModified(f.state());
    f.prompter.answerMessage(Prompter::Answer::No);
    // A never-saved project gets the YesNo "not yet saved" question, and No stops before
    // packaging.
    f.window().action(editor::Command::Package)->trigger();
    QCOMPARE(f.prompter.messageTexts(),
             QStringList({"当前新建项目尚未保存,确定要保存当前项目吗?"}));
    QCOMPARE(f.prompter.prompts().last().buttons, Prompter::Buttons::YesNo);
    QCOMPARE(f.packagingOpened, 0);

    // Yes, then the save dialog cancelled: no packaging, nothing changed.
    f.prompter.clear();
    f.prompter.answerMessage(Prompter::Answer::Yes);
    f.prompter.answerSaveFile(QString());
    f.window().action(editor::Command::Package)->trigger();
    // After Yes comes the save-file dialog; its filter is written as label|pattern pairs and its
    // default extension is epm.
    QCOMPARE(f.prompter.prompts().last().kind, Kind::SaveFile);
    QCOMPARE(f.prompter.prompts().last().dialog.title, QStringLiteral("保存项目:"));
    QCOMPARE(f.prompter.prompts().last().dialog.filter,
             QStringLiteral("课件项目文件(*.epm)|*.epm|所有文件(*.*)|*.*"));
    QCOMPARE(f.prompter.prompts().last().dialog.defaultExtension, QStringLiteral("epm"));
    QCOMPARE(f.packagingOpened, 0);
    QCOMPARE(f.state().projectPath, QStringLiteral("新项目1"));

    // A saved project with changes, answered No: packaging opens without saving.
    f.prompter.clear();
    const QString project = f.folders.root() + QStringLiteral("/lesson.epm");
    QFile file(project);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    // The state is still modified from before; now that the path names a real file, the question
    // switches to the edited-project wording.
    f.state().projectPath = project;
    f.prompter.answerMessage(Prompter::Answer::No);
    f.window().action(editor::Command::Package)->trigger();
    QCOMPARE(f.prompter.messageTexts(), QStringList({"当前项目已被编辑,要保存当前项目吗?"}));
    // No on an edited, saved project still opens packaging, and the file keeps its bytes.
    QCOMPARE(f.packagingOpened, 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void MainWindowTest::quickPlayAsksForTheFileFirst()
{
    EditorFixture f;
    QVERIFY(f.start());
    // An empty open-file answer means nothing was chosen, so no viewer opens and the demonstration
    // path stays empty.
    f.prompter.answerOpenFile(QString());
    // Group 1, item 3 is the video command, as the dialog title checked next shows.
    clickSideMenu(f, 1, 3);
    QCOMPARE(f.prompter.prompts().last().dialog.title, QStringLiteral("请选择视频文件:"));
    QVERIFY(f.prompter.prompts().last().dialog.filter.startsWith(QStringLiteral(
        "常见视频类型(*.asf;*.wmv;*.avi;*.mpeg;*.mpg;*.mov;*.rm;*.rmvb;*.mp4;*.mkv;*.webm)|")));
    QCOMPARE(f.viewerOpened, 0);
    QVERIFY(f.app().demonstration().path.isEmpty());

    // A chosen file opens the viewer, and the demonstration records its kind and path; the path
    // does not need to exist on disk here.
    f.prompter.answerOpenFile(QStringLiteral("/媒体/片头.swf"));
    f.window().action(editor::Command::PlayFlash)->trigger();
    QCOMPARE(f.prompter.prompts().last().dialog.title, QStringLiteral("请选择矢量动画文件:"));
    QCOMPARE(f.prompter.prompts().last().dialog.filter,
             QStringLiteral("矢量动画文件(*.swf)|*.swf|所有文件(*.*)|*.*"));
    QCOMPARE(f.viewerOpened, 1);
    QCOMPARE(f.app().demonstration().kind, QStringLiteral("动画"));
    QCOMPARE(f.app().demonstration().path, QStringLiteral("/媒体/片头.swf"));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void MainWindowTest::projectAndSettingsCommandsReachTheirOwners()
{
    EditorFixture f;
    QVERIFY(f.start());
    QStringList titles;
    // A default handler records every dialog's title, so no onNext is needed for each dialog.
    f.runner.setDefaultHandler([&](QDialog &dialog) { titles << dialog.windowTitle(); });
    // Side-menu group 2, item 0 opens the page background settings; the SystemOptions action opens
    // the system options.
    clickSideMenu(f, 2, 0);
    f.window().action(editor::Command::SystemOptions)->trigger();
    QCOMPARE(titles, QStringList({"设置页面背景", "系统配置"}));

    // New by the side menu makes a project the window shows; Close by the menu ends it.
    int pageWindows = 0;
    f.app().setPageWindowOpener([&] { ++pageWindows; });
    clickSideMenu(f, 0, 0);
    QCOMPARE(f.state().projectPath, QStringLiteral("新项目1"));
    // With a project open, the caption and status text show its name; closing it restores the bare
    // caption and empties the status text.
    QCOMPARE(f.window().caption(), QStringLiteral("Velunar —新项目1"));
    QCOMPARE(f.window().statusText(), QStringLiteral("新项目1"));
    QCOMPARE(pageWindows, 1);        // no settings file: the project option opens the page window
    QVERIFY(f.window().isVisible()); // a caption change keeps the window up
    f.window().action(editor::Command::CloseProject)->trigger();
    QVERIFY(f.state().projectPath.isEmpty());
    QCOMPARE(f.window().caption(), QStringLiteral("Velunar"));
    QCOMPARE(f.window().statusText(), QString());
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
