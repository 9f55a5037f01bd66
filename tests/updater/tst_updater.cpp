/*
 * Tests the updater against a local test HTTP server, with the program folder, the desktop and the
 * settings files all inside temporary directories. Before each test, init writes the installed
 * state (pz.ini entries, the old program, an icon, and an epm.ini that trusts the test release
 * key) and publishes version v1.5 with its release notes. environment() builds an
 * UpdaterEnvironment from that folder, points both hosts at the test server, and swaps program
 * start, shortcut creation and exit for recorders. Most tests then publish a program with its
 * digest and signature, call start() and confirm(), wait for the end, and check the folder,
 * pz.ini, the recorders and the prompter's messages. The rest test the pure helpers: size and
 * speed texts, digest, version and Content-Range parsing, release key and signature texts, and
 * plain HTTP fetching.
 */
#include "httpserver_helper.h"
#include "smalldisk_helper.h"
#include "testprompter_helper.h"

#include "confirmationwindow.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "progresstexts.h"
#include "progresswindow.h"
#include "settings/inifile.h"
#include "settings/releasesignature.h"
#include "settings/updatechannel.h"
#include "sha256digest.h"
#include "text/gbk.h"
#include "updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Registering these types lets them serve as QTest data columns that the test slots read back with
// QFETCH.
Q_DECLARE_METATYPE(velunar::testing::TestHttpServer::Answer)
Q_DECLARE_METATYPE(velunar::platform::HttpFailure)

using namespace velunar;
using velunar::testing::SmallDisk;
using velunar::testing::TestHttpServer;
using velunar::testing::TestPrompter;

namespace {

// The product id is used as the ini key, as the first path segment on the server and as the
// product inside every signed release statement.
const QString productId = QStringLiteral("velunarapp");
// This is the installed program's content before each test. Failure tests compare the program file
// against it to show that nothing was replaced.
const QByteArray oldProgram = "#!/bin/sh\necho old editor\n";

// Builds exactly size bytes of deterministic text that does not repeat. For example, size 10 gives
// "0 " then "7919 " then "15838 ", and cutting that to 10 bytes gives "0 7919 158". Programs from
// the same call share their prefixes, so program.left(n) is a true partial download.
QByteArray newProgramOfSize(int size)
{
    QByteArray bytes;
    // Only the byte count ends the loop; i just numbers the pieces.
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i * 7919) + ' ';
    return bytes.left(size);
}

// Returns 64 lower-case hex characters, the form a sha256sum line starts with.
QByteArray hexDigest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns true only when the file opened and every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included and keys are relative to folder. Two snapshots of the same folder
    // therefore compare equal only if no file was added, removed or changed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// One recorded createShortcut call, kept so tests can check the link name, target and icon the
// updater asked for.
struct ShortcutCall {
    QString linkName, target, icon;
};

// The release signature of program as "<version>.sig" holds it.
QByteArray signatureFile(const QByteArray &program, const QByteArray &secretKey,
                         const QString &version = QStringLiteral("v1.5"))
{
    // The raw 32-byte digest goes into a statement that binds product, version and digest. A
    // signature made with another version string therefore fails for v1.5, which signedUpdates
    // relies on.
    const QByteArray digest = QCryptographicHash::hash(program, QCryptographicHash::Sha256);
    return settings::releaseText(settings::signRelease(
               settings::releaseStatement(productId, version, digest), secretKey)) +
           '\n';
}

// Totals the file sizes under folder, hidden files and subfolders included. downloadLimits only
// logs the result.
qint64 bytesBelow(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

} // namespace

// QTest runs these private slots in declaration order and calls init and cleanup around each one.
// Each slot ending in _data supplies the rows that its partner slot reads with QFETCH.
class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void digestParsing_data();
    void digestParsing();
    void versionText_data();
    void versionText();
    void addresses();
    void httpGet_data();
    void httpGet();
    void contentRange_data();
    void contentRange();
    void releaseTexts_data();
    void releaseTexts();
    void hostsFromSettingsFile();

    void confirmationWindowShowsInstalledAndLatest();
    void cancelChangesNothing();
    void confirmedUpdateReplacesProgram_data();
    void confirmedUpdateReplacesProgram();
    void failedUpdateLeavesOldProgram_data();
    void failedUpdateLeavesOldProgram();
    void partialFileAsksAndResumes_data();
    void partialFileAsksAndResumes();
    void progressBeforeTotalIsKnown();
    void launcherForTheNewProgram_data();
    void launcherForTheNewProgram();

    void slowUpdateHostIsGivenUp();
    void downloadLimits_data();
    void downloadLimits();
    void fullDiskKeepsNothing();
    void signedUpdates_data();
    void signedUpdates();
    void makersToolSignsRelease();

private:
    // Builds the updater environment for the current temporary folder, with hosts, timeouts and
    // system steps replaced.
    updater::UpdaterEnvironment environment();
    // Serves program at the program URL, digestLine as the v1.5 digest file, and a v1.5 signature
    // made with the trusted key.
    void publish(const QByteArray &program, const QByteArray &digestLine);
    // Waits for the updater to end, then requires exactly one exit with code 0.
    void waitForEnd(updater::Updater &updater);
    QString folder() const { return m_dir->path(); }
    QString programPath() const { return folder() + QStringLiteral("/Velunar"); }
    // Path of the pz.ini settings file inside the temporary folder.
    QString pz() const { return folder() + QStringLiteral("/pz.ini"); }

    // Lives for the whole test case because HOME points at it. Launchers written there persist
    // between tests unless a test removes them.
    QTemporaryDir m_home;
    // Generated once in initTestCase. init writes its public key into epm.ini, and publish signs
    // with its secret key.
    settings::ReleaseKeyPair m_key;      // the release key the tests trust
    settings::ReleaseKeyPair m_otherKey; // someone else's
    // Recreated in init, so each test starts from an empty folder that is deleted again in
    // cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    // Owned here through a raw pointer: created in init and deleted in both init and cleanup.
    TestPrompter *m_prompter = nullptr;
    // Each entry is the started program's path followed by its arguments joined with spaces.
    QList<QString> m_started;
    QList<ShortcutCall> m_shortcuts;
    // Exit codes the updater asked for. waitForEnd expects exactly {0}.
    QList<int> m_exits;
};

// Runs once before all tests. The environment variables are set first so that any code that reads
// the home or config folder afterwards sees the temporary one.
void TestUpdater::initTestCase()
{
    // The desktop launchers go to $HOME/Desktop.
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Points config writes into the temporary home as well, keeping them out of the real user's
    // config folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
    QVERIFY(QDir().mkpath(m_home.path() + "/Desktop"));
    const auto key = settings::generateReleaseKeyPair();
    const auto otherKey = settings::generateReleaseKeyPair();
    // Either generation result can be empty, and then the whole test case stops here.
    QVERIFY(key && otherKey);
    m_key = *key;
    m_otherKey = *otherKey;
}

// Gives every test a fresh folder, a listening server, a new prompter, empty recorders and the
// same installed state at v1.4.
void TestUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    // Deleting a null pointer does nothing, so this line works whether or not cleanup ran before.
    delete m_prompter;
    m_prompter = new TestPrompter;
    m_started.clear();
    m_shortcuts.clear();
    m_exits.clear();

    // "s" starts as "yes". A successful update must turn it into "no", and each failure test
    // checks that it is still "yes".
    settings::writeIniValue(pz(), "s", productId, "yes");
    settings::writeIniValue(pz(), "cx", "name", productId);
    // The "name" entry gives the program's file name and the launcher name.
    // launcherForTheNewProgram rewrites it.
    settings::writeIniValue(pz(), "name", productId, "Velunar");
    // "bb" holds the installed version, which the confirmation window shows as the current one.
    settings::writeIniValue(pz(), "bb", productId, "v1.4");
    QVERIFY(writeAll(programPath(), oldProgram));
    // confirmedUpdateReplacesProgram expects this icon path in the shortcut and
    // launcherForTheNewProgram expects it in the launcher.
    QVERIFY(writeAll(folder() + "/logo.ico", "icon"));
    // This installation trusts the tests' own release key, as a school with its own host would.
    QVERIFY(settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新公钥",
                                    settings::releaseText(m_key.publicKey)));

    // The version file announces v1.5, newer than the installed v1.4, so the updater has an update
    // to offer.
    m_server->setBody("/velunarapp/bb.txt", "v1.5");
    // Release notes are GBK text.
    m_server->setBody("/velunarapp/v1.5.txt", text::toGbk(QStringLiteral("修正了若干问题")));
}

// Destroys the prompter, then the server, then the temporary folder and everything the test wrote
// into it.
void TestUpdater::cleanup()
{
    delete m_prompter;
    m_prompter = nullptr;
    m_server.reset();
    m_dir.reset();
}

updater::UpdaterEnvironment TestUpdater::environment()
{
    // What the updater reads from the settings file in its folder; the system steps are faked.
    platform::setProgramFolderOverride(folder());
    updater::UpdaterEnvironment env = updater::UpdaterEnvironment::forThisProgram(m_prompter);
    platform::setProgramFolderOverride(QString());
    // Whatever the settings said, the folder and both hosts are then forced to the test folder and
    // the test server.
    env.programFolder = folder();
    env.updateBase = m_server->baseUrl();
    env.downloadBase = m_server->baseUrl();
    env.prompter = m_prompter;
    // Records the start instead of launching a process. With no arguments the entry is the bare
    // path, which confirmedUpdateReplacesProgram compares against.
    env.startProgram = [this](const QString &program, const QStringList &arguments) {
        m_started.append(program + arguments.join(' '));
        return true;
    };
    // Records the request and reports success without creating anything, so the desktop stays
    // untouched in tests that use this environment.
    env.createShortcut = [this](const QString &name, const QString &target, const QString &icon) {
        m_shortcuts.append({name, target, icon});
        return true;
    };
    // Records the code instead of leaving the process, so the test can keep checking after the
    // updater ends.
    env.exit = [this](int code) { m_exits.append(code); };
    // Generous limits for the local server. Tests that exercise limits lower the total times
    // themselves.
    env.fetchTimeoutMs = 5000;
    env.downloadTimeoutMs = 5000;
    return env;
}

// Tests that need a different answer replace a path afterwards with setAnswer, which overrides
// what was set here.
void TestUpdater::publish(const QByteArray &program, const QByteArray &digestLine)
{
    m_server->setBody("/velunarapp", program);
    m_server->setBody("/velunarapp/v1.5.sha256", digestLine);
    m_server->setBody("/velunarapp/v1.5.sig", signatureFile(program, m_key.secretKey));
}

// When the updater has already ended, the ended signal has been emitted and a new spy would never
// see it, so the spy is made only while it is still running. It waits at most 10 s.
void TestUpdater::waitForEnd(updater::Updater &updater)
{
    if (!updater.hasEnded()) {
        QSignalSpy ended(&updater, &updater::Updater::ended);
        QVERIFY(ended.wait(10000));
    }
    // Both success and handled failures end with exactly one exit of code 0.
    QCOMPARE(m_exits, QList<int>{0});
}

// Worked values: 1536 / 1024 = 1.5 KB, and 1000 / 1024 = 0.9765625 is shown as 0.98. 123456789 /
// 1024 = 120563.2705… becomes 120563.27, and 2560 bytes a second is 2.5 kb. realText writes 13
// significant digits.
void TestUpdater::texts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("2048 bytes") << updater::totalSizeText(2048) << "总大小:2KB";
    QTest::newRow("1536 bytes") << updater::totalSizeText(1536) << "总大小:1.5KB";
    QTest::newRow("rounded to 2 decimals") << updater::totalSizeText(1000) << "总大小:0.98KB";
    QTest::newRow("large") << updater::downloadedText(123456789) << "已下载:120563.27KB";
    QTest::newRow("nothing yet") << updater::downloadedText(0) << "已下载:0KB";
    QTest::newRow("speed") << updater::speedText(2560) << "速度:2.5kb/秒";
    QTest::newRow("%.13g") << updater::realText(1.0 / 3.0) << "0.3333333333333";
}

// Each row already holds the computed text, so this slot only compares the two.
void TestUpdater::texts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Accepted forms are the bare digest, sha256sum text and binary-mode lines, and upper case.
// Rejected are 63 digits, non-hex characters, a 65th digit, a digest wrapped in HTML, and empty
// text.
void TestUpdater::digestParsing_data()
{
    const QByteArray hex = hexDigest("program");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("bare") << hex << true;
    QTest::newRow("sha256sum line") << hex + "  velunarapp\n" << true;
    QTest::newRow("binary mode line") << hex + " *velunarapp" << true;
    QTest::newRow("upper case") << hex.toUpper() << true;
    QTest::newRow("short") << hex.left(63) << false;
    QTest::newRow("not hex") << QByteArray(64, 'g') << false;
    QTest::newRow("digits run on") << hex + "0" << false;
    QTest::newRow("html") << QByteArray("<html>" + hex + "</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestUpdater::digestParsing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // An accepted text yields the raw 32 bytes, which must equal the hash of the same input.
    const auto digest = updater::parseSha256Digest(text);
    QCOMPARE(digest.has_value(), valid);
    if (valid)
        QCOMPARE(*digest, QCryptographicHash::hash("program", QCryptographicHash::Sha256));
}

// versionTextOf keeps text up to the first zero byte, decodes GBK and keeps a trailing line break.
// It returns empty for empty input, a lone line end, an HTML page, more than one line, and 65
// bytes.
void TestUpdater::versionText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("version") << QByteArray("v1.4") << "v1.4";
    QTest::newRow("line break kept") << QByteArray("v1.4\r\n") << "v1.4\r\n";
    QTest::newRow("up to zero byte") << QByteArray("v1.5\0junk", 9) << "v1.5";
    QTest::newRow("gbk") << QByteArray("v2.0\xd5\xfd\xca\xbd") << "v2.0正式";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("only a line end") << QByteArray("\n") << "";
    QTest::newRow("html page") << QByteArray("<html><body>Portal</body></html>") << "";
    QTest::newRow("two lines") << QByteArray("v1.5\nv1.6") << "";
    QTest::newRow("too long") << QByteArray(65, 'v') << "";
}

void TestUpdater::versionText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(settings::versionTextOf(body), text);
}

void TestUpdater::addresses()
{
    const QString base = QStringLiteral("http://127.0.0.1:8080");
    QCOMPARE(settings::versionFileUrl(base, productId).toString(),
             "http://127.0.0.1:8080/velunarapp/bb.txt");
    QCOMPARE(settings::releaseNotesUrl(base, productId, "v1.5").toString(),
             "http://127.0.0.1:8080/velunarapp/v1.5.txt");
    QCOMPARE(settings::digestUrl("https://mirror.example/updates", productId, "v1.5").toString(),
             "https://mirror.example/updates/velunarapp/v1.5.sha256");
    QCOMPARE(settings::signatureUrl(base, productId, "v1.5").toString(),
             "http://127.0.0.1:8080/velunarapp/v1.5.sig");
    QCOMPARE(settings::programUrl(base, productId).toString(), "http://127.0.0.1:8080/velunarapp");
    // A version text from the network stays one path segment.
    QCOMPARE(
        settings::releaseNotesUrl(base, productId, "../../etc/x?y").toString(QUrl::FullyEncoded),
        "http://127.0.0.1:8080/velunarapp/..%2F..%2Fetc%2Fx%3Fy.txt");
}

// httpGet below gets a 1 MiB body limit, 5000 ms without data and 1500 ms in all. Each row is a
// way the fetch must end, with the body it keeps and the failure kind.
void TestUpdater::httpGet_data()
{
    using platform::HttpFailure;
    QTest::addColumn<TestHttpServer::Answer>("answer"); // status 0: nothing listens
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bodyGiven");
    QTest::addColumn<HttpFailure>("failure");
    // 3 << 20 is 3 MiB, three times the body limit.
    const QByteArray big(3 << 20, 'b');
    TestHttpServer::Answer trickle{200, QByteArray(100, 'v')};
    // 100 bytes trickled one at a time would take 10 s in all, so only the overall limit can stop
    // this row.
    trickle.trickleMs = 100; // never 5 s without data, but 10 s in all
    TestHttpServer::Answer endless{200, "v1.5"};
    endless.endless = true;
    TestHttpServer::Answer announced{200, "v1.5"};
    // 1 << 40 announces 1 TiB, so the fetch can fail from the announced length alone, before the
    // body arrives.
    announced.announcedLength = qint64(1) << 40;
    QTest::newRow("ok") << TestHttpServer::Answer{200, "v1.5"} << true << QByteArray("v1.5")
                        << HttpFailure::None;
    QTest::newRow("error status keeps its body") << TestHttpServer::Answer{404, "gone"} << false
                                                 << QByteArray("gone") << HttpFailure::Status;
    QTest::newRow("larger than the limit")
        << TestHttpServer::Answer{200, big} << false << QByteArray() << HttpFailure::TooLarge;
    QTest::newRow("endless body") << endless << false << QByteArray() << HttpFailure::TooLarge;
    QTest::newRow("announced larger than the limit")
        << announced << false << QByteArray() << HttpFailure::TooLarge;
    QTest::newRow("trickling past the overall limit")
        << trickle << false << QByteArray() << HttpFailure::TimedOut;
    QTest::newRow("nothing listens")
        << TestHttpServer::Answer{0, {}} << false << QByteArray() << HttpFailure::Network;
}

void TestUpdater::httpGet()
{
    QFETCH(TestHttpServer::Answer, answer);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bodyGiven);
    QFETCH(platform::HttpFailure, failure);
    m_server->setAnswer("/f", answer);
    // Status 0 marks the row where nothing may answer, so that row uses an address with no
    // listener.
    const QString base = answer.status ? m_server->baseUrl() : TestHttpServer::deadBaseUrl();
    QElapsedTimer clock;
    clock.start();
    const platform::HttpResponse response =
        platform::httpGet(QUrl(base + "/f"), 5000, {}, 1 << 20, 1500);
    // Every row must end within 4 s. For the trickle row this shows that the 1500 ms overall limit
    // stopped it, not the 5 s inactivity limit.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(response.ok, ok);
    // When nothing listens there is no status, so the response reports 0, the row's own status.
    QCOMPARE(response.status, answer.status);
    QCOMPARE(response.body, bodyGiven);
    // The error text is set exactly when the fetch failed.
    QCOMPARE(response.error.isEmpty(), ok);
    QCOMPARE(response.failure, failure);
}

void TestUpdater::contentRange_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("total");
    QTest::newRow("range of a known size")
        << QByteArray("bytes 5000-11999/12000") << true << qint64(5000) << qint64(12000);
    QTest::newRow("size unknown") << QByteArray("bytes 0-9/*") << true << qint64(0) << qint64(-1);
    QTest::newRow("last past the size")
        << QByteArray("bytes 0-12000/12000") << false << qint64(0) << qint64(0);
    QTest::newRow("last before first")
        << QByteArray("bytes 10-9/100") << false << qint64(0) << qint64(0);
    QTest::newRow("number too large")
        << QByteArray("bytes 0-1/99999999999999999999999") << false << qint64(0) << qint64(0);
    QTest::newRow("unsatisfied form")
        << QByteArray("bytes */100") << false << qint64(0) << qint64(0);
    QTest::newRow("other unit") << QByteArray("items 0-1/2") << false << qint64(0) << qint64(0);
}

void TestUpdater::contentRange()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, valid);
    QFETCH(qint64, first);
    QFETCH(qint64, total);
    const auto range = platform::parseContentRange(header);
    QCOMPARE(range.has_value(), valid);
    if (valid) {
        QCOMPARE(range->first, first);
        QCOMPARE(range->total, total);
    }
}

// A 64-byte signature and a 32-byte key are written with releaseText. The rows show which texts
// each parser accepts: one value, allowed blanks and CRLF around it, nothing cut short, nothing
// extra, and no other encoding.
void TestUpdater::releaseTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("signature");
    QTest::addColumn<bool>("publicKey");
    const QByteArray sig = settings::releaseText(QByteArray(64, '\x5a'));
    const QByteArray key = settings::releaseText(QByteArray(32, '\x5a'));
    QTest::newRow("signature line") << sig + "\n" << true << false;
    QTest::newRow("signature with blanks") << " \r\n" + sig + "\r\n" << true << false;
    QTest::newRow("signature cut short") << sig.left(80) << false << false;
    QTest::newRow("signature run on") << sig + "AAAA" << false << false;
    QTest::newRow("two signatures") << sig + "\n" + sig << false << false;
    QTest::newRow("not base64") << QByteArray(88, '*') << false << false;
    QTest::newRow("raw bytes") << QByteArray(64, '\x5a') << false << false;
    QTest::newRow("html") << QByteArray("<html>" + sig + "</html>") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("public key") << key << false << true;
    // This row swaps characters in the key's text, and the key must then be refused. A key is
    // accepted only in the alphabet releaseText writes.
    QTest::newRow("public key, url-safe alphabet")
        << settings::releaseText(QByteArray(32, '\xfb')).replace('+', '-').replace('/', '_')
        << false << false;
}

void TestUpdater::releaseTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, signature);
    QFETCH(bool, publicKey);
    QCOMPARE(settings::parseReleaseSignature(text).has_value(), signature);
    QCOMPARE(settings::parseReleaseKey(text).has_value(), publicKey);
    // The built-in key must itself parse as a release key.
    QVERIFY(settings::parseReleaseKey(settings::releasekey::builtIn.toLatin1()));

    // Only the key's own signature of the very statement verifies.
    const QByteArray statement = settings::releaseStatement(productId, "v1.5", QByteArray(32, 1));
    const QByteArray good = settings::signRelease(statement, m_key.secretKey);
    QVERIFY(settings::verifyRelease(statement, good, m_key.publicKey));
    QVERIFY(!settings::verifyRelease(statement, good, m_otherKey.publicKey));
    // Adding one space to the statement is enough to make the signature fail.
    QVERIFY(!settings::verifyRelease(statement + " ", good, m_key.publicKey));
    // The public key can be derived again from the secret key.
    QCOMPARE(settings::releasePublicKeyOf(m_key.secretKey), m_key.publicKey);
}

// Without epm.ini the defaults are the loopback host on port 8080 for both URLs, the built-in key,
// the default size cap and the default fetch time. Configured values then replace each of them.
void TestUpdater::hostsFromSettingsFile()
{
    // init wrote an epm.ini, so it is removed first to see the defaults.
    QVERIFY(QFile::remove(folder() + "/epm.ini"));
    platform::setProgramFolderOverride(folder());
    auto defaults = updater::UpdaterEnvironment::forThisProgram(m_prompter);
    QCOMPARE(defaults.programFolder, folder());
    QCOMPARE(defaults.updateBase, "http://127.0.0.1:8080");
    QCOMPARE(defaults.downloadBase, "http://127.0.0.1:8080");
    QCOMPARE(defaults.releaseKey, settings::releasekey::builtIn);
    QCOMPARE(defaults.maxProgramBytes, updater::limits::defaultMaxProgramBytes);
    QCOMPARE(defaults.fetchTotalMs, updater::limits::fetchTotalMs);

    settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新地址",
                            "https://updates.example/v/");
    settings::writeIniValue(folder() + "/epm.ini", "系统设置", "下载地址",
                            "http://files.example:81");
    const QString schoolKey = QString::fromLatin1(settings::releaseText(m_otherKey.publicKey));
    settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新公钥", schoolKey);
    settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新大小上限", "40");
    auto configured = updater::UpdaterEnvironment::forThisProgram(m_prompter);
    // A cap that is no positive number of megabytes is the built-in one.
    settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新大小上限", "-5");
    const qint64 badCap = updater::UpdaterEnvironment::forThisProgram(m_prompter).maxProgramBytes;
    // The override is cleared before the comparisons below, because a failing QCOMPARE returns
    // from the slot and would otherwise leave it set.
    platform::setProgramFolderOverride(QString());
    QCOMPARE(configured.releaseKey, schoolKey);
    // The cap is given in megabytes: 40 << 20 is 41943040 bytes.
    QCOMPARE(configured.maxProgramBytes, qint64(40) << 20);
    QCOMPARE(badCap, updater::limits::defaultMaxProgramBytes);
    // The trailing slash of the configured update address is dropped, so joined URLs get no double
    // slash, as the last check shows.
    QCOMPARE(configured.updateBase, "https://updates.example/v");
    QCOMPARE(configured.downloadBase, "http://files.example:81");
    QCOMPARE(settings::versionFileUrl(configured.updateBase, productId).toString(),
             "https://updates.example/v/velunarapp/bb.txt");
}

// start() alone fetches the version and the notes and fills the confirmation window. No exit
// happens until the user chooses.
void TestUpdater::confirmationWindowShowsInstalledAndLatest()
{
    updater::Updater updater(environment());
    updater.start();
    auto *window = updater.confirmationWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), "updrion");
    QCOMPARE(window->size(), QSize(380, 300));
    auto text = [window](const char16_t *name) {
        return window->findChild<QLabel *>(QString::fromUtf16(name))->text();
    };
    QCOMPARE(text(u"程序名"), productId);
    QCOMPARE(text(u"程序名称"), "Velunar");
    QCOMPARE(text(u"当前版本"), "v1.4");
    QCOMPARE(text(u"最新版本"), "v1.5");
    // The notes were served as GBK and must appear decoded.
    QCOMPARE(window->findChild<QPlainTextEdit *>("编辑框1")->toPlainText(), "修正了若干问题");
    QCOMPARE(window->findChild<QPushButton *>("按钮1")->geometry(), QRect(8, 240, 72, 32));
    QCOMPARE(window->findChild<QPushButton *>("按钮2")->text(), "取消更新");
    QVERIFY(m_exits.isEmpty());
}

// Choosing cancel must end the run with exit 0 and no side effects. The snapshot from before the
// run covers every file in the folder.
void TestUpdater::cancelChangesNothing()
{
    publish(newProgramOfSize(4096), hexDigest(newProgramOfSize(4096)));
    const auto before = snapshot(folder());
    updater::Updater updater(environment());
    updater.start();
    QTest::mouseClick(updater.confirmationWindow()->findChild<QPushButton *>("按钮2"),
                      Qt::LeftButton);
    QCOMPARE(m_exits, QList<int>{0});
    QCOMPARE(snapshot(folder()), before);
    // The program URL is never requested, so cancelling costs no download.
    QVERIFY(m_server->requestsFor("/velunarapp").isEmpty());
    QVERIFY(m_started.isEmpty());
    QVERIFY(m_shortcuts.isEmpty());
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestUpdater::confirmedUpdateReplacesProgram_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("totalText");
    QTest::newRow("2048 bytes") << 2048 << "总大小:2KB";
    QTest::newRow("1536 bytes") << 1536 << "总大小:1.5KB";
}

// Checks the whole success path: download, digest and signature check, replacement, pz.ini update,
// restart and shortcut.
void TestUpdater::confirmedUpdateReplacesProgram()
{
    QFETCH(int, size);
    QFETCH(QString, totalText);
    const QByteArray program = newProgramOfSize(size);
    // The digest is published as a sha256sum line, one of the forms digestParsing accepts.
    publish(program, hexDigest(program) + "  velunarapp\n");

    updater::Updater updater(environment());
    QString totalShown, percentShown, barShown;
    // The callback runs while the success message is shown, before the end clears the progress
    // window. It forces refresh() so the final percentage is read without waiting for the 200 ms
    // timer.
    m_prompter->onMessage([&](const ui::Prompter::Message &message) {
        if (message.text != QStringLiteral("下载成功"))
            return;
        auto *progress = updater.progressWindow();
        totalShown = progress->findChild<QLabel *>("标签4")->text();
        progress->refresh();
        percentShown = progress->findChild<QLabel *>("透明标签1")->text();
        barShown = QString::number(progress->findChild<QProgressBar *>("进度条1")->value());
    });
    updater.start();
    QTest::mouseClick(updater.confirmationWindow()->findChild<QPushButton *>("按钮1"),
                      Qt::LeftButton);
    // The progress window exists as soon as the update is confirmed, and its timer refreshes it
    // every 200 ms.
    QVERIFY(updater.progressWindow());
    QCOMPARE(updater.progressWindow()->refreshTimer()->interval(), 200);
    waitForEnd(updater);

    QCOMPARE(m_prompter->texts(), QStringList{"下载成功"});
    QCOMPARE(m_prompter->messages().at(0).icon, ui::Prompter::Icon::Information);
    QCOMPARE(totalShown, totalText);
    QCOMPARE(percentShown, "100%");
    QCOMPARE(barShown, "100");
    QCOMPARE(readAll(programPath()), program);
    // The new program must be executable by its owner.
    QVERIFY(QFile::permissions(programPath()) & QFile::ExeOwner);
    // The partial download file is gone once it has replaced the program.
    QVERIFY(!QFile::exists(updater.partialFile()));
    QCOMPARE(settings::readIniValue(pz(), "s", productId, ""), "no");
    // The new program is started with no arguments.
    QCOMPARE(m_started, QList<QString>{programPath()});
    QCOMPARE(m_shortcuts.size(), 1);
    QCOMPARE(m_shortcuts.at(0).linkName, "Velunar");
    QCOMPARE(m_shortcuts.at(0).target, programPath());
    QCOMPARE(m_shortcuts.at(0).icon, folder() + "/logo.ico");
    // After the end the window shows nothing more.
    QCOMPARE(updater.progressWindow()->findChild<QLabel *>("标签4")->text(), "");
    QCOMPARE(updater.progressWindow()->findChild<QProgressBar *>("进度条1")->value(), 0);
}

// Each row breaks one step: a wrong digest, a connection cut after 3000 of 8192 bytes, a missing
// digest file, or a 404 for the program. partialKept tells whether the partial file must remain
// for a later resume.
void TestUpdater::failedUpdateLeavesOldProgram_data()
{
    const QByteArray program = newProgramOfSize(8192);
    QTest::addColumn<QByteArray>("digestLine");
    QTest::addColumn<int>("digestStatus");
    QTest::addColumn<int>("programStatus");
    QTest::addColumn<qint64>("breakAfter");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<bool>("partialKept");
    QTest::newRow("wrong digest") << hexDigest("another program") << 200 << 200 << qint64(-1)
                                  << "下载的文件未通过校验" << false;
    QTest::newRow("connection broken")
        << hexDigest(program) << 200 << 200 << qint64(3000) << "下载失败" << true;
    QTest::newRow("no digest published")
        << QByteArray() << 404 << 200 << qint64(-1) << "无法取得新版本的校验值" << false;
    QTest::newRow("program missing")
        << hexDigest(program) << 200 << 404 << qint64(-1) << "下载失败" << true;
}

void TestUpdater::failedUpdateLeavesOldProgram()
{
    QFETCH(QByteArray, digestLine);
    QFETCH(int, digestStatus);
    QFETCH(int, programStatus);
    QFETCH(qint64, breakAfter);
    QFETCH(QString, messageStart);
    QFETCH(bool, partialKept);
    const QByteArray program = newProgramOfSize(8192);
    TestHttpServer::Answer programAnswer{programStatus, program};
    programAnswer.breakAfter = breakAfter;
    m_server->setAnswer("/velunarapp", programAnswer);
    m_server->setAnswer("/velunarapp/v1.5.sha256", {digestStatus, digestLine});
    // The signature always matches the real program, so only the row's broken step can cause the
    // failure.
    m_server->setBody("/velunarapp/v1.5.sig", signatureFile(program, m_key.secretKey));

    updater::Updater updater(environment());
    updater.start();
    // confirm() takes the same path as clicking the confirm button.
    updater.confirm();
    waitForEnd(updater);

    QCOMPARE(readAll(programPath()), oldProgram);
    QCOMPARE(settings::readIniValue(pz(), "s", productId, ""), "yes");
    QCOMPARE(m_prompter->messages().size(), 1);
    QVERIFY2(m_prompter->texts().at(0).startsWith(messageStart),
             qPrintable(m_prompter->texts().at(0)));
    // Each row's message must also say that the old program was not changed.
    QVERIFY(m_prompter->texts().at(0).contains("原程序未作改动"));
    QCOMPARE(m_prompter->messages().at(0).icon, ui::Prompter::Icon::Error);
    // With partialKept the file must exist. Without it this comparison always holds, so the next
    // line checks that the file is gone.
    QCOMPARE(QFile::exists(updater.partialFile()) && partialKept, partialKept);
    if (!partialKept)
        QVERIFY(!QFile::exists(updater.partialFile()));
    QVERIFY(m_started.isEmpty());
    QVERIFY(m_shortcuts.isEmpty());
}

// Expected Range headers of the program requests, in order. A Yes with 5000 bytes asks once for
// "bytes=5000-", and No asks once with no Range. A server that ignores ranges still gets the
// ranged request and the update still succeeds. A 13000-byte partial, longer than the 12000-byte
// program, gives a ranged request and then a full one.
void TestUpdater::partialFileAsksAndResumes_data()
{
    QTest::addColumn<ui::Prompter::Answer>("answer");
    QTest::addColumn<int>("partialSize");
    QTest::addColumn<bool>("serverRanges");
    QTest::addColumn<QList<QByteArray>>("expectedRanges"); // of the program requests, in order
    QTest::newRow("yes resumes") << ui::Prompter::Answer::Yes << 5000 << true
                                 << QList<QByteArray>{"bytes=5000-"};
    QTest::newRow("no starts over")
        << ui::Prompter::Answer::No << 5000 << true << QList<QByteArray>{""};
    QTest::newRow("server without ranges")
        << ui::Prompter::Answer::Yes << 5000 << false << QList<QByteArray>{"bytes=5000-"};
    QTest::newRow("partial longer than the program")
        << ui::Prompter::Answer::Yes << 13000 << true << QList<QByteArray>{"bytes=13000-", ""};
}

void TestUpdater::partialFileAsksAndResumes()
{
    QFETCH(ui::Prompter::Answer, answer);
    QFETCH(int, partialSize);
    QFETCH(bool, serverRanges);
    QFETCH(QList<QByteArray>, expectedRanges);
    const QByteArray program = newProgramOfSize(12000);
    publish(program, hexDigest(program));
    TestHttpServer::Answer programAnswer{200, program};
    programAnswer.ranges = serverRanges;
    m_server->setAnswer("/velunarapp", programAnswer);
    updater::Updater updater(environment());
    updater.start();
    // What an interrupted run left. Where it is not to be continued its bytes are wrong, so
    // keeping them could not pass the check.
    QByteArray partial = (program + QByteArray(2000, 'x')).left(partialSize);
    if (answer == ui::Prompter::Answer::No)
        partial.fill('x');
    // The partial file is written after start() but before confirm(), so it is already there when
    // the download begins.
    QVERIFY(writeAll(updater.partialFile(), partial));
    // Queues the answer the prompter gives to the Yes/No question.
    m_prompter->answer(answer);
    updater.confirm();
    waitForEnd(updater);

    // The question about the existing file comes first, then the success message.
    QCOMPARE(m_prompter->texts(), (QStringList{"文件已存在,继续下载吗?", "下载成功"}));
    QCOMPARE(m_prompter->messages().at(0).buttons, ui::Prompter::Buttons::YesNo);
    QCOMPARE(m_prompter->messages().at(0).icon, ui::Prompter::Icon::None);
    QList<QByteArray> ranges;
    for (const auto &request : m_server->requestsFor("/velunarapp"))
        ranges.append(request.range);
    QCOMPARE(ranges, expectedRanges);
    QCOMPARE(readAll(programPath()), program);
}

// Before any byte or total is known, refresh must show zero rather than divide by an unknown size.
void TestUpdater::progressBeforeTotalIsKnown()
{
    updater::ProgressWindow window;
    platform::HttpDownload download;
    // Watches the download and refreshes every 200 ms.
    window.watch(&download, 200);
    window.refresh(); // nothing received, no total: no division by an unknown size
    QCOMPARE(window.findChild<QProgressBar *>("进度条1")->value(), 0);
    QCOMPARE(window.findChild<QLabel *>("透明标签1")->text(), "0%");
    QCOMPARE(window.findChild<QLabel *>("标签3")->text(), "已下载:0KB");
    QCOMPARE(updater::percentOf(5000, -1), 0);
    QCOMPARE(updater::percentOf(5000, 0), 0);
    // 1023 / 2048 is 49.95%, shown as 49, so percentOf truncates rather than rounds. A total of -1
    // or 0 gives 0.
    QCOMPARE(updater::percentOf(1023, 2048), 49);
}

// ".desktop" is appended only when the name does not already end with it, in any letter case.
void TestUpdater::launcherForTheNewProgram_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QString>("launcherName");
    QTest::newRow("plain name") << "Velunar"
                                << "Velunar.desktop";
    QTest::newRow("name with the suffix") << "Velunar.Desktop"
                                          << "Velunar.Desktop";
    QTest::newRow("suffix in capitals") << "Velunar.DESKTOP"
                                        << "Velunar.DESKTOP";
}

// Keeps the real createShortcut from forThisProgram so an actual launcher file is written under
// the temporary HOME.
void TestUpdater::launcherForTheNewProgram()
{
    QFETCH(QString, programName);
    QFETCH(QString, launcherName);
    settings::writeIniValue(pz(), "name", productId, programName);
    const QByteArray program = newProgramOfSize(3000);
    publish(program, hexDigest(program));
    // The updater's own launcher routine; only the process steps are faked.
    updater::UpdaterEnvironment env = updater::UpdaterEnvironment::forThisProgram(m_prompter);
    const updater::UpdaterEnvironment fake = environment();
    env.programFolder = fake.programFolder;
    env.updateBase = fake.updateBase;
    env.downloadBase = fake.downloadBase;
    env.startProgram = fake.startProgram;
    env.exit = fake.exit;
    // The key comes from environment(), which read epm.ini with the folder override set, so the
    // test key is trusted. This env was read without the override.
    env.releaseKey = fake.releaseKey;
    updater::Updater updater(env);
    updater.start();
    updater.confirm();
    waitForEnd(updater);

    // The replaced program file takes its name from the "name" entry in pz.ini.
    const QString programFile = folder() + "/" + programName;
    QCOMPARE(readAll(programFile), program);
    QDir desktop(m_home.path() + "/Desktop");
    QCOMPARE(desktop.entryList(QDir::Files), QStringList{launcherName});
    const QString launcher = desktop.filePath(launcherName);
    // The launcher must be executable by its owner.
    QVERIFY(QFile::permissions(launcher) & QFile::ExeOwner);
    const QString entry = QString::fromUtf8(readAll(launcher));
    QVERIFY2(entry.contains("Exec=" + programFile), qPrintable(entry));
    QVERIFY2(entry.contains("Icon=" + folder() + "/logo.ico"), qPrintable(entry));
    // The Desktop lives in m_home, which persists, so the launcher is removed to leave the next
    // row an empty Desktop.
    QVERIFY(desktop.remove(launcherName));
}

void TestUpdater::slowUpdateHostIsGivenUp()
{
    // One byte every 300 ms: never quiet long enough for the inactivity limit, and 12 s in all.
    TestHttpServer::Answer trickle{200, QByteArray("v1.5").leftJustified(40, '\n')};
    trickle.trickleMs = 300;
    m_server->setAnswer("/velunarapp/bb.txt", trickle);
    updater::UpdaterEnvironment env = environment();
    // A 700 ms total for fetches; the messages below report it as 0.7 seconds.
    env.fetchTotalMs = 700;
    updater::Updater updater(env);
    QElapsedTimer clock;
    clock.start();
    updater.start();
    // start() fetches synchronously, so measuring around it measures the time the fetch took
    // before it was given up.
    const qint64 elapsed = clock.elapsed();
    qInfo("version host trickling 1 byte / 300 ms (12 s) given up after %lld ms", elapsed);
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    auto *window = updater.confirmationWindow();
    // The window still opens, with no latest version and the reason shown in the notes box.
    QVERIFY(window->isVisible());
    QCOMPARE(window->findChild<QLabel *>("最新版本")->text(), "");
    const QString notes = window->findChild<QPlainTextEdit *>("编辑框1")->toPlainText();
    QVERIFY2(notes.contains("0.7 秒内没有给出完整回答"), qPrintable(notes));
    QVERIFY(m_exits.isEmpty());

    // Confirming without a known version shows one error and exits 0 without touching the program.
    updater.confirm();
    QCOMPARE(m_prompter->texts().size(), 1);
    QVERIFY2(m_prompter->texts().at(0).startsWith("无法取得最新版本信息（服务器 0.7 秒内"),
             qPrintable(m_prompter->texts().at(0)));
    QCOMPARE(m_exits, QList<int>{0});
    QCOMPARE(readAll(programPath()), oldProgram);
}

// The runs get a 1 MB cap and 1.5 s in all. A body with no end and an announced 1 TiB both exceed
// the cap, and their partial files are deleted. The trickle row fails on time instead, and its
// partial file is kept.
void TestUpdater::downloadLimits_data()
{
    QTest::addColumn<TestHttpServer::Answer>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("partialKept");
    const QByteArray program = newProgramOfSize(8192);
    TestHttpServer::Answer endless{200, program};
    endless.endless = true;
    TestHttpServer::Answer announced{200, program};
    announced.announcedLength = qint64(1) << 40;
    TestHttpServer::Answer trickle{200, program};
    // At one byte every 100 ms the 8192-byte program would take about 819 s, far past 1.5 s.
    trickle.trickleMs = 100;
    QTest::newRow("endless body") << endless
                                  << "下载失败：新程序超过大小上限 1 MB，已删除下载的部分。"
                                  << false;
    QTest::newRow("announced larger than the cap")
        << announced << "下载失败：新程序超过大小上限 1 MB，已删除下载的部分。" << false;
    // What trickled in is a true part of the program, kept to be resumed.
    QTest::newRow("trickling past the overall limit")
        << trickle << "下载失败：下载未能在 1.5 秒内完成。已下载的部分保留在 Velunar.download"
        << true;
}

void TestUpdater::downloadLimits()
{
    QFETCH(TestHttpServer::Answer, answer);
    QFETCH(QString, message);
    QFETCH(bool, partialKept);
    const QByteArray program = newProgramOfSize(8192);
    publish(program, hexDigest(program));
    m_server->setAnswer("/velunarapp", answer);
    // Taken before the run, so any file the run wrote, kept or changed shows up in the comparison.
    const auto before = snapshot(folder());
    const qint64 bytesBefore = bytesBelow(folder());
    updater::UpdaterEnvironment env = environment();
    env.maxProgramBytes = 1 << 20;
    env.downloadTotalMs = 1500;
    updater::Updater updater(env);
    updater.start();
    QElapsedTimer clock;
    clock.start();
    updater.confirm();
    waitForEnd(updater);
    qInfo("ended after %lld ms; %lld bytes sent, %lld bytes more in the folder than before",
          clock.elapsed(), m_server->bytesSent("/velunarapp"), bytesBelow(folder()) - bytesBefore);

    QCOMPARE(m_prompter->texts().size(), 1);
    QVERIFY2(m_prompter->texts().at(0).startsWith(message), qPrintable(m_prompter->texts().at(0)));
    QVERIFY(m_prompter->texts().at(0).endsWith("原程序未作改动。"));
    QCOMPARE(QFile::exists(updater.partialFile()), partialKept);
    auto after = snapshot(folder());
    if (partialKept) {
        // take removes the partial file from the later snapshot, so the rest must equal the
        // earlier one. The kept bytes must be a true prefix of the program.
        const QByteArray partial = after.take("Velunar.download");
        QVERIFY(!partial.isEmpty() && program.startsWith(partial));
    }
    // Nothing else written: the old program, pz.ini and the rest as they were.
    QCOMPARE(after, before);
    QVERIFY(m_started.isEmpty());
}

void TestUpdater::fullDiskKeepsNothing()
{
    // The program folder on a 2 MB disk, the cap far above it: the disk fills before the cap.
    SmallDisk disk(2 << 20);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString program = disk.path() + "/Velunar";
    QVERIFY(writeAll(program, oldProgram));
    // The updater reads pz.ini from its program folder, so the disk gets a copy.
    QVERIFY(QFile::copy(pz(), disk.path() + "/pz.ini"));
    TestHttpServer::Answer endless{200, newProgramOfSize(8192)};
    endless.endless = true;
    m_server->setAnswer("/velunarapp", endless);
    // The download never completes, so a digest and signature of any content will do.
    m_server->setBody("/velunarapp/v1.5.sha256", hexDigest("any"));
    m_server->setBody("/velunarapp/v1.5.sig", signatureFile("any", m_key.secretKey));
    updater::UpdaterEnvironment env = environment();
    env.programFolder = disk.path();
    // 1 << 30 is a 1 GiB cap, so writing fails on the full disk long before the cap is reached.
    env.maxProgramBytes = qint64(1) << 30;
    updater::Updater updater(env);
    updater.start();
    updater.confirm();
    waitForEnd(updater);

    QCOMPARE(m_prompter->texts().size(), 1);
    QVERIFY2(m_prompter->texts().at(0).startsWith("下载失败：无法写入文件（磁盘可能已满）"),
             qPrintable(m_prompter->texts().at(0)));
    QVERIFY(!QFile::exists(updater.partialFile()));
    QCOMPARE(readAll(program), oldProgram);
    // The disk is as empty as before: the old program and pz.ini only.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// An empty message means the update must go through. downloaded tells whether the program was
// fetched: bad signatures are found after the download, while a missing or unreadable signature
// file or an unusable key stops the run before it.
void TestUpdater::signedUpdates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message"); // empty: the update goes through
    QTest::addColumn<bool>("downloaded");
    // The kind travels as an int, so this enum and the one in signedUpdates must list the kinds in
    // the same order.
    enum { Good, Flipped, Missing, OtherKey, OtherVersion, Garbage, BadSetting };
    QTest::newRow("good signature") << int(Good) << "" << true;
    QTest::newRow("signature with a changed bit")
        << int(Flipped) << "下载的文件没有有效的发布签名，已删除。" << true;
    QTest::newRow("signature by another key")
        << int(OtherKey) << "下载的文件没有有效的发布签名，已删除。" << true;
    QTest::newRow("signature of another version")
        << int(OtherVersion) << "下载的文件没有有效的发布签名，已删除。" << true;
    QTest::newRow("no signature published")
        << int(Missing) << "无法取得新版本的签名（服务器返回错误（HTTP 404））" << false;
    QTest::newRow("signature file of another kind")
        << int(Garbage) << "无法取得新版本的签名（服务器的回答无法识别）" << false;
    QTest::newRow("settings name no usable key")
        << int(BadSetting) << "设置中的更新公钥无效" << false;
}

void TestUpdater::signedUpdates()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(bool, downloaded);
    enum { Good, Flipped, Missing, OtherKey, OtherVersion, Garbage, BadSetting };
    const QByteArray program = newProgramOfSize(6000);
    publish(program, hexDigest(program));
    QByteArray signature = signatureFile(program, m_key.secretKey);
    if (kind == Flipped) {
        // Flips one bit of the decoded signature and encodes it again, so the text still parses
        // but the signature no longer verifies.
        QByteArray raw = *settings::parseReleaseSignature(signature);
        raw[10] = char(raw[10] ^ 0x04);
        signature = settings::releaseText(raw);
    } else if (kind == OtherKey)
        signature = signatureFile(program, m_otherKey.secretKey);
    else if (kind == OtherVersion)
        signature = signatureFile(program, m_key.secretKey, "v1.3");
    else if (kind == Garbage)
        signature = "<html><body>Portal</body></html>";
    if (kind == Missing)
        m_server->setAnswer("/velunarapp/v1.5.sig", {404, "gone"});
    else
        m_server->setBody("/velunarapp/v1.5.sig", signature);
    // Replaces the trusted key in epm.ini with text that does not parse as a key.
    if (kind == BadSetting)
        settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新公钥", "not a key");

    updater::Updater updater(environment());
    updater.start();
    updater.confirm();
    waitForEnd(updater);

    // The program URL is requested once when the row downloads, and not at all otherwise.
    QCOMPARE(m_server->requestsFor("/velunarapp").size(), downloaded ? 1 : 0);
    // No row may leave a partial file, including those that downloaded and then failed
    // verification.
    QVERIFY(!QFile::exists(updater.partialFile()));
    if (message.isEmpty()) {
        QCOMPARE(m_prompter->texts(), QStringList{"下载成功"});
        QCOMPARE(readAll(programPath()), program);
        return;
    }
    QCOMPARE(m_prompter->texts().size(), 1);
    QVERIFY2(m_prompter->texts().at(0).startsWith(message), qPrintable(m_prompter->texts().at(0)));
    QVERIFY(m_prompter->texts().at(0).endsWith("原程序未作改动。"));
    QCOMPARE(readAll(programPath()), oldProgram);
    QCOMPARE(settings::readIniValue(pz(), "s", productId, ""), "yes");
    QVERIFY(m_started.isEmpty());
}

void TestUpdater::makersToolSignsRelease()
{
    // The maker's own steps: a key pair, then the digest and signature files of a release.
    QTemporaryDir maker;
    QVERIFY(maker.isValid());
    // Runs the command-line tool and waits up to 60 s. It returns -1 on a timeout or crash,
    // otherwise the exit code, and collects stdout and stderr together in out.
    auto cli = [](const QStringList &args, QByteArray *out) {
        QProcess process;
        process.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
        if (!process.waitForFinished(60000))
            return -1;
        *out = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QString secret = maker.filePath("release.key");
    QByteArray out;
    QCOMPARE(cli({"release-keygen", secret}, &out), 0);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(QFile::permissions(secret) & QFile::ReadOwner);
    // The secret key file must be readable by its owner and carry no group or other permission
    // bits.
    QCOMPARE(QFile::permissions(secret) & others, QFile::Permissions());
    const QByteArray secretBytes = readAll(secret);
    // A second run never replaces a key pair that may already be in use.
    QCOMPARE(cli({"release-keygen", secret}, &out), 1);
    // The failed second run leaves the key file byte for byte as it was.
    QCOMPARE(readAll(secret), secretBytes);

    const QByteArray program = newProgramOfSize(7000);
    QVERIFY(writeAll(maker.filePath("Velunar"), program));
    // The arguments are the secret key, the program file, the product, the version and the output
    // folder, where the tool writes v1.5.sha256 and v1.5.sig.
    QCOMPARE(
        cli({"release-sign", secret, maker.filePath("Velunar"), productId, "v1.5", maker.path()},
            &out),
        0);
    const qsizetype at = out.indexOf("public key: ");
    QVERIFY2(at >= 0, out.constData());
    // Takes the text after the 12-character "public key: " label up to the end of that line.
    const QByteArray publicKey = out.mid(at + 12, out.indexOf('\n', at) - at - 12);
    // The tool's output must not contain the secret key text.
    QVERIFY(!out.contains(secretBytes.trimmed()));

    // The school's updater trusts that key through its settings file.
    QVERIFY(settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新公钥",
                                    QString::fromLatin1(publicKey)));
    // Serves exactly the files the tool wrote, so the updater verifies the tool's own digest and
    // signature.
    m_server->setBody("/velunarapp", program);
    m_server->setBody("/velunarapp/v1.5.sha256", readAll(maker.filePath("v1.5.sha256")));
    m_server->setBody("/velunarapp/v1.5.sig", readAll(maker.filePath("v1.5.sig")));
    updater::Updater updater(environment());
    updater.start();
    updater.confirm();
    waitForEnd(updater);
    QCOMPARE(m_prompter->texts(), QStringList{"下载成功"});
    QCOMPARE(readAll(programPath()), program);
}

// Creates the application object the widget tests need and runs the slots. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
