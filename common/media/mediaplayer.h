#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace velunar::media {

class MciSender;

// Plays one sound or video by sending command strings to the media command interpreter
// (MciInterpreter, or any MciSender a test puts in its place). The operations keep their
// given names.
//
// The command strings name the parent window by its WindowHandles number ("parent 3"), 0 when
// there is none. Video is drawn in a child of that window.
//
// Destroying the object neither stops nor closes its device, and a copy drives the same
// device: callers stop and close explicitly.
class MediaPlayer {
public:
    // Drives the process-wide interpreter.
    MediaPlayer();
    // Drives sender, which must outlive the object.
    explicit MediaPlayer(MciSender &sender);

    // Opens the file as a child of parent, trying the device types in order under a fresh
    // alias. On failure the alias becomes empty.
    bool Open(const QString &path, QObject *parent);
    QString GetAlias() const;
    // The picture size the device reports; 0 when it reports none (a sound).
    int GetHeight();
    int GetWidth();
    // Starts playing and then reads the natural size (0 × 0 until a play succeeds).
    bool Play();
    bool Pause();
    bool Stop();
    bool Resume();
    // Closes the device; the alias is kept but names nothing any more.
    bool Close();
    // Places the video at the largest size with its natural aspect ratio that fits a box of
    // boxWidth × boxHeight at the parent's top left, centred. With no natural size known (a
    // sound, or a video whose size could not be read) the window fills the box.
    bool FitWindow(int boxWidth, int boxHeight);
    // "playing", "paused", "stopped", or a text that is none of these (empty when nothing is
    // open).
    QString GetStatus();

    const QStringList &deviceTypes() const { return m_deviceTypes; }
    // The device type that accepted the file at the last successful Open.
    QString openedType() const { return m_openedType; }
    int naturalWidth() const { return m_naturalWidth; }
    int naturalHeight() const { return m_naturalHeight; }

private:
    int send(const QString &command, QString *reply = nullptr);
    int whereField(int field);

    MciSender *m_sender = nullptr; // nullptr: the process-wide interpreter
    QString m_alias;
    QStringList m_deviceTypes;
    int m_naturalWidth = 0;
    int m_naturalHeight = 0;
    QString m_openedType;
};

} // namespace velunar::media
