#pragma once

#include "swftypes.h"

#include <QByteArray>

namespace velunar::swf {

namespace limits {
inline constexpr qsizetype maxDecodedSoundBytes = 64 * 1024 * 1024;
} // namespace limits

// The sounds of a movie as data a media player takes: MP3 data as it is, PCM and ADPCM decoded
// to WAV. Playing them is the media layer's part (media::SwfSoundPlayer).
class SwfSound {
public:
    // WAV bytes for PCM/ADPCM, the MP3 bytes for MP3 (the first two bytes of each MP3 sound,
    // the seek samples, dropped); empty when unknown.
    static QByteArray playableData(int format, int rate, bool is16Bit, bool stereo,
                                   const QByteArray &data, bool *isMp3);
    static QByteArray decodeAdpcm(const QByteArray &data, bool stereo);
    static QByteArray wav(const QByteArray &pcm16, int rate, bool stereo);
    // The stream blocks of the main timeline from fromFrame (0-based) on, joined into one
    // playable sound.
    static QByteArray streamData(const Movie &movie, bool *isMp3, int fromFrame = 0);
};

} // namespace velunar::swf
