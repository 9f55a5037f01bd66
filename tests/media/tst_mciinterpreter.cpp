// The media command interpreter on real files: which device type takes which file, the
// lifecycle of a device (pause, resume, stop, close) and the failures callers rely on.

#include "mediafixtures_helper.h"

#include "media/mciinterpreter.h"
#include "media/mediaplayer.h"
#include "media/windowhandles.h"
#include "widgets/videosurface.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using velunar::media::MciInterpreter;
using velunar::media::MciSender;
using velunar::media::MediaPlayer;
using velunar::media::WindowHandles;

namespace {

// Passes commands on to the interpreter and keeps each command with its result.
class LoggingSender : public MciSender {
public:
    // Forwards each command unchanged to the single shared interpreter. A MediaPlayer built on
    // this sender therefore drives the same devices as the free send() below, and the caller gets
    // the interpreter's own return code.
    int send(const QString &command, QString *reply) override
    {
        const int rc = MciInterpreter::instance().send(command, reply);
        // The entry is appended after the call returns, so each command is paired with the code it
        // actually got. filesNoTypeAcceptsFailAllSixteen counts these entries, and
        // pathWithBlanksOpens reads the first one.
        log.append({command, rc});
        return rc;
    }
    // Nothing ever clears the log, so it grows for the sender's whole life. Each test builds its
    // own LoggingSender so that it sees only its own commands.
    QList<QPair<QString, int>> log;
};

// Sends a raw command string to the shared interpreter. The reply defaults to null for commands
// whose answer the test does not read. The interpreter is one instance for every test, so each
// test closes the aliases it opens through here.
int send(const QString &command, QString *reply = nullptr)
{
    return MciInterpreter::instance().send(command, reply);
}

} // namespace

// Each test slot takes its fixtures from m_files and skips when one could not be made. Only
// initTestCase writes the fixtures, and it runs once before all the slots.
class TestMciInterpreter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void deviceTypeRules_data();
    void deviceTypeRules();
    void filesNoTypeAcceptsFailAllSixteen_data();
    void filesNoTypeAcceptsFailAllSixteen();
    void pauseResumeStopClose();
    void pathWithBlanksOpens();
    void playsAgainFromTheStart();
    void videoWindowFollowsPutAndWhere();
    void parentDestroyedWhileOpen();
    void malformedCommandsFail_data();
    void malformedCommandsFail();

private:
    // Looks a fixture up by extension, or by the key "text".
    QString file(const QString &extension);

    // Holds every fixture for the whole run. The directory is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Maps an extension to its fixture path. A format the helper could not build has no entry.
    QHash<QString, QString> m_files;
};

void TestMciInterpreter::initTestCase()
{
    // Runs once, before any device is opened. The tests that open video look for VideoSurface
    // children under the parent widget afterwards.
    velunar::widgets::VideoSurface::install(velunar::media::MciInterpreter::instance());
    QVERIFY(m_dir.isValid());
    // Every fixture gets the base name "clip" and differs only by extension. A make() that fails
    // returns an empty path, and its reason in why is dropped here.
    for (const char *extension : {"wav", "mp3", "mid", "rmi", "avi", "mpg"}) {
        QString why;
        const QString path = mediafixtures::make(m_dir.path(), QStringLiteral("clip"),
                                                 QString::fromLatin1(extension), &why);
        // An extension that could not be made is left out of the map, so file() returns empty and
        // the test skips rather than fails.
        if (!path.isEmpty())
            m_files.insert(QString::fromLatin1(extension), path);
    }
    // A text file with a video extension, used as the "not media" row. Its bytes are flushed when
    // text goes out of scope at the end of this function, before any test opens it.
    QFile text(m_dir.filePath(QStringLiteral("notes.avi")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("these are lesson notes, not a video\n");
    m_files.insert(QStringLiteral("text"), text.fileName());
}

QString TestMciInterpreter::file(const QString &extension)
{
    const QString path = m_files.value(extension);
    // The warning records which format was missing, so a skipped row can be traced to its cause.
    if (path.isEmpty())
        qWarning("no .%s fixture could be made here", qPrintable(extension));
    return path;
}

// Each row pairs a fixture with a device type and states whether open must succeed. The avi file
// opens under digitalvideo, AviVideo and MPEGVideo. The wav file is refused by digitalvideo and
// sequencer, and the mp3 file by waveaudio. cdaudio, MPEGVideo2 and unknown names are refused for
// any file.
void TestMciInterpreter::deviceTypeRules_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("video as digitalvideo") << "avi"
                                           << "digitalvideo" << true;
    QTest::newRow("video as AviVideo") << "avi"
                                       << "AviVideo" << true;
    QTest::newRow("video as MPEGVideo") << "avi"
                                        << "MPEGVideo" << true;
    QTest::newRow("sound is no digitalvideo") << "wav"
                                              << "digitalvideo" << false;
    QTest::newRow("sound as MPEGVideo") << "mp3"
                                        << "MPEGVideo" << true;
    QTest::newRow("wav as waveaudio") << "wav"
                                      << "waveaudio" << true;
    QTest::newRow("mp3 is no waveaudio") << "mp3"
                                         << "waveaudio" << false;
    QTest::newRow("mid as sequencer") << "mid"
                                      << "sequencer" << true;
    QTest::newRow("rmi as sequencer") << "rmi"
                                      << "sequencer" << true;
    QTest::newRow("wav is no sequencer") << "wav"
                                         << "sequencer" << false;
    // Only the upper-case spelling is tried. The row passes only if type names are matched without
    // regard to case.
    QTest::newRow("type names in any case") << "wav"
                                            << "WAVEAUDIO" << true;
    QTest::newRow("no cdaudio device") << "wav"
                                       << "cdaudio" << false;
    QTest::newRow("no MPEGVideo2 device") << "avi"
                                          << "MPEGVideo2" << false;
    QTest::newRow("unknown type") << "wav"
                                  << "gramophone" << false;
}

void TestMciInterpreter::deviceTypeRules()
{
    QFETCH(QString, extension);
    QFETCH(QString, type);
    QFETCH(bool, accepted);
    const QString path = file(extension);
    if (path.isEmpty())
        QSKIP("fixture missing");
    // Every row uses the same alias, rule1. A successful open must be closed before the next row,
    // because opening an alias that is already in use fails (see the duplicate alias row in
    // malformedCommandsFail).
    const int rc = send("open " + path + " type " + type + " alias rule1");
    // Only success or failure is compared, so any non-zero code counts as a refusal.
    QCOMPARE(rc == 0, accepted);
    if (rc == 0)
        QCOMPARE(send(QStringLiteral("close rule1")), 0);
}

// Two paths that no device type may open: a file that does not exist, and the text file saved as
// notes.avi.
void TestMciInterpreter::filesNoTypeAcceptsFailAllSixteen_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("gone.wav"));
    QTest::newRow("not media") << m_files.value(QStringLiteral("text"));
}

void TestMciInterpreter::filesNoTypeAcceptsFailAllSixteen()
{
    QFETCH(QString, path);
    LoggingSender sender;
    MediaPlayer player(sender);
    QWidget parent;
    // Open is given a parent widget, so any video window an attempt made would be created under it
    // and caught by the check below.
    QVERIFY(!player.Open(path, &parent));
    QVERIFY(player.GetAlias().isEmpty());
    // The player makes exactly sixteen open attempts before it gives up. Each attempt passes
    // through the logging sender, and the loop checks that every one was an open and that every
    // one failed.
    QCOMPARE(sender.log.size(), 16);
    for (const auto &[command, rc] : std::as_const(sender.log)) {
        QVERIFY2(command.startsWith(QLatin1String("open ")), qPrintable(command));
        QVERIFY2(rc != 0, qPrintable(command));
    }
    // No VideoSurface may remain under the parent after all the failed attempts.
    QVERIFY(
        parent.findChildren<velunar::widgets::VideoSurface *>().isEmpty()); // nothing left behind
    // Everything after a failed open fails quietly.
    QVERIFY(!player.Play());
    // A player with nothing open reports an empty status and a width of 0 rather than any error
    // value.
    QVERIFY(player.GetStatus().isEmpty());
    QCOMPARE(player.GetWidth(), 0);
}

void TestMciInterpreter::pauseResumeStopClose()
{
    const QString path = file(QStringLiteral("mid")); // 1.5 s: long enough to act on
    if (path.isEmpty())
        QSKIP("fixture missing");
    MediaPlayer player;
    // Opened without a parent widget.
    QVERIFY(player.Open(path, nullptr));
    // A freshly opened device reports "stopped" until it is played.
    QCOMPARE(player.GetStatus(), QStringLiteral("stopped"));
    QVERIFY(player.Play());
    QCOMPARE(player.GetStatus(), QStringLiteral("playing"));
    QVERIFY(player.Pause());
    QCOMPARE(player.GetStatus(), QStringLiteral("paused"));
    QVERIFY(player.Resume());
    QCOMPARE(player.GetStatus(), QStringLiteral("playing"));
    QVERIFY(player.Stop());
    QCOMPARE(player.GetStatus(), QStringLiteral("stopped"));
    QVERIFY(player.Close());
    // After Close the alias names nothing: play fails, status is empty, close fails again.
    QVERIFY(!player.GetAlias().isEmpty());
    QVERIFY(!player.Play());
    QVERIFY(player.GetStatus().isEmpty());
    // A second Close fails, so callers cannot rely on Close succeeding twice.
    QVERIFY(!player.Close());
}

void TestMciInterpreter::pathWithBlanksOpens()
{
    const QString wav = file(QStringLiteral("wav"));
    if (wav.isEmpty())
        QSKIP("fixture missing");
    // Both the folder and the file name contain spaces, so a command built by joining words with
    // blanks would split this path.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("my music")));
    const QString path = m_dir.filePath(QStringLiteral("my music/a short tune.wav"));
    QVERIFY(QFile::copy(wav, path));
    LoggingSender sender;
    MediaPlayer player(sender);
    QVERIFY(player.Open(path, nullptr));
    // The first logged command is the open, and it lacks the literal folder name. Open therefore
    // sends the path in some other form than its plain text, and the open and play still succeed.
    QVERIFY(!sender.log.first().first.contains(QLatin1String("my music")));
    QVERIFY(player.Play());
    QCOMPARE(player.GetStatus(), QStringLiteral("playing"));
    QVERIFY(player.Stop());
    QVERIFY(player.Close());
}

void TestMciInterpreter::playsAgainFromTheStart()
{
    // MPEG program streams are the touchy case: a plain rewind leaves them ending at once.
    const QString path = file(QStringLiteral("mpg"));
    if (path.isEmpty())
        QSKIP("fixture missing");
    MediaPlayer player;
    QVERIFY(player.Open(path, nullptr));
    // Two rounds run on the same open device. The second Play must start from the beginning, not
    // from the end where the first round stopped.
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(player.Play());
        QCOMPARE(player.GetStatus(), QStringLiteral("playing"));
        // The status is polled for up to 10 s while the clip ends on its own.
        QTRY_COMPARE_WITH_TIMEOUT(player.GetStatus(), QStringLiteral("stopped"), 10000);
        // For a 0.5 s clip, the 300 ms floor leaves slack for timer delay. A play that started at
        // the end would stop almost at once and fall below it.
        QVERIFY2(clock.elapsed() >= 300, "half a second of video ended early"); // 0.5 s clip
    }
    QVERIFY(player.Close());
}

void TestMciInterpreter::videoWindowFollowsPutAndWhere()
{
    const QString path = file(QStringLiteral("avi"));
    if (path.isEmpty())
        QSKIP("fixture missing");
    QWidget parent;
    parent.resize(1024, 768);
    parent.show();
    // Handles are positive integers and stay the same for a widget across calls. windowOf maps a
    // handle back to the same widget. The open below passes this number as its parent.
    const int handle = WindowHandles::handleOf(&parent);
    QVERIFY(handle > 0);
    QCOMPARE(WindowHandles::handleOf(&parent), handle);
    QCOMPARE(WindowHandles::windowOf(handle), &parent);

    // Opening a digitalvideo device with a parent handle and "style child" creates exactly one
    // VideoSurface under that widget.
    QCOMPARE(send("open " + path + " type digitalvideo alias vid parent " +
                  QString::number(handle) + " style child"),
             0);
    const auto windows = parent.findChildren<velunar::widgets::VideoSurface *>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(!windows.first()->isVisible()); // shown by play
    QString reply;
    // "where … destination" replies with the video's natural size as four numbers, x y width
    // height: here 0 0 kVideoWidth kVideoHeight.
    QCOMPARE(send(QStringLiteral("where vid destination"), &reply), 0);
    QCOMPARE(reply, QStringLiteral("0 0 %1 %2")
                        .arg(mediafixtures::kVideoWidth)
                        .arg(mediafixtures::kVideoHeight));
    // "put … window at" sets the surface geometry in parent coordinates, and "where … window"
    // reads the same four numbers back.
    QCOMPARE(send(QStringLiteral("put vid window at 14 0 996 747")), 0);
    QCOMPARE(windows.first()->geometry(), QRect(14, 0, 996, 747));
    QCOMPARE(send(QStringLiteral("where vid window"), &reply), 0);
    QCOMPARE(reply, QStringLiteral("14 0 996 747"));
    QCOMPARE(send(QStringLiteral("play vid")), 0);
    QVERIFY(windows.first()->isVisible());
    // Closing the device removes its surface from the parent.
    QCOMPARE(send(QStringLiteral("close vid")), 0);
    QVERIFY(parent.findChildren<velunar::widgets::VideoSurface *>().isEmpty());
}

void TestMciInterpreter::parentDestroyedWhileOpen()
{
    const QString path = file(QStringLiteral("avi"));
    if (path.isEmpty())
        QSKIP("fixture missing");
    // The parent is made on the heap so that it can be deleted while the device is still playing.
    auto *parent = new QWidget;
    parent->show();
    MediaPlayer player;
    QVERIFY(player.Open(path, parent));
    QVERIFY(player.Play());
    const int handle = WindowHandles::handleOf(parent);
    delete parent;
    QCOMPARE(WindowHandles::windowOf(handle), nullptr);
    // The device lives on without a window; it can still be stopped and closed.
    QVERIFY(!player.FitWindow(400, 300));
    QVERIFY(player.Stop());
    // The handle number taken before the delete now names no window, so an open that uses it as
    // its parent fails.
    QVERIFY(player.Close());
    // A stale handle names no window.
    QVERIFY(send("open " + path + " type digitalvideo alias stale parent " +
                 QString::number(handle) + " style child") != 0);
}

// Every row runs against a device already open as snd. WAV stands for the wav fixture's path and
// is replaced before sending. The rows with aliases other1 to other4 are opens that must not
// register their alias.
void TestMciInterpreter::malformedCommandsFail_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("unknown verb") << "rewind snd";
    QTest::newRow("unknown alias") << "play nosuchdevice";
    QTest::newRow("no alias") << "play";
    // This fails because snd is already open.
    QTest::newRow("duplicate alias") << "open WAV type MPEGVideo alias snd";
    // The double space leaves the file name empty.
    QTest::newRow("open without a file") << "open  type MPEGVideo alias other1";
    QTest::newRow("open without a type") << "open WAV alias other2";
    QTest::newRow("open with a bad parent") << "open WAV type MPEGVideo alias other3 parent x";
    QTest::newRow("open with a stray word") << "open WAV type MPEGVideo alias other4 loudly";
    QTest::newRow("put on a sound") << "put snd window at 0 0 10 10";
    QTest::newRow("where on a sound") << "where snd destination";
    QTest::newRow("status of something else") << "status snd volume";
    QTest::newRow("unknown time format") << "set snd time format fortnights";
    // play is refused when extra words such as "from 0" follow the alias.
    QTest::newRow("play with extra words") << "play snd from 0";
}

void TestMciInterpreter::malformedCommandsFail()
{
    QFETCH(QString, command);
    const QString wav = file(QStringLiteral("wav"));
    if (wav.isEmpty())
        QSKIP("fixture missing");
    QCOMPARE(send("open " + wav + " type MPEGVideo alias snd"), 0);
    // The reply starts non-empty so the test can see that a failed command clears it.
    QString reply = QStringLiteral("untouched");
    const int rc = send(QString(command).replace(QLatin1String("WAV"), wav), &reply);
    QString status;
    // The status query and the close both run before any check. A failing QVERIFY returns from the
    // function, and without this order snd would stay open into the next row.
    QCOMPARE(send(QStringLiteral("status snd mode"), &status), 0);
    QCOMPARE(send(QStringLiteral("close snd")), 0);
    // The rc was taken earlier; it is only checked here, after snd is closed.
    QVERIFY(rc != 0);
    QVERIFY(reply.isEmpty()); // a failed command replies nothing
    QCOMPARE(status, QStringLiteral("stopped"));
    // Closing each alias from the failing opens must fail too, which proves none of them was
    // registered.
    for (const char *alias : {"other1", "other2", "other3", "other4"})
        QVERIFY(send(QStringLiteral("close ") + QLatin1String(alias)) != 0); // none was opened
}

// Builds the application object and runs every private slot, with each _data function supplying
// rows to its test.
QTEST_MAIN(TestMciInterpreter)
#include "tst_mciinterpreter.moc"
