/*
 * Turns a movie's event sounds and its timeline stream into bytes a QMediaPlayer can read, and
 * keeps the players that play them. PCM and ADPCM are decoded to 16-bit samples and wrapped in a
 * WAV header by wav, while MP3 data is passed on with its leading fields cut. start and
 * streamReached both lead to play, which builds a buffer, player and audio output for each sound
 * and keeps them in m_playing. They stay there until release, stop, stopStream or stopAll drops
 * them. The stream is the entry with id 0, and m_streamFrame holds the last timeline frame it was
 * matched to.
 */
#include "swfsound.h"

#include "swfreader.h"

#include "media/mediaelements.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

namespace velunar::swf {

SwfSound::SwfSound(std::shared_ptr<const Movie> movie, QObject *parent)
    : QObject(parent), m_movie(std::move(movie))
{
}

SwfSound::~SwfSound()
{
    // Stops and releases every player before the QObject children holding the sound data are
    // destroyed with this object.
    stopAll();
}

void SwfSound::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Disabling stops what plays; enabling starts nothing by itself, and sounds come back only
    // with later start or streamReached calls.
    if (!enabled)
        stopAll();
}

QByteArray SwfSound::wav(const QByteArray &pcm16, int rate, bool stereo)
{
    QByteArray out;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    const int channels = stereo ? 2 : 1;
    out.append("RIFF");
    // The RIFF size counts everything after itself: the 36 header bytes before the samples (WAVE,
    // the fmt chunk's 8 + 16, the data chunk's 8) plus the samples.
    u32(quint32(36 + pcm16.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    // Byte rate and block align for 16-bit samples: 44100 Hz stereo gives 44100 * 2 * 2 = 176400
    // bytes a second and 4 bytes a sample frame.
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    out.append("data");
    u32(quint32(pcm16.size()));
    out.append(pcm16);
    return out;
}

QByteArray SwfSound::decodeAdpcm(const QByteArray &data, bool stereo)
{
    static const int steps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
        25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
        88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
        307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
        1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
        3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
        12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int index2[] = {-1, 2};
    static const int index3[] = {-1, -1, 2, 4};
    static const int index4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
    static const int index5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
    static const int *const indexTables[] = {index2, index3, index4, index5};
    SwfReader r(data);
    // The first two bits give the size of every code in the data, 2 to 5 bits, and that size picks
    // the index table.
    const int bits = int(r.ubits(2)) + 2;
    const int *table = indexTables[bits - 2];
    const int channels = stereo ? 2 : 1;
    const int signMask = 1 << (bits - 1);
    QByteArray out;
    auto put = [&](int sample) {
        out.append(char(sample & 0xff));
        out.append(char((sample >> 8) & 0xff));
    };
    // The output is built a block at a time, and the size cap is checked only before each block,
    // so the output can pass the cap by up to one block.
    while (!r.failed() && out.size() < limits::maxDecodedSoundBytes) {
        // Each block opens with a literal 16-bit sample and a 6-bit step index per channel, then
        // 4095 coded samples per channel, with the channels interleaved.
        int sample[2] = {0, 0}, index[2] = {0, 0};
        for (int c = 0; c < channels; ++c) {
            sample[c] = r.sbits(16);
            index[c] = int(r.ubits(6));
        }
        if (r.failed())
            break;
        for (int c = 0; c < channels; ++c)
            put(sample[c]);
        for (int i = 1; i < 4096; ++i) {
            for (int c = 0; c < channels; ++c) {
                const int code = int(r.ubits(bits));
                // A short final block keeps the samples decoded so far.
                if (r.failed())
                    return out;
                const int step = steps[index[c]];
                // The difference is built from the step: the top magnitude bit adds the whole step
                // and each lower bit half as much, plus a base of step >> (bits-1). For 4-bit code
                // 5 at step 7 that is 7 + 1 + 0 = 8, and index rises by table[5] = 4.
                int diff = step >> (bits - 1);
                for (int k = bits - 2; k >= 0; --k)
                    if (code & (1 << k))
                        diff += step >> (bits - 2 - k);
                sample[c] += (code & signMask) ? -diff : diff;
                sample[c] = std::clamp(sample[c], -32768, 32767);
                // Clamping to 0..88 keeps the index inside steps, which has 89 entries.
                index[c] = std::clamp(index[c] + table[code & (signMask - 1)], 0, 88);
                put(sample[c]);
            }
        }
    }
    return out;
}

QByteArray SwfSound::playableData(int format, int rate, bool is16Bit, bool stereo,
                                  const QByteArray &data, bool *isMp3)
{
    *isMp3 = false;
    switch (format) {
    case 0:
    case 3: {
        if (is16Bit)
            return wav(data, rate, stereo); // little-endian as stored by the authoring tool
        QByteArray pcm;
        pcm.reserve(data.size() * 2);
        for (char c : data) {
            // 8-bit samples are unsigned around 128, and shifting the signed value up gives 16
            // bits: 0x80 becomes 0, 0xFF becomes 32512 and 0x00 becomes -32768.
            const int s = (int(quint8(c)) - 128) << 8;
            pcm.append(char(s & 0xff));
            pcm.append(char((s >> 8) & 0xff));
        }
        return wav(pcm, rate, stereo);
    }
    case 1:
        return wav(decodeAdpcm(data, stereo), rate, stereo);
    case 2:
        *isMp3 = true;
        return data.mid(2);
    // Unknown formats give empty data, which play ignores.
    default:
        return {};
    }
}

QByteArray SwfSound::streamData(const Movie &movie, bool *isMp3, int fromFrame)
{
    *isMp3 = false;
    if (!movie.hasStreamSound)
        return {};
    const StreamSound &s = movie.streamSound;
    const auto &frames = movie.timeline.frames;
    // A negative fromFrame starts at the first frame.
    const size_t first = size_t(std::max(0, fromFrame));
    QByteArray joined;
    for (size_t f = first; f < frames.size(); ++f)
        for (const FrameCommand &c : frames[f]) {
            // Once the joined data is past the cap, later blocks are skipped, though the remaining
            // frames are still walked.
            if (c.type != CommandType::StreamBlock || joined.size() > limits::maxDecodedSoundBytes)
                continue;
            if (s.format == 1) {
                // Each ADPCM block is a complete stream of its own.
                joined.append(decodeAdpcm(c.data, s.stereo));
            } else {
                // MP3 blocks start with their sample count and seek samples.
                joined.append(s.format == 2 ? c.data.mid(4) : c.data);
            }
        }
    if (joined.isEmpty())
        return {};
    if (s.format == 2) {
        *isMp3 = true;
        return joined;
    }
    // ADPCM blocks are already decoded to 16-bit PCM here, so only the header is added.
    if (s.format == 1)
        return wav(joined, s.rate, s.stereo);
    // The flag is not needed: MP3 returned above, so only the raw formats reach this call.
    bool mp3 = false;
    return playableData(s.format, s.rate, s.is16Bit, s.stereo, joined, &mp3);
}

void SwfSound::start(const SoundCharacter &sound, const SoundInfo &info)
{
    if (!m_enabled)
        return;
    // With noMultiple, a sound whose id is already held in m_playing is not started again.
    if (info.noMultiple)
        for (const Playing &p : m_playing)
            if (p.id == sound.id)
                return;
    bool isMp3 = false;
    const QByteArray data =
        playableData(sound.format, sound.rate, sound.is16Bit, sound.stereo, sound.data, &isMp3);
    play(sound.id, data, isMp3, info.loops);
}

void SwfSound::play(quint16 id, const QByteArray &data, bool isMp3, int loops)
{
    // Without the elements every player needs, a player would crash the program: the
    // animation stays silent.
    if (data.isEmpty() || !media::MediaElements::missing().isEmpty())
        return;
    // At the cap, the oldest entry at the front is dropped to make room, and that entry may be the
    // stream.
    if (int(m_playing.size()) >= limits::maxPlayingSounds) {
        release(m_playing.front());
        m_playing.erase(m_playing.begin());
    }
    Playing p;
    p.id = id;
    // Buffer, player and output are children of this object, and the buffer stays open for the
    // player to read; release disposes of all three.
    p.buffer = new QBuffer(this);
    p.buffer->setData(data);
    p.buffer->open(QIODevice::ReadOnly);
    p.player = new QMediaPlayer(this);
    p.output = new QAudioOutput(this);
    p.player->setAudioOutput(p.output);
    // A loop count below 1 still plays once.
    p.player->setLoops(std::max(1, loops));
    // The URL's extension tells the player the format of the data on the device.
    p.player->setSourceDevice(
        p.buffer, QUrl(isMp3 ? QStringLiteral("sound.mp3") : QStringLiteral("sound.wav")));
    p.player->play();
    m_playing.push_back(p);
}

void SwfSound::release(Playing &p)
{
    if (p.player) {
        p.player->stop();
        p.player->deleteLater();
    }
    if (p.output)
        p.output->deleteLater();
    if (p.buffer)
        p.buffer->deleteLater();
    // Resetting to an empty Playing nulls the pointers, so releasing the same entry again does
    // nothing.
    p = Playing{};
}

void SwfSound::stop(quint16 soundId)
{
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        // Id 0 is the stream, which only stopStream and stopAll end, so stop(0) leaves everything
        // playing.
        if (it->id == soundId && soundId != 0) {
            release(*it);
            it = m_playing.erase(it);
        } else {
            ++it;
        }
    }
}

void SwfSound::stopAll()
{
    for (Playing &p : m_playing)
        release(p);
    m_playing.clear();
    // With -100, the next streamReached for any frame from 0 up counts as a jump, so the stream
    // starts there again.
    m_streamFrame = -100;
}

void SwfSound::streamReached(int frame)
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
    stopStream();
    m_streamFrame = frame;
    bool isMp3 = false;
    // The stream is rebuilt from the reached frame on, so its sound starts in step with the
    // timeline.
    const QByteArray data = streamData(*m_movie, &isMp3, frame);
    play(0, data, isMp3, 1);
}

bool SwfSound::isStreamPlaying() const
{
    // True while an entry with id 0, the stream, is held in m_playing.
    for (const Playing &p : m_playing)
        if (p.id == 0)
            return true;
    return false;
}

void SwfSound::stopStream()
{
    // Resetting the frame makes the next streamReached start the stream afresh.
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

} // namespace velunar::swf
