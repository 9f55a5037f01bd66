#include "swfsamples_helper.h"
#include "swfwriter_helper.h"

#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using namespace swftest;
using namespace velunar::swf;

namespace {

QImage render(SwfPlayer &player, QSize size = QSize(100, 100))
{
    SwfRenderer renderer;
    return renderer.renderImage(player, size);
}

QColor at(const QImage &img, int x, int y)
{
    return QColor(img.pixel(x, y));
}

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

#define EXPECT_COLOR(img, x, y, c)                                                                 \
    EXPECT_TRUE(near(at(img, x, y), c))                                                            \
        << "pixel " << x << "," << y << " is " << at(img, x, y).name().toStdString() << " not "    \
        << QColor(c).name().toStdString()

QRect px(int x, int y, int w, int h)
{
    return QRect(x * 20, y * 20, w * 20, h * 20);
}

} // namespace

TEST(SwfConversion, HeaderAndCompressionsGiveTheSameMovie)
{
    const QList<QByteArray> tags = {backgroundColor(QColor(1, 2, 3)),
                                    solidRect(1, px(10, 10, 20, 20), Qt::red), showFrame(),
                                    showFrame(), showFrame()};
    for (const QByteArray &kind : {QByteArray("FWS"), QByteArray("CWS"), QByteArray("ZWS")}) {
        SCOPED_TRACE(kind.toStdString());
        const QByteArray bytes = movie(tags, QSize(320, 240), 10, kind, 24.5);
        ASSERT_TRUE(bytes.startsWith(kind));
        auto m = parse(bytes);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->version, 10);
        EXPECT_EQ(m->frameRect, QRectF(0, 0, 320 * 20, 240 * 20));
        EXPECT_DOUBLE_EQ(m->frameRate, 24.5);
        EXPECT_EQ(m->timeline.frameCount, 3);
        EXPECT_EQ(m->background, QColor(1, 2, 3));
        ASSERT_TRUE(m->character(1));
        EXPECT_EQ(m->character(1)->kind, CharacterKind::Shape);
        EXPECT_EQ(m->tagCounts.value("ShowFrame"), 3);
    }
}

// Bodies far larger than the decompressors' first buffer, one that packs well and one that
// does not, come out whole and byte for byte the same as the plain form.
TEST(SwfConversion, LargeCompressedBodiesComeOutWhole)
{
    QByteArray noise(1500 * 1024, Qt::Uninitialized);
    quint32 x = 12345;
    for (char &c : noise) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    const QList<QList<QByteArray>> bodies = {
        {tag(255, noise), solidRect(1, px(0, 0, 5, 5), Qt::red), showFrame()},
        {tag(255, QByteArray(3 * 1024 * 1024, 'a')), showFrame(), showFrame()},
    };
    for (const QList<QByteArray> &tags : bodies) {
        const QByteArray plain = movie(tags, QSize(100, 100), 10, "FWS");
        for (const QByteArray &kind : {QByteArray("CWS"), QByteArray("ZWS")}) {
            SCOPED_TRACE(kind.toStdString());
            QString error;
            const QByteArray out =
                SwfParser::uncompressed(movie(tags, QSize(100, 100), 10, kind), &error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(out.size(), plain.size());
            EXPECT_TRUE(out == plain);
            EXPECT_TRUE(SwfParser::parse(movie(tags, QSize(100, 100), 10, kind)).movie);
        }
    }
}

namespace {

// A lossless bitmap tag whose zlib stream holds `data` (colour table and rows), however much
// of the declared picture that covers.
QByteArray losslessTag(int code, int format, int width, int height, int tableEntries,
                       const QByteArray &data, int id = 1)
{
    BitWriter w;
    w.u16(id);
    w.u8(format);
    w.u16(width);
    w.u16(height);
    if (format == 3)
        w.u8(tableEntries - 1);
    w.bytes(zlibCompressed(data));
    return tag(code, w.data());
}

QImage bitmapOf(const QByteArray &tagBytes)
{
    auto m = SwfParser::parse(movie({tagBytes, showFrame()})).movie;
    if (!m || !m->character(1) || m->character(1)->kind != CharacterKind::Bitmap)
        return {};
    return static_cast<const BitmapCharacter *>(m->character(1))->image;
}

} // namespace

// A stream that ends early fills the rows it reaches; the rows below take the colour of zero
// bytes: colour 0 of a table, transparent for pixels with alpha.
TEST(SwfConversion, ShortBitmapStreamsFillTheRestWithTheZeroColour)
{
    // Two table colours (red, blue), 8 wide (the row length is already a multiple of 4), two
    // of six rows present.
    const QByteArray table("\xff\x00\x00\x00\x00\xff", 6);
    const QImage palette =
        bitmapOf(losslessTag(20, 3, 8, 6, 2, table + QByteArray(8, '\1') + QByteArray(3, '\1')));
    ASSERT_EQ(palette.size(), QSize(8, 6));
    EXPECT_EQ(palette.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(palette.pixel(7, 0), qRgb(0, 0, 255));
    EXPECT_EQ(palette.pixel(2, 1), qRgb(0, 0, 255)); // the part of row 1 that arrived
    EXPECT_EQ(palette.pixel(7, 1), qRgb(255, 0, 0)); // its missing end: colour 0
    EXPECT_EQ(palette.pixel(0, 5), qRgb(255, 0, 0));

    const QImage argb = bitmapOf(losslessTag(36, 5, 2, 3, 0, QByteArray("\xff\x00\xff\x00", 4)));
    ASSERT_EQ(argb.size(), QSize(2, 3));
    EXPECT_EQ(argb.pixel(0, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(argb.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(argb.pixel(1, 2)), 0);

    // Without alpha the missing rows are opaque black; a bitmap of the largest size with no
    // data at all is still made, at once.
    const QImage rgb =
        bitmapOf(losslessTag(20, 5, 4096, 4096, 0, QByteArray("\x00\x01\x02\x03", 4)));
    ASSERT_EQ(rgb.size(), QSize(4096, 4096));
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(rgb.pixel(4095, 4095), qRgb(0, 0, 0));
}

// The first definition of an id wins; the copies after it are neither decoded nor counted
// against the movie's bitmap pixels, so a large bitmap defined after them still comes through.
TEST(SwfConversion, RedefinitionsOfAnIdAreSkipped)
{
    QList<QByteArray> tags;
    tags << losslessTag(20, 5, 1, 1, 0, QByteArray("\x00\xff\x00\x00", 4)); // red
    for (int i = 0; i < 3; ++i) // 16 M pixels each: with the last bitmap, past the budget
        tags << losslessTag(20, 5, 4096, 4096, 0, QByteArray(4, '\0'));
    tags << losslessTag(20, 5, 4096, 4096, 0, QByteArray("\x00\x00\xff\x00", 4), 2) // green
         << showFrame();
    const auto m = SwfParser::parse(movie(tags)).movie;
    ASSERT_TRUE(m);
    const auto *first = static_cast<const BitmapCharacter *>(m->character(1));
    ASSERT_TRUE(first && first->kind == CharacterKind::Bitmap);
    EXPECT_EQ(first->image.size(), QSize(1, 1));
    EXPECT_EQ(first->image.pixel(0, 0), qRgb(255, 0, 0));
    const auto *last = static_cast<const BitmapCharacter *>(m->character(2));
    ASSERT_TRUE(last && last->kind == CharacterKind::Bitmap);
    EXPECT_EQ(last->image.pixel(0, 0), qRgb(0, 255, 0));
}

TEST(SwfConversion, NonSwfAndDamagedFilesGiveAnErrorText)
{
    const QByteArray good =
        movie({solidRect(1, px(0, 0, 50, 50), Qt::blue), placeObject2({1, 1}), showFrame()},
              QSize(100, 100), 8, "CWS");
    const QList<QByteArray> bad = {
        QByteArray(),
        QByteArray("GIF89a........"),
        QByteArray("FWS"),
        QByteArray("FWS\x08\xff\xff\xff\x7f", 8) + QByteArray(20, '\0'), // declares 2 GB
        good.left(good.size() / 2),                                      // truncated zlib
        movie({showFrame()}).left(12),                                   // truncated header
        QByteArray("ZWS\x0a\x40\x00\x00\x00\x05\x00\x00\x00", 12) + QByteArray(10, 'x'),
    };
    for (const QByteArray &b : bad) {
        const ConversionResult r = SwfParser::parse(b);
        EXPECT_FALSE(r.movie) << b.toHex().left(40).toStdString();
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(SwfConversion, AWrongTotalLengthIsToleratedWhenTheEndTagIsThere)
{
    QByteArray longer = movie({solidRect(1, px(0, 0, 5, 5), Qt::red), showFrame()});
    longer[4] = char(quint8(longer[4]) + 10);
    EXPECT_TRUE(SwfParser::parse(longer).movie);
    QByteArray cut = longer.left(longer.size() - 2); // End tag gone as well
    EXPECT_FALSE(SwfParser::parse(cut).movie);
}

TEST(SwfConversion, TruncatedAndMutatedFilesNeverCrash)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QByteArray inner =
        sprite(5, {placeObject2({1, 1}), showFrame(), placeObject2({1, 0, true, 40}), showFrame()});
    const QByteArray file =
        movie({losslessBitmap(9, image), bitmapRect(2, px(0, 0, 8, 8), 9, true),
               solidRect(1, px(0, 0, 30, 30), Qt::red),
               linearGradientRect(3, px(0, 0, 50, 10), Qt::red, Qt::blue),
               morphRect(4, px(0, 0, 10, 10), px(20, 20, 30, 30), Qt::red, Qt::blue), inner,
               button2(6, 1, 3, 2, 1, {{0x08, actGotoFrame(0)}}), placeObject2({1, 5}),
               placeObject2({2, 6, false, 100}),
               placeObject2({3, 4, false, 0, 0, 1, 1, true, {}, {}, 30000}), placeObject2({4, 2}),
               doAction(actPlay()), showFrame(), removeObject2(1), showFrame()});
    auto exercise = [](const QByteArray &bytes) {
        const ConversionResult r = SwfParser::parse(bytes);
        if (!r.movie) {
            EXPECT_FALSE(r.error.isEmpty());
            return;
        }
        SwfPlayer player(r.movie);
        for (int i = 0; i < 3; ++i)
            player.advance();
        player.mouseMove(QPointF(100, 100));
        player.mousePress(QPointF(100, 100));
        player.mouseRelease(QPointF(100, 100));
        SwfRenderer renderer;
        renderer.renderImage(player, QSize(20, 20));
    };
    for (qsizetype n = 0; n < file.size(); n += 3)
        exercise(file.left(n));
    // Mutations of the generated movie and of the uncompressed Flash samples.
    QList<QByteArray> bases = {file};
    const QDir samples(QStringLiteral(VELUNAR_FIXTURES "/swf"));
    for (const QString &name : samples.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray movie = swftest::sampleMovie(samples.filePath(name));
        if (!movie.isEmpty())
            bases << SwfParser::uncompressed(movie, nullptr);
    }
    const int rounds = qEnvironmentVariableIntValue("VELUNAR_SWF_MUTATIONS") > 0
                           ? qEnvironmentVariableIntValue("VELUNAR_SWF_MUTATIONS")
                           : 150;
    QRandomGenerator rng(1234);
    for (const QByteArray &base : bases) {
        for (int round = 0; round < rounds; ++round) {
            QByteArray m = base;
            const int changes = 1 + int(rng.bounded(6));
            for (int i = 0; i < changes; ++i)
                m[8 + qsizetype(rng.bounded(quint32(m.size() - 8)))] = char(rng.bounded(256));
            exercise(m);
        }
    }
}

TEST(SwfConversion, HugeDeclarationsAreBounded)
{
    // A lossless bitmap claiming 65535 x 65535 pixels is dropped, not allocated.
    BitWriter w;
    w.u16(7);
    w.u8(5);
    w.u16(65535);
    w.u16(65535);
    w.bytes(QByteArray(16, '\0'));
    // A sprite nested in itself through its own id must not recurse forever.
    const QByteArray self = sprite(8, {placeObject2({1, 8}), showFrame()});
    auto m = parse(movie({tag(36, w.data()), self, placeObject2({1, 8}), showFrame()}));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->character(7));
    SwfPlayer player(m);
    for (int i = 0; i < 5; ++i)
        player.advance();
    render(player);
}

TEST(SwfRendering, FillsGradientsColourTransformsAndMasks)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 255));
    auto m = parse(movie(
        {backgroundColor(Qt::white), solidRect(1, px(0, 0, 40, 40), Qt::red),
         linearGradientRect(2, px(0, 50, 100, 20), Qt::black, Qt::white),
         solidRect(3, px(0, 0, 10, 10), Qt::green), losslessBitmap(4, image),
         bitmapRect(5, px(0, 0, 4, 4), 4, true), outlinedRect(6, px(10, 80, 80, 15), 40, Qt::blue),
         placeObject2({1, 1}), placeObject2({2, 2}),
         // a green square turned to half-transparent blue by a colour transform
         placeObject2({3, 3, false, 50 * 20, 0, 1, 1, true, {0, 0, 0, 128}, {0, 0, 255, 0}}),
         // a mask: the green square only shows inside the 10x10 clip at 60,20
         placeObject2({4, 3, false, 60 * 20, 20 * 20, 1, 1, true, {}, {}, -1, {}, 5}),
         placeObject2({5, 3, false, 55 * 20, 15 * 20, 2, 2}),
         placeObject2({6, 5, false, 85 * 20, 0, 2, 2}), placeObject2({7, 6}), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer player(m);
    const QImage img = render(player);
    EXPECT_COLOR(img, 20, 20, Qt::red);
    EXPECT_COLOR(img, 45, 5, Qt::white);  // background
    EXPECT_COLOR(img, 1, 60, Qt::black);  // gradient start
    EXPECT_COLOR(img, 98, 60, Qt::white); // gradient end
    EXPECT_COLOR(img, 50, 60, QColor(128, 128, 128));
    EXPECT_COLOR(img, 55, 5, QColor(127, 127, 255)); // blue at half alpha over white
    EXPECT_COLOR(img, 65, 25, Qt::green);            // inside the mask
    EXPECT_COLOR(img, 57, 17, Qt::white);            // masked out
    EXPECT_COLOR(img, 72, 32, Qt::white);            // masked out
    EXPECT_COLOR(img, 89, 4, QColor(0, 128, 255));   // bitmap fill
    EXPECT_COLOR(img, 95, 4, Qt::white);             // clipped bitmap does not repeat
    EXPECT_COLOR(img, 10, 87, Qt::blue);             // 2-pixel stroke on the rectangle's left edge
    EXPECT_COLOR(img, 50, 87, Qt::white);            // no fill inside
}

TEST(SwfRendering, GradientSpreadsFocalPointsAndLinearLight)
{
    // Black to white; the expected grey at a pixel follows from its place on the ramp.
    struct Case {
        const char *name;
        GradientFill fill;
        QList<QPair<QPoint, int>> greys;
    };
    const QList<QPair<int, QColor>> ramp = {{0, Qt::black}, {255, Qt::white}};
    const QRect leftHalf = px(0, 0, 50, 100), circle = px(10, 10, 80, 80);
    const QList<Case> cases = {
        {"pad", {0x10, 0, 0, ramp, 0, leftHalf}, {{{25, 50}, 130}, {{75, 50}, 255}}},
        {"reflect", {0x10, 1, 0, ramp, 0, leftHalf}, {{{75, 50}, 125}, {{90, 50}, 48}}},
        {"repeat", {0x10, 2, 0, ramp, 0, leftHalf}, {{{75, 50}, 130}, {{90, 50}, 207}}},
        {"linear light", {0x10, 0, 1, ramp, 0, px(0, 0, 100, 100)}, {{{50, 50}, 188}}},
        {"radial", {0x12, 0, 0, ramp, 0, circle}, {{{50, 50}, 4}, {{80, 50}, 194}}},
        {"focal",
         {0x13, 0, 0, ramp, 0.5, circle},
         {{{70, 50}, 6}, {{50, 50}, 84}, {{29, 50}, 173}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = parse(movie(
            {gradientRect(1, px(0, 0, 100, 100), c.fill), placeObject2({1, 1}), showFrame()}));
        ASSERT_TRUE(m);
        SwfPlayer player(m);
        // The renderer's own blending on a plain image, and the painter's through a clip.
        SwfRenderer renderer;
        const QImage own = renderer.renderImage(player, QSize(100, 100));
        QImage painted(100, 100, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&painted);
            p.setClipRect(0, 0, 100, 100);
            renderer.render(p, player, QRectF(0, 0, 100, 100));
        }
        for (const auto &[point, grey] : c.greys) {
            EXPECT_COLOR(own, point.x(), point.y(), QColor(grey, grey, grey));
            EXPECT_COLOR(painted, point.x(), point.y(), QColor(grey, grey, grey));
        }
    }
}

TEST(SwfRendering, LineCapsAndJoins)
{
    // A 20-pixel line from (20,30) right to the corner (70,30), then down to (70,80).
    struct Case {
        const char *name;
        int cap, join;
        QList<QPair<QPoint, bool>> inked;
    };
    const QList<Case> cases = {
        {"round", 0, 0, {{{14, 30}, true}, {{11, 22}, false}, {{76, 24}, true}, {{78, 22}, false}}},
        {"flat, bevel", 1, 1, {{{14, 30}, false}, {{11, 22}, false}, {{76, 24}, false}}},
        {"square, miter", 2, 2, {{{14, 30}, true}, {{11, 22}, true}, {{78, 22}, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = parse(movie(
            {backgroundColor(Qt::white),
             polyline(1, {{400, 600}, {1400, 600}, {1400, 1600}}, 400, Qt::blue, c.cap, c.join),
             placeObject2({1, 1}), showFrame()}));
        SwfPlayer player(m);
        const QImage img = render(player);
        EXPECT_COLOR(img, 40, 30, Qt::blue);
        for (const auto &[point, inked] : c.inked)
            EXPECT_COLOR(img, point.x(), point.y(), inked ? Qt::blue : Qt::white);
    }
}

TEST(SwfRendering, ScaledToTheFrameKeepingTheAspectRatio)
{
    auto m = parse(movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 100, 50), Qt::red),
                          placeObject2({1, 1}), showFrame()},
                         QSize(100, 50)));
    SwfPlayer player(m);
    const QImage img = render(player, QSize(200, 200)); // stage 200x100 centred vertically
    EXPECT_COLOR(img, 100, 100, Qt::red);
    EXPECT_COLOR(img, 100, 55, Qt::red);
    EXPECT_COLOR(img, 100, 40, Qt::white);
    EXPECT_COLOR(img, 100, 160, Qt::white);
}

// Thousands of copies of a shape of thousands of lines would take many seconds to draw; the
// frame is cut short instead, keeping what was drawn first, and the next frame starts afresh.
TEST(SwfRendering, AFrameWithTooMuchToDrawIsCutShort)
{
    QList<QPoint> zigzag;
    for (int i = 0; i < 20000; ++i)
        zigzag.append(QPoint(1000 + (i % 200) * 10, 200 + (i % 2) * 1500 + i / 200));
    QList<QByteArray> tags = {backgroundColor(Qt::white), solidRect(1, px(0, 0, 40, 100), Qt::red),
                              polyline(2, zigzag, 20, Qt::blue, 0, 0), placeObject2({1, 1})};
    for (int depth = 2; depth < 3000; ++depth)
        tags.append(placeObject2({depth, 2}));
    tags.append(showFrame());
    auto m = parse(movie(tags, QSize(100, 100)));
    ASSERT_TRUE(m);
    SwfPlayer player(m);
    SwfRenderer renderer;
    for (int frame = 0; frame < 2; ++frame) {
        QElapsedTimer timer;
        timer.start();
        const QImage img = renderer.renderImage(player, QSize(100, 100));
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_TRUE(renderer.lastFrameCut());
        EXPECT_COLOR(img, 20, 50, Qt::red);
    }

    auto small = parse(movie({solidRect(1, px(0, 0, 40, 100), Qt::red), placeObject2({1, 1}),
                              placeObject2({2, 1, false, 1200}), showFrame()}));
    SwfPlayer smallPlayer(small);
    const QImage img = renderer.renderImage(smallPlayer, QSize(100, 100));
    EXPECT_FALSE(renderer.lastFrameCut());
    EXPECT_COLOR(img, 80, 50, Qt::red);
}

void checkMorph(bool version2);

TEST(SwfRendering, MorphShapesFollowTheRatio)
{
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "DefineMorphShape2" : "DefineMorphShape");
        checkMorph(version2);
    }
}

void checkMorph(bool version2)
{
    auto m = parse(
        movie({backgroundColor(Qt::white),
               morphRect(1, px(0, 0, 20, 20), px(60, 60, 20, 20), Qt::red, Qt::blue, version2),
               placeObject2({1, 1, false, 0, 0, 1, 1, true, {}, {}, 0}), showFrame(),
               placeObject2({1, 0, true, 0, 0, 1, 1, false, {}, {}, 65535}), showFrame(),
               placeObject2({1, 0, true, 0, 0, 1, 1, false, {}, {}, 32768}), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer player(m);
    QImage img = render(player);
    EXPECT_COLOR(img, 10, 10, Qt::red);
    EXPECT_COLOR(img, 70, 70, Qt::white);
    player.advance();
    img = render(player);
    EXPECT_COLOR(img, 10, 10, Qt::white);
    EXPECT_COLOR(img, 70, 70, Qt::blue);
    player.advance();
    img = render(player);
    EXPECT_COLOR(img, 40, 40, QColor(127, 0, 128));
}

namespace {

// Main timeline: frame 1 places red at depth 1; frame 2 moves it; frame 3 removes it.
QByteArray steppingMovie(const QByteArray &frame3Actions = {})
{
    QList<QByteArray> tags = {backgroundColor(Qt::white),
                              solidRect(1, px(0, 0, 10, 10), Qt::red),
                              placeObject2({1, 1}),
                              showFrame(),
                              placeObject2({1, 0, true, 50 * 20, 0}),
                              frameLabel("second"),
                              showFrame(),
                              removeObject2(1)};
    if (!frame3Actions.isEmpty())
        tags << doAction(frame3Actions);
    tags << showFrame();
    return movie(tags);
}

} // namespace

TEST(SwfTimeline, FramesStepAndLoop)
{
    SwfPlayer player(parse(steppingMovie()));
    EXPECT_EQ(player.currentFrame(), 1);
    EXPECT_COLOR(render(player), 5, 5, Qt::red);
    player.advance();
    EXPECT_EQ(player.currentFrame(), 2);
    QImage img = render(player);
    EXPECT_COLOR(img, 5, 5, Qt::white);
    EXPECT_COLOR(img, 55, 5, Qt::red);
    player.advance();
    EXPECT_COLOR(render(player), 55, 5, Qt::white);
    player.advance(); // loops to frame 1
    EXPECT_EQ(player.currentFrame(), 1);
    EXPECT_COLOR(render(player), 5, 5, Qt::red);
}

TEST(SwfTimeline, PlaceAndRemoveTagsOfEveryVersion)
{
    // Frame 1: PlaceObject (red, depth 1); PlaceObject3 after a glow and a drop shadow filter
    // (green, shown) and with visibility off (blue). Frame 2: RemoveObject takes the red away.
    // (Both filters are empty: no colour, no blur, the object drawn.)
    const QByteArray glow = QByteArray(1, 1) + char(2) + QByteArray(14, 0) + char(0x21);
    const QByteArray shadow = QByteArray(1, 1) + char(0) + QByteArray(22, 0) + char(0x21);
    Place shown(2, 2, false, 30 * 20, 0);
    shown.filters = glow;
    shown.visible = 1;
    Place hidden(3, 3, false, 60 * 20, 0);
    hidden.filters = shadow;
    hidden.visible = 0;
    auto m = parse(
        movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 20, 20), Qt::red),
               solidRect(2, px(0, 0, 20, 20), Qt::green), solidRect(3, px(0, 0, 20, 20), Qt::blue),
               placeObject1(1, 1, 0, 0), placeObject3(shown), placeObject3(hidden), showFrame(),
               removeObject1(1, 1), showFrame()}));
    SwfPlayer player(m);
    QImage img = render(player);
    EXPECT_COLOR(img, 10, 10, Qt::red);
    EXPECT_COLOR(img, 40, 10, Qt::green);
    EXPECT_COLOR(img, 70, 10, Qt::white);
    player.advance();
    img = render(player);
    EXPECT_COLOR(img, 10, 10, Qt::white);
    EXPECT_COLOR(img, 40, 10, Qt::green);
}

TEST(SwfTimeline, StopGotoAndLabelActions)
{
    struct Case {
        const char *name;
        QByteArray actions;
        int frameAfter; // after the action on frame 3 and one more tick
    };
    const QList<Case> cases = {
        {"stop", actStop(), 3},
        {"goto frame", actGotoFrame(1) + actStop(), 2},
        {"goto label", actGotoLabel("second") + actStop(), 2},
        {"goto frame from stack", actPushInt(2) + actGotoFrame2(false), 2},
        {"goto label from stack", actPushString("second") + actGotoFrame2(false), 2},
        {"goto a frame that is not a number goes nowhere",
         actPushDouble(std::nan("")) + actGotoFrame2(false), 1},
        {"goto a frame far before the first goes nowhere",
         actPushDouble(-1e300) + actGotoFrame2(false), 1},
        {"getURL opens nothing and playing goes on", actGetUrl("http://x/", "_blank"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SwfPlayer player(parse(steppingMovie(c.actions)));
        QString url;
        player.onGetUrl = [&](const QString &u, const QString &) { url = u; };
        player.advance();
        player.advance();
        player.advance();
        EXPECT_EQ(player.currentFrame(), c.frameAfter);
        if (c.frameAfter == 2) {
            EXPECT_COLOR(render(player), 55, 5, Qt::red); // going back rebuilt the list
        }
        if (QByteArray(c.name).startsWith("getURL")) {
            EXPECT_EQ(url, "http://x/");
        }
    }
}

TEST(SwfTimeline, SpritesRunTheirOwnLoopingTimelineAndObeySetTarget)
{
    // Sprite 5 alternates red (frame 1) and blue (frame 2) at its origin.
    const QByteArray spriteTag = sprite(5, {placeObject2({1, 1}), showFrame(), removeObject2(1),
                                            placeObject2({1, 2}), showFrame()});
    auto build = [&](const QByteArray &mainActions) {
        QList<QByteArray> tags = {
            backgroundColor(Qt::white),
            solidRect(1, px(0, 0, 10, 10), Qt::red),
            solidRect(2, px(0, 0, 10, 10), Qt::blue),
            spriteTag,
            placeObject2({1, 5, false, 20 * 20, 20 * 20, 1, 1, true, {}, {}, -1, "clip"}),
            doAction(actStop() + mainActions),
            showFrame(),
            showFrame()};
        return movie(tags);
    };
    SwfPlayer player(parse(build({})));
    EXPECT_COLOR(render(player), 25, 25, Qt::red);
    player.advance();
    EXPECT_EQ(player.currentFrame(), 1); // main timeline stopped, the sprite plays on
    EXPECT_COLOR(render(player), 25, 25, Qt::blue);
    player.advance();
    EXPECT_COLOR(render(player), 25, 25, Qt::red); // sprite looped

    SwfPlayer targeted(parse(build(actSetTarget("clip") + actStop() + actSetTarget(""))));
    targeted.advance();
    targeted.advance();
    EXPECT_COLOR(render(targeted), 25, 25, Qt::red); // the sprite was stopped by name
    SwfPlayer slashPath(
        parse(build(actSetTarget("/clip") + actGotoFrame(1) + actStop() + actSetTarget(""))));
    slashPath.advance();
    EXPECT_COLOR(render(slashPath), 25, 25, Qt::blue);
}

TEST(SwfInteraction, ButtonStatesFollowTheMouseAndReleaseRunsItsActions)
{
    // up red, over green, down blue; releasing goes to frame 2 and stops there.
    auto m = parse(
        movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 20, 20), Qt::red),
               solidRect(2, px(0, 0, 20, 20), Qt::green), solidRect(3, px(0, 0, 20, 20), Qt::blue),
               button2(4, 1, 2, 3, 1, {{0x0008, actGotoFrame(1) + actStop()}}),
               placeObject2({1, 4, false, 40 * 20, 40 * 20}), doAction(actStop()), showFrame(),
               showFrame()}));
    SwfPlayer player(m);
    const QPointF inside(50 * 20, 50 * 20), outside(5 * 20, 5 * 20);
    EXPECT_COLOR(render(player), 50, 50, Qt::red);
    EXPECT_FALSE(player.mouseMove(outside));
    EXPECT_TRUE(player.mouseMove(inside));
    EXPECT_TRUE(player.isOverButton());
    EXPECT_COLOR(render(player), 50, 50, Qt::green);
    EXPECT_TRUE(player.mousePress(inside));
    EXPECT_COLOR(render(player), 50, 50, Qt::blue);
    EXPECT_EQ(player.currentFrame(), 1);
    // Dragging out and releasing outside does not click.
    player.mouseMove(outside);
    EXPECT_COLOR(render(player), 50, 50, Qt::red);
    player.mouseRelease(outside);
    EXPECT_EQ(player.currentFrame(), 1);
    player.mouseMove(inside);
    player.mousePress(inside);
    player.mouseRelease(inside);
    EXPECT_EQ(player.currentFrame(), 2);
    EXPECT_COLOR(render(player), 50, 50, Qt::green);
}

TEST(SwfInteraction, FirstVersionButtonsRunTheirActionsOnRelease)
{
    auto m = parse(movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 20, 20), Qt::red),
                          solidRect(2, px(0, 0, 20, 20), Qt::blue),
                          button1(4, 1, 1, 2, 1, actGotoFrame(1) + actStop()),
                          placeObject2({1, 4, false, 40 * 20, 40 * 20}), doAction(actStop()),
                          showFrame(), showFrame()}));
    SwfPlayer player(m);
    const QPointF inside(50 * 20, 50 * 20);
    player.mouseMove(inside);
    player.mousePress(inside);
    EXPECT_COLOR(render(player), 50, 50, Qt::blue); // the down state
    EXPECT_EQ(player.currentFrame(), 1);
    player.mouseRelease(inside);
    EXPECT_EQ(player.currentFrame(), 2);
    EXPECT_FALSE(player.isPlaying());
}

TEST(SwfInteraction, KeysRunTheActionsOfTheButtonsWaitingForThem)
{
    // A button inside a clip waits for Enter (13) and goes to frame 3; another on the stage
    // waits for "a" (97) and goes to frame 2. Neither is under the mouse.
    auto m = parse(
        movie({solidRect(1, px(0, 0, 10, 10), Qt::red),
               button2(2, 1, 1, 1, 1, {{13 << 9, actSetTarget("/") + actGotoFrame(2) + actStop()}}),
               sprite(3, {placeObject2({1, 2}), showFrame()}),
               button2(4, 1, 1, 1, 1, {{97 << 9, actGotoFrame(1) + actStop()}}),
               placeObject2({1, 3, false, 0, 0}), placeObject2({2, 4, false, 50 * 20, 50 * 20}),
               doAction(actStop()), showFrame(), showFrame(), showFrame()}));
    SwfPlayer player(m);
    EXPECT_FALSE(player.keyPress(65)); // "A": no button waits for it
    EXPECT_EQ(player.currentFrame(), 1);
    EXPECT_TRUE(player.keyPress(97));
    EXPECT_EQ(player.currentFrame(), 2);
    EXPECT_TRUE(player.keyPress(13));
    EXPECT_EQ(player.currentFrame(), 3);
    EXPECT_FALSE(player.keyPress(0));
}

TEST(SwfScript, VariablesAndBranchesDriveTheTimeline)
{
    // counter = counter + 1; if (counter == 3) stop(); on every frame of a 2-frame loop. A version
    // 6 movie: there an unset variable counts as 0 (from version 7 on it is NaN).
    QByteArray code;
    code += actPushString("counter") + actPushString("counter");
    code += QByteArray("\x1c", 1);                 // get variable
    code += actPushInt(1) + QByteArray("\x47", 1); // add
    code += actSetVariable();
    code += actPushString("counter") + QByteArray("\x1c", 1) + actPushInt(3) +
            QByteArray("\x49", 1); // equals
    code += QByteArray("\x12", 1); // not
    // if (not equal) skip the stop
    code += QByteArray("\x9d\x02\x00\x01\x00", 5) + actStop();
    auto m = parse(
        movie({doAction(code), showFrame(), doAction(code), showFrame()}, QSize(100, 100), 6));
    SwfPlayer player(m);
    for (int i = 0; i < 6; ++i)
        player.advance();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentFrame(), 1); // the third run was frame 1 after one loop
}

TEST(SwfScript, RunawayScriptsAreCutOff)
{
    // A jump to itself; jumping between frames forever; thousands of nested try blocks.
    const QByteArray selfJump("\x99\x02\x00\xfb\xff", 5);
    const QByteArray pingPong =
        actGotoFrame(1) + actGotoFrame(0) + QByteArray("\x99\x02\x00\xf1\xff", 5);
    QByteArray nestedTry;
    for (int i = 0; i < 3000; ++i) {
        BitWriter w;
        w.u8(0x8F);
        w.u16(8);
        w.u8(0);
        w.u16(int(nestedTry.size()));
        w.u16(0);
        w.u16(0);
        w.u8(0);
        nestedTry = w.data() + nestedTry;
    }
    QList<QByteArray> manyPlacements;
    for (int i = 1; i <= 200; ++i)
        manyPlacements << placeObject2({i, 1, false, i * 20, 0});
    for (const QByteArray &code : {selfJump, pingPong, nestedTry}) {
        QList<QByteArray> tags = {solidRect(1, px(0, 0, 10, 10), Qt::red)};
        tags << manyPlacements << doAction(code) << showFrame() << removeObject2(5) << showFrame();
        SwfPlayer player(parse(movie(tags)));
        player.advance();
        player.advance();
        EXPECT_GE(player.currentFrame(), 1);
    }
}
