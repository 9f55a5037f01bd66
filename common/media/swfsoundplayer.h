#pragma once

#include "swf/swftypes.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <vector>

class QBuffer;
class QMediaPlayer;
class QAudioOutput;

namespace velunar::media {

namespace limits {
inline constexpr int maxPlayingSounds = 16;
} // namespace limits

// Plays a movie's event sounds and its main-timeline stream through Qt Multimedia, with the
// data swf::SwfSound decodes.
class SwfSoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SwfSoundPlayer(std::shared_ptr<const swf::Movie> movie, QObject *parent = nullptr);
    ~SwfSoundPlayer() override;

    void setEnabled(bool enabled);
    void start(const swf::SoundCharacter &sound, const swf::SoundInfo &info);
    void stop(quint16 soundId);
    void stopAll();
    // The main timeline reached a stream block on frame (0-based).
    void streamReached(int frame);
    void stopStream();
    bool isStreamPlaying() const;
    int playingCount() const { return int(m_playing.size()); }

private:
    struct Playing {
        quint16 id = 0;
        QMediaPlayer *player = nullptr;
        QAudioOutput *output = nullptr;
        QBuffer *buffer = nullptr;
    };
    void play(quint16 id, const QByteArray &data, bool isMp3, int loops);
    void release(Playing &p);

    std::shared_ptr<const swf::Movie> m_movie;
    std::vector<Playing> m_playing;
    bool m_enabled = true;
    int m_streamFrame = -100; // the frame of the last stream block reached
};

} // namespace velunar::media
