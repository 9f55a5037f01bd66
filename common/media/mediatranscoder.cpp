/*
 * Prepares a file for browsers: it copies the file unchanged, re-encodes it to MP3 or to H.264
 * with AAC in MP4, or rewrites an image as PNG. targetFor() picks the target from the suffix,
 * probing the streams of an MP4. convert() checks the source and the GStreamer elements the target
 * needs, then hands off to copyFile(), toPng() or transcode(). transcode() builds a pipeline from
 * named elements, sets file names as properties, and writes through a PartFile committed only
 * after a complete, non-empty run. Every failure returns one message naming the source; success
 * returns empty text.
 */
#include "media/mediatranscoder.h"

#include "media/mediapipeline.h"
#include "media/partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gst/gst.h>

#include <algorithm>

namespace velunar::media {

namespace {

// The AAC encoders tried in turn: libav's, then the VisualOn one of the "bad" set.
const QStringList kAacEncoders = {QStringLiteral("avenc_aac"), QStringLiteral("voaacenc")};

// Native separators, so messages show the path in the platform's own form.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool isMidi(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mid") || suffix == QLatin1String("midi") ||
           suffix == QLatin1String("rmi");
}

QString aacEncoder()
{
    // The first encoder GStreamer can make is used; the result is empty when neither can be made.
    for (const QString &name : kAacEncoders)
        if (MediaPipeline::missing({name}).isEmpty())
            return name;
    return {};
}

// What a file holds, as GStreamer's parsers see it before decoding.
struct Streams {
    bool ok = false;
    bool hasAudio = false;
    bool hasVideo = false;
    QString videoCodec; // the caps name, "video/x-h264"
};

// decodebin calls this before autoplugging each stream; it always returns TRUE, so decoding
// continues whatever the caps.
gboolean onAutoplugContinue(GstElement *, GstPad *, GstCaps *caps, gpointer data)
{
    // The last coded picture stream met before decoding names the video codec (the ones
    // before it are containers, "video/quicktime" and the like).
    auto *streams = static_cast<Streams *>(data);
    if (caps && gst_caps_get_size(caps) > 0) {
        const QString name =
            QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
        // Raw video is decoded output, not a codec, so it never overwrites the recorded name.
        if (name.startsWith(QLatin1String("video/")) && name != QLatin1String("video/x-raw"))
            streams->videoCodec = name;
    }
    return TRUE;
}

// Called for each decoded stream decodebin exposes. It sets the stream's kind from the first
// structure of its caps, using the current caps when there are any and otherwise the caps the pad
// can produce.
void onProbedPad(GstElement *decoder, GstPad *pad, gpointer data)
{
    auto *streams = static_cast<Streams *>(data);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    if (caps && gst_caps_get_size(caps) > 0) {
        const QString name =
            QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
        if (name.startsWith(QLatin1String("video/")))
            streams->hasVideo = true;
        else if (name.startsWith(QLatin1String("audio/")))
            streams->hasAudio = true;
    }
    if (caps)
        gst_caps_unref(caps);
    // Every stream goes somewhere, so the pipeline can preroll.
    GstElement *bin = GST_ELEMENT(gst_element_get_parent(decoder));
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (bin && sink) {
        gst_bin_add(GST_BIN(bin), sink);
        // The sink joins a pipeline that is already changing state, so it is brought to the
        // parent's state to accept data during preroll.
        gst_element_sync_state_with_parent(sink);
        GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    }
    if (bin)
        gst_object_unref(bin);
}

// Prerolls a decodebin for the file into fake sinks, within the fixed allowance, and reports which
// kinds of streams appeared. ok needs a finished preroll and at least one audio or video stream.
// Nothing is written.
Streams probeStreams(const QString &path)
{
    Streams streams;
    MediaPipeline pipeline(QStringLiteral("filesrc name=src ! decodebin name=dec"));
    if (!pipeline.isValid())
        return streams;
    pipeline.setProperty("src", "location", path);
    // Both handlers get the address of the local streams, which stays valid because the pipeline
    // is stopped and destroyed before this function returns.
    g_signal_connect(pipeline.element("dec"), "autoplug-continue", G_CALLBACK(onAutoplugContinue),
                     &streams);
    g_signal_connect(pipeline.element("dec"), "pad-added", G_CALLBACK(onProbedPad), &streams);
    streams.ok = pipeline.preroll(QDeadlineTimer(limits::transcodeFixedAllowanceSeconds * 1000),
                                  {}) == MediaPipeline::Outcome::Finished &&
                 (streams.hasAudio || streams.hasVideo);
    pipeline.stop();
    return streams;
}

// Links each decoded stream to the branch made for its kind ("vq" for pictures, "aq" for
// sound); streams without a branch, or beyond the first of a kind, are dropped.
void onDecodedPad(GstElement *decoder, GstPad *pad, gpointer)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s =
        caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const QString name = s ? QString::fromUtf8(gst_structure_get_name(s)) : QString();
    GstElement *bin = GST_ELEMENT(gst_element_get_parent(decoder));
    GstElement *branch = nullptr;
    // Branches are found by name: "vq" exists only when a video branch was appended, and "aq" only
    // when an audio branch was.
    if (bin && name.startsWith(QLatin1String("video/")))
        branch = gst_bin_get_by_name(GST_BIN(bin), "vq");
    else if (bin && name.startsWith(QLatin1String("audio/")))
        branch = gst_bin_get_by_name(GST_BIN(bin), "aq");
    GstPad *target = branch ? gst_element_get_static_pad(branch, "sink") : nullptr;
    // An already linked branch means this is a second stream of that kind, so it goes to a fake
    // sink instead.
    if (target && gst_pad_is_linked(target)) {
        gst_object_unref(target);
        target = nullptr;
    }
    if (target && name.startsWith(QLatin1String("video/"))) {
        // H.264 in 4:2:0 needs even sides: the picture is scaled by at most one pixel.
        int width = 0, height = 0;
        GstElement *sizeFilter = gst_bin_get_by_name(GST_BIN(bin), "vcaps");
        if (sizeFilter && gst_structure_get_int(s, "width", &width) &&
            gst_structure_get_int(s, "height", &height) && width > 1 && height > 1) {
            GstCaps *even = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420",
                                                "width", G_TYPE_INT, width & ~1, "height",
                                                G_TYPE_INT, height & ~1, nullptr);
            g_object_set(sizeFilter, "caps", even, nullptr);
            gst_caps_unref(even);
        }
        if (sizeFilter)
            gst_object_unref(sizeFilter);
    }
    // A stream with no branch, such as a kind not transcoded or a second stream of a kind, is
    // drained into a fake sink so the pipeline can still preroll.
    if (!target && bin) {
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        if (sink) {
            gst_bin_add(GST_BIN(bin), sink);
            gst_element_sync_state_with_parent(sink);
            target = gst_element_get_static_pad(sink, "sink");
        }
    }
    if (target) {
        gst_pad_link(pad, target);
        gst_object_unref(target);
    }
    if (branch)
        gst_object_unref(branch);
    if (bin)
        gst_object_unref(bin);
    if (caps)
        gst_caps_unref(caps);
}

// Each branch starts at the named queue that onDecodedPad links to and ends at "mux.", a request
// pad on the element named mux in the description it is appended to.
QString videoBranch()
{
    // yuv420p H.264 at a quality setting (not a bit rate), quick to make.
    return QStringLiteral("queue name=vq ! videoconvert ! videoscale ! "
                          "capsfilter name=vcaps caps=video/x-raw,format=I420 ! "
                          "x264enc speed-preset=veryfast pass=qual quantizer=23 ! "
                          "video/x-h264,profile=high ! queue ! mux. ");
}

QString audioBranch(const QString &encoder)
{
    // The queue after the encoder has every limit off, so it never fills and blocks the audio path
    // while the muxer waits on the other stream.
    return QStringLiteral("queue name=aq ! audioconvert ! audioresample ! %1 ! "
                          "queue max-size-time=0 max-size-buffers=0 max-size-bytes=0 ! mux. ")
        .arg(encoder);
}

QString mp3Encoder()
{
    // A constant 128 kbit/s stream, ending at the element named sink whose location transcode()
    // sets.
    return QStringLiteral("audioconvert ! audioresample ! "
                          "lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink name=sink");
}

// The music of a RIFF MIDI file (.rmi): the Standard MIDI data of its "data" chunk.
QByteArray riffMidiData(const QByteArray &bytes)
{
    // Anything that is not RIFF with the form type RMID at bytes 8 to 11 is returned whole and is
    // then read as Standard MIDI.
    if (!bytes.startsWith("RIFF") || bytes.mid(8, 4) != "RMID")
        return bytes;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        // Chunk sizes are little-endian 32-bit: the bytes 10 02 00 00 give 0x210 = 528.
        const quint32 size = quint8(bytes[at + 4]) | quint8(bytes[at + 5]) << 8 |
                             quint8(bytes[at + 6]) << 16 | quint32(quint8(bytes[at + 7])) << 24;
        if (id == "data")
            return bytes.mid(at + 8, qsizetype(std::min<quint32>(size, quint32(bytes.size()))));
        // Chunks are padded to an even length: an odd size 7 advances by 8 + 7 + 1 = 16 bytes.
        at += 8 + qsizetype(size) + (size & 1);
    }
    // Without a data chunk the result is empty, which transcode() reports as not MIDI.
    return {};
}

QString failure(const QString &src, const QString &why)
{
    return QStringLiteral("无法转换“%1”：%2").arg(shown(src), why);
}

// Finished has no reason and gives empty text; Failed adds the pipeline's first error line.
QString reasonFor(MediaPipeline::Outcome outcome, const MediaPipeline &pipeline)
{
    switch (outcome) {
    case MediaPipeline::Outcome::Cancelled:
        return QStringLiteral("转换已取消");
    case MediaPipeline::Outcome::TimedOut:
        return QStringLiteral("转换超时，文件可能已损坏");
    case MediaPipeline::Outcome::Failed:
        return QStringLiteral("文件已损坏或格式不受支持（%1）").arg(pipeline.error());
    case MediaPipeline::Outcome::Finished:
        break;
    }
    return {};
}

} // namespace

MediaTranscoder::Target MediaTranscoder::targetFor(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Formats that browsers show directly are copied unchanged.
    static const QStringList copied = {"jpg", "jpeg", "png", "gif", "mp3", "wav", "webm"};
    static const QStringList toMp3 = {"wma", "mid", "midi", "rmi"};
    static const QStringList toMp4 = {"avi", "wmv", "asf", "mpg", "mpeg", "mov", "rm", "rmvb"};
    static const QStringList toPng = {"bmp", "ico", "cur"};
    if (copied.contains(suffix))
        return Target::Copy;
    if (suffix == QLatin1String("mp4")) {
        // Browsers play H.264 only; a file that cannot be read is converted, so its failure
        // is reported by name.
        const Streams streams = probeStreams(path);
        // A sound-only MP4 also counts as playable; a file whose probe fails goes to Mp4, and the
        // conversion reports its failure.
        const bool playable = streams.ok && (!streams.hasVideo ||
                                             streams.videoCodec == QLatin1String("video/x-h264"));
        return playable ? Target::Copy : Target::Mp4;
    }
    if (toMp3.contains(suffix))
        return Target::Mp3;
    if (toMp4.contains(suffix))
        return Target::Mp4;
    if (toPng.contains(suffix))
        return Target::Png;
    return Target::Unsupported;
}

QString MediaTranscoder::targetSuffix(Target target)
{
    switch (target) {
    case Target::Mp3:
        return QStringLiteral("mp3");
    case Target::Mp4:
        return QStringLiteral("mp4");
    case Target::Png:
        return QStringLiteral("png");
    case Target::Copy:
    case Target::Unsupported:
        break;
    }
    return {};
}

QStringList MediaTranscoder::missingElements(Target target)
{
    switch (target) {
    case Target::Mp3:
        // One list covers every MP3 source, so the MIDI elements are required even for a wma file.
        return MediaPipeline::missing(
            {"decodebin", "audioconvert", "audioresample", "lamemp3enc", "midiparse", "fluiddec"});
    case Target::Mp4: {
        QStringList absent =
            MediaPipeline::missing({"decodebin", "parsebin", "videoconvert", "videoscale",
                                    "x264enc", "mp4mux", "audioconvert", "audioresample"});
        // When neither AAC encoder exists, the report names the first one.
        if (aacEncoder().isEmpty())
            absent.append(kAacEncoders.first());
        return absent;
    }
    case Target::Copy:
    case Target::Png:
    case Target::Unsupported:
        break;
    }
    return {};
}

QString MediaTranscoder::convert(const QString &src, const QString &dst, Target target,
                                 const std::function<bool(double)> &progress)
{
    if (!QFileInfo(src).isFile())
        return failure(src, QStringLiteral("文件不存在"));
    if (target == Target::Unsupported)
        return failure(src, QStringLiteral("不支持此文件格式"));
    // Writing onto the source would replace it before or while it is read.
    if (QFileInfo(src).absoluteFilePath() == QFileInfo(dst).absoluteFilePath())
        return failure(src, QStringLiteral("源文件与目标文件相同"));
    const QStringList absent = missingElements(target);
    if (!absent.isEmpty())
        return failure(
            src,
            QStringLiteral("缺少 GStreamer 组件（%1）").arg(absent.join(QStringLiteral("、"))));
    // Asking progress for 0 before any work lets a caller cancel even a copy or a PNG conversion.
    if (progress && !progress(0))
        return failure(src, QStringLiteral("转换已取消"));
    if (target == Target::Copy)
        return copyFile(src, dst, progress);
    if (target == Target::Png)
        return toPng(src, dst);
    return transcode(src, dst, target, progress);
}

QString MediaTranscoder::copyFile(const QString &src, const QString &dst,
                                  const std::function<bool(double)> &progress)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return failure(src, QStringLiteral("无法读取文件"));
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly))
        return failure(src, QStringLiteral("无法写入“%1”").arg(shown(dst)));
    // The total is at least 1, so the division stays defined; an empty file gives no chunk and no
    // progress call.
    const qint64 total = std::max<qint64>(1, in.size());
    qint64 done = 0;
    QByteArray chunk;
    // The file is read in 1 MiB chunks, and progress is reported after each one.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return failure(src, QStringLiteral("无法写入“%1”").arg(shown(dst)));
        done += chunk.size();
        if (progress && !progress(double(done) / double(total))) {
            // QSaveFile writes to a temporary file, and cancelWriting() means the commit never
            // replaces dst.
            out.cancelWriting();
            return failure(src, QStringLiteral("转换已取消"));
        }
    }
    // A read error also yields an empty chunk and ends the loop, so the error is checked after it.
    if (in.error() != QFileDevice::NoError)
        return failure(src, QStringLiteral("无法读取文件"));
    if (!out.commit())
        return failure(src, QStringLiteral("无法写入“%1”").arg(shown(dst)));
    return {};
}

QString MediaTranscoder::toPng(const QString &src, const QString &dst)
{
    // An icon or cursor file holds several pictures: the largest is kept.
    QImageReader reader(src);
    QImage best;
    // At least one read is tried even when the reader reports no image count.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        // Pixel counts are compared in 64 bits: 256×256 = 65536 beats 48×48 = 2304. With equal
        // counts the earlier image is kept.
        if (!image.isNull() &&
            qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
            best = image;
    }
    if (best.isNull())
        return failure(src, QStringLiteral("文件已损坏或不是图片（%1）").arg(reader.errorString()));
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly) || !best.save(&out, "PNG") || !out.commit())
        return failure(src, QStringLiteral("无法写入“%1”").arg(shown(dst)));
    return {};
}

QString MediaTranscoder::transcode(const QString &src, const QString &dst, Target target,
                                   const std::function<bool(double)> &progress)
{
    // Output goes to part.path(), and commit() is called only after a finished, non-empty run.
    PartFile part(dst);
    if (!part.ok())
        return failure(src, QStringLiteral("无法写入“%1”").arg(shown(dst)));

    QString input = src;
    // A QTemporaryFile removes its file when destroyed; it is declared before the pipeline, so it
    // outlives it.
    QTemporaryFile midiCopy;
    QString description;
    if (target == Target::Mp3 && isMidi(src)) {
        // MIDI is played by the fluidsynth synthesiser; a RIFF MIDI file is given the music
        // it wraps.
        QFile file(src);
        if (!file.open(QIODevice::ReadOnly))
            return failure(src, QStringLiteral("无法读取文件"));
        // Reading one byte past the limit detects an over-long file: a file exactly at the limit
        // passes, and one byte more fails.
        const QByteArray music = riffMidiData(file.read(limits::maxMidiBytes + 1));
        if (music.isEmpty() || music.size() > limits::maxMidiBytes)
            return failure(src, QStringLiteral("文件已损坏或不是 MIDI 音乐"));
        // Only a RIFF file shrinks when unwrapped; then its music is written to a temporary copy,
        // and a plain Standard MIDI file is read in place.
        if (music.size() != file.size()) {
            if (!midiCopy.open() || midiCopy.write(music) != music.size())
                return failure(src, QStringLiteral("无法写入临时文件"));
            midiCopy.close();
            input = midiCopy.fileName();
        }
        description =
            QStringLiteral("filesrc name=src ! midiparse ! fluiddec name=synth ! ") + mp3Encoder();
    } else if (target == Target::Mp3) {
        // The queue named aq is left unlinked in the description. onDecodedPad links the decoded
        // sound to it, and any picture stream goes to a fake sink because no vq exists.
        description = QStringLiteral("filesrc name=src ! decodebin name=dec "
                                     "queue name=aq ! ") +
                      mp3Encoder();
    } else {
        const Streams streams = probeStreams(src);
        if (!streams.ok)
            return failure(src, QStringLiteral("文件已损坏或格式不受支持"));
        // The muxer and the file sink come first. A branch is appended only for each kind of
        // stream found, so mp4mux gets no pad for an absent stream; faststart puts the index at
        // the front of the file.
        description = QStringLiteral("filesrc name=src ! decodebin name=dec "
                                     "mp4mux name=mux faststart=true ! filesink name=sink ");
        if (streams.hasVideo)
            description += videoBranch();
        if (streams.hasAudio)
            description += audioBranch(aacEncoder());
    }

    MediaPipeline pipeline(description);
    if (!pipeline.isValid())
        return failure(src, pipeline.error());
    // Only the MIDI description has an element named synth, so the other pipelines skip this step.
    if (GstElement *synth = pipeline.element("synth")) {
        // The small General MIDI soundfont the player carries, when it is there: the large
        // ones take seconds to load for every file.
        const QString font = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("sounds/sf2/TimGM6mb.sf2"));
        if (!font.isEmpty())
            g_object_set(synth, "soundfont", QFile::encodeName(font).constData(), nullptr);
    }
    pipeline.setProperty("src", "location", input);
    pipeline.setProperty("sink", "location", part.path());
    // Only the decodebin descriptions have dec; the MIDI chain is linked in the description
    // itself.
    if (GstElement *decoder = pipeline.element("dec"))
        g_signal_connect(decoder, "pad-added", G_CALLBACK(onDecodedPad), nullptr);

    // Preroll gets the fixed allowance alone, because the length is not known until the pipeline
    // has prerolled.
    const QDeadlineTimer start(limits::transcodeFixedAllowanceSeconds * 1000);
    MediaPipeline::Outcome outcome = pipeline.preroll(start, progress);
    if (outcome != MediaPipeline::Outcome::Finished)
        return failure(src, reasonFor(outcome, pipeline));
    // The time allowed grows with the length; a file whose length is unknown gets the
    // allowance of the longest media.
    const double length = std::min(pipeline.duration(), double(limits::maxMediaSeconds));
    const double budget = limits::transcodeFixedAllowanceSeconds +
                          limits::transcodeSecondsPerMediaSecond *
                              (length > 0 ? length : double(limits::unknownLengthSeconds));
    outcome = pipeline.runToEnd(QDeadlineTimer(qint64(budget * 1000)), length, progress);
    if (outcome != MediaPipeline::Outcome::Finished)
        return failure(src, reasonFor(outcome, pipeline));
    // A run that ends normally but wrote nothing, because no stream reached the encoder, is not
    // committed.
    if (QFileInfo(part.path()).size() == 0)
        return failure(src, QStringLiteral("文件中没有可转换的内容"));
    if (!part.commit())
        return failure(src, QStringLiteral("无法写入“%1”").arg(shown(dst)));
    // The final 1 is reported only after commit() has succeeded.
    if (progress)
        progress(1);
    return {};
}

} // namespace velunar::media
