// Preview from the editor: which file the player gets, the player copy, the three arguments, the
// two starting points (main window and page window) and the project option that previews after
// New and Open. The player process is replaced by a recorder.

#include "player_helper.h"

#include "carried/carriedfiles.h"
#include "document/lessonio.h"
#include "page/pagewindow.h"
#include "platform/paths.h"
#include "session/componentchangecommand.h"
#include "session/editorstate.h"
#include "session/pagebackgroundcommand.h"
#include "shell/application.h"
#include "shell/commands.h"
#include "shell/mainwindow.h"
#include "shell/pagewindowopener.h"
#include "shell/platformbridge.h"
#include "shell/preview.h"
#include "shell/runfolders.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velunar;
using playertest::ProjectBuilder;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Launch {
    QString program;
    QStringList arguments;
    QByteArray shown; // the project file as the player found it
};

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ui::ScriptedPrompter m_prompter;
    QList<Launch> m_launches;
    QString m_projectPath;

    // An editor state with a saved three-page project open and a run temp folder.
    void openState(editor::EditorState &state)
    {
        state.prompter = &m_prompter;
        state.projectPath = m_projectPath;
        document::LessonIO::load(m_projectPath, state.lesson);
        state.runTempFolderName = editor::makeRunTempFolder();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *name : {"tmp", "program", "config", "data"})
            QDir().mkpath(m_dir.filePath(QLatin1String(name)));
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        editor::shellplatform::setProgramFolderOverride(m_dir.filePath(QStringLiteral("program")));
        editor::setPlayerProcessRunner([this](const QString &program, const QStringList &args) {
            m_launches.append({program, args, readFile(args.value(0))});
            return 0;
        });
        m_projectPath = m_dir.filePath(QStringLiteral("我的 课件/第 一 课.epm"));
        QDir().mkpath(QFileInfo(m_projectPath).path());
        ProjectBuilder project(3);
        QVERIFY(project.save(m_projectPath));
    }

    void cleanupTestCase()
    {
        editor::setPlayerProcessRunner({});
        editor::shellplatform::setProgramFolderOverride(QString());
    }

    void init()
    {
        m_prompter.clear();
        m_launches.clear();
    }

    // The production runner: the arguments reach the program as they are, one each, and the
    // editor's events go on while it waits (here the child can only end once an event of the
    // editor has run).
    void runnerWaitsWhileEventsGoOn()
    {
        const QString flag = m_dir.filePath(QStringLiteral("events ran"));
        const QString seen = m_dir.filePath(QStringLiteral("arguments"));
        QTimer::singleShot(0, [flag] {
            QFile file(flag);
            file.open(QIODevice::WriteOnly);
        });
        const QString script = QStringLiteral(
            "printf '%s\\n' \"$@\" > \"$SEEN\"; "
            "i=0; while [ ! -e \"$FLAG\" ] && [ $i -lt 250 ]; do sleep 0.02; i=$((i+1)); done; "
            "[ -e \"$FLAG\" ] && exit 7; exit 9");
        qputenv("FLAG", flag.toLocal8Bit());
        qputenv("SEEN", seen.toLocal8Bit());
        const QString path = QStringLiteral("/课件 目录/第 一 课.epm");
        const int code = editor::runPlayerAndWait(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path,
                                        QStringLiteral("run1"), QStringLiteral("3")});
        QCOMPARE(code, 7);
        QCOMPARE(QString::fromUtf8(readFile(seen)), path + QStringLiteral("\nrun1\n3\n"));
        QCOMPARE(editor::runPlayerAndWait(m_dir.filePath(QStringLiteral("no such program")), {}),
                 -1);
    }

    void savedProjectThenEditedThenNew()
    {
        editor::EditorState state;
        openState(state);
        const QByteArray onDisk = readFile(m_projectPath);

        // Saved and unchanged: its own file, page 1, as three separate arguments.
        editor::previewFromMainWindow(state);
        QCOMPARE(m_launches.size(), 1);
        QCOMPARE(m_launches[0].arguments,
                 (QStringList{m_projectPath, state.runTempFolderName, QStringLiteral("1")}));
        QVERIFY(QFile::exists(m_projectPath)); // the project's own file stays

        // After an edit: a temporary copy with the edit; the project file stays as it was.
        document::LessonComponent title =
            *state.lesson.page(1)->component(QStringLiteral("文本框1"));
        title.setText(QStringLiteral("改过的标题"));
        state.undoStack.push(new editor::ComponentChangeCommand(
            state.lesson, 1, *state.lesson.page(1)->component(QStringLiteral("文本框1")), title,
            QStringLiteral("编辑文本 文本框1")));
        editor::previewPage(state, 2);
        QCOMPARE(m_launches.size(), 2);
        const QString copy = m_launches[1].arguments.at(0);
        QVERIFY(copy != m_projectPath);
        QCOMPARE(QFileInfo(copy).path(), platform::privateTempFolder());
        QVERIFY(copy.endsWith(QLatin1String(".tmp")));
        QCOMPARE(m_launches[1].arguments.at(2), QStringLiteral("2"));
        document::ProjectDocument shown;
        QVERIFY(shown.loadFromBytes(m_launches[1].shown));
        QVERIFY(!QFile::exists(copy)); // removed once the player has ended
        QCOMPARE(shown.text(QStringLiteral("@1/页面1/文本框1")), QStringLiteral("改过的标题"));
        QCOMPARE(readFile(m_projectPath), onDisk);
        QVERIFY(state.isModified()); // the preview leaves the project modified

        // A new project that was never saved: always a copy, even when unchanged.
        state.projectPath = QStringLiteral("新项目1");
        state.undoStack.setClean();
        editor::previewFromMainWindow(state);
        QCOMPARE(m_launches.size(), 3);
        QVERIFY(m_launches[2].arguments.at(0).endsWith(QLatin1String(".tmp")));
        QVERIFY(!m_launches[2].shown.isEmpty());
        QVERIFY(m_prompter.prompts().isEmpty());
        editor::removeRunTempFolder(state.runTempFolderName);
    }

    void playerCopyIsAlwaysTheCarriedProgram()
    {
        editor::EditorState state;
        openState(state);
        const QString copy = editor::playerCopyFile(state);
        QCOMPARE(QFileInfo(copy).path(), editor::runTempFolderPath(state.runTempFolderName));
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("lessonview.dll"));
        QFile stale(copy);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("#!/bin/sh\necho not the player\n");
        stale.close();

        editor::previewFromMainWindow(state);
        QCOMPARE(m_launches.size(), 1);
        QCOMPARE(m_launches[0].program, copy);
        QCOMPARE(readFile(copy), editor::carriedPlayerProgram());
        QVERIFY(QFileInfo(copy).isExecutable());
        // It goes with the run temp folder at exit.
        editor::removeRunTempFolder(state.runTempFolderName);
        QVERIFY(!QFile::exists(copy));
    }

    void noProjectAndFailedSaves()
    {
        editor::EditorState state;
        state.prompter = &m_prompter;
        editor::previewFromMainWindow(state);
        QCOMPARE(m_prompter.messageTexts(), QStringList{QStringLiteral("当前没有打开课件项目!")});
        QCOMPARE(m_prompter.prompts().last().icon, ui::Prompter::Icon::Information);

        // A document that cannot be saved (no tree): the message of each case, error icon, no
        // player started.
        const QList<std::pair<bool, QString>> cases{
            {true, QStringLiteral("保存项目到临时文件失败!无法进行预览。")},
            {false, QStringLiteral("保存新建项目到临时文件失败!无法进行预览。")}};
        for (const auto &[dirty, message] : cases) {
            m_prompter.clear();
            state.projectPath = QStringLiteral("新项目2");
            state.undoStack.clear();
            if (dirty) // a change recorded, though there is no lesson to change
                state.undoStack.push(new editor::PageBackgroundCommand(
                    state.lesson, 1, QStringLiteral("#背景2"), false));
            editor::previewPage(state, 1);
            QCOMPARE(m_prompter.messageTexts(), QStringList{message});
            QCOMPARE(m_prompter.prompts().last().icon, ui::Prompter::Icon::Error);
        }
        QVERIFY(m_launches.isEmpty());
    }

    // The editor itself: the project option "2" previews after Open and New, the Preview
    // command starts at page 1, the page window's button at the page being edited.
    void fromTheEditor()
    {
        ui::ScriptedModalRunner runner;
        ui::ManualClock clock(5000);
        ui::FixedScreen screen(QSize(1024, 768));
        editor::Application app({&m_prompter, &runner, &clock, &screen});
        app.setBackgroundJobsEnabled(false);
        app.setQuitFunction([](int) {});
        app.setPageWindowOpener([&app] { editor::openPageWindow(app.state(), &app.mainWindow()); });
        app.setPreviewStarter(
            [&app] { editor::previewFromMainWindow(app.state(), &app.mainWindow()); });
        QVERIFY(app.start());
        QFile ini(m_dir.filePath(QStringLiteral("program/epm.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[\xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3]\r\n\xcf\xee\xc4\xbf\xd1\xa1\xcf\xee=2\r\n");
        ini.close(); // [系统设置] 项目选项=2 in GBK

        m_prompter.answerOpenFile(m_projectPath);
        app.dispatcher().run(editor::Command::OpenProject);
        QCOMPARE(m_launches.size(), 1);
        QCOMPARE(m_launches[0].arguments,
                 (QStringList{m_projectPath, app.state().runTempFolderName, QStringLiteral("1")}));

        app.dispatcher().run(editor::Command::Preview);
        QCOMPARE(m_launches.size(), 2);
        QCOMPARE(m_launches[1].arguments.at(2), QStringLiteral("1"));

        runner.onNext([&](QDialog &dialog) {
            auto &window = static_cast<editor::PageWindow &>(dialog);
            window.pageList().goToPage(3);
            QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("预览按钮")),
                              Qt::LeftButton);
        });
        app.dispatcher().run(editor::Command::Edit);
        QCOMPARE(m_launches.size(), 3);
        QCOMPARE(m_launches[2].arguments,
                 (QStringList{m_projectPath, app.state().runTempFolderName, QStringLiteral("3")}));

        // New with the option "2": the never-saved project is previewed from a copy.
        m_prompter.answerMessage(ui::Prompter::Answer::No); // do not save the open project
        app.dispatcher().run(editor::Command::NewProject);
        QCOMPARE(m_launches.size(), 4);
        QVERIFY(m_launches[3].arguments.at(0).endsWith(QLatin1String(".tmp")));
        const QString runFolder = editor::runTempFolderPath(app.state().runTempFolderName);
        QCOMPARE(m_launches[3].program, runFolder + QStringLiteral("/lessonview.dll"));
        app.releaseAndClean();
        QVERIFY(!QFileInfo::exists(runFolder));
    }
};

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
