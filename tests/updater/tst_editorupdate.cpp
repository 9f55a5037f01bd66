/*
 * Tests the editor's install and update steps against fakes. InstallJob writes the updater, icon,
 * ini entries and a desktop launcher into a temporary program folder. VersionCheck fetches a
 * version file from TestHttpServer, updates a label and, through injected hooks, waits, prompts
 * through TestPrompter, starts the updater and ends the process. Each hook only records a step
 * string, so a test compares the whole ordered list of steps. initTestCase points HOME and
 * XDG_CONFIG_HOME at one temporary folder for the whole run, and init gives each test a fresh
 * program folder and clears the recorded shortcuts.
 */
#include "httpserver_helper.h"
#include "testprompter_helper.h"

#include "session/editorstate.h"
#include "settings/inifile.h"
#include "shell/installjob.h"
#include "shell/versioncheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velunar;
using velunar::editor::InstallJob;
using velunar::editor::VersionCheck;
using velunar::testing::TestHttpServer;
using velunar::testing::TestPrompter;

namespace {

const QString productId = QStringLiteral("velunarapp");
// The literal is split because "\x7fELF" would run the hex escape into the letters E and F.
const QByteArray carriedUpdater = "\x7f"
                                  "ELF carried updater";
const QByteArray carriedIcon = "carried icon bytes";

// Returns empty when the file cannot be opened, so a missing file compares equal to an empty
// expectation.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestEditorUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void installJobWritesUpdaterFiles_data();
    void installJobWritesUpdaterFiles();
    void installJobRunsOnItsOwnThread();
    void installJobKeepsPromiseOfWrittenFiles();
    void installJobMakesDesktopLauncher();

    void versionCheck_data();
    void versionCheck();
    void updateAsksToSaveFirst_data();
    void updateAsksToSaveFirst();
    void installedCopyOnlyAnnounces_data();
    void installedCopyOnlyAnnounces();
    void endingEditorStopsHangingFetch();

private:
    // Inputs aimed at this test's folder, with the carried files and the shortcut maker replaced
    // by fakes.
    InstallJob::Inputs installInputs();
    QString folder() const { return m_dir->path() + QStringLiteral("/program"); }
    QString pz() const { return folder() + QStringLiteral("/pz.ini"); }

    // m_home lasts the whole run and holds the Desktop and config folders. m_dir is replaced by
    // init() for every test.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<QStringList> m_shortcuts;
};

void TestEditorUpdate::initTestCase()
{
    // The desktop launcher goes to $HOME/Desktop, the shared install-info file to the config home.
    QVERIFY(m_home.isValid());
    // Set before any job runs, so the launcher and the shared file land under the temporary home
    // and never in the real one.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
    QVERIFY(QDir().mkpath(m_home.path() + "/Desktop"));
}

void TestEditorUpdate::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
    m_shortcuts.clear();
}

InstallJob::Inputs TestEditorUpdate::installInputs()
{
    InstallJob::Inputs inputs;
    inputs.programFolder = folder();
    inputs.sharedInstallInfoFile = m_dir->path() + QStringLiteral("/orinthtech.ini");
    inputs.updaterProgram = [] { return carriedUpdater; };
    inputs.icon = [] { return carriedIcon; };
    // Records name, target and icon instead of creating anything, and reports success.
    inputs.createShortcut = [this](const QString &name, const QString &target,
                                   const QString &icon) {
        m_shortcuts.append({name, target, icon});
        return true;
    };
    return inputs;
}

void TestEditorUpdate::installJobWritesUpdaterFiles_data()
{
    // Three starting states: no pz.ini, flag "no" and flag "yes". Only "yes" leaves the updater
    // and icon untouched.
    QTest::addColumn<QString>("writtenOut"); // "s" before the start; "" for no pz.ini
    QTest::addColumn<bool>("filesWritten");
    QTest::newRow("first start") << "" << true;
    QTest::newRow("after an update") << "no" << true;
    QTest::newRow("already written") << "yes" << false;
}

void TestEditorUpdate::installJobWritesUpdaterFiles()
{
    QFETCH(QString, writtenOut);
    QFETCH(bool, filesWritten);
    // Stale values and files from an earlier run are planted. The job must overwrite every ini
    // value, but replace the files only when the flag is not "yes".
    if (!writtenOut.isEmpty()) {
        settings::writeIniValue(pz(), "s", productId, writtenOut);
        settings::writeIniValue(pz(), "name", productId, "Old name");
        settings::writeIniValue(pz(), "bb", productId, "v0.9");
        QVERIFY(writeAll(folder() + "/updrion", "updater of an earlier run"));
        QVERIFY(writeAll(folder() + "/logo.ico", "icon of an earlier run"));
    }

    InstallJob::run(installInputs());

    const QString shared = m_dir->path() + "/orinthtech.ini";
    QCOMPARE(settings::readIniValue(shared, "cx", "name", ""), productId);
    QCOMPARE(settings::readIniValue(shared, "lj", productId, ""), folder());
    // Whatever was planted, the flag ends as "yes", and the name and version entries are reset to
    // the editor's own.
    QCOMPARE(settings::readIniValue(pz(), "s", productId, ""), "yes");
    QCOMPARE(settings::readIniValue(pz(), "cx", "name", ""), productId);
    QCOMPARE(settings::readIniValue(pz(), "name", productId, ""), "Velunar");
    QCOMPARE(settings::readIniValue(pz(), "bb", productId, ""), "v1.4");
    if (filesWritten) {
        QCOMPARE(readAll(folder() + "/updrion"), carriedUpdater);
        QCOMPARE(readAll(folder() + "/logo.ico"), carriedIcon);
        // Masks to the permission bits. Expected: rwx for the owner and r-x for group and others.
        QCOMPARE(QFile::permissions(folder() + "/updrion") & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                     QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup |
                     QFile::ReadOther | QFile::ExeOther);
    } else {
        QCOMPARE(readAll(folder() + "/updrion"), "updater of an earlier run");
        QCOMPARE(readAll(folder() + "/logo.ico"), "icon of an earlier run");
    }
    // The launcher is made at every start.
    QCOMPARE(m_shortcuts,
             (QList<QStringList>{{"Velunar", folder() + "/Velunar", folder() + "/logo.ico"}}));
}

void TestEditorUpdate::installJobRunsOnItsOwnThread()
{
    InstallJob::Inputs inputs = installInputs();
    QThread *jobThread = nullptr;
    // The callback notes which thread called it. The test waits up to 10 s for finished, then
    // checks that thread is not its own.
    inputs.updaterProgram = [&jobThread] {
        jobThread = QThread::currentThread();
        return carriedUpdater;
    };
    InstallJob job(inputs);
    QSignalSpy finished(&job, &InstallJob::finished);
    job.start();
    QVERIFY(finished.wait(10000));
    QVERIFY(jobThread && jobThread != QThread::currentThread());
    QCOMPARE(readAll(folder() + "/updrion"), carriedUpdater);
    QCOMPARE(m_shortcuts.size(), 1);
}

void TestEditorUpdate::installJobKeepsPromiseOfWrittenFiles()
{
    // An updater that could not be written is not recorded as written: the next start tries again.
    InstallJob::Inputs inputs = installInputs();
    // An empty updater payload counts as not written: no flag and no file. The version entry and
    // the launcher are still written.
    inputs.updaterProgram = [] { return QByteArray(); };
    InstallJob::run(inputs);
    QCOMPARE(settings::readIniValue(pz(), "s", productId, "missing"), "missing");
    QVERIFY(!QFile::exists(folder() + "/updrion"));
    QCOMPARE(settings::readIniValue(pz(), "bb", productId, ""), "v1.4");
    QCOMPARE(m_shortcuts.size(), 1);
}

void TestEditorUpdate::installJobMakesDesktopLauncher()
{
    editor::EditorState state;
    // The shared file from forThisEditor must lie under the config home set in initTestCase. The
    // other inputs are overridden so the job writes into the test folder.
    InstallJob::Inputs inputs = InstallJob::Inputs::forThisEditor(state);
    QCOMPARE(inputs.sharedInstallInfoFile, m_home.path() + "/config/orinthtech.ini");
    inputs.programFolder = folder();
    inputs.updaterProgram = [] { return carriedUpdater; };
    inputs.icon = [] { return carriedIcon; };
    const QString launcher = m_home.path() + "/Desktop/Velunar.desktop";
    // A stale launcher pointing elsewhere is planted, to show the job rewrites it instead of
    // keeping it.
    QVERIFY(writeAll(launcher, "[Desktop Entry]\nExec=/somewhere/else\n"));

    InstallJob::run(inputs);

    QCOMPARE(settings::readIniValue(inputs.sharedInstallInfoFile, "lj", productId, ""), folder());
    const QString entry = QString::fromUtf8(readAll(launcher));
    QVERIFY2(entry.contains("Exec=" + folder() + "/Velunar\n"), qPrintable(entry));
    QVERIFY(!entry.contains("/somewhere/else"));
    QVERIFY(QFile::permissions(launcher) & QFile::ExeOwner);

    // A copy the package manager installed: the launcher starts the installed program, not one
    // in the per-user place that holds the other files.
    inputs.editorFolder = "/usr/bin";
    // With editorFolder set, Exec points into that folder, while the other files still go to
    // programFolder. The launcher is removed afterwards because the Desktop folder outlives this
    // test.
    InstallJob::run(inputs);
    const QString installed = QString::fromUtf8(readAll(launcher));
    QVERIFY2(installed.contains("Exec=/usr/bin/Velunar\n"), qPrintable(installed));
    QVERIFY(QFile::remove(launcher));
}

void TestEditorUpdate::versionCheck_data()
{
    // Status 0 aims the URL at deadBaseUrl(), so the connection is refused.
    QTest::addColumn<int>("status"); // 0: no server
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("label");
    QTest::addColumn<VersionCheck::Outcome>("outcome");
    QTest::addColumn<int>("trickleMs"); // 0: the answer comes at once
    using O = VersionCheck::Outcome;
    QTest::newRow("same version") << 200 << QByteArray("v1.4") << "v1.4" << O::UpToDate << 0;
    // "v1.4\n" differs from "v1.4", so a trailing line break counts as a new version and starts
    // the update. The label shows the body as fetched.
    QTest::newRow("version and line break") << 200 << QByteArray("v1.4\n") << "v1.4\n"
                                            << O::UpdateStarted << 0;
    QTest::newRow("newer version") << 200 << QByteArray("v1.5") << "v1.5" << O::UpdateStarted << 0;
    QTest::newRow("server down") << 0 << QByteArray() << "无网络" << O::NoVersion << 0;
    QTest::newRow("error page") << 500 << QByteArray("<html>Internal error</html>") << "无网络"
                                << O::NoVersion << 0;
    // A version-looking body under 404 still means no version, so the status counts, not just the
    // body.
    QTest::newRow("not found, plain text")
        << 404 << QByteArray("v9.9") << "无网络" << O::NoVersion << 0;
    QTest::newRow("portal page") << 200 << QByteArray("<html><body>login</body></html>") << "无网络"
                                 << O::NoVersion << 0;
    QTest::newRow("empty body") << 200 << QByteArray() << "无网络" << O::NoVersion << 0;
    // A byte every 2 s never trips the inactivity limit; the overall one ends it.
    QTest::newRow("trickling host")
        << 200 << QByteArray("v1.5") << "无网络" << O::NoVersion << 2000;
}

void TestEditorUpdate::versionCheck()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, label);
    QFETCH(VersionCheck::Outcome, outcome);
    QFETCH(int, trickleMs);

    TestHttpServer server;
    QVERIFY(server.listen());
    TestHttpServer::Answer answer{status, body};
    answer.trickleMs = trickleMs;
    server.setAnswer("/velunarapp/bb.txt", answer);
    QLabel latest(QStringLiteral("无网络"));
    latest.setObjectName(QStringLiteral("透明标签5"));

    TestPrompter prompter;
    QStringList steps;
    // Holds the continuation passed to hooks.wait, so the test decides when the wait ends and can
    // look at the state before it does.
    std::function<void()> pendingWait;
    VersionCheck::Inputs inputs;
    inputs.versionFileUrl =
        QUrl((status ? server.baseUrl() : TestHttpServer::deadBaseUrl()) + "/velunarapp/bb.txt");
    inputs.updaterProgram = folder() + "/updrion";
    // The inactivity limit is 5000 ms and the overall limit 1500 ms. A byte every 2000 ms stays
    // under the first, so only the 1500 ms limit can end the trickling fetch.
    inputs.fetchTimeoutMs = 5000;
    inputs.fetchTotalMs = 1500;
    VersionCheck::Hooks hooks;
    hooks.prompter = &prompter;
    prompter.onMessage([&](const ui::Prompter::Message &m) { steps << "message " + m.text; });
    hooks.startProgram = [&](const QString &program, const QStringList &args) {
        steps << "start " + program + args.join(' ');
        // Returning false checks that a failed start still ends the editor with code 0.
        return false; // the editor ends all the same
    };
    hooks.endProcess = [&](int code) { steps << QStringLiteral("end %1").arg(code); };
    hooks.wait = [&](int ms, std::function<void()> then) {
        steps << QStringLiteral("wait %1").arg(ms);
        pendingWait = std::move(then);
    };

    VersionCheck check(&latest, inputs, hooks);
    QSignalSpy finished(&check, &VersionCheck::finished);
    check.start();
    // In the update case, finished comes only after the wait. The test polls until the
    // continuation is stored, checks that only the 2000 ms wait happened and the label already
    // shows the new version, then runs the continuation.
    if (outcome == VersionCheck::Outcome::UpdateStarted) {
        QTRY_VERIFY_WITH_TIMEOUT(pendingWait != nullptr, 10000);
        QCOMPARE(latest.text(), label);
        QCOMPARE(steps, QStringList{"wait 2000"}); // nobody is told before the wait is over
        pendingWait();
    } else {
        QVERIFY(finished.wait(10000));
    }
    QCOMPARE(finished.size(), 1);
    // Exactly one finished signal, carrying the outcome as its first argument.
    QCOMPARE(finished.at(0).at(0).value<VersionCheck::Outcome>(), outcome);
    QCOMPARE(latest.text(), label);
    if (outcome == VersionCheck::Outcome::UpdateStarted) {
        // The arguments are joined onto the program name, so "start" followed only by the path
        // means the updater got no arguments.
        QCOMPARE(steps, (QStringList{"wait 2000", "message 有新版本，请更新！",
                                     "start " + folder() + "/updrion", "end 0"}));
        const auto &message = prompter.messages().at(0);
        QCOMPARE(message.title, "更新提示");
        QCOMPARE(message.icon, ui::Prompter::Icon::None);
        QCOMPARE(message.buttons, ui::Prompter::Buttons::Ok);
        // The message has no owner window.
        QVERIFY(message.owner == nullptr);
    } else {
        // Every other outcome calls no hook at all, and the label keeps the text shown beside each
        // row.
        QVERIFY(steps.isEmpty());
    }
}

void TestEditorUpdate::updateAsksToSaveFirst_data()
{
    QTest::addColumn<bool>("goOn"); // the save question's outcome
    QTest::newRow("saved or discarded") << true;
    QTest::newRow("cancelled") << false;
}

void TestEditorUpdate::updateAsksToSaveFirst()
{
    QFETCH(bool, goOn);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setBody("/velunarapp/bb.txt", "v1.5");
    QLabel latest(QStringLiteral("无网络"));
    TestPrompter prompter;
    QStringList steps;
    VersionCheck::Inputs inputs;
    inputs.versionFileUrl = QUrl(server.baseUrl() + "/velunarapp/bb.txt");
    // The updater path is only recorded by the startProgram hook, so it need not exist.
    inputs.updaterProgram = "/program/updrion";
    VersionCheck::Hooks hooks;
    hooks.prompter = &prompter;
    prompter.onMessage([&](const ui::Prompter::Message &m) { steps << m.text; });
    hooks.saveChangesBeforeEnd = [&] {
        steps << "save question";
        return goOn;
    };
    hooks.startProgram = [&](const QString &program, const QStringList &) {
        steps << "start " + program;
        return true;
    };
    hooks.endProcess = [&](int code) { steps << QStringLiteral("end %1").arg(code); };
    // The wait runs its continuation at once, so the whole flow ends within finished.wait().
    hooks.wait = [](int, std::function<void()> then) { then(); };
    VersionCheck check(&latest, inputs, hooks);
    QSignalSpy finished(&check, &VersionCheck::finished);
    check.start();
    QVERIFY(finished.wait(10000));
    // The save question comes after the message and before the start. Cancelling stops the flow
    // there: no start, no end, outcome UpdateDeclined.
    if (goOn) {
        QCOMPARE(steps, (QStringList{"有新版本，请更新！", "save question",
                                     "start /program/updrion", "end 0"}));
    } else {
        QCOMPARE(steps, (QStringList{"有新版本，请更新！", "save question"}));
        QCOMPARE(finished.at(0).at(0).value<VersionCheck::Outcome>(),
                 VersionCheck::Outcome::UpdateDeclined);
    }
}

void TestEditorUpdate::installedCopyOnlyAnnounces_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<VersionCheck::Outcome>("outcome");
    QTest::newRow("newer version") << QByteArray("v1.5") << VersionCheck::Outcome::UpdateAnnounced;
    QTest::newRow("same version") << QByteArray("v1.4") << VersionCheck::Outcome::UpToDate;
}

void TestEditorUpdate::installedCopyOnlyAnnounces()
{
    QFETCH(QByteArray, body);
    QFETCH(VersionCheck::Outcome, outcome);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setBody("/velunarapp/bb.txt", body);
    QLabel latest(QStringLiteral("无网络"));
    TestPrompter prompter;
    QStringList steps;
    VersionCheck::Inputs inputs;
    inputs.versionFileUrl = QUrl(server.baseUrl() + "/velunarapp/bb.txt");
    inputs.updaterProgram = "/home/teacher/.local/share/velunar/updrion";
    // With selfUpdate false, a newer version is only announced through packageUpdateText after the
    // 2000 ms wait. There is no save question, no updater start and no end. The label still shows
    // the fetched text.
    inputs.selfUpdate = false;
    VersionCheck::Hooks hooks;
    hooks.prompter = &prompter;
    prompter.onMessage([&](const ui::Prompter::Message &m) { steps << m.text; });
    hooks.saveChangesBeforeEnd = [&] {
        steps << "save question";
        return true;
    };
    hooks.startProgram = [&](const QString &program, const QStringList &) {
        steps << "start " + program;
        return true;
    };
    hooks.endProcess = [&](int code) { steps << QStringLiteral("end %1").arg(code); };
    hooks.wait = [&](int ms, std::function<void()> then) {
        steps << QStringLiteral("wait %1").arg(ms);
        then();
    };
    VersionCheck check(&latest, inputs, hooks);
    QSignalSpy finished(&check, &VersionCheck::finished);
    check.start();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).value<VersionCheck::Outcome>(), outcome);
    QCOMPARE(latest.text(), QString::fromLatin1(body));
    if (outcome == VersionCheck::Outcome::UpdateAnnounced) {
        // Told, after the same wait; no updater, no save question, and the editor runs on.
        QCOMPARE(steps, (QStringList{"wait 2000", VersionCheck::packageUpdateText("v1.5")}));
        QVERIFY(steps.last().contains("v1.5"));
        QCOMPARE(prompter.messages().at(0).title, "更新提示");
    } else {
        QVERIFY(steps.isEmpty());
    }
}

void TestEditorUpdate::endingEditorStopsHangingFetch()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    TestHttpServer::Answer hang;
    // The server never answers, so with fetchTimeoutMs at 60000 the fetch would otherwise wait a
    // minute.
    hang.silent = true;
    server.setAnswer("/velunarapp/bb.txt", hang);
    QLabel latest(QStringLiteral("无网络"));
    TestPrompter prompter;
    VersionCheck::Inputs inputs;
    inputs.versionFileUrl = QUrl(server.baseUrl() + "/velunarapp/bb.txt");
    inputs.fetchTimeoutMs = 60000;
    VersionCheck::Hooks hooks;
    hooks.prompter = &prompter;
    bool ended = false;
    hooks.endProcess = [&](int) { ended = true; };
    QElapsedTimer elapsed;
    {
        VersionCheck check(&latest, inputs, hooks);
        check.start();
        // Waits until the request has reached the server, so the fetch is really in flight when
        // the check is destroyed at the end of the block.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
        elapsed.start();
    } // the editor ends while the host keeps it waiting
    // The timer started just before destruction, so this bounds the destructor alone. The fetch
    // ended without touching the label, ending the process or showing a message.
    QVERIFY2(elapsed.elapsed() < 5000, "the end of the editor waited for the fetch's time-out");
    QCOMPARE(latest.text(), "无网络");
    QVERIFY(!ended);
    QVERIFY(prompter.messages().isEmpty());
}

// Supplies main() and the application object the QLabel widgets need. The moc include is required
// because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(TestEditorUpdate)
#include "tst_editorupdate.moc"
