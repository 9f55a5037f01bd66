#include "httpserver_helper.h"
#include "testprompter_helper.h"

#include "confirmationwindow.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "progresstexts.h"
#include "progresswindow.h"
#include "settings/inifile.h"
#include "settings/updatechannel.h"
#include "sha256digest.h"
#include "text/gbk.h"
#include "updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velunar;
using velunar::testing::TestHttpServer;
using velunar::testing::TestPrompter;

namespace {

const QString productId = QStringLiteral("velunarapp");
const QByteArray oldProgram = "#!/bin/sh\necho old editor\n";

QByteArray newProgramOfSize(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i * 7919) + ' ';
    return bytes.left(size);
}

QByteArray hexDigest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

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

// Every file below folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

struct ShortcutCall {
    QString linkName, target, icon;
};

} // namespace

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

private:
    updater::UpdaterEnvironment environment();
    void publish(const QByteArray &program, const QByteArray &digestLine);
    void waitForEnd(updater::Updater &updater);
    QString folder() const { return m_dir->path(); }
    QString programPath() const { return folder() + QStringLiteral("/Velunar"); }
    QString pz() const { return folder() + QStringLiteral("/pz.ini"); }

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    TestPrompter *m_prompter = nullptr;
    QList<QString> m_started;
    QList<ShortcutCall> m_shortcuts;
    QList<int> m_exits;
};

void TestUpdater::initTestCase()
{
    // The desktop launchers go to $HOME/Desktop.
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
    QVERIFY(QDir().mkpath(m_home.path() + "/Desktop"));
}

void TestUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    delete m_prompter;
    m_prompter = new TestPrompter;
    m_started.clear();
    m_shortcuts.clear();
    m_exits.clear();

    settings::writeIniValue(pz(), "s", productId, "yes");
    settings::writeIniValue(pz(), "cx", "name", productId);
    settings::writeIniValue(pz(), "name", productId, "Velunar");
    settings::writeIniValue(pz(), "bb", productId, "v1.4");
    QVERIFY(writeAll(programPath(), oldProgram));
    QVERIFY(writeAll(folder() + "/logo.ico", "icon"));

    m_server->setBody("/velunarapp/bb.txt", "v1.5");
    // Release notes are GBK text.
    m_server->setBody("/velunarapp/v1.5.txt", text::toGbk(QStringLiteral("修正了若干问题")));
}

void TestUpdater::cleanup()
{
    delete m_prompter;
    m_prompter = nullptr;
    m_server.reset();
    m_dir.reset();
}

updater::UpdaterEnvironment TestUpdater::environment()
{
    updater::UpdaterEnvironment env;
    env.programFolder = folder();
    env.updateBase = m_server->baseUrl();
    env.downloadBase = m_server->baseUrl();
    env.prompter = m_prompter;
    env.startProgram = [this](const QString &program, const QStringList &arguments) {
        m_started.append(program + arguments.join(' '));
        return true;
    };
    env.createShortcut = [this](const QString &name, const QString &target, const QString &icon) {
        m_shortcuts.append({name, target, icon});
        return true;
    };
    env.exit = [this](int code) { m_exits.append(code); };
    env.fetchTimeoutMs = 5000;
    env.downloadTimeoutMs = 5000;
    return env;
}

void TestUpdater::publish(const QByteArray &program, const QByteArray &digestLine)
{
    m_server->setBody("/velunarapp", program);
    m_server->setBody("/velunarapp/v1.5.sha256", digestLine);
}

void TestUpdater::waitForEnd(updater::Updater &updater)
{
    if (!updater.hasEnded()) {
        QSignalSpy ended(&updater, &updater::Updater::ended);
        QVERIFY(ended.wait(10000));
    }
    QCOMPARE(m_exits, QList<int>{0});
}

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

void TestUpdater::texts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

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
    const auto digest = updater::parseSha256Digest(text);
    QCOMPARE(digest.has_value(), valid);
    if (valid)
        QCOMPARE(*digest, QCryptographicHash::hash("program", QCryptographicHash::Sha256));
}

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
    QCOMPARE(settings::programUrl(base, productId).toString(), "http://127.0.0.1:8080/velunarapp");
    // A version text from the network stays one path segment.
    QCOMPARE(
        settings::releaseNotesUrl(base, productId, "../../etc/x?y").toString(QUrl::FullyEncoded),
        "http://127.0.0.1:8080/velunarapp/..%2F..%2Fetc%2Fx%3Fy.txt");
}

void TestUpdater::httpGet_data()
{
    QTest::addColumn<int>("status"); // 0: nothing listens
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bodyGiven");
    const QByteArray big(3 << 20, 'b');
    QTest::newRow("ok") << 200 << QByteArray("v1.5") << true << QByteArray("v1.5");
    QTest::newRow("error status keeps its body")
        << 404 << QByteArray("gone") << false << QByteArray("gone");
    QTest::newRow("larger than the limit") << 200 << big << false << QByteArray();
    QTest::newRow("nothing listens") << 0 << QByteArray() << false << QByteArray();
}

void TestUpdater::httpGet()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bodyGiven);
    m_server->setAnswer("/f", {status, body});
    const QString base = status ? m_server->baseUrl() : TestHttpServer::deadBaseUrl();
    const platform::HttpResponse response = platform::httpGet(QUrl(base + "/f"), 5000, {}, 1 << 20);
    QCOMPARE(response.ok, ok);
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, bodyGiven);
    QCOMPARE(response.error.isEmpty(), ok);
}

void TestUpdater::hostsFromSettingsFile()
{
    platform::setProgramFolderOverride(folder());
    auto defaults = updater::UpdaterEnvironment::forThisProgram(m_prompter);
    QCOMPARE(defaults.programFolder, folder());
    QCOMPARE(defaults.updateBase, "http://127.0.0.1:8080");
    QCOMPARE(defaults.downloadBase, "http://127.0.0.1:8080");

    settings::writeIniValue(folder() + "/epm.ini", "系统设置", "更新地址",
                            "https://updates.example/v/");
    settings::writeIniValue(folder() + "/epm.ini", "系统设置", "下载地址",
                            "http://files.example:81");
    auto configured = updater::UpdaterEnvironment::forThisProgram(m_prompter);
    platform::setProgramFolderOverride(QString());
    QCOMPARE(configured.updateBase, "https://updates.example/v");
    QCOMPARE(configured.downloadBase, "http://files.example:81");
    QCOMPARE(settings::versionFileUrl(configured.updateBase, productId).toString(),
             "https://updates.example/v/velunarapp/bb.txt");
}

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
    QCOMPARE(window->findChild<QPlainTextEdit *>("编辑框1")->toPlainText(), "修正了若干问题");
    QCOMPARE(window->findChild<QPushButton *>("按钮1")->geometry(), QRect(8, 240, 72, 32));
    QCOMPARE(window->findChild<QPushButton *>("按钮2")->text(), "取消更新");
    QVERIFY(m_exits.isEmpty());
}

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

void TestUpdater::confirmedUpdateReplacesProgram()
{
    QFETCH(int, size);
    QFETCH(QString, totalText);
    const QByteArray program = newProgramOfSize(size);
    publish(program, hexDigest(program) + "  velunarapp\n");

    updater::Updater updater(environment());
    QString totalShown, percentShown, barShown;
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
    QVERIFY(updater.progressWindow());
    QCOMPARE(updater.progressWindow()->refreshTimer()->interval(), 200);
    waitForEnd(updater);

    QCOMPARE(m_prompter->texts(), QStringList{"下载成功"});
    QCOMPARE(m_prompter->messages().at(0).icon, ui::Prompter::Icon::Information);
    QCOMPARE(totalShown, totalText);
    QCOMPARE(percentShown, "100%");
    QCOMPARE(barShown, "100");
    QCOMPARE(readAll(programPath()), program);
    QVERIFY(QFile::permissions(programPath()) & QFile::ExeOwner);
    QVERIFY(!QFile::exists(updater.partialFile()));
    QCOMPARE(settings::readIniValue(pz(), "s", productId, ""), "no");
    QCOMPARE(m_started, QList<QString>{programPath()});
    QCOMPARE(m_shortcuts.size(), 1);
    QCOMPARE(m_shortcuts.at(0).linkName, "Velunar");
    QCOMPARE(m_shortcuts.at(0).target, programPath());
    QCOMPARE(m_shortcuts.at(0).icon, folder() + "/logo.ico");
    // After the end the window shows nothing more.
    QCOMPARE(updater.progressWindow()->findChild<QLabel *>("标签4")->text(), "");
    QCOMPARE(updater.progressWindow()->findChild<QProgressBar *>("进度条1")->value(), 0);
}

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

    updater::Updater updater(environment());
    updater.start();
    updater.confirm();
    waitForEnd(updater);

    QCOMPARE(readAll(programPath()), oldProgram);
    QCOMPARE(settings::readIniValue(pz(), "s", productId, ""), "yes");
    QCOMPARE(m_prompter->messages().size(), 1);
    QVERIFY2(m_prompter->texts().at(0).startsWith(messageStart),
             qPrintable(m_prompter->texts().at(0)));
    QVERIFY(m_prompter->texts().at(0).contains("原程序未作改动"));
    QCOMPARE(m_prompter->messages().at(0).icon, ui::Prompter::Icon::Error);
    QCOMPARE(QFile::exists(updater.partialFile()) && partialKept, partialKept);
    if (!partialKept)
        QVERIFY(!QFile::exists(updater.partialFile()));
    QVERIFY(m_started.isEmpty());
    QVERIFY(m_shortcuts.isEmpty());
}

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
    QVERIFY(writeAll(updater.partialFile(), partial));
    m_prompter->answer(answer);
    updater.confirm();
    waitForEnd(updater);

    QCOMPARE(m_prompter->texts(), (QStringList{"文件已存在,继续下载吗?", "下载成功"}));
    QCOMPARE(m_prompter->messages().at(0).buttons, ui::Prompter::Buttons::YesNo);
    QCOMPARE(m_prompter->messages().at(0).icon, ui::Prompter::Icon::None);
    QList<QByteArray> ranges;
    for (const auto &request : m_server->requestsFor("/velunarapp"))
        ranges.append(request.range);
    QCOMPARE(ranges, expectedRanges);
    QCOMPARE(readAll(programPath()), program);
}

void TestUpdater::progressBeforeTotalIsKnown()
{
    updater::ProgressWindow window;
    platform::HttpDownload download;
    window.watch(&download, 200);
    window.refresh(); // nothing received, no total: no division by an unknown size
    QCOMPARE(window.findChild<QProgressBar *>("进度条1")->value(), 0);
    QCOMPARE(window.findChild<QLabel *>("透明标签1")->text(), "0%");
    QCOMPARE(window.findChild<QLabel *>("标签3")->text(), "已下载:0KB");
    QCOMPARE(updater::percentOf(5000, -1), 0);
    QCOMPARE(updater::percentOf(5000, 0), 0);
    QCOMPARE(updater::percentOf(1023, 2048), 49);
}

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
    updater::Updater updater(env);
    updater.start();
    updater.confirm();
    waitForEnd(updater);

    const QString programFile = folder() + "/" + programName;
    QCOMPARE(readAll(programFile), program);
    QDir desktop(m_home.path() + "/Desktop");
    QCOMPARE(desktop.entryList(QDir::Files), QStringList{launcherName});
    const QString launcher = desktop.filePath(launcherName);
    QVERIFY(QFile::permissions(launcher) & QFile::ExeOwner);
    const QString entry = QString::fromUtf8(readAll(launcher));
    QVERIFY2(entry.contains("Exec=" + programFile), qPrintable(entry));
    QVERIFY2(entry.contains("Icon=" + folder() + "/logo.ico"), qPrintable(entry));
    QVERIFY(desktop.remove(launcherName));
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
