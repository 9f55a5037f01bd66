#pragma once

#include "media/mcisender.h"
#include "media/videowindow.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QMediaPlayer;
class QVideoSink;

namespace velunar::media {

// The process-wide media command interpreter: it takes MCI-style command strings and plays the
// media with Qt Multimedia (GStreamer backend). User-interface thread only; a QApplication must
// exist (video needs the GUI side of Qt even when nothing is shown).
//
// Commands (verbs and keywords in any letter case; words separated by blanks; a file path may
// be written in double quotes, otherwise it must contain no blank):
//   open FILE type TYPE alias ALIAS [parent HANDLE] [style child|popup|overlapped]
//   play A | pause A | resume A | stop A | close A
//   set A time format frames|milliseconds|ms
//   where A destination|source|window        reply "X Y W H"
//   put A window at X Y W H
//   status A mode                            reply "playing", "paused" or "stopped"
//
// Opening is synchronous: the file is loaded (waiting up to loadTimeoutMs while events are
// processed) before "open" returns. A device is always opened on a file; "open" without one
// fails, as no CD drive, VCR or scanner exists behind the other device types.
//
// Which device type accepts which file:
//   "digitalvideo", "AviVideo"  files that play and have a video stream
//   "MPEGVideo"                 any file that plays: video, sound or MIDI
//   "sequencer"                 MIDI files (a Standard MIDI file, or RIFF MIDI as in .rmi)
//   "waveaudio"                 RIFF WAVE files
//   "MPEGVideo2", "ATIMPEGVIDEO", "DvdVideo", "cdaudio", "Animation", "Dat", "Overlay",
//   "Scanner", "vcr", "videodisc", "other" and any other name: no such device here
//   (MciInvalidDeviceName).
// So a video opens as "digitalvideo", and a sound as "MPEGVideo". A file that cannot be played
// fails for every type.
//
// Windows: "parent HANDLE" names a window by its WindowHandles number. A device with video and a
// parent draws into a child video window of that parent (made by the installed VideoWindowMaker),
// hidden until "play", placed at 0 0 with the natural size until "put … window at" places it;
// without a parent, or without a maker, the video is decoded but shown nowhere. Sound devices
// have no window ("put" and "where" fail).
//
// Sound: each device has its own audio output on the default device. Where the machine has no
// audio device at all, GStreamer's automatic audio sink falls back to a fake sink that still
// runs on the clock, so playback proceeds in real time and ends as usual.
//
// Where GStreamer lacks the elements every player is built from (MediaElements), no player is
// made at all: "open" fails with MciCannotLoadDriver, as a missing driver does.
//
// MIDI is rendered by GStreamer's fluidsynth decoder, which finds the General MIDI soundfont
// in the system data folders (/usr/share/sounds/sf2 or sf3).
class MciInterpreter : public QObject, public MciSender {
    Q_OBJECT
public:
    // The one interpreter of the process, created on first use as a child of the application
    // object (so its players go before the application does).
    static MciInterpreter &instance();

    explicit MciInterpreter(QObject *parent = nullptr);
    ~MciInterpreter() override;

    int send(const QString &command, QString *reply) override;

    // What makes the video windows inside parent windows; the window layer installs it
    // (widgets::VideoSurface::install). Without one, videos are shown nowhere.
    void setVideoWindowMaker(VideoWindowMaker maker) { m_videoWindowMaker = std::move(maker); }

    // How long "open" waits for the media to load.
    void setLoadTimeoutMs(int ms) { m_loadTimeoutMs = ms; }

    // Called once, the first time a file cannot be opened because GStreamer lacks elements every
    // player needs (MediaElements); "open" then fails with MciCannotLoadDriver for every file,
    // and nothing else of the program is affected. The program tells the user.
    static void setUnavailableHandler(std::function<void(const QStringList &missing)> handler);

    // The device types, in the order callers try them.
    static const QStringList &deviceTypes();

private:
    struct Device {
        QString type;
        QMediaPlayer *player = nullptr;
        QPointer<QVideoSink> sink;
        QPointer<VideoWindow> video;
        bool hasVideo = false;
        bool placed = false;  // "put" has placed the window
        bool started = false; // has played before
        QSize naturalSize;
    };

    // A loaded file, kept between the open commands of one device-type search so the file is
    // loaded once however many types are tried.
    struct Probe {
        QString key;
        QMediaPlayer *player = nullptr;
        QPointer<QVideoSink> sink;
        QPointer<VideoWindow> video;
        bool playable = false;
        bool hasVideo = false;
        QSize naturalSize;
    };

    int open(const QStringList &words);
    int play(const QString &alias);
    int put(Device &device, const QStringList &words);
    int where(Device &device, const QStringList &words, QString *reply);
    int set(const QStringList &words);
    int status(Device &device, const QStringList &words, QString *reply);
    void close(const QString &key);

    bool accepts(const QString &type, const QString &path, QObject *parent);
    Probe &probe(const QString &path, QObject *parent);
    void load(Probe &probe, const QString &path, QObject *parent);
    void readNaturalSize(Probe &probe);
    void rewind(QMediaPlayer *player);
    void dropProbe();
    Device *device(const QString &alias);
    void logPositions(QMediaPlayer *player, const QString &path);

    static void removeWindow(QPointer<VideoWindow> &window);

    QHash<QString, Device> m_devices; // by lower-case alias
    VideoWindowMaker m_videoWindowMaker;
    Probe m_probe;
    int m_probeGeneration = 0;
    bool m_loading = false;
    int m_loadTimeoutMs = 15000;
    // VELUNAR_MEDIA_LOG set: playing positions go to the standard error, for checks of a
    // system's sound output from outside ("media position FILE MS", about twice a second).
    bool m_logPositions = false;
};

} // namespace velunar::media
