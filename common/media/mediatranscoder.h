#pragma once

#include <QStringList>

#include <functional>

namespace velunar::media {

namespace limits {
// A conversion may take this many seconds per second of media (plus the fixed allowance below)
// before it is given up: a hostile file that decodes forever cannot hang an export.
inline constexpr double transcodeSecondsPerMediaSecond = 4.0;
inline constexpr int transcodeFixedAllowanceSeconds = 30;
// A length beyond this (in seconds) is taken as this much; a file whose length is unknown is
// allowed the time of this many seconds of media.
inline constexpr int maxMediaSeconds = 6 * 3600;
inline constexpr int unknownLengthSeconds = 600;
// MIDI music larger than this is not a lesson's music.
inline constexpr qsizetype maxMidiBytes = 16 * 1024 * 1024;
} // namespace limits

// Turns lesson media into forms every browser plays, through GStreamer.
//
// The browser table: jpg jpeg png gif mp3 wav webm, and mp4 holding H.264, are copied as they
// are; wma mid midi rmi become mp3; avi wmv asf mpg mpeg mov rm rmvb (and mp4 holding another
// video codec) become mp4 with H.264 and AAC; bmp ico cur become png. MIDI is rendered by the
// fluidsynth synthesiser with the General MIDI soundfont found in the data folders.
class MediaTranscoder {
public:
    enum class Target { Copy, Mp3, Mp4, Png, Unsupported };

    // Decided by the extension (case-insensitive), and for mp4 by probing the video codec.
    static Target targetFor(const QString &path);
    // "mp3", "mp4", "png"; "" for Copy and Unsupported.
    static QString targetSuffix(Target target);

    // Converts src into dst. dst is written atomically: nothing is at dst unless the conversion
    // completed. progress gets 0..1 and returns false to cancel. Returns an empty string on
    // success, else a one-line reason in Chinese naming the file.
    QString convert(const QString &src, const QString &dst, Target target,
                    const std::function<bool(double)> &progress = {});

    // The GStreamer elements a target needs that cannot be made here (empty when it can run).
    static QStringList missingElements(Target target);

private:
    QString copyFile(const QString &src, const QString &dst,
                     const std::function<bool(double)> &progress);
    QString toPng(const QString &src, const QString &dst);
    QString transcode(const QString &src, const QString &dst, Target target,
                      const std::function<bool(double)> &progress);
};

} // namespace velunar::media
