/*
 * Renders a SWF movie to an H.264 MP4 file, with AAC sound when the movie has any. encode parses
 * the file, steps a SwfPlayer one frame at a time, renders each frame and pushes it into a
 * GStreamer pipeline. The player's sound callbacks drive a Mixer, whose PCM for the same time span
 * goes to a second appsrc joined at the muxer. The output is written to a PartFile and committed
 * only after the pipeline finishes.
 */
#include "media/swfvideoencoder.h"

#include "media/mediapipeline.h"
#include "media/partfile.h"
#include "media/pcmdecoder.h"
#include "media/swfsoundplayer.h"
#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"
#include "swf/swfsound.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velunar::media {

namespace {

const QStringList kAacEncoders = {QStringLiteral("avenc_aac"), QStringLiteral("voaacenc")};
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2 * kChannels;

// Returns the first encoder of kAacEncoders that GStreamer has, in list order; empty when neither
// is present.
QString aacEncoder()
{
    for (const QString &name : kAacEncoders)
        if (MediaPipeline::missing({name}).isEmpty())
            return name;
    return {};
}

QString failure(const QString &swf, const QString &why)
{
    return QStringLiteral("无法将“%1”转换为视频：%2").arg(QDir::toNativeSeparators(swf), why);
}

// Decides whether the audio branch is built: true for a stream sound or any sound character.
bool hasSounds(const swf::Movie &movie)
{
    if (movie.hasStreamSound)
        return true;
    for (const auto &character : movie.characters)
        if (character && character->kind == swf::CharacterKind::Sound)
            return true;
    return false;
}

// The movie's sounds as the timeline starts and stops them, mixed into 16-bit stereo PCM. The
// rules are those of the sound player of the animation frame (SwfSoundPlayer): a sound may be
// started again unless it asks not to be, at most limits::maxPlayingSounds play at once, and
// the stream follows the timeline, starting afresh after a jump.
class Mixer {
public:
    explicit Mixer(const swf::Movie &movie) : m_movie(movie) {}

    void start(const swf::SoundCharacter &sound, const swf::SoundInfo &info)
    {
        if (info.noMultiple)
            for (const Voice &v : m_voices)
                if (v.id == sound.id)
                    return;
        // Each sound id is decoded once and cached; a sound that fails to decode is cached empty,
        // and add then ignores it.
        auto it = m_sounds.find(sound.id);
        if (it == m_sounds.end()) {
            bool isMp3 = false;
            const QByteArray data = swf::SwfSound::playableData(
                sound.format, sound.rate, sound.is16Bit, sound.stereo, sound.data, &isMp3);
            it = m_sounds.insert(sound.id,
                                 PcmDecoder::decode(data, swf::limits::maxDecodedSoundBytes));
        }
        add(sound.id, *it, std::max(1, info.loops));
    }
    void stop(quint16 id)
    {
        if (id == 0)
            return;
        std::erase_if(m_voices, [id](const Voice &v) { return v.id == id; });
    }
    void stopAll()
    {
        m_voices.clear();
        m_streamFrame = -100;
    }
    // Same following rule as SwfSoundPlayer::streamReached: a frame up to 4 past the last block
    // keeps the current stream. Otherwise the old stream voice is dropped and the stream is
    // decoded again for this frame.
    void streamReached(int frame)
    {
        if (!m_movie.hasStreamSound)
            return;
        if (frame > m_streamFrame && frame <= m_streamFrame + 4) {
            m_streamFrame = frame;
            return;
        }
        std::erase_if(m_voices, [](const Voice &v) { return v.id == 0; });
        m_streamFrame = frame;
        bool isMp3 = false;
        const QByteArray data = swf::SwfSound::streamData(m_movie, &isMp3, frame);
        m_stream = PcmDecoder::decode(data, swf::limits::maxDecodedSoundBytes);
        add(0, m_stream, 1);
    }
    // The next `frames` sample frames of the mix.
    QByteArray mix(qsizetype frames)
    {
        // Sums in int so that several loud voices cannot overflow before the final clamp to the
        // 16-bit range.
        std::vector<int> sum(size_t(frames * kChannels), 0);
        for (Voice &v : m_voices) {
            const auto *samples = reinterpret_cast<const qint16 *>(v.pcm.constData());
            const qsizetype length = v.pcm.size() / 2;
            // at counts 16-bit samples, not frames. At the end of its pcm a voice wraps to 0 and
            // spends a loop: with 1000 samples, 2 loops and at 900, after 100 samples at is 0 with
            // 1 loop left. A spent voice leaves silence for the rest of the span.
            for (size_t i = 0; i < sum.size() && v.loops > 0; ++i) {
                sum[i] += samples[v.at++];
                if (v.at >= length) {
                    v.at = 0;
                    --v.loops;
                }
            }
        }
        std::erase_if(m_voices, [](const Voice &v) { return v.loops <= 0; });
        QByteArray out(frames * kBytesPerSample, Qt::Uninitialized);
        auto *target = reinterpret_cast<qint16 *>(out.data());
        for (size_t i = 0; i < sum.size(); ++i)
            target[i] = qint16(std::clamp(sum[i], -32768, 32767));
        return out;
    }

private:
    struct Voice {
        quint16 id = 0;
        QByteArray pcm; // shared with m_sounds
        qsizetype at = 0;
        int loops = 1;
    };
    void add(quint16 id, const QByteArray &pcm, int loops)
    {
        // Anything shorter than one 4-byte stereo frame is not played, which also keeps mix from
        // reading an empty pcm.
        if (pcm.size() < kBytesPerSample)
            return;
        // As in the sound player, the oldest voice gives way at limits::maxPlayingSounds.
        if (int(m_voices.size()) >= limits::maxPlayingSounds)
            m_voices.erase(m_voices.begin());
        m_voices.push_back(Voice{id, pcm, 0, loops});
    }

    const swf::Movie &m_movie;
    QHash<quint16, QByteArray> m_sounds;
    QByteArray m_stream;
    std::vector<Voice> m_voices;
    int m_streamFrame = -100;
};

// Copies the bytes into a new buffer stamped with its time and duration; returns false whenever
// the appsrc does not answer GST_FLOW_OK.
bool push(GstElement *source, const QByteArray &bytes, GstClockTime at, GstClockTime length)
{
    GstBuffer *buffer = gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
    GST_BUFFER_PTS(buffer) = at;
    GST_BUFFER_DURATION(buffer) = length;
    GstFlowReturn flow = GST_FLOW_OK;
    g_signal_emit_by_name(source, "push-buffer", buffer, &flow);
    gst_buffer_unref(buffer);
    return flow == GST_FLOW_OK;
}

} // namespace

QStringList SwfVideoEncoder::missingElements()
{
    QStringList absent =
        MediaPipeline::missing({"appsrc", "appsink", "videoconvert", "x264enc", "mp4mux",
                                "audioconvert", "audioresample", "decodebin"});
    if (aacEncoder().isEmpty())
        absent.append(kAacEncoders.first());
    return absent;
}

QString SwfVideoEncoder::encode(const QString &swfPath, const QString &mp4, QSize size,
                                double seconds, const std::function<bool(double)> &progress)
{
    QFile file(swfPath);
    if (!file.open(QIODevice::ReadOnly))
        return failure(swfPath, QStringLiteral("无法读取文件"));
    if (file.size() > swf::limits::maxMovieBytes)
        return failure(swfPath, QStringLiteral("文件过大"));
    const swf::ConversionResult parsed = swf::SwfParser::parse(file.readAll());
    if (!parsed.movie)
        return failure(swfPath, QStringLiteral("不是有效的 Flash 动画（%1）").arg(parsed.error));
    const swf::Movie &movie = *parsed.movie;
    const QStringList absent = missingElements();
    if (!absent.isEmpty())
        return failure(
            swfPath,
            QStringLiteral("缺少 GStreamer 组件（%1）").arg(absent.join(QStringLiteral("、"))));

    if (!size.isValid() || size.isEmpty())
        size = swf::SwfRenderer::defaultImageSize(movie);
    // H.264 in 4:2:0 needs even sides.
    size = QSize(std::clamp(size.width() & ~1, 2, swf::limits::maxImageSide),
                 std::clamp(size.height() & ~1, 2, swf::limits::maxImageSide));
    double rate = movie.frameRate;
    // The negated test also catches NaN, so any rate that is not a positive number no greater than
    // limits::swfMaxFrameRate becomes the default.
    if (!(rate > 0) || rate > limits::swfMaxFrameRate)
        rate = limits::swfDefaultFrameRate;
    if (!(seconds > 0))
        seconds = movie.timeline.frameCount / rate;
    seconds = std::min(seconds, double(limits::maxSwfVideoSeconds));
    // Example: 10 seconds at 12 frames per second gives 120 frames; at least 1 frame is always
    // encoded.
    const qint64 frames = std::max<qint64>(1, std::llround(seconds * rate));
    const bool withSound = hasSounds(movie);

    // Every failure after this returns without commit, so the part file is removed and nothing
    // appears at mp4.
    PartFile part(mp4);
    if (!part.ok())
        return failure(swfPath, QStringLiteral("无法写入“%1”").arg(QDir::toNativeSeparators(mp4)));

    QString description = QStringLiteral(
        "appsrc name=vsrc format=time block=true ! videoconvert ! video/x-raw,format=I420 ! "
        "x264enc speed-preset=veryfast pass=qual quantizer=20 ! video/x-h264,profile=high ! "
        "queue ! mp4mux name=mux faststart=true ! filesink name=sink ");
    // The audio queue has no size limits, so audio waiting at the muxer does not block this
    // thread, which must go on to push the matching video frame.
    if (withSound)
        description += QStringLiteral("appsrc name=asrc format=time block=true ! audioconvert ! "
                                      "audioresample ! %1 ! "
                                      "queue max-size-time=0 max-size-buffers=0 "
                                      "max-size-bytes=0 ! mux. ")
                           .arg(aacEncoder());
    MediaPipeline pipeline(description);
    if (!pipeline.isValid())
        return failure(swfPath, pipeline.error());
    pipeline.setProperty("sink", "location", part.path());
    int rateNumerator = 0, rateDenominator = 1;
    // Turns the rate into the fraction used for caps and timestamps; 12 gives 12/1.
    gst_util_double_to_fraction(rate, &rateNumerator, &rateDenominator);
    GstElement *videoSource = pipeline.element("vsrc");
    // BGRx matches the byte order of Format_RGB32 on little-endian machines, whose rows of width ×
    // 4 bytes carry no padding.
    GstCaps *videoCaps = gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, size.width(), "height",
        G_TYPE_INT, size.height(), "framerate", GST_TYPE_FRACTION, rateNumerator, rateDenominator,
        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(videoSource, "caps", videoCaps, nullptr);
    gst_caps_unref(videoCaps);
    GstElement *audioSource = pipeline.element("asrc");
    if (audioSource) {
        GstCaps *audioCaps = gst_caps_new_simple(
            "audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, limits::mixRate,
            "channels", G_TYPE_INT, kChannels, "layout", G_TYPE_STRING, "interleaved", nullptr);
        g_object_set(audioSource, "caps", audioCaps, nullptr);
        gst_caps_unref(audioCaps);
    }
    if (!pipeline.play())
        return failure(swfPath, pipeline.error());

    // One deadline covers both the frame loop and the muxer's finishing run.
    const QDeadlineTimer deadline(
        qint64(1000 * (limits::swfEncodeFixedAllowanceSeconds +
                       limits::swfEncodeSecondsPerVideoSecond * seconds)));
    // Times and sample positions are computed from the frame number rather than summed, so
    // rounding never drifts. At 24 frames per second, sampleAt(1) is 1837 and sampleAt(2) is 3675,
    // so the spans hold 1837 and then 1838 sample frames.
    const auto frameTime = [&](qint64 frame) {
        return GstClockTime(gst_util_uint64_scale(guint64(frame), GST_SECOND * rateDenominator,
                                                  guint64(rateNumerator)));
    };
    const auto sampleAt = [&](qint64 frame) {
        return qint64(gst_util_uint64_scale(guint64(frame),
                                            guint64(limits::mixRate) * guint64(rateDenominator),
                                            guint64(rateNumerator)));
    };

    Mixer mixer(movie);
    swf::SwfPlayer player(parsed.movie, false);
    if (withSound) {
        // The callbacks fire while the player begins or advances, so the mixer already holds a
        // frame's sounds when that frame's audio is mixed.
        player.onStartSound = [&](const swf::SoundCharacter &s, const swf::SoundInfo &info) {
            mixer.start(s, info);
        };
        player.onStopSound = [&](quint16 id) { mixer.stop(id); };
        player.onStopAllSounds = [&] { mixer.stopAll(); };
        player.onStreamBlock = [&](const QByteArray &) {
            // currentFrame() minus one is passed as the 0-based frame that streamReached expects.
            mixer.streamReached(player.currentFrame() - 1);
        };
    }
    player.begin();
    swf::SwfRenderer renderer;
    for (qint64 frame = 0; frame < frames; ++frame) {
        // Frame 0 is the state after begin(); each later frame first advances the player one step.
        if (frame > 0)
            player.advance();
        QImage image = renderer.renderImage(player, size);
        if (image.isNull())
            return failure(swfPath, QStringLiteral("画面尺寸过大"));
        image.convertTo(QImage::Format_RGB32);
        const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()),
                               image.sizeInBytes());
        if (audioSource) {
            const qint64 from = sampleAt(frame), to = sampleAt(frame + 1);
            // If the pipeline has failed, the video check below reports its error instead.
            if (!push(audioSource, mixer.mix(to - from), frameTime(frame),
                      frameTime(frame + 1) - frameTime(frame)) &&
                !pipeline.failed())
                return failure(swfPath, QStringLiteral("编码中断"));
        }
        if (!push(videoSource, bytes, frameTime(frame), frameTime(frame + 1) - frameTime(frame)) ||
            pipeline.failed())
            return failure(swfPath, QStringLiteral("编码失败（%1）").arg(pipeline.error()));
        // The frame loop reports up to 0.95; the rest is left for the muxer's finish.
        if (progress && !progress(0.95 * double(frame + 1) / double(frames)))
            return failure(swfPath, QStringLiteral("转换已取消"));
        if (deadline.hasExpired())
            return failure(swfPath, QStringLiteral("转换超时"));
    }
    GstFlowReturn flow = GST_FLOW_OK;
    // End-of-stream on both sources lets mp4mux finish and write its index; the file is not
    // complete before that.
    g_signal_emit_by_name(videoSource, "end-of-stream", &flow);
    if (audioSource)
        g_signal_emit_by_name(audioSource, "end-of-stream", &flow);
    const MediaPipeline::Outcome outcome =
        pipeline.runToEnd(deadline, 0, [&](double) { return !progress || progress(0.95); });
    switch (outcome) {
    case MediaPipeline::Outcome::Finished:
        break;
    case MediaPipeline::Outcome::Cancelled:
        return failure(swfPath, QStringLiteral("转换已取消"));
    case MediaPipeline::Outcome::TimedOut:
        return failure(swfPath, QStringLiteral("转换超时"));
    case MediaPipeline::Outcome::Failed:
        return failure(swfPath, QStringLiteral("编码失败（%1）").arg(pipeline.error()));
    }
    if (!part.commit())
        return failure(swfPath, QStringLiteral("无法写入“%1”").arg(QDir::toNativeSeparators(mp4)));
    if (progress)
        progress(1);
    return {};
}

} // namespace velunar::media
