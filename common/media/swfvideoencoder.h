#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace velunar::media {

namespace limits {
// The longest video made from a movie, in seconds.
inline constexpr int maxSwfVideoSeconds = 3600;
// Drawing and encoding may take this many seconds per second of video, plus the fixed
// allowance, before the encoding is given up.
inline constexpr double swfEncodeSecondsPerVideoSecond = 12.0;
inline constexpr int swfEncodeFixedAllowanceSeconds = 30;
// A movie that declares no usable frame rate is played at this one.
inline constexpr double swfDefaultFrameRate = 12.0;
inline constexpr double swfMaxFrameRate = 120.0;
} // namespace limits

// Makes a video of a Flash movie with our own animation engine: the frames drawn at a given
// size and the movie's frame rate, with the movie's sounds mixed as its timeline starts and
// stops them, encoded as mp4 (H.264 yuv420p, AAC when the movie has sounds) through GStreamer.
class SwfVideoEncoder {
public:
    // Encodes swf into mp4. An invalid size means the movie's stage size; the sides are made
    // even. seconds <= 0 means the movie's frames once through (at least one frame). mp4 is
    // written atomically; progress gets 0..1 and returns false to cancel. Returns an empty
    // string on success, else a one-line reason in Chinese naming the file.
    QString encode(const QString &swf, const QString &mp4, QSize size = {}, double seconds = 0,
                   const std::function<bool(double)> &progress = {});

    // The GStreamer elements encoding needs that cannot be made here (empty when it can run).
    static QStringList missingElements();
};

} // namespace velunar::media
