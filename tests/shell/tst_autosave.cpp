// Autosave and crash recovery: the recovery file follows the interval and never touches the
// project file, goes when nothing is unsaved, and is offered after a crash; a real editor killed
// with SIGKILL loses at most the interval.

#include "shellfixture_helper.h"

#include "document/autosave.h"
#include "document/lessonio.h"
#include "session/pagebackgroundcommand.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace velunar;
using Answer = ui::Prompter::Answer;
using shelltest::EditorFixture;

namespace {

constexpr qint64 minuteMs = 60 * 1000;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void setBackground(editor::EditorState &state, const QString &value)
{
    state.undoStack.push(new editor::PageBackgroundCommand(state.lesson, 1, value, false));
}

QString pageOneBackground(const QByteArray &bytes)
{
    document::Lesson lesson;
    if (!document::LessonIO::loadFromBytes(bytes, lesson) || !lesson.page(1))
        return {};
    return lesson.page(1)->background();
}

document::Lesson smallLesson(const QString &background)
{
    document::Lesson lesson(QStringLiteral("课件"));
    lesson.setDefaultBackground(QStringLiteral("#背景1"));
    lesson.appendPage(document::LessonPage(1, background));
    return lesson;
}

// The recovery file an editor that no longer runs left behind (no process has this id).
void leaveRecoveryFile(const QString &folder, const QString &originalPath,
                       const document::Lesson &lesson)
{
    QDir().mkpath(folder);
    const qint64 pid = 999999999;
    QJsonObject info{{"path", originalPath}, {"pid", pid}, {"started", "0"}};
    QVERIFY(writeAll(folder + QStringLiteral("/%1.json").arg(pid), QJsonDocument(info).toJson()));
    QVERIFY(
        writeAll(folder + QStringLiteral("/%1.epm").arg(pid), document::LessonIO::toBytes(lesson)));
}

} // namespace

class AutosaveTest : public QObject {
    Q_OBJECT

private slots:
    void writesModifiedProjectEveryIntervalBesideTheProjectFile();
    void recoveryFileGoesWhenNothingIsUnsaved_data();
    void recoveryFileGoesWhenNothingIsUnsaved();
    void endWithoutTheExitQuestionKeepsTheChanges();
    void offeredRecovery_data();
    void offeredRecovery();
    void killedEditorLosesAtMostTheInterval();

private:
    // A fixture with a saved project open (project.epm in the scratch folder) and autosave every
    // `minutes` minutes.
    QString openSavedProject(EditorFixture &f, const QString &minutes = QStringLiteral("3"));
};

QString AutosaveTest::openSavedProject(EditorFixture &f, const QString &minutes)
{
    settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
    settings::writeSetting(settings::keys::autosaveMinutes, minutes);
    const QString path = f.folders.root() + QStringLiteral("/project.epm");
    if (!document::LessonIO::save(smallLesson(QStringLiteral("#背景2")), path))
        return {};
    if (!f.app().openProjectFile(path))
        return {};
    return path;
}

void AutosaveTest::writesModifiedProjectEveryIntervalBesideTheProjectFile()
{
    EditorFixture f;
    QVERIFY(f.start());
    const QString path = openSavedProject(f);
    QVERIFY(!path.isEmpty());
    const QByteArray projectBytes = readAll(path);
    editor::Autosave &autosave = f.app().autosave();
    const QString recovery = autosave.files().ownProjectFile();
    QVERIFY(recovery.startsWith(f.folders.root() + QStringLiteral("/data/velunar/recovery/")));

    // Unmodified: nothing to write, however long it stays open.
    f.clock.advance(10 * minuteMs);
    autosave.tick();
    QVERIFY(!QFile::exists(recovery));

    // The first change after a quiet spell is written at once...
    setBackground(f.state(), QStringLiteral("#背景3"));
    autosave.tick();
    QCOMPARE(pageOneBackground(readAll(recovery)), QStringLiteral("#背景3"));
    // ...later ones when the interval (3 minutes by default) has passed since that write.
    setBackground(f.state(), QStringLiteral("#背景4"));
    f.clock.advance(3 * minuteMs - 1);
    autosave.tick();
    QCOMPARE(pageOneBackground(readAll(recovery)), QStringLiteral("#背景3"));
    f.clock.advance(1);
    autosave.tick();
    QCOMPARE(readAll(recovery), document::LessonIO::toBytes(f.state().lesson));

    // The interval comes from the settings file, read afresh.
    settings::writeSetting(settings::keys::autosaveMinutes, QStringLiteral("0.5"));
    setBackground(f.state(), QStringLiteral("#背景5"));
    f.clock.advance(30 * 1000);
    autosave.tick();
    QCOMPARE(pageOneBackground(readAll(recovery)), QStringLiteral("#背景5"));
    // "0" turns autosave off.
    settings::writeSetting(settings::keys::autosaveMinutes, QStringLiteral("0"));
    setBackground(f.state(), QStringLiteral("#背景6"));
    f.clock.advance(60 * minuteMs);
    autosave.tick();
    QCOMPARE(pageOneBackground(readAll(recovery)), QStringLiteral("#背景5"));

    // The project file itself was never written, and its folder holds nothing new.
    QCOMPARE(readAll(path), projectBytes);
    QCOMPARE(QDir(f.folders.root()).entryList({QStringLiteral("*.epm")}),
             QStringList({QStringLiteral("project.epm")}));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void AutosaveTest::recoveryFileGoesWhenNothingIsUnsaved_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("save") << "save";
    QTest::newRow("undo back to the saved state") << "undo";
    QTest::newRow("close, not saving") << "close";
    QTest::newRow("exit, not saving") << "exit";
    QTest::newRow("new project never saved") << "untitled";
}

void AutosaveTest::recoveryFileGoesWhenNothingIsUnsaved()
{
    QFETCH(QString, how);
    EditorFixture f;
    QVERIFY(f.start());
    if (how == QLatin1String("untitled")) {
        settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
        f.app().dispatcher().run(editor::Command::NewProject);
    } else {
        QVERIFY(!openSavedProject(f).isEmpty());
    }
    setBackground(f.state(), QStringLiteral("#背景7"));
    f.app().autosave().tick();
    const QString recovery = f.app().autosave().files().ownProjectFile();
    QVERIFY(QFile::exists(recovery));

    if (how == QLatin1String("save")) {
        f.prompter.answerMessage(Answer::Ok); // "项目文件保存成功!"
        f.app().dispatcher().run(editor::Command::SaveProject);
    } else if (how == QLatin1String("undo")) {
        f.state().undoStack.undo();
    } else if (how == QLatin1String("close")) {
        f.prompter.answerMessage(Answer::No);
        f.app().dispatcher().run(editor::Command::CloseProject);
    } else if (how == QLatin1String("exit")) {
        f.prompter.answerMessage(Answer::No);
        f.app().dispatcher().run(editor::Command::Exit);
        QCOMPARE(f.exitCode, std::optional<int>(0));
    } else {
        // An untitled project has its recovery file too, under its name.
        const QJsonObject info =
            QJsonDocument::fromJson(readAll(f.app().autosave().files().ownInfoFile())).object();
        QCOMPARE(info.value("path").toString(), QStringLiteral("新项目1"));
        f.prompter.answerMessage(Answer::No);
        f.app().dispatcher().run(editor::Command::CloseProject);
    }
    QVERIFY(!QFile::exists(recovery));
    QVERIFY(!QFile::exists(f.app().autosave().files().ownInfoFile()));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void AutosaveTest::endWithoutTheExitQuestionKeepsTheChanges()
{
    // A signal ends the program without asking: the latest changes stay for the next start,
    // even those made after the last autosave.
    EditorFixture f;
    QVERIFY(f.start());
    QVERIFY(!openSavedProject(f).isEmpty());
    setBackground(f.state(), QStringLiteral("#背景8"));
    f.app().autosave().tick();
    setBackground(f.state(), QStringLiteral("#背景9"));
    const QString recovery = f.app().autosave().files().ownProjectFile();
    f.app().releaseAndClean();
    QCOMPARE(pageOneBackground(readAll(recovery)), QStringLiteral("#背景9"));
}

void AutosaveTest::offeredRecovery_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<int>("answer"); // 0 恢复, 1 放弃, 2 Esc
    QTest::newRow("saved project, 恢复") << "project" << 0;
    QTest::newRow("new project, 恢复") << "新项目4" << 0;
    QTest::newRow("放弃") << "project" << 1;
    QTest::newRow("Esc keeps it for later") << "project" << 2;
}

void AutosaveTest::offeredRecovery()
{
    QFETCH(QString, original);
    QFETCH(int, answer);
    EditorFixture f;
    const QString projectPath = f.folders.root() + QStringLiteral("/project.epm");
    QVERIFY(document::LessonIO::save(smallLesson(QStringLiteral("#背景2")), projectPath));
    const QByteArray projectBytes = readAll(projectPath);
    const QString path = original == QLatin1String("project") ? projectPath : original;
    const QString folder = f.folders.root() + QStringLiteral("/data/velunar/recovery");
    const document::Lesson recovered = smallLesson(QStringLiteral("恢复的背景.png"));
    leaveRecoveryFile(folder, path, recovered);
    QVERIFY(f.start());

    if (answer == 0)
        f.prompter.answerMessage(Answer::Yes);
    else if (answer == 1)
        f.prompter.answerMessage(Answer::No);
    else
        f.prompter.answerEscape();
    f.app().offerRecovery();

    const auto &prompt = f.prompter.prompts().at(0);
    QVERIFY2(prompt.text.contains(original == QLatin1String("project") ? projectPath : path),
             qPrintable(prompt.text));
    QCOMPARE(prompt.buttonTexts, QStringList({QStringLiteral("恢复"), QStringLiteral("放弃")}));
    const QStringList left = QDir(folder).entryList(QDir::Files);
    if (answer == 0) {
        // Opened as modified under its own path, equal to what was autosaved; the recovery file
        // now is this editor's own.
        QCOMPARE(document::LessonIO::toBytes(f.state().lesson),
                 document::LessonIO::toBytes(recovered));
        QCOMPARE(f.state().projectPath, path);
        QVERIFY(f.state().isModified());
        QVERIFY(f.window().caption().startsWith(QStringLiteral("*Velunar")));
        QVERIFY(f.window().caption().endsWith(path));
        const QString own = QFileInfo(f.app().autosave().files().ownProjectFile()).fileName();
        QCOMPARE(left, QStringList({QFileInfo(own).completeBaseName() + ".epm",
                                    QFileInfo(own).completeBaseName() + ".json"}));
        if (original != QLatin1String("project")) {
            // New commands count on from the recovered project's number.
            f.prompter.answerMessage(Answer::No);
            f.app().dispatcher().run(editor::Command::NewProject);
            QCOMPARE(f.state().projectPath, QStringLiteral("新项目5"));
        }
    } else {
        QVERIFY(!f.state().hasProject());
        QCOMPARE(left.size(), answer == 1 ? 0 : 2);
    }
    QCOMPARE(readAll(projectPath), projectBytes);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void AutosaveTest::killedEditorLosesAtMostTheInterval()
{
    const QString built = QStringLiteral(VELUNAR_BIN_DIR "/Velunar");
    if (!QFile::exists(built))
        QSKIP("the editor program is not built");
    EditorFixture f;

    // The editor's program folder holds its settings: a scratch folder with the editor linked
    // into it, so the build's own folder gets no settings file.
    QTemporaryDir program(QStringLiteral(VELUNAR_BIN_DIR "/../autosave-XXXXXX"));
    QVERIFY(program.isValid());
    const QString editorFile = program.path() + QStringLiteral("/Velunar");
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(editorFile).constData()) !=
        0)
        QVERIFY(QFile::copy(built, editorFile));
    const QString ini = program.path() + QStringLiteral("/epm.ini");
    const double intervalMinutes = 0.02; // 1.2 s
    const QString section = settings::settingsSection();
    QVERIFY(settings::writeIniValue(ini, section, settings::keys::autosaveMinutes,
                                    QString::number(intervalMinutes)));
    QVERIFY(settings::writeIniValue(ini, section, settings::keys::projectOption, "3"));
    QVERIFY(
        settings::writeIniValue(ini, section, settings::keys::updateAddress, "http://127.0.0.1:9"));
    const QString path = f.folders.root() + QStringLiteral("/project.epm");
    QVERIFY(document::LessonIO::save(smallLesson(QStringLiteral("#背景2")), path));
    const QByteArray projectBytes = readAll(path);

    QProcess editorProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELUNAR_TEST_EDIT_EVERY_MS"), QStringLiteral("100"));
    // The fixture's folders: the recovery folder is the one the restarted editor looks in.
    for (const char *name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    editorProcess.setProcessEnvironment(env);
    editorProcess.setProgram(editorFile);
    editorProcess.setArguments({path});
    editorProcess.start();
    QVERIFY(editorProcess.waitForStarted(10000));

    // Let it edit for a while (several intervals), then kill it in the middle of editing.
    int lastEdit = 0;
    static const QRegularExpression editLine(QStringLiteral("^edit (\\d+)$"));
    QElapsedTimer waited;
    waited.start();
    while (lastEdit < 40 && waited.elapsed() < 60000) {
        editorProcess.waitForReadyRead(500);
        while (editorProcess.canReadLine()) {
            const auto match =
                editLine.match(QString::fromLatin1(editorProcess.readLine()).trimmed());
            if (match.hasMatch())
                lastEdit = match.captured(1).toInt();
        }
    }
    QVERIFY2(lastEdit >= 40,
             qPrintable(QString::fromLocal8Bit(editorProcess.readAllStandardError())));
    ::kill(pid_t(editorProcess.processId()), SIGKILL);
    QVERIFY(editorProcess.waitForFinished(10000));
    while (editorProcess.canReadLine()) {
        const auto match = editLine.match(QString::fromLatin1(editorProcess.readLine()).trimmed());
        if (match.hasMatch())
            lastEdit = match.captured(1).toInt();
    }
    QCOMPARE(readAll(path), projectBytes);

    // Restart: the recovery file is offered and opens as the last autosave left it.
    QVERIFY(f.start());
    const QList<editor::RecoveryFiles::Entry> left = f.app().autosave().files().leftBehind();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().originalPath, path);
    const QByteArray autosaved = readAll(left.first().projectFile);
    f.prompter.answerMessage(Answer::Yes);
    f.app().offerRecovery();
    QCOMPARE(document::LessonIO::toBytes(f.state().lesson), autosaved);
    QCOMPARE(f.state().projectPath, path);
    QVERIFY(f.state().isModified());

    // At most the interval plus the autosave's poll is lost: at 100 ms an edit, that many edits.
    const QString background = f.state().lesson.page(1)->background();
    QVERIFY2(background.startsWith(QStringLiteral("edit-")), qPrintable(background));
    const int recoveredEdit = background.mid(5).toInt();
    const int maxLost =
        int((intervalMinutes * minuteMs + editor::limits::autosavePollMs) / 100) + 2;
    QVERIFY2(
        recoveredEdit >= lastEdit - maxLost && recoveredEdit <= lastEdit + 1,
        qPrintable(
            QStringLiteral("recovered edit %1, last edit %2").arg(recoveredEdit).arg(lastEdit)));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

QTEST_MAIN(AutosaveTest)
#include "tst_autosave.moc"
