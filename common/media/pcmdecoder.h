#pragma once

#include <QByteArray>

namespace velunar::media {

namespace limits {
// Sound decoded for mixing: 16-bit stereo at this rate.
inline constexpr int mixRate = 44100;
// Decoding one sound may take this long (milliseconds) before it is given up.
inline constexpr int pcmDecodeMillis = 20000;
} // namespace limits

// Decodes a sound held in memory (WAV or MP3 bytes) into interleaved 16-bit stereo PCM at
// limits::mixRate, through GStreamer.
class PcmDecoder {
public:
    // The samples, at most maxBytes of them; empty when the data cannot be decoded.
    static QByteArray decode(const QByteArray &data, qsizetype maxBytes);
};

} // namespace velunar::media
