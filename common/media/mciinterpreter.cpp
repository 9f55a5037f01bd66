#include "media/mciinterpreter.h"

#include "media/mediaelements.h"
#include "media/windowhandles.h"
#include "platform/regularfile.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace velunar::media {

namespace {

// How long "open" plays a video silently to learn its size when the container does not say it,
// and how long "where" waits for the first picture of a playing video.
constexpr int kFirstFrameWaitMs = 3000;

// A file that is still loading after this long is loaded afresh; see loadSource.
constexpr int kStalledLoadMs = 2000;

bool sameWord(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Splits a command at runs of blanks; a double-quoted word may hold blanks.
QStringList splitCommand(const QString &command)
{
    QStringList words;
    QString current;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : command) {
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(current);
    return words;
}

bool isOpenKeyword(const QString &word)
{
    for (const char *k : {"type", "alias", "parent", "style", "shareable", "wait", "notify"}) {
        if (sameWord(word, k))
            return true;
    }
    return false;
}

QByteArray fileHead(const QString &path, int size)
{
    // A music box may name a FIFO or a device: only a regular file is opened, and never waited on.
    QFile file;
    if (!platform::openRegularFile(file, path))
        return {};
    return file.read(size);
}

bool isMidiFile(const QString &path)
{
    const QByteArray head = fileHead(path, 12);
    return head.startsWith("MThd") || (head.startsWith("RIFF") && head.mid(8, 4) == "RMID");
}

bool isWaveFile(const QString &path)
{
    const QByteArray head = fileHead(path, 12);
    return head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

// Runs the event loop until done() holds, timeoutMs passes or sender is destroyed; returns
// done() (false when the sender went).
template <typename Done, typename Signal, typename Sender>
bool waitFor(Sender *sender, Signal signal, int timeoutMs, Done done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    // A handler may close the device meanwhile: stop waiting when the sender goes.
    const QPointer<QObject> alive(sender);
    QObject::connect(sender, &QObject::destroyed, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // Clicks and keys wait until the media is ready, as they would for a blocking open.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return alive && done();
}

// Gives the player its source and waits until settled() holds or timeoutMs passes. On a busy
// machine a RealMedia file now and then stays loading for ever (its streams appear after the
// pipeline has settled), where it loads in some 40 ms otherwise: a load that stalls is started
// afresh, with twice the patience each time, until the time is up.
template <typename Done>
void loadSource(QMediaPlayer *player, const QUrl &source, int timeoutMs, Done settled)
{
    const QDeadlineTimer deadline(timeoutMs);
    const QPointer<QMediaPlayer> alive(player);
    int patienceMs = kStalledLoadMs;
    player->setSource(source);
    for (;;) {
        const int waitMs = int(std::min<qint64>(patienceMs, deadline.remainingTime()));
        if (waitFor(player, &QMediaPlayer::mediaStatusChanged, waitMs, settled) || !alive ||
            deadline.hasExpired() || player->mediaStatus() != QMediaPlayer::LoadingMedia)
            return;
        player->setSource(QUrl());
        player->setSource(source);
        patienceMs *= 2;
    }
}

std::function<void(const QStringList &)> &unavailableHandler()
{
    static std::function<void(const QStringList &)> handler;
    return handler;
}

} // namespace

void MciInterpreter::setUnavailableHandler(std::function<void(const QStringList &)> handler)
{
    unavailableHandler() = std::move(handler);
}

MciInterpreter &MciInterpreter::instance()
{
    static QPointer<MciInterpreter> interpreter;
    if (!interpreter)
        interpreter = new MciInterpreter(QCoreApplication::instance());
    return *interpreter;
}

MciInterpreter::MciInterpreter(QObject *parent) : QObject(parent)
{
    // Qt 6.4 ships two media backends; the GStreamer one carries the formats this program
    // plays (Windows Media, RealMedia, MIDI through fluidsynth). Must be set before the first
    // player exists.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    m_logPositions = !qEnvironmentVariableIsEmpty("VELUNAR_MEDIA_LOG");
}

MciInterpreter::~MciInterpreter()
{
    const QStringList keys = m_devices.keys();
    for (const QString &key : keys)
        close(key);
    dropProbe();
}

const QStringList &MciInterpreter::deviceTypes()
{
    static const QStringList types = {
        QStringLiteral("digitalvideo"), QStringLiteral("AviVideo"),     QStringLiteral("MPEGVideo"),
        QStringLiteral("MPEGVideo2"),   QStringLiteral("ATIMPEGVIDEO"), QStringLiteral("DvdVideo"),
        QStringLiteral("sequencer"),    QStringLiteral("waveaudio"),    QStringLiteral("cdaudio"),
        QStringLiteral("Animation"),    QStringLiteral("Dat"),          QStringLiteral("Overlay"),
        QStringLiteral("Scanner"),      QStringLiteral("vcr"),          QStringLiteral("videodisc"),
        QStringLiteral("other"),
    };
    return types;
}

int MciInterpreter::send(const QString &command, QString *reply)
{
    if (reply)
        reply->clear();
    const QStringList words = splitCommand(command);
    if (words.isEmpty())
        return MciUnrecognizedCommand;
    const QString &verb = words.first();
    if (sameWord(verb, "open"))
        return open(words);
    if (sameWord(verb, "set"))
        return set(words);

    static const char *const deviceVerbs[] = {"play",  "pause", "resume", "stop",
                                              "close", "where", "put",    "status"};
    bool known = false;
    for (const char *v : deviceVerbs)
        known = known || sameWord(verb, v);
    if (!known)
        return MciUnrecognizedCommand;
    if (words.size() < 2)
        return MciMissingParameter;
    Device *d = device(words.at(1));
    if (!d)
        return MciInvalidDeviceId;

    if (sameWord(verb, "play"))
        return words.size() == 2 ? play(words.at(1)) : MciUnrecognizedKeyword;
    if (sameWord(verb, "where"))
        return where(*d, words, reply);
    if (sameWord(verb, "put"))
        return put(*d, words);
    if (sameWord(verb, "status"))
        return status(*d, words, reply);
    if (words.size() != 2)
        return MciUnrecognizedKeyword;
    if (sameWord(verb, "pause")) {
        if (d->player->playbackState() == QMediaPlayer::PlayingState)
            d->player->pause();
        return MciOk;
    }
    if (sameWord(verb, "resume")) {
        if (d->player->playbackState() == QMediaPlayer::PausedState)
            d->player->play();
        return MciOk;
    }
    if (sameWord(verb, "stop")) {
        d->player->stop();
        return MciOk;
    }
    close(words.at(1).toLower());
    return MciOk;
}

MciInterpreter::Device *MciInterpreter::device(const QString &alias)
{
    const auto found = m_devices.find(alias.toLower());
    return found == m_devices.end() ? nullptr : &found.value();
}

int MciInterpreter::open(const QStringList &words)
{
    // open FILE type T alias A [parent N] [style S] [shareable] [wait]
    if (words.size() < 2 || isOpenKeyword(words.at(1)))
        return MciMissingParameter; // no file: no device here opens without one
    const QString path = words.at(1);
    QString type, alias;
    int parentHandle = 0;
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QString &word = words.at(i);
        const bool hasValue = i + 1 < words.size();
        if (sameWord(word, "shareable") || sameWord(word, "wait"))
            continue;
        if (!hasValue)
            return MciMissingParameter;
        const QString &value = words.at(++i);
        if (sameWord(word, "type")) {
            type = value;
        } else if (sameWord(word, "alias")) {
            alias = value;
        } else if (sameWord(word, "parent")) {
            bool ok = false;
            parentHandle = value.toInt(&ok);
            if (!ok)
                return MciBadInteger;
        } else if (sameWord(word, "style")) {
            if (!sameWord(value, "child") && !sameWord(value, "popup") &&
                !sameWord(value, "overlapped"))
                return MciUnrecognizedKeyword;
        } else {
            return MciUnrecognizedKeyword;
        }
    }
    if (type.isEmpty() || alias.isEmpty())
        return MciMissingParameter;
    if (m_devices.contains(alias.toLower()))
        return MciDuplicateAlias;

    QObject *parent = nullptr;
    if (parentHandle != 0) {
        parent = WindowHandles::windowOf(parentHandle);
        if (!parent)
            return MciNoWindow;
    }

    const auto known =
        std::find_if(deviceTypes().begin(), deviceTypes().end(),
                     [&](const QString &t) { return t.compare(type, Qt::CaseInsensitive) == 0; });
    if (known == deviceTypes().end())
        return MciInvalidDeviceName;
    if (!QFileInfo(path).isFile())
        return MciFileNotFound;
    // A player made without these elements crashes: tell the program once and play nothing.
    if (const QStringList missing = MediaElements::missing(); !missing.isEmpty()) {
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr, "media cannot play: GStreamer lacks %s\n",
                         qPrintable(missing.join(QLatin1Char(' '))));
            if (unavailableHandler())
                unavailableHandler()(missing);
        }
        return MciCannotLoadDriver;
    }
    // Loading runs the event loop; an open from a handler in that time waits its turn.
    if (m_loading)
        return MciDeviceNotReady;
    m_loading = true;
    const bool accepted = accepts(*known, path, parent);
    m_loading = false;
    if (accepted && m_devices.contains(alias.toLower())) {
        dropProbe(); // a handler took the alias while the file loaded
        return MciDuplicateAlias;
    }
    if (!accepted) {
        // Keep the loaded file for the next type the caller tries right away, but not beyond:
        // its hidden video window must not linger in the parent.
        QTimer::singleShot(0, this, [this, generation = m_probeGeneration] {
            if (generation == m_probeGeneration)
                dropProbe();
        });
        return MciInvalidFile;
    }

    // The probe's loaded player becomes the device.
    Device d;
    d.type = *known;
    d.player = m_probe.player;
    d.sink = m_probe.sink;
    d.video = m_probe.video;
    d.hasVideo = m_probe.hasVideo;
    d.naturalSize = m_probe.naturalSize;
    m_probe = Probe();

    // Picture sizes arrive with the frames; the sink's own size getter must not be called from
    // its signals (it locks the mutex the signal is sent under).
    if (d.sink) // none left for a sound
        connect(d.sink, &QVideoSink::videoFrameChanged, d.player,
                [this, key = alias.toLower()](const QVideoFrame &frame) {
                    Device *dev = device(key);
                    if (!dev || !frame.isValid() || frame.size().isEmpty() ||
                        dev->naturalSize == frame.size())
                        return;
                    dev->naturalSize = frame.size();
                    if (dev->video && !dev->placed)
                        dev->video->setGeometry(QRect(QPoint(0, 0), dev->naturalSize));
                });
    if (d.video && !d.naturalSize.isEmpty())
        d.video->setGeometry(QRect(QPoint(0, 0), d.naturalSize));
    if (m_logPositions)
        logPositions(d.player, path);
    m_devices.insert(alias.toLower(), d);
    return MciOk;
}

void MciInterpreter::logPositions(QMediaPlayer *player, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    auto last = std::make_shared<qint64>(-1000);
    connect(player, &QMediaPlayer::positionChanged, player, [name, last](qint64 position) {
        if (position - *last < 500 && position >= *last)
            return;
        *last = position;
        std::fprintf(stderr, "media position %s %lld\n", qPrintable(name),
                     static_cast<long long>(position));
        std::fflush(stderr);
    });
}

bool MciInterpreter::accepts(const QString &type, const QString &path, QObject *parent)
{
    const bool video = type == QLatin1String("digitalvideo") || type == QLatin1String("AviVideo");
    const bool any = type == QLatin1String("MPEGVideo");
    const bool midi = type == QLatin1String("sequencer");
    const bool wave = type == QLatin1String("waveaudio");
    if (!video && !any && !midi && !wave)
        return false;
    if (midi && !isMidiFile(path))
        return false;
    if (wave && !isWaveFile(path))
        return false;
    const Probe &p = probe(path, parent);
    if (!p.playable)
        return false;
    return !video || p.hasVideo;
}

MciInterpreter::Probe &MciInterpreter::probe(const QString &path, QObject *parent)
{
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) +
                        QLatin1Char('|') +
                        QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char('|') + QString::number(quintptr(parent));
    if (m_probe.key != key || !m_probe.player) {
        dropProbe();
        ++m_probeGeneration;
        m_probe.key = key;
        load(m_probe, info.absoluteFilePath(), parent);
    }
    return m_probe;
}

void MciInterpreter::load(Probe &probe, const QString &path, QObject *parent)
{
    probe.player = new QMediaPlayer(this);
    probe.player->setAudioOutput(new QAudioOutput(probe.player));
    // The video output has to be in place before the file loads: a player whose output is
    // changed afterwards may never finish some streams (RealMedia).
    if (parent && m_videoWindowMaker)
        probe.video = m_videoWindowMaker(parent);
    if (probe.video) {
        probe.sink = probe.video->videoSink();
        probe.player->setVideoSink(probe.sink);
        // The parent may go first; the player must not keep drawing into a dead sink.
        connect(probe.sink, &QObject::destroyed, probe.player,
                [player = probe.player] { player->setVideoSink(nullptr); });
    } else {
        probe.sink = new QVideoSink(probe.player);
        probe.player->setVideoSink(probe.sink);
    }
    QMediaPlayer *player = probe.player;
    bool failed = false;
    connect(player, &QMediaPlayer::errorOccurred, player, [&failed] { failed = true; });
    auto settled = [player, &failed] {
        const auto s = player->mediaStatus();
        return failed || s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia ||
               s == QMediaPlayer::BufferedMedia;
    };
    loadSource(player, QUrl::fromLocalFile(path), m_loadTimeoutMs, settled);
    disconnect(player, &QMediaPlayer::errorOccurred, player, nullptr);
    const auto s = player->mediaStatus();
    probe.playable =
        !failed && (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia);
    probe.hasVideo = probe.playable && player->hasVideo();
    if (probe.hasVideo)
        readNaturalSize(probe);
    else
        removeWindow(probe.video); // a sound has no window
}

void MciInterpreter::readNaturalSize(Probe &probe)
{
    const QSize resolution = probe.player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (!resolution.isEmpty()) {
        probe.naturalSize = resolution;
        return;
    }
    // Some containers (MPEG program streams) only tell the size with the first picture: play
    // silently until it comes, then stop, which rewinds to the start.
    QMediaPlayer *player = probe.player;
    QSize size;
    auto grab = connect(probe.sink, &QVideoSink::videoFrameChanged, player,
                        [&size](const QVideoFrame &frame) {
                            if (frame.isValid() && size.isEmpty())
                                size = frame.size();
                        });
    player->audioOutput()->setMuted(true);
    player->play();
    waitFor(probe.sink.data(), &QVideoSink::videoFrameChanged, kFirstFrameWaitMs,
            [&size] { return !size.isEmpty(); });
    rewind(player);
    player->audioOutput()->setMuted(false);
    disconnect(grab);
    probe.naturalSize = size;
}

void MciInterpreter::dropProbe()
{
    removeWindow(m_probe.video);
    delete m_probe.player; // owns its sink and audio output
    m_probe = Probe();
}

void MciInterpreter::rewind(QMediaPlayer *player)
{
    // Stopping alone does not start some streams (MPEG program streams) cleanly again: their
    // running time stays wrong and the next play ends at once. Loading the file afresh does.
    const QUrl source = player->source();
    player->stop();
    player->setSource(QUrl());
    loadSource(player, source, m_loadTimeoutMs, [player] {
        const auto s = player->mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia;
    });
}

int MciInterpreter::play(const QString &alias)
{
    Device *device = this->device(alias);
    // Playing again after a stop or the end starts from the beginning.
    if (device->started && device->player->playbackState() == QMediaPlayer::StoppedState) {
        rewind(device->player);
        device = this->device(alias); // events ran: the device may have gone or moved
        if (!device)
            return MciInvalidDeviceId;
    }
    device->started = true;
    if (device->video) {
        if (!device->placed && !device->naturalSize.isEmpty())
            device->video->setGeometry(QRect(QPoint(0, 0), device->naturalSize));
        device->video->setShown(true);
    }
    device->player->play();
    return MciOk;
}

int MciInterpreter::put(Device &device, const QStringList &words)
{
    // put A window at X Y W H
    if (words.size() != 8 || !sameWord(words.at(2), "window") || !sameWord(words.at(3), "at"))
        return MciUnrecognizedKeyword;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = words.at(4 + i).toInt(&ok);
        if (!ok)
            return MciBadInteger;
    }
    if (!device.hasVideo)
        return MciUnsupportedFunction;
    if (!device.video)
        return MciNoWindow;
    device.video->setGeometry(QRect(n[0], n[1], qMax(0, n[2]), qMax(0, n[3])));
    device.placed = true;
    return MciOk;
}

int MciInterpreter::where(Device &device, const QStringList &words, QString *reply)
{
    // where A destination|source|window
    if (words.size() != 3)
        return MciMissingParameter;
    const QString &item = words.at(2);
    if (!sameWord(item, "destination") && !sameWord(item, "source") && !sameWord(item, "window"))
        return MciUnrecognizedKeyword;
    if (!device.hasVideo)
        return MciUnsupportedFunction;
    QRect rect;
    if (sameWord(item, "window")) {
        if (!device.video)
            return MciNoWindow;
        rect = device.video->geometry();
    } else {
        Device *d = &device;
        if (d->naturalSize.isEmpty() && d->player->playbackState() == QMediaPlayer::PlayingState) {
            // The size comes with the first picture, a moment after "play".
            const QString key = words.at(1).toLower();
            waitFor(d->player, &QMediaPlayer::positionChanged, kFirstFrameWaitMs, [this, key] {
                const Device *dev = this->device(key);
                return !dev || !dev->naturalSize.isEmpty();
            });
            d = this->device(key); // events ran: the device may have gone or moved
            if (!d)
                return MciInvalidDeviceId;
        }
        rect = QRect(QPoint(0, 0), d->naturalSize);
    }
    if (reply) {
        *reply = QStringLiteral("%1 %2 %3 %4")
                     .arg(rect.x())
                     .arg(rect.y())
                     .arg(rect.width())
                     .arg(rect.height());
    }
    return MciOk;
}

int MciInterpreter::set(const QStringList &words)
{
    // set A time format frames|milliseconds|ms: positions are not reported, so the format
    // only has to be a known one.
    if (words.size() < 2)
        return MciMissingParameter;
    if (!device(words.at(1)))
        return MciInvalidDeviceId;
    if (words.size() != 5 || !sameWord(words.at(2), "time") || !sameWord(words.at(3), "format"))
        return MciUnrecognizedKeyword;
    const QString &format = words.at(4);
    if (sameWord(format, "frames") || sameWord(format, "milliseconds") || sameWord(format, "ms"))
        return MciOk;
    return MciUnrecognizedKeyword;
}

int MciInterpreter::status(Device &device, const QStringList &words, QString *reply)
{
    if (words.size() != 3 || !sameWord(words.at(2), "mode"))
        return MciUnrecognizedKeyword;
    QString mode;
    switch (device.player->playbackState()) {
    case QMediaPlayer::PlayingState:
        mode = QStringLiteral("playing");
        break;
    case QMediaPlayer::PausedState:
        mode = QStringLiteral("paused");
        break;
    case QMediaPlayer::StoppedState:
        mode = QStringLiteral("stopped");
        break;
    }
    if (reply)
        *reply = mode;
    return MciOk;
}

void MciInterpreter::close(const QString &key)
{
    const auto found = m_devices.find(key);
    if (found == m_devices.end())
        return;
    Device d = found.value();
    m_devices.erase(found);
    d.player->stop();
    removeWindow(d.video);
    delete d.player; // owns its sink and audio output
}

void MciInterpreter::removeWindow(QPointer<VideoWindow> &window)
{
    if (window)
        window->remove();
    window = nullptr;
}

} // namespace velunar::media
