// Flash movies as video: velunar-cli swf-to-video makes an H.264 mp4 with one frame per movie
// frame at the stage size whose pictures match swf-render, and the movie's sounds at the time
// its timeline starts them; a cancelled encoding leaves nothing behind.

#include "swfwriter_helper.h"

#include "media/swfvideoencoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace swftest;
using velunar::media::SwfVideoEncoder;

namespace {

// exitCode stays at -1 when the process does not finish within the wait, so every caller's
// exit-code check fails instead of passing on a hung or missing program.
struct Ran {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program and waits up to five minutes. On timeout it returns at once with exit code -1 and
// empty outputs, without reading whatever the process wrote so far.
Ran run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Ran r;
    if (!p.waitForFinished(300000))
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The path to the command-line tool is fixed at build time from VELUNAR_BIN_DIR, so the tests run
// the binary built beside them and not one found on PATH.
Ran cli(const QStringList &args)
{
    return run(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
}

// codecs holds one name per stream in stream order, so a video with a sound track gives {"h264",
// "aac"}. The other fields come only from the video stream and stay empty or zero when there is
// none.
struct VideoFacts {
    QStringList codecs;
    QSize size;
    QString pixelFormat;
    int frames = 0;
    double duration = 0;
};

VideoFacts probe(const QString &path)
{
    // -count_frames makes ffprobe decode the whole video so that nb_read_frames is a real count
    // rather than a value taken from the container header.
    const Ran r = run("ffprobe", {"-v", "error", "-count_frames", "-show_format", "-show_streams",
                                  "-of", "json", path});
    VideoFacts facts;
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    // ffprobe's JSON gives duration and frame counts as strings, hence toString() before the
    // number conversion. A missing field therefore becomes 0 and not an error.
    facts.duration = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue &v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        facts.codecs << s["codec_name"].toString();
        if (s["codec_type"].toString() == "video") {
            facts.size = QSize(s["width"].toInt(), s["height"].toInt());
            facts.pixelFormat = s["pix_fmt"].toString();
            facts.frames = s["nb_read_frames"].toString().toInt();
        }
    }
    return facts;
}

// The share of pixels of a and b whose channels all differ by at most tolerance.
double closeShare(const QImage &a, const QImage &b, int tolerance)
{
    // A size mismatch or a null image counts as no match at all, so a failed render or decode
    // fails the callers' > 0.95 check. For example, 9,600 close pixels of 10,000 give 0.96.
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 close = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            close += std::abs(qRed(p) - qRed(q)) <= tolerance &&
                     std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                     std::abs(qBlue(p) - qBlue(q)) <= tolerance;
        }
    return double(close) / double(x.width() * x.height());
}

bool toolsPresent()
{
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty() &&
           !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

// GStreamer's elements are checked first, then the external tools. An empty result means
// everything is present; the tests skip on a non-empty one rather than fail.
QString missingMessage()
{
    const QStringList missing = SwfVideoEncoder::missingElements();
    if (!missing.isEmpty())
        return "GStreamer lacks " + missing.join(", ") + " (scripts/setup installs it)";
    if (!toolsPresent())
        return "ffmpeg/ffprobe are not installed (scripts/setup installs them)";
    return {};
}

} // namespace

TEST(SwfVideo, SampleMoviesBecomeVideosMatchingTheirRenderedFrames)
{
    if (const QString why = missingMessage(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QDir shared(QStringLiteral(VELUNAR_SHARED "/swf-conformance/visual"));
    if (!shared.exists())
        GTEST_SKIP() << "the shared conformance suite is not beside the source tree";
    QTemporaryDir dir;
    struct Case {
        const char *movie;
        int frames;
        QSize size;
    };
    const Case cases[] = {
        {"cache_as_bitmap-avm1_color", 2, QSize(200, 100)},
        {"edittext-edittext_border_basic_scale2", 1, QSize(100, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.movie);
        const QString swf = shared.filePath(QString::fromUtf8(c.movie) + "/test.swf");
        const QString mp4 = dir.filePath(QString::fromUtf8(c.movie) + ".mp4");
        // The video has one frame per movie frame at the stage size, which the case table gives as
        // frames and size.
        const Ran made = cli({"swf-to-video", swf, mp4});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const VideoFacts facts = probe(mp4);
        EXPECT_EQ(facts.codecs, QStringList{"h264"}); // no sounds, no sound track
        EXPECT_EQ(facts.pixelFormat, "yuv420p");
        EXPECT_EQ(facts.size, c.size);
        EXPECT_EQ(facts.frames, c.frames);

        const QString rendered = dir.filePath("rendered.png");
        const QString decoded = dir.filePath("decoded.png");
        // swf-render's frame argument counts from 1, so this is the same picture as the first
        // decoded video frame.
        ASSERT_EQ(cli({"swf-render", swf, "1", rendered}).exitCode, 0);
        ASSERT_EQ(
            run("ffmpeg", {"-v", "error", "-y", "-i", mp4, "-frames:v", "1", decoded}).exitCode, 0);
        // 4:2:0 colour is shared by 2x2 pixels: edges between colours blur a little.
        EXPECT_GT(closeShare(QImage(rendered), QImage(decoded), 24), 0.95);
    }
}

TEST(SwfVideo, SoundsPlayWhenTheTimelineStartsThemAndOptionsShapeTheVideo)
{
    if (const QString why = missingMessage(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Ten frames at 10 a second; a fifth of a second of tone starts on frame 4 (0.3 s).
    QTemporaryDir dir;
    // 4410 samples at 22050 Hz last 0.2 s. Frame 1 holds the shape and placement, and the loop
    // adds frames 2 to 10.
    QList<QByteArray> tags = {backgroundColor(Qt::white), toneSound(1, 4410),
                              solidRect(2, QRect(0, 0, 1400, 1000), Qt::red), placeObject2({1, 2}),
                              showFrame()};
    for (int frame = 2; frame <= 10; ++frame) {
        // startSound goes before frame 4's showFrame, so it belongs to frame 4, which begins at 3
        // × 0.1 s = 0.3 s.
        if (frame == 4)
            tags << startSound(1);
        tags << showFrame();
    }
    const QString swf = dir.filePath("tone.swf");
    {
        QFile f(swf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The movie is uncompressed, version 8 and 100 by 80 pixels, at 10 frames a second, so its
        // ten frames last 1.0 s.
        f.write(movie(tags, QSize(100, 80), 8, "FWS", 10));
    }
    const QString mp4 = dir.filePath("tone.mp4");
    const Ran made = cli({"swf-to-video", swf, mp4});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const VideoFacts facts = probe(mp4);
    EXPECT_EQ(facts.codecs, (QStringList{"h264", "aac"}));
    EXPECT_EQ(facts.frames, 10);
    EXPECT_NEAR(facts.duration, 1.0, 0.1);
    // The colours come through in their order (a red square on white).
    const QString rendered = dir.filePath("rendered.png");
    const QString decoded = dir.filePath("decoded.png");
    ASSERT_EQ(cli({"swf-render", swf, "1", rendered}).exitCode, 0);
    ASSERT_EQ(run("ffmpeg", {"-v", "error", "-y", "-i", mp4, "-frames:v", "1", decoded}).exitCode,
              0);
    EXPECT_GT(closeShare(QImage(rendered), QImage(decoded), 24), 0.95);

    // The sound track is decoded to raw mono 16-bit samples at 22050 Hz on standard output, so
    // sample i plays at i / 22050 seconds.
    const Ran pcm =
        run("ffmpeg", {"-v", "error", "-i", mp4, "-f", "s16le", "-ac", "1", "-ar", "22050", "-"});
    ASSERT_EQ(pcm.exitCode, 0);
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.out.constData());
    const qsizetype count = pcm.out.size() / 2;
    // This is the root-mean-square of the samples between two times in seconds. The end is clipped
    // to the decoded count and an empty range gives 0. For example, 0.35 to 0.45 covers samples
    // 7717 to 9921.
    const auto loudness = [&](double from, double to) {
        double sum = 0;
        qsizetype n = 0;
        for (qsizetype i = qsizetype(from * 22050); i < std::min(count, qsizetype(to * 22050));
             ++i, ++n)
            sum += double(samples[i]) * samples[i];
        return n ? std::sqrt(sum / double(n)) : 0.0;
    };
    // The windows stay clear of the tone's edges at 0.3 s and 0.5 s. The ±16384 square wave has an
    // RMS near 16384, so 8000 leaves room for lossy coding.
    EXPECT_LT(loudness(0.0, 0.25), 300);
    EXPECT_GT(loudness(0.35, 0.45), 8000);
    EXPECT_LT(loudness(0.6, 0.95), 300);

    // --size makes the sides even; --seconds sets the length in frames of the movie's rate.
    const QString sized = dir.filePath("sized.mp4");
    // 65x49 is rounded down to 64x48. Two seconds at the movie's 10 frames a second make 20
    // frames.
    ASSERT_EQ(cli({"swf-to-video", swf, sized, "--size", "65x49", "--seconds", "2"}).exitCode, 0);
    const VideoFacts sizedFacts = probe(sized);
    EXPECT_EQ(sizedFacts.size, QSize(64, 48));
    EXPECT_EQ(sizedFacts.frames, 20);
    // A zero side is refused with exit code 1 and a message naming the option.
    const Ran bad = cli({"swf-to-video", swf, sized, "--size", "0x10"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("--size")) << bad.err.toStdString();
}

TEST(SwfVideo, ABadMovieOrACancelLeavesNothing)
{
    if (const QString why = missingMessage(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    // A file name with non-ASCII letters and a space checks that the error message carries the
    // path unchanged.
    const QString notSwf = dir.filePath("不是 动画.swf");
    {
        QFile f(notSwf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello, this is text");
    }
    const QString mp4 = dir.filePath("out.mp4");
    const Ran bad = cli({"swf-to-video", notSwf, mp4});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(bad.err).contains(notSwf)) << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(mp4));

    // The movie has 200 frames at 20 a second, long enough that the cancel comes well before the
    // encoding would end.
    QList<QByteArray> tags = {solidRect(1, QRect(0, 0, 400, 400), Qt::blue), placeObject2({1, 1})};
    for (int frame = 0; frame < 200; ++frame)
        tags << showFrame();
    const QString swf = dir.filePath("long.swf");
    {
        QFile f(swf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(movie(tags, QSize(320, 240), 8, "FWS", 20));
    }
    int calls = 0;
    SwfVideoEncoder encoder;
    // The progress callback answers true four times and false on its fifth call. The test expects
    // encoding to stop there, return a message naming the input file, and leave no output.
    const QString why = encoder.encode(swf, mp4, {}, 0, [&](double) { return ++calls < 5; });
    EXPECT_TRUE(why.contains("long.swf")) << why.toStdString();
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(QFile::exists(mp4));
    // QDir::Hidden is included so that dot-prefixed partial files would be caught too.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}
