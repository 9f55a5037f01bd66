#pragma once

#include "swftypes.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <vector>

class QBuffer;
class QMediaPlayer;
class QAudioOutput;

namespace velunar::swf {

namespace limits {
inline constexpr int maxPlayingSounds = 16;
inline constexpr qsizetype maxDecodedSoundBytes = 64 * 1024 * 1024;
} // namespace limits

// Plays a movie's event sounds and its main-timeline stream through Qt Multimedia. MP3 data is
// handed to the media backend as it is; PCM and ADPCM are decoded to WAV first.
class SwfSound : public QObject {
    Q_OBJECT
public:
    explicit SwfSound(std::shared_ptr<const Movie> movie, QObject *parent = nullptr);
    ~SwfSound() override;

    void setEnabled(bool enabled);
    void start(const SoundCharacter &sound, const SoundInfo &info);
    void stop(quint16 soundId);
    void stopAll();
    // The main timeline reached a stream block on frame (0-based).
    void streamReached(int frame);
    void stopStream();
    bool isStreamPlaying() const;
    int playingCount() const { return int(m_playing.size()); }

    // Decoding, usable without playing: WAV bytes for PCM/ADPCM, the MP3 bytes for MP3
    // (the first two bytes of each MP3 sound, the seek samples, dropped); empty when unknown.
    static QByteArray playableData(int format, int rate, bool is16Bit, bool stereo,
                                   const QByteArray &data, bool *isMp3);
    static QByteArray decodeAdpcm(const QByteArray &data, bool stereo);
    static QByteArray wav(const QByteArray &pcm16, int rate, bool stereo);
    // The stream blocks of the main timeline from fromFrame (0-based) on, joined into one
    // playable sound.
    static QByteArray streamData(const Movie &movie, bool *isMp3, int fromFrame = 0);

private:
    struct Playing {
        quint16 id = 0;
        QMediaPlayer *player = nullptr;
        QAudioOutput *output = nullptr;
        QBuffer *buffer = nullptr;
    };
    void play(quint16 id, const QByteArray &data, bool isMp3, int loops);
    void release(Playing &p);

    std::shared_ptr<const Movie> m_movie;
    std::vector<Playing> m_playing;
    bool m_enabled = true;
    int m_streamFrame = -100; // the frame of the last stream block reached
};

} // namespace velunar::swf
