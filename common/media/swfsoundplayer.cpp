/*
 * Plays SWF sounds through one QMediaPlayer, QAudioOutput and in-memory QBuffer per sound, all
 * children of this object, listed in m_playing oldest first. Event sounds are keyed by their
 * character id and the main-timeline stream uses id 0, so stop() leaves the stream alone while
 * stopStream() touches only the stream. stopAll and stopStream set m_streamFrame to -100, so the
 * next stream block always restarts the stream.
 */
#include "media/swfsoundplayer.h"

#include "media/mediaelements.h"
#include "swf/swfsound.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

namespace velunar::media {

SwfSoundPlayer::SwfSoundPlayer(std::shared_ptr<const swf::Movie> movie, QObject *parent)
    : QObject(parent), m_movie(std::move(movie))
{
}

SwfSoundPlayer::~SwfSoundPlayer()
{
    stopAll();
}

void SwfSoundPlayer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        stopAll();
}

void SwfSoundPlayer::start(const swf::SoundCharacter &sound, const swf::SoundInfo &info)
{
    if (!m_enabled)
        return;
    // A sound flagged noMultiple is skipped while any entry with its id is still listed.
    if (info.noMultiple)
        for (const Playing &p : m_playing)
            if (p.id == sound.id)
                return;
    bool isMp3 = false;
    const QByteArray data = swf::SwfSound::playableData(sound.format, sound.rate, sound.is16Bit,
                                                        sound.stereo, sound.data, &isMp3);
    play(sound.id, data, isMp3, info.loops);
}

void SwfSoundPlayer::play(quint16 id, const QByteArray &data, bool isMp3, int loops)
{
    // Without the elements every player needs, a player would crash the program: the
    // animation stays silent.
    if (data.isEmpty() || !MediaElements::missing().isEmpty())
        return;
    // At limits::maxPlayingSounds, the oldest entry is released to make room.
    if (int(m_playing.size()) >= limits::maxPlayingSounds) {
        release(m_playing.front());
        m_playing.erase(m_playing.begin());
    }
    Playing p;
    p.id = id;
    p.buffer = new QBuffer(this);
    p.buffer->setData(data);
    p.buffer->open(QIODevice::ReadOnly);
    p.player = new QMediaPlayer(this);
    p.output = new QAudioOutput(this);
    p.player->setAudioOutput(p.output);
    // A loop count of 0 or less plays once.
    p.player->setLoops(std::max(1, loops));
    // The URL only hints at the format of the buffer's bytes, MP3 or WAV, by its suffix.
    p.player->setSourceDevice(
        p.buffer, QUrl(isMp3 ? QStringLiteral("sound.mp3") : QStringLiteral("sound.wav")));
    p.player->play();
    m_playing.push_back(p);
}

void SwfSoundPlayer::release(Playing &p)
{
    if (p.player) {
        p.player->stop();
        p.player->deleteLater();
    }
    if (p.output)
        p.output->deleteLater();
    if (p.buffer)
        p.buffer->deleteLater();
    // Resetting the entry leaves no stale pointers in it before the caller erases it.
    p = Playing{};
}

void SwfSoundPlayer::stop(quint16 soundId)
{
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        // Id 0 is the stream, which only stopStream ends.
        if (it->id == soundId && soundId != 0) {
            release(*it);
            it = m_playing.erase(it);
        } else {
            ++it;
        }
    }
}

void SwfSoundPlayer::stopAll()
{
    for (Playing &p : m_playing)
        release(p);
    m_playing.clear();
    m_streamFrame = -100;
}

void SwfSoundPlayer::streamReached(int frame)
{
    if (!m_enabled || !m_movie || !m_movie->hasStreamSound)
        return;
    // The stream follows the timeline: it plays on (or stays finished) while frames follow
    // each other, and starts again from the frame reached after a loop, a jump or a stop.
    const bool follows = frame > m_streamFrame && frame <= m_streamFrame + 4;
    if (follows) {
        m_streamFrame = frame;
        return;
    }
    // Example: after a block on frame 10, frame 12 counts as following; frame 15 or frame 3 stops
    // the stream and starts it again from that frame's data.
    stopStream();
    m_streamFrame = frame;
    bool isMp3 = false;
    const QByteArray data = swf::SwfSound::streamData(*m_movie, &isMp3, frame);
    play(0, data, isMp3, 1);
}

bool SwfSoundPlayer::isStreamPlaying() const
{
    for (const Playing &p : m_playing)
        if (p.id == 0)
            return true;
    return false;
}

void SwfSoundPlayer::stopStream()
{
    m_streamFrame = -100;
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        if (it->id == 0) {
            release(*it);
            it = m_playing.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace velunar::media
