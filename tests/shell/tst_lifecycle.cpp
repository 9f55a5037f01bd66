/*
 * Drives a ProjectLifecycle through its New, Open, Save, Save As and Close commands and checks
 * what each leaves behind: project path, window caption and status text, modified flag, undo
 * history and files on disk. Each test gets a fresh temporary directory as the program folder, a
 * fresh EditorState wired to a scripted prompter, modal runner and screen, and a lifecycle whose
 * page-window and preview hooks only count calls. Answers are queued on the prompter before a
 * command runs and are used in the order the prompts appear; prompts() then records every prompt
 * for checks by index. Edits go through PageBackgroundCommand on the undo stack, so the modified
 * flag follows the stack's history.
 */
#include "scriptedprompter_helper.h"

#include "document/lessonio.h"
#include "document/projectlifecycle.h"
#include "platform/paths.h"
#include "session/editorstate.h"
#include "session/pagebackgroundcommand.h"
#include "settings/settings.h"
#include "text/gbk.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace velunar;
using lctest::TestPrompter;
using Answer = ui::Prompter::Answer;
using Icon = ui::Prompter::Icon;

// Test fixture; every slot runs between init and cleanup, so no test sees another's project, view
// state or counters.
class LifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newProjectsAreNumberedAcrossCloseAndOpen();
    void newProjectPageOneBytes();
    void projectOptionAfterNew_data();
    void projectOptionAfterNew();
    void saveOfNewProjectAsksAndAdoptsPath();
    void failedSaveKeepsPathAndFlag();
    void saveOnAFullDiskReportsFailure();
    void saveAsCancelledChangesNothing();
    void saveAsWritesAndAdopts();
    void commandsWithoutProject();
    void leavingTheSavePromptKeepsTheProject_data();
    void leavingTheSavePromptKeepsTheProject();
    void closeStopsWhenSaveFails();
    void openBrokenFileKeepsPreviousProject();
    void openAfterNoLoadsWithCleanFlag();
    void savePromptWithCancel();
    void modifiedFollowsTheHistory();
    void newOpenAndCloseEmptyTheHistory();

private:
    // Returns the full path inside the temporary directory, or an empty string when the file
    // cannot be opened for writing.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Makes a new project and marks it modified.
    void newModifiedProject();
    // Gives page 1 and the default background a new value, as one undoable step.
    void changeBackground(const QString &value);
    // Converts the current lesson to a ProjectDocument so a test can query nodes by path, such as
    // "@1" for the root text or "@1/页面1/文本框1" for a text box.
    document::ProjectDocument document() const
    {
        return document::LessonIO::write(m_state->lesson);
    }

    // Held by pointer so init can replace it; the previous directory is destroyed with its
    // contents when a new one is assigned.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lives across all tests and is emptied in init, so queued answers and recorded prompts never
    // leak from one test to the next.
    TestPrompter m_prompter;
    lctest::TestModalRunner m_runner;
    lctest::TestScreen m_screen;
    lctest::TestMainWindowView m_view;
    // Rebuilt in init; the lifecycle is handed this state and the view by reference.
    std::unique_ptr<editor::EditorState> m_state;
    std::unique_ptr<editor::ProjectLifecycle> m_lifecycle;
    // Counted by the hooks set in init, so tests can tell which follow-up action newProject or
    // openProject chose.
    int m_pageWindowOpens = 0;
    int m_previews = 0;
};

// The state's prompter, runner and screen are set before the lifecycle is built from it, so the
// lifecycle sees the test doubles from its first call.
void LifecycleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Points the program folder at the temporary directory; settings writes and the open dialog's
    // start folder then depend only on this test.
    platform::setProgramFolderOverride(m_dir->path());
    // The open dialog is expected to start in this folder (checked in
    // openBrokenFileKeepsPreviousProject), and some tests save into it.
    QDir(m_dir->path()).mkdir(QStringLiteral("item"));
    m_prompter.clear();
    m_screen.setSize(QSize(1024, 768));
    // Resets caption, status text, side menu groups and restore counts to a fresh view.
    m_view = lctest::TestMainWindowView();
    m_state = std::make_unique<editor::EditorState>();
    m_state->prompter = &m_prompter;
    m_state->modalRunner = &m_runner;
    m_state->screen = &m_screen;
    m_lifecycle = std::make_unique<editor::ProjectLifecycle>(*m_state, m_view);
    m_pageWindowOpens = 0;
    m_previews = 0;
    m_lifecycle->setOpenPageWindowHook([this] { ++m_pageWindowOpens; });
    m_lifecycle->setStartPreviewHook([this] { ++m_previews; });
}

void LifecycleTest::cleanup()
{
    // Fails the test when the prompter recorded a problem, so a queued answer that did not match
    // the prompt shown is reported with its text.
    QVERIFY2(m_prompter.problems().isEmpty(), qPrintable(m_prompter.problems().join('\n')));
    platform::setProgramFolderOverride(QString());
}

// The QFile is closed when it leaves scope, which writes the bytes to disk before the path is
// used.
QString LifecycleTest::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

void LifecycleTest::newModifiedProject()
{
    // newProject leaves the history clean, so the single push below is exactly what makes the
    // project modified.
    m_lifecycle->newProject();
    changeBackground(QStringLiteral("#背景5"));
}

void LifecycleTest::changeBackground(const QString &value)
{
    // Each call adds one undo entry; leavingTheSavePromptKeepsTheProject counts on this when it
    // expects two entries after two calls.
    m_state->undoStack.push(new editor::PageBackgroundCommand(m_state->lesson, 1, value, true));
}

void LifecycleTest::newProjectsAreNumberedAcrossCloseAndOpen()
{
    // The counter continues across close and new: the first project is 新项目1 and the next one after
    // a close is 新项目2.
    m_lifecycle->newProject();
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    // An unsaved project shows its name after " —", while a saved one shows its path after " - ",
    // as the save tests expect.
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目1"));
    QCOMPARE(m_view.statusText(), QStringLiteral("新项目1"));
    QCOMPARE(m_state->lesson.name(), QStringLiteral("新项目1"));
    QVERIFY(!m_state->isModified());

    m_lifecycle->closeProject();
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar"));
    QCOMPARE(m_view.statusText(), QString());
    QVERIFY(!m_state->hasProject());

    m_lifecycle->newProject();
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目2"));
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目2"));
    QCOMPARE(document().text(QStringLiteral("@1/页面1/文本框1")),
             std::optional<QString>(QStringLiteral("编辑课件页面标题")));
    // Checked as a lower bound, so extra restores by the lifecycle do not fail the test.
    QVERIFY(m_view.systemMenuRestores >= 3);
    QVERIFY(m_prompter.prompts().isEmpty());
}

void LifecycleTest::newProjectPageOneBytes()
{
    // The default background setting becomes the text of both the root node and page 1 in the
    // expected bytes.
    settings::writeSetting(settings::keys::defaultBackground, QStringLiteral("#背景7"));
    m_screen.setSize(QSize(800, 600));
    m_lifecycle->newProject();

    // Marks line breaks inside the text box contents; it appears between every numbered line of
    // the instructions and the hint.
    const QString token = QStringLiteral("★○换行●☆");
    const QString instructions =
        QStringLiteral("操作方法：") + token + QStringLiteral("　　1、双击文本区域进入文本编辑。") +
        token +
        QStringLiteral(
            "　　2、点击属性面板工具条，鼠标指针将会变成十字型，在窗口空白处按下鼠标左键并"
            "拖动，便可以添加新组件。") +
        token +
        QStringLiteral(
            "　　3、鼠标点击窗口任一组件，或在属性面板组合框中选择，可以选中相应的组件，然"
            "后在属性面板表格中可以设置窗口组件的属性。") +
        token +
        QStringLiteral(
            "　　4、点击&lt;添加页面&gt;按钮，可以在项目最后一页后添加新页面；点击&lt;插入"
            "页面&gt;按钮，可以在当前页面前插入一个新页面。") +
        token + QStringLiteral("　　5、点击&lt;页面背景&gt;按钮可以设置页面背景图。") + token +
        QStringLiteral("　　6、点击&lt;附加资源&gt;按钮可以载入各种多媒体资源和文档") + token +
        QStringLiteral("　　6、点击&lt;向前/向后&gt;按钮可以切换课件页面") + token +
        QStringLiteral(
            "　　7、在相关窗口组件上点击鼠标右键，可以弹出操作菜单，进行媒体播放或删除组件"
            "。") +
        token + QStringLiteral("　　8、文本区域编辑字符必须控制在输入框范围内，才能全部显示") +
        token + QStringLiteral("　　9、点击属性面板最上方，可以随意拖动属性面板到合适的位置。");
    const QString hint =
        QStringLiteral("友情提示：") + token +
        QStringLiteral("　　1、课件项目每个页面由&lt;窗口区&gt;和&lt;附加资源区&gt;组成") + token +
        QStringLiteral("　　2、点击&lt;目录&gt;按钮，可以在各个页面之间随意切换。");
    // The expected file uses CRLF line ends, tab indents, attribute order as written and &lt;/&gt;
    // escapes inside element text.
    const QString expected =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>"
                       "\r\n<新项目1>#背景7"
                       "\r\n\t<页面1 顺序=\"1\">#背景7"
                       "\r\n\t\t<文本框1 对齐方式=\"1\" 允许多行=\"假\" 文本颜色=\"0\" "
                       "字体=\"宋体,26,假,假,假,假\" 左边=\"150\" 顶边=\"50\" 宽度=\"500\" "
                       "高度=\"60\">编辑课件页面标题</文本框1>"
                       "\r\n\t\t<文本框2 对齐方式=\"0\" 允许多行=\"真\" 文本颜色=\"0\" "
                       "字体=\"宋体,18,假,假,假,假\" 左边=\"50\" 顶边=\"130\" 宽度=\"700\" "
                       "高度=\"300\">") +
        instructions +
        QStringLiteral("</文本框2>"
                       "\r\n\t\t<文本框3 对齐方式=\"0\" 允许多行=\"真\" 文本颜色=\"0\" "
                       "字体=\"宋体,18,假,假,假,假\" 左边=\"50\" 顶边=\"450\" 宽度=\"700\" "
                       "高度=\"100\">") +
        hint +
        QStringLiteral("</文本框3>"
                       "\r\n\t</页面1>"
                       "\r\n</新项目1>");
    const QByteArray bytes = document::LessonIO::toBytes(m_state->lesson);
    // Comparing the decoded text first gives a readable diff on failure; the byte comparison then
    // checks the GBK encoding itself.
    QCOMPARE(text::fromGbk(bytes), expected);
    QCOMPARE(bytes, text::toGbk(expected));
}

// Maps the project option setting to the action newProject takes: page-window opens, previews, and
// whether side menu group 1 is shown.
void LifecycleTest::projectOptionAfterNew_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("pageWindowOpens");
    QTest::addColumn<int>("previews");
    QTest::addColumn<bool>("toolsGroupShown");
    // With no setting written the result matches option "1".
    QTest::newRow("missing") << QString() << 1 << 0 << false;
    QTest::newRow("1") << QStringLiteral("1") << 1 << 0 << false;
    QTest::newRow("2") << QStringLiteral("2") << 0 << 1 << false;
    QTest::newRow("3") << QStringLiteral("3") << 0 << 0 << true;
    // Compared as text: "2.0" is no "2".
    QTest::newRow("2.0") << QStringLiteral("2.0") << 0 << 0 << true;
}

void LifecycleTest::projectOptionAfterNew()
{
    QFETCH(QString, option);
    QFETCH(int, pageWindowOpens);
    QFETCH(int, previews);
    QFETCH(bool, toolsGroupShown);
    // A null option leaves the setting unwritten, which covers the "missing" row.
    if (!option.isNull())
        settings::writeSetting(settings::keys::projectOption, option);

    m_lifecycle->newProject();
    QCOMPARE(m_pageWindowOpens, pageWindowOpens);
    QCOMPARE(m_previews, previews);
    QCOMPARE(m_view.sideMenuGroups, toolsGroupShown ? QList<int>{1} : QList<int>{});
}

void LifecycleTest::saveOfNewProjectAsksAndAdoptsPath()
{
    // A file that happens to carry the new project's name in the working directory is not the
    // project's file.
    const QString cwd = QDir::currentPath();
    // Makes the working directory the temporary one, so the relative name 新项目1 would resolve to
    // the stray file if save used the project path as a file name.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString stray = writeFile(QStringLiteral("新项目1"), QByteArrayLiteral("stray"));
    newModifiedProject();
    const QString path = m_dir->filePath(QStringLiteral("a.epm"));
    // Queued in prompt order: the save dialog's answer first, then OK on the success message.
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();

    // The first prompt must be the save dialog, because a new project has no file yet.
    const auto &dialog = m_prompter.prompts().at(0);
    QCOMPARE(dialog.kind, TestPrompter::Kind::SaveFile);
    QCOMPARE(dialog.text, QStringLiteral("保存项目:"));
    QCOMPARE(dialog.dialog.filter, QStringLiteral("课件项目文件(*.epm)|*.epm|所有文件(*.*)|*.*"));
    QCOMPARE(dialog.dialog.defaultExtension, QStringLiteral("epm"));
    QCOMPARE(m_prompter.prompts().at(1).text, QStringLiteral("项目文件保存成功!"));
    QCOMPARE(m_prompter.prompts().at(1).icon, Icon::Information);
    QVERIFY(QFile::exists(path));
    QFile strayFile(stray);
    QVERIFY(strayFile.open(QIODevice::ReadOnly));
    QCOMPARE(strayFile.readAll(), QByteArrayLiteral("stray"));
    // Restored before the later checks so a failing comparison does not leave the working
    // directory changed for other tests.
    QDir::setCurrent(cwd);
    QCOMPARE(m_state->projectPath, path);
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);
    QCOMPARE(m_view.statusText(), path);
    QVERIFY(!m_state->isModified());

    // The next Save writes the same file without asking.
    changeBackground(QStringLiteral("#背景3"));
    // With the path adopted, this Save shows only the success message and no dialog, which the
    // size check below confirms.
    m_prompter.clear();
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    QCOMPARE(m_prompter.messageTexts(), QStringList{QStringLiteral("项目文件保存成功!")});
    QCOMPARE(m_prompter.prompts().size(), 1);
    document::ProjectDocument reread;
    QVERIFY(reread.load(path));
    // The reread root text carries the newest background, showing the second save wrote the edit
    // to the adopted path.
    QCOMPARE(reread.text(QStringLiteral("@1")), std::optional<QString>(QStringLiteral("#背景3")));
    QVERIFY(!m_state->isModified());
}

void LifecycleTest::failedSaveKeepsPathAndFlag()
{
    newModifiedProject();
    // The folder "missing" is never created, so writing to this path fails.
    const QString unwritable = m_dir->filePath(QStringLiteral("missing/a.epm"));
    m_prompter.answerSaveFile(unwritable);
    m_prompter.answerMessage(Answer::Ok);
    // The first prompt is the save dialog; prompt 1 is the error message checked below.
    QVERIFY(!m_lifecycle->saveOperation());
    QCOMPARE(m_prompter.prompts().at(1).text,
             QStringLiteral("保存项目文件到“") + unwritable + QStringLiteral("”失败!"));
    QCOMPARE(m_prompter.prompts().at(1).icon, Icon::Error);
    // The failed save does not adopt the chosen path: the caption keeps the " —" form with the
    // leading "*".
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QCOMPARE(m_view.caption(), QStringLiteral("*Velunar —新项目1"));
    QVERIFY(m_state->isModified());
}

// On a real full file system (a 1 MB tmpfs, root only): Save and Save As report the failure,
// never "项目文件保存成功!", and the saved file stays as it was.
void LifecycleTest::saveOnAFullDiskReportsFailure()
{
    // Mounting needs root; other runs skip instead of failing.
    if (::getuid() != 0)
        QSKIP("mounting a small tmpfs needs root (CI runs this)");
    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    // Detaches the mount on every exit from the test, including early returns from a failed
    // QVERIFY.
    const auto unmount =
        qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });

    const QString path = disk + QStringLiteral("/p.epm");
    newModifiedProject();
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    // The first save happens while the disk still has room, giving a known file to compare against
    // later.
    QVERIFY(m_lifecycle->saveOperation());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    // Fill the disk to the brim.
    const int fd = ::open(QFile::encodeName(disk + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'f');
    // Writes 4096-byte blocks until write returns 0 or -1, which leaves the file system with no
    // free space.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fd);

    changeBackground(QStringLiteral("#背景7"));
    m_prompter.clear();
    m_prompter.answerMessage(Answer::Ok);
    // Saving to the existing path now fails and reports the error instead of the success message.
    QVERIFY(!m_lifecycle->saveOperation());
    QCOMPARE(m_prompter.messageTexts(),
             QStringList{QStringLiteral("保存项目文件到“") + path + QStringLiteral("”失败!")});
    QCOMPARE(m_prompter.prompts().first().icon, Icon::Error);
    QVERIFY(m_state->isModified());

    const QString other = disk + QStringLiteral("/q.epm");
    m_prompter.clear();
    m_prompter.answerSaveFile(other);
    m_prompter.answerMessage(Answer::Ok);
    // Save As to a new name on the full disk fails too, and the project keeps its previous path.
    m_lifecycle->saveProjectAs();
    QCOMPARE(m_prompter.messageTexts(),
             QStringList{QStringLiteral("保存项目文件到“") + other + QStringLiteral("”失败!")});
    QCOMPARE(m_state->projectPath, path);
    QVERIFY(m_state->isModified());

    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), before);
    // Only the filler and the first save remain; no q.epm and no hidden leftover file is present
    // (entryList sorts by name, so "filler" comes first).
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("filler"), QStringLiteral("p.epm")}));
}

void LifecycleTest::saveAsCancelledChangesNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("b.epm"));
    newModifiedProject();
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    changeBackground(QStringLiteral("#背景9"));
    const QString caption = m_view.caption();

    m_prompter.clear();
    // An empty file name stands for a cancelled dialog.
    m_prompter.answerSaveFile(QString());
    m_lifecycle->saveProjectAs();
    // One prompt only: the dialog, with no success or error message after it.
    QCOMPARE(m_prompter.prompts().size(), 1);
    QCOMPARE(m_prompter.prompts().at(0).text, QStringLiteral("项目另存为:"));
    QCOMPARE(m_view.caption(), caption);
    QCOMPARE(m_state->projectPath, path);
    QVERIFY(m_state->isModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // The cancelled Save As created no other .epm file beside b.epm.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.epm")}, QDir::Files),
             QStringList{QStringLiteral("b.epm")});
}

void LifecycleTest::saveAsWritesAndAdopts()
{
    newModifiedProject();
    const QString path = m_dir->filePath(QStringLiteral("c.epm"));
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProjectAs();
    QVERIFY(QFile::exists(path));
    QCOMPARE(m_prompter.messageTexts(), QStringList{QStringLiteral("项目文件保存成功!")});
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);
    QVERIFY(!m_state->isModified());
}

void LifecycleTest::commandsWithoutProject()
{
    // One OK is queued for each of the two commands below, since each shows a message.
    m_prompter.answerMessage(Answer::Ok);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    m_lifecycle->saveProjectAs();
    QCOMPARE(m_prompter.messageTexts(), QStringList({QStringLiteral("当前没有打开课件项目!"),
                                                     QStringLiteral("当前没有打开课件项目!")}));
    QCOMPARE(m_prompter.prompts().at(0).icon, Icon::Information);
    // Close without a project asks nothing and leaves the window as it is.
    m_lifecycle->closeProject();
    QCOMPARE(m_prompter.prompts().size(), 2);
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar"));
}

void LifecycleTest::leavingTheSavePromptKeepsTheProject_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("yesThenCancelDialog"); // otherwise Esc on the question
    // Three commands times two ways of leaving the prompt give six rows.
    for (const char *command : {"new", "open", "close"}) {
        QTest::addRow("%s, Esc on the question", command) << QString::fromLatin1(command) << false;
        QTest::addRow("%s, Yes and the save dialog cancelled", command)
            << QString::fromLatin1(command) << true;
    }
}

// New, Open and Close ask first whether to save a modified project. Leaving that question with
// Esc (or its close button), or answering Yes and then cancelling the save dialog, saves nothing,
// so the command must stop with the project open and modified as it was.
void LifecycleTest::leavingTheSavePromptKeepsTheProject()
{
    QFETCH(QString, command);
    QFETCH(bool, yesThenCancelDialog);
    newModifiedProject();
    changeBackground(QStringLiteral("#背景3"));
    const QByteArray edited = document::LessonIO::toBytes(m_state->lesson);
    const QString caption = m_view.caption();
    m_pageWindowOpens = 0;

    // Either Yes followed by a cancelled save dialog, or Esc on the question itself.
    if (yesThenCancelDialog) {
        m_prompter.answerMessage(Answer::Yes);
        m_prompter.answerSaveFile(QString());
    } else {
        m_prompter.answerEscape();
    }
    if (command == QLatin1String("new"))
        m_lifecycle->newProject();
    else if (command == QLatin1String("open"))
        m_lifecycle->openProject();
    else
        m_lifecycle->closeProject();

    const auto &question = m_prompter.prompts().at(0);
    QCOMPARE(question.text, QStringLiteral("当前项目已被编辑,要保存当前项目吗?"));
    QCOMPARE(question.icon, Icon::Question);
    // The question offers Yes and No only, yet Esc still has to stop the command.
    QCOMPARE(question.buttons, ui::Prompter::Buttons::YesNo); // the buttons it always had
    QCOMPARE(m_prompter.prompts().size(), yesThenCancelDialog ? 2 : 1);
    if (yesThenCancelDialog)
        QCOMPARE(m_prompter.prompts().at(1).text, QStringLiteral("保存项目:"));
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QCOMPARE(m_state->newProjectCounter, 1);
    QVERIFY(m_state->isModified());
    QCOMPARE(document::LessonIO::toBytes(m_state->lesson), edited);
    // Two entries: the push in newModifiedProject and the one above; a command that went ahead
    // would have emptied the history.
    QCOMPARE(m_state->undoStack.count(), 2);
    QCOMPARE(m_view.caption(), caption);
    QCOMPARE(m_pageWindowOpens, 0);
    // No file was written; the "item" folder is a directory and is not listed.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
}

void LifecycleTest::closeStopsWhenSaveFails()
{
    newModifiedProject();
    // Answers in order: Yes to saving, a path in a folder that does not exist, then OK on the
    // error message.
    m_prompter.answerMessage(Answer::Yes);
    m_prompter.answerSaveFile(m_dir->filePath(QStringLiteral("missing/x.epm")));
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->closeProject();
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QVERIFY(m_state->isModified());
    // The lesson is still loaded, so the close stopped after the failed save.
    QVERIFY(!m_state->lesson.isEmpty());
    QCOMPARE(m_view.caption(), QStringLiteral("*Velunar —新项目1"));
}

void LifecycleTest::openBrokenFileKeepsPreviousProject()
{
    newModifiedProject();
    changeBackground(QStringLiteral("#背景4"));
    const QByteArray before = document::LessonIO::toBytes(m_state->lesson);
    const QString broken =
        writeFile(QStringLiteral("broken.epm"),
                  QByteArrayLiteral("<?xml version=\"1.0\"?>\r\n<a x=\"1\" x=\"2\">"));
    const int opensBefore = m_pageWindowOpens;

    // No to the save question, so prompts are the question (0), the open dialog (1) and the read
    // error (2).
    m_prompter.answerMessage(Answer::No);
    m_prompter.answerOpenFile(broken);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->openProject();

    const auto &dialog = m_prompter.prompts().at(1);
    QCOMPARE(dialog.kind, TestPrompter::Kind::OpenFile);
    QCOMPARE(dialog.text, QStringLiteral("请选择要打开的课件项目:"));
    QCOMPARE(dialog.dialog.initialFolder, m_dir->path() + QStringLiteral("/item"));
    QCOMPARE(dialog.dialog.filter, QStringLiteral("课件项目文件(*.epm)|*.epm|所有文件(*.*)|*.*"));
    QCOMPARE(m_prompter.prompts().at(2).text, QStringLiteral("项目文件读取失败!"));
    // The read error is shown with no icon, unlike the save messages.
    QCOMPARE(m_prompter.prompts().at(2).icon, Icon::None);

    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QCOMPARE(m_view.caption(), QStringLiteral("*Velunar —新项目1"));
    QCOMPARE(m_view.statusText(), QStringLiteral("新项目1"));
    QCOMPARE(document::LessonIO::toBytes(m_state->lesson), before);
    QVERIFY(m_state->isModified());
    // The failed open leaves the project, its bytes, flag and caption as they were, and no page
    // window opens.
    QCOMPARE(m_pageWindowOpens, opensBefore);
}

void LifecycleTest::openAfterNoLoadsWithCleanFlag()
{
    // Builds a small valid project with a root background and one page, and saves it into the item
    // folder.
    document::ProjectDocument other;
    QVERIFY(other.newDocument(QStringLiteral("别的项目")));
    QVERIFY(other.setText(QStringLiteral("@1"), QStringLiteral("#背景2")));
    QVERIFY(
        other.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景2")));
    const QString path = m_dir->filePath(QStringLiteral("item/other.epm"));
    QVERIFY(other.save(path));

    newModifiedProject();
    // Set after the new project, so it takes effect for the open; option "3" shows side menu group
    // 1.
    settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
    m_prompter.answerMessage(Answer::No);
    m_prompter.answerOpenFile(path);
    m_lifecycle->openProject();
    QCOMPARE(m_state->projectPath, path);
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);
    QCOMPARE(m_view.statusText(), path);
    QCOMPARE(m_state->lesson.name(), QStringLiteral("别的项目"));
    QVERIFY(!m_state->isModified());
    QCOMPARE(m_view.sideMenuGroups, QList<int>{1});

    // A cancelled open dialog leaves the project as it is.
    m_prompter.answerOpenFile(QString());
    m_lifecycle->openProject();
    QCOMPARE(m_state->projectPath, path);
}

void LifecycleTest::savePromptWithCancel()
{
    newModifiedProject();
    m_prompter.answerMessage(Answer::Cancel);
    // Cancel returns false and keeps the project modified; No below returns true without saving.
    QVERIFY(!m_lifecycle->savePrompt(ui::Prompter::Buttons::YesNoCancel));
    QCOMPARE(m_prompter.prompts().at(0).buttons, ui::Prompter::Buttons::YesNoCancel);
    QVERIFY(m_state->isModified());

    m_prompter.answerMessage(Answer::No);
    QVERIFY(m_lifecycle->savePrompt(ui::Prompter::Buttons::YesNoCancel));
    // Nothing to ask when nothing changed.
    m_state->undoStack.setClean();
    QVERIFY(m_lifecycle->savePrompt());
    QCOMPARE(m_prompter.prompts().size(), 2);
}

void LifecycleTest::modifiedFollowsTheHistory()
{
    const QString path = m_dir->filePath(QStringLiteral("d.epm"));
    m_lifecycle->newProject();
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目1"));
    changeBackground(QStringLiteral("#背景3"));
    QCOMPARE(m_view.caption(), QStringLiteral("*Velunar —新项目1"));
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    QVERIFY(!m_state->isModified());
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);

    // Undo past the save: modified; redo back to it: unmodified again.
    m_state->undoStack.undo();
    QVERIFY(m_state->isModified());
    QCOMPARE(m_view.caption(), QStringLiteral("*Velunar - ") + path);
    m_state->undoStack.redo();
    QVERIFY(!m_state->isModified());
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);

    // An edit after the save, undone: the project is as saved.
    changeBackground(QStringLiteral("#背景4"));
    QCOMPARE(m_view.caption(), QStringLiteral("*Velunar - ") + path);
    m_state->undoStack.undo();
    QVERIFY(!m_state->isModified());
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);
    // The close asks nothing then.
    m_lifecycle->closeProject();
    // Two prompts in all, the save dialog and the success message, so the close asked nothing.
    QCOMPARE(m_prompter.prompts().size(), 2);
}

void LifecycleTest::newOpenAndCloseEmptyTheHistory()
{
    newModifiedProject();
    const QString path = m_dir->filePath(QStringLiteral("item/e.epm"));
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    changeBackground(QStringLiteral("#背景6"));
    // Saving does not empty the history: the entry from newModifiedProject and the one above both
    // remain.
    QCOMPARE(m_state->undoStack.count(), 2);

    // Each of new, open and close first asks about the unsaved edit; No lets the command go ahead
    // and empty the history.
    m_prompter.answerMessage(Answer::No);
    m_lifecycle->newProject();
    QCOMPARE(m_state->undoStack.count(), 0);
    QVERIFY(!m_state->isModified());

    changeBackground(QStringLiteral("#背景6"));
    m_prompter.answerMessage(Answer::No);
    m_prompter.answerOpenFile(path);
    m_lifecycle->openProject();
    QCOMPARE(m_state->projectPath, path);
    QCOMPARE(m_state->undoStack.count(), 0);
    QVERIFY(!m_state->undoStack.canRedo());

    changeBackground(QStringLiteral("#背景8"));
    m_prompter.answerMessage(Answer::No);
    m_lifecycle->closeProject();
    QCOMPARE(m_state->undoStack.count(), 0);
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar"));
}

// The class is defined in this .cpp with Q_OBJECT, so the moc output included below is needed to
// build it.
QTEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
