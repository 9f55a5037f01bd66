/*
 * Tests the editor's start-up. Most cases use a fixture that drives the application in-process
 * with a scripted prompter and scratch folders; two cases run the built editor binary as a child
 * process. Start-up sets the version, checks the screen size, and makes a per-run folder in the
 * private temporary folder holding twelve built-in backgrounds. It also creates the item folder,
 * removes run folders left by ended processes and marks its own, and optionally runs background
 * jobs. The child-process cases check which libraries load before the first paint, and that end
 * signals remove the run folder.
 */
#include "shellfixture_helper.h"

#include "carried/carriedfiles.h"
#include "platform/runowner.h"
#include "settings/inifile.h"
#include "shell/platformbridge.h"
#include "shell/versioncheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace velunar;
using shelltest::EditorFixture;
using Prompter = ui::Prompter;

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void screenCheck_data();
    void screenCheck();
    void runTempFolderHoldsTheTwelveBackgrounds();
    void twoRunsGetDifferentRunFolders();
    void deferredStartWaitsForTheFirstPaint();
    void firstPaintLoadsNoVideoCodecLibrary();
    void foldersOfEndedRunsGoAtStart();
    void existingItemFolderKeepsItsContents();
    void missingItemFolderIsCreated();
    void backgroundJobsInstallTheUpdaterAndKeepRunningWithoutNetwork();
    void endSignalRemovesTheRunFolder_data();
    void endSignalRemovesTheRunFolder();
};

// The rows straddle the 800×600 minimum by one pixel in each dimension; both width and height must
// reach it.
void StartupTest::screenCheck_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("passes");
    QTest::newRow("800x600") << QSize(800, 600) << true;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << true;
    QTest::newRow("799x600") << QSize(799, 600) << false;
    QTest::newRow("800x599") << QSize(800, 599) << false;
    QTest::newRow("640x480") << QSize(640, 480) << false;
}

void StartupTest::screenCheck()
{
    QFETCH(QSize, screen);
    QFETCH(bool, passes);
    // The fixture reports the given screen size. A failing size must raise exactly one message, so
    // an Ok answer is scripted only then; any other prompt would show up in unexpectedPrompts.
    EditorFixture f(screen);
    if (!passes)
        f.prompter.answerMessage(Prompter::Answer::Ok);
    QCOMPARE(f.app().start(), passes);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
    // The version is set before the check either way.
    QCOMPARE(f.state().version, QStringLiteral("v1.4"));
    QCOMPARE(f.state().productId, QStringLiteral("velunarapp"));
    // The version is also shown on a main-window label, found by its object name.
    QCOMPARE(f.window().findChild<QLabel *>(QStringLiteral("透明标签3"))->text(),
             QStringLiteral("v1.4"));
    if (passes) {
        QVERIFY(f.prompter.prompts().isEmpty());
        QVERIFY(!f.state().runTempFolderName.isEmpty());
        return;
    }
    QCOMPARE(f.prompter.prompts().size(), 1);
    const auto &prompt = f.prompter.prompts().first();
    QCOMPARE(prompt.text,
             QStringLiteral("《Velunar》要求屏幕分辩率至少为800×600，请重新调整你的屏幕设置。"));
    QCOMPARE(prompt.title, QStringLiteral("提示"));
    QCOMPARE(prompt.icon, Prompter::Icon::Information);
    // Nothing on disk was touched.
    QVERIFY(f.state().runTempFolderName.isEmpty());
    // The item folder is made only when the check passes, so it must not exist here.
    QVERIFY(!QFileInfo::exists(f.folders.programFolder() + QStringLiteral("/item")));
}

void StartupTest::runTempFolderHoldsTheTwelveBackgrounds()
{
    EditorFixture f;
    QVERIFY(f.app().start());
    const QString name = f.state().runTempFolderName;
    QVERIFY(!name.isEmpty());
    // The name is a single path component, and the folder sits directly inside the private
    // temporary folder.
    QVERIFY(!name.contains('/'));
    QVERIFY(!name.endsWith(QLatin1String(".tmp")));
    const QDir folder(f.runTempFolder());
    QVERIFY(folder.exists());
    QCOMPARE(QFileInfo(folder.path()).absolutePath(),
             QFileInfo(editor::shellplatform::privateTempFolder()).absoluteFilePath());
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("temp%1.jpg").arg(n, 2, 10, QLatin1Char('0'));
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
    for (int n = 1; n <= 12; ++n) {
        QFile file(folder.filePath(expected[n - 1]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each file must be byte for byte the background the editor carries under that number.
        const QByteArray carried = editor::shellplatform::builtinBackground(n);
        QVERIFY2(!carried.isEmpty(), "the editor carries no built-in backgrounds");
        QCOMPARE(file.readAll(), carried);
    }
    // temp05.jpg is also the welcome picture, decoded at the size its box shows it.
    QImage welcome;
    QVERIFY(welcome.loadFromData(editor::shellplatform::builtinBackground(5)));
    const auto *box = f.window().findChild<QLabel *>(QStringLiteral("图片框1"));
    QVERIFY(box);
    const QImage shown = f.window().welcomePicture().toImage();
    QCOMPARE(shown.size(), box->contentsRect().size());
    // The reference is scaled to the box's content size. The centre and two inset corners may
    // differ by less than 40 in summed RGB distance, which allows for small differences in
    // scaling.
    welcome = welcome.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const QPoint &at : {QPoint(shown.width() / 2, shown.height() / 2), QPoint(10, 10),
                             QPoint(shown.width() - 10, shown.height() - 10)}) {
        const QColor a = shown.pixelColor(at), b = welcome.pixelColor(at);
        QVERIFY(qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <
                40);
    }
    // Start-up creates no new project, so the new-project counter stays at zero.
    QCOMPARE(f.state().newProjectCounter, 0);
}

// The production editor shows its window first and makes the run folder right after the first
// paint; a command asked for before then still finds everything made.
void StartupTest::deferredStartWaitsForTheFirstPaint()
{
    // In the first pass the window is shown, and QTRY_VERIFY waits for the deferred work that
    // follows its first paint. In the second pass a command arrives before any paint and must
    // trigger that work itself.
    for (const bool paintFirst : {true, false}) {
        EditorFixture f;
        f.app().setDeferredStart(true);
        QVERIFY(f.app().start());
        QVERIFY(f.state().runTempFolderName.isEmpty());
        if (paintFirst) {
            f.window().show();
            QTRY_VERIFY(!f.state().runTempFolderName.isEmpty());
        } else {
            f.prompter.answerMessage(Prompter::Answer::Ok); // the missing file is reported
            f.app().openProjectFile(f.folders.programFolder() + QStringLiteral("/没有.epm"));
            QVERIFY(!f.state().runTempFolderName.isEmpty());
            f.prompter.clear();
        }
        QCOMPARE(QDir(f.runTempFolder()).entryList(QDir::Files).size(), 12);
        QVERIFY(QFileInfo(f.folders.programFolder() + QStringLiteral("/item")).isDir());
    }
}

// The editor's window paints without the libraries it opens only when first used: the video
// codec library of animations brings some ninety. The dynamic loader names every library it
// initialises (LD_DEBUG=libs), those opened later included.
void StartupTest::firstPaintLoadsNoVideoCodecLibrary()
{
    // The editor runs as a child with a scratch home for data and config. With
    // VELUNAR_REPORT_FIRST_PAINT set it prints a line containing "painted ", and it must exit
    // within 60 s.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    env.insert(QStringLiteral("VELUNAR_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELUNAR_BIN_DIR "/Velunar"), QStringList());
    QVERIFY(process.waitForFinished(60000));
    QVERIFY(process.readAllStandardOutput().contains("painted "));
    QStringList loaded;
    for (const QString &line :
         QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n')) {
        // With LD_DEBUG=libs the loader writes "calling init:" followed by a library path to
        // standard error for each library it initialises; the path after that marker is collected.
        if (line.contains(QStringLiteral("calling init:")))
            loaded.append(line.section(QStringLiteral("calling init:"), 1).trimmed());
    }
    const auto any = [&loaded](const QString &library) {
        return std::any_of(loaded.begin(), loaded.end(),
                           [&](const QString &path) { return path.contains(library); });
    };
    // The probe sees what is loaded.
    QVERIFY(any(QStringLiteral("/libQt6Widgets.so")));
    // Neither codec library may have been initialised at any point before the process ended.
    for (const QString &library :
         {QStringLiteral("/libavcodec.so"), QStringLiteral("/libavutil.so")})
        QVERIFY2(!any(library), qPrintable(library));
}

void StartupTest::twoRunsGetDifferentRunFolders()
{
    // Both fixtures are alive at once, so the two runs must pick distinct run folders.
    EditorFixture first;
    QVERIFY(first.app().start());
    EditorFixture second;
    QVERIFY(second.app().start());
    QVERIFY(first.state().runTempFolderName != second.state().runTempFolderName);
}

// A killed editor or player leaves its run folder behind; the next editor to start removes it,
// and marks its own folder so that a later start can tell it still runs.
void StartupTest::foldersOfEndedRunsGoAtStart()
{
    // The id of a process that has ended: a child that was waited for.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    QVERIFY(pid > 0 && ::waitpid(pid, nullptr, 0) == pid);
    // The owner record is the pid, a 0, the last '/'-separated piece of the /proc/self/ns/pid link
    // target, and a newline. Here it names a process that has ended, in this test's own pid
    // namespace.
    const QByteArray ended =
        QByteArray::number(qint64(pid)) + " 0 " +
        QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).section(u'/', -1).toLatin1() +
        '\n';
    EditorFixture f; // its own temporary folder
    const QString temp = editor::shellplatform::privateTempFolder();
    // Two differently shaped names are planted; both go, so removal follows the owner file rather
    // than the folder name.
    for (const char *name : {"18f2a3c", "lessonview-Ab12Cd"}) {
        const QString folder = temp + u'/' + QLatin1String(name);
        QVERIFY(QDir().mkpath(folder));
        QFile owner(folder + QStringLiteral("/.velunar-run"));
        QVERIFY(owner.open(QIODevice::WriteOnly));
        owner.write(ended);
    }
    QVERIFY(f.app().start());
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/18f2a3c")));
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/lessonview-Ab12Cd")));
    QFile own(f.runTempFolder() + QStringLiteral("/.velunar-run"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    // The first space-separated field of the editor's own owner file must be this process's pid.
    QCOMPARE(own.readAll().split(' ').value(0), QByteArray::number(qint64(::getpid())));

    // Another program starting meanwhile leaves this editor's folder alone.
    QVERIFY(platform::removeEndedRuns().isEmpty());
    QVERIFY(QFileInfo(f.runTempFolder()).isDir());
}

void StartupTest::existingItemFolderKeepsItsContents()
{
    EditorFixture f;
    const QString item = f.folders.programFolder() + QStringLiteral("/item");
    QVERIFY(QDir().mkpath(item + QStringLiteral("/图片")));
    QFile file(item + QStringLiteral("/我的课件.epm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QVERIFY(f.app().start());
    QVERIFY(QFileInfo(item + QStringLiteral("/图片")).isDir());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    file.close();
    // Exit leaves the user's files in the item folder alone.
    f.app().exitCommand();
    QCOMPARE(f.exitCode, std::optional<int>(0));
    QVERIFY(QFileInfo::exists(file.fileName()));
}

void StartupTest::missingItemFolderIsCreated()
{
    EditorFixture f;
    const QString item = f.folders.programFolder() + QStringLiteral("/item");
    QVERIFY(!QFileInfo::exists(item));
    QVERIFY(f.app().start());
    QVERIFY(QFileInfo(item).isDir());
    QVERIFY(QDir(item).isEmpty());
}

void StartupTest::backgroundJobsInstallTheUpdaterAndKeepRunningWithoutNetwork()
{
    EditorFixture f;
    // Nothing listens on port 1 of the loopback: the version check cannot fetch anything.
    QVERIFY(settings::writeIniValue(f.folders.programFolder() + QStringLiteral("/epm.ini"),
                                    QStringLiteral("系统设置"), QStringLiteral("更新地址"),
                                    QStringLiteral("http://127.0.0.1:1")));
    // With background jobs on, the version check runs and cannot reach the address, so it finishes
    // with NoVersion and the label shows the no-network text.
    f.app().setBackgroundJobsEnabled(true);
    QVERIFY(f.app().start());
    QVERIFY(f.app().versionCheck());
    QSignalSpy done(f.app().versionCheck(), &editor::VersionCheck::finished);
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first().first().value<editor::VersionCheck::Outcome>(),
             editor::VersionCheck::Outcome::NoVersion);
    QCOMPARE(f.window().findChild<QLabel *>(QStringLiteral("透明标签5"))->text(),
             QStringLiteral("无网络"));
    // A failed check must not end the editor, so no exit code is recorded.
    QVERIFY(!f.exitCode.has_value());

    const QString folder = f.folders.programFolder();
    // Another job writes pz.ini with the version under the product id in section bb. It can finish
    // after the check, so the test retries for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/pz.ini")) &&
                                 settings::readIniValue(folder + QStringLiteral("/pz.ini"),
                                                        QStringLiteral("bb"),
                                                        QStringLiteral("velunarapp"),
                                                        QString()) == QStringLiteral("v1.4"),
                             10000);
    // The carried updater is written next to it, identical to the embedded bytes and executable by
    // its owner; a desktop entry appears under the home folder's Desktop.
    QFile updater(folder + QStringLiteral("/updrion"));
    QVERIFY(updater.open(QIODevice::ReadOnly));
    QCOMPARE(updater.readAll(), editor::carriedUpdater());
    QVERIFY(updater.permissions() & QFileDevice::ExeOwner);
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(QDir::homePath() + QStringLiteral("/Desktop/Velunar.desktop")), 10000);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void StartupTest::endSignalRemovesTheRunFolder_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("settle"); // ms given to reach the event loop; 0: still starting
    // SIGTERM is also sent as soon as the run folder is complete, while the editor may still be
    // starting; the three idle rows give it 500 ms first.
    QTest::newRow("SIGTERM while starting") << int(SIGTERM) << 0;
    QTest::newRow("SIGTERM while idle") << int(SIGTERM) << 500;
    QTest::newRow("SIGINT while idle") << int(SIGINT) << 500;
    QTest::newRow("SIGHUP while idle") << int(SIGHUP) << 500;
}

// The real editor, ended by the session while it starts or while it waits for the user: it
// leaves no run folder either way.
void StartupTest::endSignalRemovesTheRunFolder()
{
    QFETCH(int, signal);
    QFETCH(int, settle);
    // Earlier fixtures leave TMPDIR naming their removed scratch folders.
    const QString base =
        QFileInfo(QDir::tempPath()).isDir() ? QDir::tempPath() : QStringLiteral("/tmp");
    // The scratch folder holds the editor copy, its home and its TMPDIR, so everything the child
    // writes goes away with dir.
    QTemporaryDir dir(base + QStringLiteral("/endsignal-XXXXXX"));
    QVERIFY(dir.isValid());
    // A copy of the editor, so what the installation job writes next to it stays in here.
    const QString editor = dir.filePath(QStringLiteral("prog/Velunar"));
    QVERIFY(QDir().mkpath(QFileInfo(editor).path()));
    QVERIFY(QFile::copy(QStringLiteral(VELUNAR_BIN_DIR "/Velunar"), editor));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the editor run without a display. Unsetting the XDG variables
    // makes its config and data folders follow the scratch HOME.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(editor, {});
    QVERIFY(process.waitForStarted());

    // Wait until the run folder holds its twelve backgrounds and the window is up.
    const QString privateTemp = temp + QStringLiteral("/velunar-%1").arg(::getuid());
    QString runFolder;
    while (runFolder.isEmpty() && process.state() == QProcess::Running) {
        const QStringList folders = QDir(privateTemp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (!folders.isEmpty() &&
            QFile::exists(privateTemp + u'/' + folders.first() + QStringLiteral("/temp12.jpg")))
            runFolder = privateTemp + u'/' + folders.first();
        else
            process.waitForFinished(5);
    }
    QVERIFY2(!runFolder.isEmpty(), "the editor ended before it made its run folder");
    if (settle > 0)
        process.waitForFinished(settle);

    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(!QFileInfo::exists(runFolder));
    // Nothing else may remain in the private folder, hidden owner files included.
    QCOMPARE(QDir(privateTemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
