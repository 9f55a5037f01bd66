// Media for browsers: each source format is copied or converted into a file that decodes, in the
// right container and codecs, as long as the source; broken files are named; a cancelled or failed
// conversion leaves nothing behind.

#include "mediafixtures_helper.h"

#include "media/mediatranscoder.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velunar::media::MediaTranscoder;
using Target = MediaTranscoder::Target;

namespace {

// What ffprobe finds in a file.
struct Probed {
    // ffprobe's format_name can list several names separated by commas, which is why the checks
    // use contains.
    QString container;
    QStringList codecs; // one per stream, in order
    // Seconds, parsed from the text field; 0 when the field is absent.
    double duration = 0;
    // Filled from the last video stream; stays empty for sound.
    QSize size;
    QString pixelFormat;
};

// Returns nullopt when ffprobe fails to finish within 30 s or exits nonzero. Otherwise the JSON
// output's format and streams fill a Probed.
std::optional<Probed> probe(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-show_format", "-show_streams", "-of", "json", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Probed probed;
    probed.container = root["format"].toObject()["format_name"].toString();
    probed.duration = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue &v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        probed.codecs << s["codec_name"].toString();
        if (s["codec_type"].toString() == "video") {
            probed.size = QSize(s["width"].toInt(), s["height"].toInt());
            probed.pixelFormat = s["pix_fmt"].toString();
        }
    }
    return probed;
}

// ffmpeg makes the few sources the shared fixture helper has no recipe for.
QString makeWithFfmpeg(const QString &path, const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} +
                                          arguments + QStringList{path});
    // An empty path tells the caller ffmpeg failed.
    return p.waitForFinished(30000) && p.exitCode() == 0 ? path : QString();
}

QStringList leftovers(const QDir &dir)
{
    // Files named *.part, hidden ones included, are what a conversion must never leave behind.
    return dir.entryList(QStringList{"*.part"}, QDir::Files | QDir::Hidden);
}

bool toolsPresent()
{
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty() &&
           !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(MediaTranscoder, EveryFormatBecomesWhatBrowsersPlay)
{
    if (!toolsPresent())
        GTEST_SKIP() << "ffmpeg/ffprobe are not installed (scripts/setup installs them)";
    QTemporaryDir dir;
    const QString tone = "sine=frequency=440:duration=0.5";
    const QString picture = "testsrc=size=160x128:rate=25:duration=0.5";

    struct Case {
        QString extension;
        Target target;
        QString container; // part of ffprobe's format name
        QStringList codecs;
    };
    const Case cases[] = {
        {"wav", Target::Copy, "wav", {"pcm_s16le"}},
        {"mp3", Target::Copy, "mp3", {"mp3"}},
        {"wma", Target::Mp3, "mp3", {"mp3"}},
        {"mid", Target::Mp3, "mp3", {"mp3"}},
        {"rmi", Target::Mp3, "mp3", {"mp3"}},
        {"avi", Target::Mp4, "mp4", {"h264", "aac"}},
        {"wmv", Target::Mp4, "mp4", {"h264", "aac"}},
        {"asf", Target::Mp4, "mp4", {"h264", "aac"}},
        {"mpg", Target::Mp4, "mp4", {"h264", "aac"}},
        {"mpeg", Target::Mp4, "mp4", {"h264", "aac"}},
        {"mov", Target::Mp4, "mp4", {"h264", "aac"}},
        {"rm", Target::Mp4, "mp4", {"h264", "aac"}},
        {"rmvb", Target::Mp4, "mp4", {"h264", "aac"}},
    };
    // Missing GStreamer elements for either target skip the whole test rather than fail it.
    const QStringList missing = MediaTranscoder::missingElements(Target::Mp3) +
                                MediaTranscoder::missingElements(Target::Mp4);
    if (!missing.isEmpty())
        GTEST_SKIP() << "GStreamer lacks " << missing.join(", ").toStdString()
                     << " (scripts/setup installs it)";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        QString why;
        // Each case writes source.<ext>; the different extensions keep the cases from overwriting
        // each other.
        const QString src = mediafixtures::make(dir.path(), "source", c.extension, &why);
        ASSERT_FALSE(src.isEmpty()) << why.toStdString();
        ASSERT_EQ(MediaTranscoder::targetFor(src), c.target);
        const QString dst = dir.filePath("out-" + c.extension);
        double last = -1;
        bool monotonic = true;
        MediaTranscoder transcoder;
        // Each progress value must be at least the previous one and at most 1; returning true lets
        // the conversion go on.
        const QString error = transcoder.convert(src, dst, c.target, [&](double p) {
            monotonic = monotonic && p >= last && p <= 1;
            last = p;
            return true;
        });
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(monotonic);
        // The MIDI fixture is three notes of half a beat at 120 beats a minute (ffprobe cannot
        // read MIDI).
        const bool midi = c.extension == "mid" || c.extension == "rmi";
        // For MIDI the expected duration is fixed at 1.0 s, so with the 0.25 s tolerance below the
        // output must last 0.75 to 1.25 s.
        const auto in = midi ? std::optional<Probed>(Probed{"", {}, 1.0, {}, ""}) : probe(src);
        const auto out = probe(dst);
        ASSERT_TRUE(in && out);
        EXPECT_TRUE(out->container.contains(c.container)) << out->container.toStdString();
        EXPECT_EQ(out->codecs, c.codecs);
        EXPECT_NEAR(out->duration, in->duration, 0.25);
        if (c.target == Target::Copy)
            EXPECT_EQ(bytesOf(dst), bytesOf(src));
        if (c.target == Target::Mp4) {
            EXPECT_EQ(out->size, QSize(mediafixtures::kVideoWidth, mediafixtures::kVideoHeight));
            EXPECT_EQ(out->pixelFormat, "yuv420p");
        }
    }
    // After all thirteen conversions, no .part file may remain in the folder.
    EXPECT_TRUE(leftovers(QDir(dir.path())).isEmpty());

    // mp4 is decided by its video codec; odd picture sides become even.
    const QString h264 =
        makeWithFfmpeg(dir.filePath("h264.mp4"), {"-f", "lavfi", "-i", picture, "-c:v", "libx264"});
    const QString mpeg4 = makeWithFfmpeg(
        dir.filePath("mpeg4.mp4"),
        {"-f", "lavfi", "-i", "testsrc=size=161x121:rate=25:duration=0.5", "-c:v", "mpeg4"});
    const QString webm =
        makeWithFfmpeg(dir.filePath("a.webm"), {"-f", "lavfi", "-i", picture, "-c:v", "libvpx"});
    ASSERT_FALSE(h264.isEmpty() || mpeg4.isEmpty() || webm.isEmpty());
    // An h264 mp4 and a webm are copied as they are, while an mp4 with mpeg4 video is converted.
    EXPECT_EQ(MediaTranscoder::targetFor(h264), Target::Copy);
    EXPECT_EQ(MediaTranscoder::targetFor(webm), Target::Copy);
    ASSERT_EQ(MediaTranscoder::targetFor(mpeg4), Target::Mp4);
    MediaTranscoder transcoder;
    const QString converted = dir.filePath("mpeg4-converted.mp4");
    ASSERT_EQ(transcoder.convert(mpeg4, converted, Target::Mp4), QString());
    const auto out = probe(converted);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->codecs, QStringList{"h264"});
    // The 161x121 source comes out as 160x120: each odd side loses one pixel.
    EXPECT_EQ(out->size, QSize(160, 120));
}

TEST(MediaTranscoder, PicturesBecomePngKeepingTheLargestIconImage)
{
    QTemporaryDir dir;
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(Qt::red);
    QImage large(48, 32, QImage::Format_ARGB32);
    // Half-transparent blue, so the final check of blue 255 tells the large picture from the red
    // small one.
    large.fill(QColor(0, 0, 255, 128));
    ASSERT_TRUE(large.save(dir.filePath("a.bmp")));
    // An icon with two pictures, written by hand (Qt writes one picture per file); a cursor is
    // the same with type 2.
    const auto icon = [&](quint16 type) {
        QByteArray out;
        const auto u16 = [&](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
        const auto u32 = [&](quint32 v) {
            u16(quint16(v & 0xffff));
            u16(quint16(v >> 16));
        };
        QList<QByteArray> pngs;
        for (const QImage &image : {small, large}) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            pngs << png;
        }
        // Header: a zero, the type (1 for the icon, 2 for the cursor) and a count of two pictures.
        u16(0), u16(type), u16(2);
        // Data starts after the 6-byte header and two 16-byte entries, so the first PNG sits at 38
        // and the second at 38 plus the first's size.
        quint32 offset = 6 + 2 * 16;
        for (int i = 0; i < 2; ++i) {
            const QImage &image = i == 0 ? small : large;
            // Each entry holds one byte each of width and height, two zero bytes, then two 16-bit
            // fields, the PNG's size and its offset.
            out.append(char(image.width())).append(char(image.height())).append('\0').append('\0');
            u16(1), u16(32), u32(quint32(pngs[i].size())), u32(offset);
            offset += quint32(pngs[i].size());
        }
        return out + pngs[0] + pngs[1];
    };
    for (const auto &[name, bytes] : {std::pair{"a.ico", icon(1)}, std::pair{"a.cur", icon(2)}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The BMP holds only the large picture while the icon and cursor hold both. Each output must
    // still be 48x32, so the larger picture is the one kept.
    for (const QString name : {"a.bmp", "a.ico", "a.cur"}) {
        SCOPED_TRACE(name.toStdString());
        const QString src = dir.filePath(name);
        ASSERT_EQ(MediaTranscoder::targetFor(src), Target::Png);
        const QString dst = dir.filePath(name + ".png");
        MediaTranscoder transcoder;
        ASSERT_EQ(transcoder.convert(src, dst, Target::Png), QString());
        QImage out;
        ASSERT_TRUE(out.load(dst, "PNG"));
        EXPECT_EQ(out.size(), large.size());
        EXPECT_EQ(out.pixelColor(5, 5).blue(), 255);
    }
}

TEST(MediaTranscoder, ABrokenFileIsNamedAndLeavesNothing)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Sixteen bytes of RIFF header with an AVI type, then 3000 filler bytes that decode to
    // nothing.
    QByteArray riffJunk("RIFF\x00\x10\x00\x00"
                        "AVI LIST",
                        16);
    riffJunk += QByteArray(3000, '\x13');
    // The cases are a broken container, text, a truncated MIDI, a false BMP, a file that does not
    // exist and an unknown extension; the first name has a blank and non-ASCII characters.
    const QString cases[] = {
        write("坏 视频.avi", riffJunk),
        write("text.wma", "this is not sound"),
        write("junk.mid", "MThd\x00\x00\x00\x06 junk"),
        write("junk.bmp", "BM not a picture"),
        dir.filePath("missing.rmvb"),
        write("odd.xyz", "?"),
    };
    for (const QString &src : cases) {
        SCOPED_TRACE(src.toStdString());
        const QString dst = dir.filePath("out");
        MediaTranscoder transcoder;
        // The target comes from targetFor, whatever it returns for each case.
        const QString why = transcoder.convert(src, dst, MediaTranscoder::targetFor(src));
        // The message must name the source with native separators, fit on one line and leave no
        // output file.
        EXPECT_TRUE(why.contains(QDir::toNativeSeparators(src))) << why.toStdString();
        EXPECT_FALSE(why.contains('\n'));
        EXPECT_FALSE(QFile::exists(dst));
    }
    EXPECT_TRUE(leftovers(QDir(dir.path())).isEmpty());
}

TEST(MediaTranscoder, CancelStopsWithinASecondAndLeavesNothing)
{
    if (!toolsPresent())
        GTEST_SKIP() << "ffmpeg/ffprobe are not installed (scripts/setup installs them)";
    if (!MediaTranscoder::missingElements(Target::Mp4).isEmpty())
        GTEST_SKIP() << "GStreamer lacks the mp4 encoders (scripts/setup installs them)";
    QTemporaryDir dir;
    // Thirty seconds of video make the conversion long enough to cancel partway.
    const QString src = makeWithFfmpeg(
        dir.filePath("long.avi"),
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30", "-f", "lavfi", "-i",
         "sine=duration=30", "-shortest", "-c:v", "mpeg4", "-q:v", "10", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(src.isEmpty());
    // A file already at the destination stays as it was.
    const QString dst = dir.filePath("long.mp4");
    {
        QFile f(dst);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QElapsedTimer sinceCancel;
    MediaTranscoder transcoder;
    // Once progress passes 0.02, the timer starts and the callback returns false from then on,
    // asking the conversion to stop.
    const QString why = transcoder.convert(src, dst, Target::Mp4, [&](double p) {
        if (p > 0.02 && !sinceCancel.isValid())
            sinceCancel.start();
        return !sinceCancel.isValid();
    });
    ASSERT_TRUE(sinceCancel.isValid()) << "progress never moved";
    // convert must return within a second of the first refusal.
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_TRUE(why.contains("long.avi")) << why.toStdString();
    // Cancelling must neither replace the earlier file nor leave a .part file.
    EXPECT_EQ(bytesOf(dst), QByteArray("old"));
    EXPECT_TRUE(leftovers(QDir(dir.path())).isEmpty());
}
