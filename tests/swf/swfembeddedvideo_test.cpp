// Video embedded in movies: the frames of Sorenson H.263 and screen video streams show where the
// movie places them, frame by frame, and damaged or oversized streams draw nothing.
#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"
#include "swfwriter_helper.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velunar::swf;
using namespace swftest;

namespace {

// The video packets of an FLV file, without their one-byte frame and codec header.
QList<QByteArray> flvVideoPackets(const QByteArray &flv)
{
    QList<QByteArray> packets;
    auto u24 = [&](qsizetype at) {
        return (quint8(flv[at]) << 16) | (quint8(flv[at + 1]) << 8) | quint8(flv[at + 2]);
    };
    // The scan starts after the 9-byte FLV file header and the 4-byte size of the non-existent
    // previous tag that follows it.
    qsizetype at = 9 + 4;
    while (at + 11 <= flv.size()) {
        const int type = quint8(flv[at]);
        const int size = u24(at + 1);
        // A tag whose declared body runs past the end of the data ends the scan, so a cut-off file
        // yields only the packets that arrived whole.
        if (at + 11 + size > flv.size())
            break;
        // Only tags of type 9, the FLV video tags, are kept, and only if they carry more than the
        // one header byte.
        if (type == 9 && size > 1)
            packets.append(flv.mid(at + 12, size - 1));
        // Each step passes the 11-byte header, the body, and the 4-byte previous-tag size that
        // follows every tag.
        at += 11 + size + 4;
    }
    return packets;
}

// Two 32x32 frames, red then blue, the second coded as a change of the first, made by ffmpeg.
QList<QByteArray> encodedRedThenBlue(const QString &codec)
{
    // The temporary directory and its FLV file are deleted when this function returns, after the
    // packets have been copied out.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("v.flv"));
    QProcess p;
    // With -g 100 the keyframe interval exceeds the two frames, so the blue frame is coded as a
    // change of the red one rather than as a keyframe.
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("color=c=red:s=32x32:r=1:d=1"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("color=c=blue:s=32x32:r=1:d=1"), QStringLiteral("-filter_complex"),
             QStringLiteral("[0][1]concat=n=2:v=1"), QStringLiteral("-c:v"), codec,
             QStringLiteral("-g"), QStringLiteral("100"), out});
    // A timeout, a missing ffmpeg or a failed encode returns an empty list, which the test turns
    // into a skip.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return flvVideoPackets(f.readAll());
}

// Writes the id, the frame count, the width, the height, a zero byte and the codec number, in that
// order, as the body of tag 60.
QByteArray defineVideoStream(int id, int frames, int width, int height, int codec)
{
    BitWriter w;
    w.u16(id);
    w.u16(frames);
    w.u16(width);
    w.u16(height);
    w.u8(0);
    w.u8(codec);
    return tag(60, w.data());
}

// Writes the stream id and the frame number ahead of the raw packet bytes, as the body of tag 61.
QByteArray videoFrame(int id, int number, const QByteArray &data)
{
    BitWriter w;
    w.u16(id);
    w.u16(number);
    w.bytes(data);
    return tag(61, w.data());
}

// A 100x100 white movie showing the stream at 10,10, twice its size, at frame `ratio`.
std::shared_ptr<const Movie> videoMovie(const QList<QByteArray> &definitions, int id)
{
    QList<QByteArray> tags = {backgroundColor(Qt::white)};
    tags += definitions;
    // The placement at depth 1 uses 200 twips (10 px) for both coordinates and a scale of 2. A
    // 32x32 stream therefore covers 10..74 on the stage.
    tags += {placeObject2(Place(1, id, false, 200, 200, 2, 2, true, {}, {}, 0)), showFrame()};
    return parse(movie(tags));
}

QColor centre(SwfRenderer &renderer, SwfPlayer &player, int ratio)
{
    // Setting the ratio on the object at depth 1 picks the video frame directly, without stepping
    // the timeline.
    player.root().children.at(1)->ratio = ratio;
    const QImage img = renderer.renderImage(player, QSize(100, 100));
    // (42, 42) is the middle of the placed stream: 10 + 64 / 2.
    return QColor::fromRgba(img.pixel(42, 42));
}

bool near(const QColor &got, const QColor &want)
{
    // Lossy codecs shift colours a little, so each channel may differ by up to 23.
    return std::abs(got.red() - want.red()) < 24 && std::abs(got.green() - want.green()) < 24 &&
           std::abs(got.blue() - want.blue()) < 24;
}

} // namespace

TEST(SwfEmbeddedVideo, FramesShowInOrderAndAfterAJumpBack)
{
    const struct {
        const char *ffmpegCodec;
        int codec;
    } cases[] = {{"flv1", VideoCharacter::SorensonH263}, {"flashsv", VideoCharacter::ScreenVideo}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ffmpegCodec);
        const QList<QByteArray> packets = encodedRedThenBlue(QString::fromLatin1(c.ffmpegCodec));
        // Exactly two packets are needed, one for each colour. Anything else means ffmpeg lacks
        // the codec or could not run.
        if (packets.size() != 2)
            GTEST_SKIP() << "ffmpeg cannot make the test video";
        auto m = videoMovie({defineVideoStream(5, 2, 32, 32, c.codec), videoFrame(5, 0, packets[0]),
                             videoFrame(5, 1, packets[1])},
                            5);
        ASSERT_TRUE(m);
        SwfPlayer player(m);
        ASSERT_EQ(player.root().children.count(1), 1u);
        SwfRenderer renderer;
        EXPECT_TRUE(near(centre(renderer, player, 0), Qt::red));
        EXPECT_TRUE(near(centre(renderer, player, 1), Qt::blue));
        // Returning to frame 0 after frame 1 must show red again. The delta frame 1 must not be
        // left on screen.
        EXPECT_TRUE(near(centre(renderer, player, 0), Qt::red));
        // A frame beyond the last shows the last one.
        EXPECT_TRUE(near(centre(renderer, player, 7), Qt::blue));
        // Outside the stream's box (10..74) the stage shows.
        const QImage img = renderer.renderImage(player, QSize(100, 100));
        EXPECT_EQ(QColor::fromRgba(img.pixel(80, 80)), QColor(Qt::white));
    }
}

TEST(SwfEmbeddedVideo, DamagedAndOversizedStreamsDrawNothing)
{
    const QByteArray garbage(4000, '\x5a');
    const struct {
        const char *name;
        QList<QByteArray> tags;
        bool defined;
    } cases[] = {
        {"garbage Sorenson frame",
         {defineVideoStream(3, 1, 32, 32, VideoCharacter::SorensonH263), videoFrame(3, 0, garbage)},
         true},
        {"garbage VP6 frame",
         {defineVideoStream(3, 1, 32, 32, VideoCharacter::Vp6), videoFrame(3, 0, garbage)},
         true},
        {"garbage VP6 alpha frame with an offset past its end",
         {defineVideoStream(3, 1, 32, 32, VideoCharacter::Vp6Alpha),
          videoFrame(3, 0, QByteArray("\xff\xff\xff", 3) + garbage)},
         true},
        {"unknown codec", {defineVideoStream(3, 1, 32, 32, 9), videoFrame(3, 0, garbage)}, true},
        {"frame beyond the frame limit",
         {defineVideoStream(3, 1, 32, 32, VideoCharacter::ScreenVideo),
          videoFrame(3, 60000, garbage)},
         true},
        {"stream wider than allowed",
         {defineVideoStream(3, 1, limits::maxVideoSide + 1, 32, VideoCharacter::SorensonH263)},
         false},
        {"empty stream", {defineVideoStream(3, 1, 0, 0, VideoCharacter::SorensonH263)}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = videoMovie(c.tags, 3);
        ASSERT_TRUE(m);
        // Oversized and empty streams are dropped when the movie is parsed. The other cases keep a
        // character but no more than one frame.
        EXPECT_EQ(m->character(3) != nullptr, c.defined);
        if (const auto *v = static_cast<const VideoCharacter *>(m->character(3))) {
            EXPECT_LE(v->frames.size(), size_t(1));
        }
        SwfPlayer player(m);
        SwfRenderer renderer;
        const QImage img = renderer.renderImage(player, QSize(100, 100));
        // The stage stays white at the stream's centre, so nothing was drawn from the bad data.
        EXPECT_EQ(QColor::fromRgba(img.pixel(42, 42)), QColor(Qt::white));
    }
}
