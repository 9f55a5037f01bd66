/*
 * Tests that build small movies in memory with the writer helpers and check what comes out of the
 * parser, player and renderer: drawn text and bitmap fills, decoded bitmap characters, sound data
 * and the player's sound hooks, and the velunar-cli commands. Drawing checks run the movie through
 * SwfParser::parse, then a SwfPlayer, then SwfRenderer::renderImage. Sound checks create the
 * player with false, set the hooks, and only then call begin, then advance. Positions in the
 * movies are in twips, 20 to a pixel.
 */
#include "swfwriter_helper.h"

#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"
#include "swf/swfsound.h"
#include "text/gbk.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace swftest;
using namespace velunar::swf;

namespace {

// Records a test failure with the parser's error message and returns a null image when the bytes
// do not parse, so the later pixel checks fail as well.
QImage renderMovie(const QByteArray &bytes, QSize size = QSize(100, 100))
{
    const ConversionResult r = SwfParser::parse(bytes);
    EXPECT_TRUE(r.movie) << r.error.toStdString();
    if (!r.movie)
        return {};
    SwfPlayer player(r.movie);
    SwfRenderer renderer;
    return renderer.renderImage(player, size);
}

// Compares red, green and blue only, each within the tolerance inclusive; alpha is ignored.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// On failure, prints the coordinates and the colour actually found; x and y are read more than
// once, so pass plain values.
#define EXPECT_NEAR_COLOR(img, x, y, c, tol)                                                       \
    EXPECT_TRUE(near(img.pixelColor(x, y), c, tol))                                                \
        << "pixel " << x << "," << y << " is " << img.pixelColor(x, y).name().toStdString()

// Converts a rectangle in pixels to twips, for example px(0, 60, 100, 30) gives QRect(0, 1200,
// 2000, 600).
QRect px(int x, int y, int w, int h)
{
    return QRect(x * 20, y * 20, w * 20, h * 20);
}

} // namespace

TEST(SwfText, StaticTextAndEmbeddedFontTextFieldsDrawTheGlyphOutlines)
{
    const QColor ink(0, 0, 200);
    // Glyph squares are 800/1024 of the text height: 15.6 px at 20 px.
    const QImage img = renderMovie(
        movie({backgroundColor(Qt::white), squareFont(1, "Squares", "AB"),
               staticText(2, px(0, 0, 100, 50), 1, 400, ink, 10 * 20, 40 * 20, {0, 1}, 20 * 20),
               editText(3, px(0, 60, 100, 30), 1, 400, Qt::red, "AB", true, true),
               placeObject2({1, 2}), placeObject2({2, 3}), showFrame()}));
    // The first glyph starts 10 px in, so x = 17 falls inside its 15.6 px square; x = 28 lies in
    // the gap before the second glyph, and x = 37 lies inside that second glyph.
    EXPECT_NEAR_COLOR(img, 17, 33, ink, 8);
    EXPECT_NEAR_COLOR(img, 28, 33, Qt::white, 8); // between the glyphs
    EXPECT_NEAR_COLOR(img, 37, 33, ink, 8);
    EXPECT_NEAR_COLOR(img, 17, 20, Qt::white, 8); // above the glyphs
    // Text field: 2-pixel gutter, baseline at the font's ascent.
    EXPECT_NEAR_COLOR(img, 10, 72, Qt::red, 8);
    EXPECT_NEAR_COLOR(img, 20, 72, Qt::white, 8);
    EXPECT_NEAR_COLOR(img, 30, 72, Qt::red, 8);
    // The field's border runs along its left edge at x = 0 and its top edge at y = 60, the field's
    // px origin.
    EXPECT_NEAR_COLOR(img, 0, 75, Qt::black, 8); // border
    EXPECT_NEAR_COLOR(img, 50, 60, Qt::black, 8);
}

TEST(SwfText, StaticTextDrawsWithFontsOfEveryVersion)
{
    const QColor ink(0, 0, 200);
    // Fonts of versions 1 to 3 must draw alike; the last staticText argument is 1 for the version
    // 1 font and 2 otherwise.
    for (const int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        const QImage img =
            renderMovie(movie({backgroundColor(Qt::white), squareFont(1, "Squares", "AB", version),
                               staticText(2, px(0, 0, 100, 50), 1, 400, ink, 10 * 20, 40 * 20,
                                          {0, 1}, 20 * 20, version == 1 ? 1 : 2),
                               placeObject2({1, 2}), showFrame()}));
        EXPECT_NEAR_COLOR(img, 17, 33, ink, 8);
        EXPECT_NEAR_COLOR(img, 37, 33, ink, 8);
        EXPECT_NEAR_COLOR(img, 27, 33, Qt::white, 8); // between the glyphs
        EXPECT_NEAR_COLOR(img, 17, 20, Qt::white, 8);
    }
}

TEST(SwfText, EmbeddedFontTextFieldsShowChineseAndOlderFilesReadGbk)
{
    // The same two characters from a version 8 file (UTF-8) and a version 5 file (GBK).
    const QString text = QString::fromUtf8("中文");
    for (const int version : {8, 5}) {
        SCOPED_TRACE(version);
        // Files of version 6 and later store text as UTF-8, and older ones as GBK; the movie's
        // version, passed at the end of the movie call, selects which decoding applies.
        const QByteArray bytes = version >= 6 ? text.toUtf8() : velunar::text::toGbk(text);
        // Older files keep the font's codes in GBK too, a double-byte code as one value.
        QString codes = text;
        if (version < 6) {
            codes.clear();
            // Packs each byte pair high byte first into one QChar, so bytes 0xAB 0xCD become code
            // 0xABCD; a lone trailing byte would be dropped by the i + 1 bound.
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
                codes += QChar((quint8(bytes[i]) << 8) | quint8(bytes[i + 1]));
        }
        const QImage img =
            renderMovie(movie({backgroundColor(Qt::white), squareFont(1, "Squares", codes),
                               editText(2, px(0, 60, 100, 30), 1, 400, Qt::red, bytes, true, false),
                               placeObject2({1, 2}), showFrame()},
                              QSize(100, 100), version));
        EXPECT_NEAR_COLOR(img, 10, 72, Qt::red, 8);
        EXPECT_NEAR_COLOR(img, 20, 72, Qt::white, 8);
        EXPECT_NEAR_COLOR(img, 30, 72, Qt::red, 8);
    }
}

TEST(SwfBitmaps, ClippedFillsStretchTheirBordersAndRepeatingFillsTile)
{
    // A 2x2 bitmap (red green / blue yellow) at 10 pixels a bitmap pixel on a 60x60 shape.
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::green);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::yellow);
    // The 200-twip argument makes each bitmap pixel 10 px, so the 2x2 picture covers 20x20 px of
    // the 60x60 shape. A repeating fill reads position modulo 20, so (25, 5) lands on (5, 5),
    // which is red. A clipped fill holds the edge pixels beyond the picture, so (25, 5) takes the
    // right column and turns green, and (5, 45) takes the bottom row and turns blue.
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped" : "repeating");
        const QImage img = renderMovie(movie(
            {backgroundColor(Qt::white), losslessBitmap(1, picture),
             bitmapRect(2, px(0, 0, 60, 60), 1, clipped, 200), placeObject2({1, 2}), showFrame()}));
        EXPECT_NEAR_COLOR(img, 5, 5, Qt::red, 24);
        EXPECT_NEAR_COLOR(img, 15, 15, Qt::yellow, 24);
        EXPECT_NEAR_COLOR(img, 25, 5, clipped ? Qt::green : Qt::red, 24);
        EXPECT_NEAR_COLOR(img, 35, 35, Qt::yellow, 24);
        EXPECT_NEAR_COLOR(img, 45, 5, clipped ? Qt::green : Qt::red, 24);
        EXPECT_NEAR_COLOR(img, 5, 45, clipped ? Qt::blue : Qt::red, 24);
        EXPECT_NEAR_COLOR(img, 55, 55, Qt::yellow, 24);
        // Zero tolerance: the fill must not bleed past the shape's 60 px edge.
        EXPECT_NEAR_COLOR(img, 75, 75, Qt::white, 0); // outside the shape
    }
}

TEST(SwfBitmaps, EveryLosslessAndJpegFormatDecodes)
{
    // Writes character id 1, the format, a width of 2 and a height of 1, then, only for
    // colour-mapped format 3, the table size minus one, then the zlib-compressed pixels.
    auto lossless = [&](int code, int format, int tableSize, const QByteArray &raw) {
        BitWriter w;
        w.u16(1);
        w.u8(format);
        w.u16(2);
        w.u16(1);
        if (format == 3)
            w.u8(tableSize - 1);
        w.bytes(zlibCompressed(raw));
        return tag(code, w.data());
    };
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 40));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 95);
    }
    // A DefineBitsJPEG3 body: id 1, the byte length of the JPEG data so the alpha plane can be
    // found after it, a deblocking value, then the JPEG followed by a zlib alpha plane of 128
    // throughout.
    BitWriter jpeg4;
    jpeg4.u16(1);
    jpeg4.u32(quint32(jpeg.size()));
    jpeg4.u16(0); // deblocking
    jpeg4.bytes(jpeg + zlibCompressed(QByteArray(16 * 16, char(128))));
    struct Case {
        const char *name;
        QByteArray tag;
        QRgb left, right; // premultiplied, at (0,0) and (1,0)
        int tolerance;
    };
    // Colour-mapped tags hold a table of RGB entries (RGBA for code 36), then one index per pixel,
    // with each row padded to 4 bytes, so the 2-pixel row carries 2 padding bytes. The 15-bit case
    // packs each pixel into 2 big-endian bytes: 0x7c00 is full red and 0x001f is full blue. The
    // JPEG case expects green (40, 160, 40) at alpha 128 premultiplied to about (20, 80, 20), and
    // the tolerance of 6 allows for JPEG loss.
    const QList<Case> cases = {
        {"colour-mapped", lossless(20, 3, 2, QByteArray("\xff\0\0\0\0\xff\0\1\0\0", 10)),
         qRgb(255, 0, 0), qRgb(0, 0, 255), 0},
        {"colour-mapped with alpha",
         lossless(36, 3, 2, QByteArray("\0\xff\0\xff\0\0\0\0\0\1\0\0", 12)), qRgb(0, 255, 0), 0, 0},
        {"15-bit", lossless(20, 4, 0, QByteArray("\x7c\0\0\x1f", 4)), qRgb(255, 0, 0),
         qRgb(0, 0, 255), 0},
        {"JPEG with alpha and deblocking", tag(90, jpeg4.data()), qRgba(20, 80, 20, 128),
         qRgba(20, 80, 20, 128), 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionResult r = SwfParser::parse(movie({c.tag, showFrame()}));
        ASSERT_TRUE(r.movie);
        const Character *ch = r.movie->character(1);
        ASSERT_TRUE(ch && ch->kind == CharacterKind::Bitmap);
        const QImage &img = static_cast<const BitmapCharacter *>(ch)->image;
        // Checks the two pixels of the top row against the case's expected left and right values,
        // all four channels within the tolerance.
        for (const auto &[x, want] : {std::pair{0, c.left}, std::pair{1, c.right}}) {
            const QRgb got = img.pixel(x, 0);
            EXPECT_LE(std::abs(qRed(got) - qRed(want)), c.tolerance) << x;
            EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), c.tolerance) << x;
            EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), c.tolerance) << x;
            EXPECT_LE(std::abs(qAlpha(got) - qAlpha(want)), c.tolerance) << x;
        }
    }
}

TEST(SwfBitmaps, JpegAndLosslessBitmapsWithAlphaFillShapes)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    // The alpha plane clears the left 8 of the 16 columns; that bitmap is placed 30 px right, so x
    // = 33 shows the white stage and x = 42 shows the picture.
    QByteArray alpha(16 * 16, char(255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            alpha[y * 16 + x] = 0;
    QImage lossless(4, 4, QImage::Format_ARGB32);
    lossless.fill(QColor(0, 255, 0, 255));
    const QImage img = renderMovie(
        movie({backgroundColor(Qt::white), jpegBitmap(1, picture), jpegBitmap(2, picture, alpha),
               losslessBitmap(3, lossless), bitmapRect(11, px(0, 0, 16, 16), 1, true),
               bitmapRect(12, px(0, 0, 16, 16), 2, true), bitmapRect(13, px(0, 0, 4, 4), 3, false),
               placeObject2({1, 11}), placeObject2({2, 12, false, 30 * 20, 0}),
               // a repeating 4x4 fill stretched over 20x20 pixels by the shape's placement
               placeObject2({3, 13, false, 60 * 20, 0, 5, 5}), showFrame()}));
    // Scale 5 stretches the 4 px repeating fill to 20 px, placed at 60 px, so (70, 10) lies inside
    // it.
    EXPECT_NEAR_COLOR(img, 8, 8, QColor(200, 40, 40), 16);
    EXPECT_NEAR_COLOR(img, 33, 8, Qt::white, 16); // transparent half
    EXPECT_NEAR_COLOR(img, 42, 8, QColor(200, 40, 40), 16);
    EXPECT_NEAR_COLOR(img, 70, 10, Qt::green, 8);
}

TEST(SwfBitmaps, DefineBitsJoinsTheSharedJpegTables)
{
    // Old files keep the quantisation and Huffman tables in one JPEGTables tag and start each
    // image with a stray end-of-image/start-of-image pair.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 200));
    QByteArray jpeg = jpegBitmap(1, picture);
    // Drops the tag header that jpegBitmap puts before the start-of-image marker.
    jpeg = jpeg.mid(jpeg.indexOf(QByteArray("\xff\xd8", 2)));
    QByteArray tables("\xff\xd8", 2), image("\xff\xd8", 2);
    qsizetype pos = 2;
    // Walks the segments after the start-of-image marker; each needs a marker and a 2-byte length,
    // and that length counts its own 2 bytes but not the marker, hence the + 2. Quantisation
    // (0xdb) and Huffman (0xc4) segments go to the tables, and every other segment stays in the
    // image.
    while (pos + 4 <= jpeg.size()) {
        const int marker = quint8(jpeg[pos + 1]);
        if (marker == 0xda) { // start of scan: the rest is image data
            image += jpeg.mid(pos);
            break;
        }
        const int length = (quint8(jpeg[pos + 2]) << 8) | quint8(jpeg[pos + 3]);
        const QByteArray segment = jpeg.mid(pos, length + 2);
        (marker == 0xdb || marker == 0xc4 ? tables : image) += segment;
        pos += length + 2;
    }
    tables += QByteArray("\xff\xd9", 2);
    ASSERT_GT(tables.size(), 100); // the tables really moved out of the image
    BitWriter bits;
    bits.u16(1);
    // The DefineBits body is id 1, then the stray end-of-image/start-of-image pair, then the image
    // without its own start marker, which image.mid(2) removes.
    bits.bytes(QByteArray("\xff\xd9\xff\xd8", 4) + image.mid(2));
    const QImage img = renderMovie(
        movie({backgroundColor(Qt::white), tag(8, tables), tag(6, bits.data()),
               bitmapRect(2, px(0, 0, 16, 16), 1, true), placeObject2({1, 2}), showFrame()}));
    EXPECT_NEAR_COLOR(img, 8, 8, QColor(40, 40, 200), 16);
}

TEST(SwfSounds, PcmAndAdpcmDecodeToWav)
{
    bool isMp3 = true;
    const QByteArray eightBit("\x80\xff\x00", 3);
    const QByteArray wav8 = SwfSound::playableData(0, 11025, false, false, eightBit, &isMp3);
    EXPECT_FALSE(isMp3);
    // A 44-byte WAV header, then the three 8-bit samples widened to 2 bytes each.
    ASSERT_EQ(wav8.size(), 44 + 6);
    EXPECT_TRUE(wav8.startsWith("RIFF"));
    EXPECT_EQ(wav8.mid(8, 4), "WAVE");
    const auto sample = [&](const QByteArray &w, int i) {
        return qint16(quint8(w[44 + 2 * i]) | (quint8(w[45 + 2 * i]) << 8));
    };
    // Unsigned 8-bit samples are centred on 0x80 and shifted into the high byte: 0x80 becomes 0,
    // 0xff becomes 127 << 8, and 0x00 becomes -128 << 8.
    EXPECT_EQ(sample(wav8, 0), 0);
    EXPECT_EQ(sample(wav8, 1), 127 << 8);
    EXPECT_EQ(sample(wav8, 2), -128 << 8);

    // 4-bit ADPCM: start 1000 at step index 0, then codes 4, 4, 12.
    BitWriter w;
    // A code-size field of 2 selects 4-bit codes; it is followed by the 16-bit first sample and
    // the 6-bit step index.
    w.ubits(2, 2);
    w.sbits(1000, 16);
    w.ubits(0, 6);
    w.ubits(4, 4);
    w.ubits(4, 4);
    w.ubits(12, 4);
    const QByteArray pcm = SwfSound::decodeAdpcm(w.data(), false);
    // At least four 16-bit samples: the first sample plus one for each of the three codes.
    ASSERT_GE(pcm.size(), 8);
    const auto s = [&](int i) {
        return qint16(quint8(pcm[2 * i]) | (quint8(pcm[2 * i + 1]) << 8));
    };
    EXPECT_EQ(s(0), 1000);
    EXPECT_EQ(s(1), 1007); // + step 7
    EXPECT_EQ(s(2), 1017); // + step 9 + 9/8
    EXPECT_EQ(s(3), 1005); // - (step 11 + 11/8)

    // For format 2 the two bytes before the MP3 frames are dropped, so only "MP3DATA" remains.
    const QByteArray mp3 =
        SwfSound::playableData(2, 44100, true, true, QByteArray("\x10\x00MP3DATA", 9), &isMp3);
    EXPECT_TRUE(isMp3);
    EXPECT_EQ(mp3, "MP3DATA");
}

TEST(SwfCli, InfoAndRenderCommands)
{
    QTemporaryDir dir;
    const QString swf = dir.filePath("movie.swf");
    QFile f(swf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A version 9, compressed ("CWS"), 100x80 movie at rate 15, with two frames; the second frame
    // removes the red square again.
    f.write(movie({backgroundColor(Qt::white), solidRect(1, px(25, 25, 50, 50), Qt::red),
                   placeObject2({1, 1}), showFrame(), removeObject2(1), showFrame()},
                  QSize(100, 80), 9, "CWS", 15));
    f.close();
    const QString cli = QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli");
    auto run = [&](const QStringList &args, QByteArray *out, QByteArray *err) {
        QProcess p;
        p.start(cli, args);
        // The process gets at most 30 seconds; out and err are overwritten on every run, so each
        // check reads only the last command's output.
        p.waitForFinished(30000);
        *out = p.readAllStandardOutput();
        *err = p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out, err;
    ASSERT_EQ(run({"swf-info", swf}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("version: 9\n"));
    EXPECT_TRUE(out.contains("size: 100x80\n"));
    EXPECT_TRUE(out.contains("rate: 15\n"));
    EXPECT_TRUE(out.contains("frames: 2\n"));
    EXPECT_TRUE(out.contains("ShowFrame: 2\n"));
    EXPECT_TRUE(out.contains("DefineShape3: 1\n"));

    const QString notSwf = dir.filePath("note.txt");
    QFile t(notSwf);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("hello, this is text");
    t.close();
    // A file that is not a movie exits with 1 and reports the problem on standard error.
    EXPECT_EQ(run({"swf-info", notSwf}, &out, &err), 1);
    EXPECT_TRUE(err.contains("not a SWF"));

    const QString png = dir.filePath("f1.png");
    ASSERT_EQ(run({"swf-render", swf, "1", png}, &out, &err), 0) << err.toStdString();
    QImage image(png);
    EXPECT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.pixelColor(50, 40), QColor(Qt::red));
    // Frame 2 no longer has the square, so the centre of the doubled image is the white
    // background.
    ASSERT_EQ(run({"swf-render", swf, "2", png, "--size", "200x160"}, &out, &err), 0);
    image.load(png);
    EXPECT_EQ(image.size(), QSize(200, 160));
    EXPECT_EQ(image.pixelColor(100, 80), QColor(Qt::white));
}

TEST(SwfCli, AHugeStageIsDrawnAtABoundedSize)
{
    // A stage of 8000 x 6000 pixels declared in a few bytes: drawn at most 4096 a side unless
    // asked, and never beyond 8192.
    QTemporaryDir dir;
    const QString swf = dir.filePath("huge.swf");
    QFile f(swf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(movie({backgroundColor(Qt::green), showFrame()}, QSize(8000, 6000)));
    f.close();
    const QString png = dir.filePath("f1.png");
    auto run = [&](const QStringList &args, QByteArray *err) {
        QProcess p;
        p.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
        p.waitForFinished(60000);
        *err = p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray err;
    ASSERT_EQ(run({"swf-render", swf, "1", png}, &err), 0) << err.toStdString();
    // The 4096 cap on the wider side keeps the aspect ratio: 8000x6000 scaled by 0.512 gives
    // 4096x3072.
    EXPECT_TRUE(err.contains("8000x6000 pixels is drawn at 4096x3072")) << err.toStdString();
    QImage image(png);
    EXPECT_EQ(image.size(), QSize(4096, 3072));
    EXPECT_EQ(image.pixelColor(2000, 1500), QColor(Qt::green));
    // An explicit size may exceed 4096 as long as each side stays within 8192, and it need not
    // keep the stage's aspect ratio.
    ASSERT_EQ(run({"swf-render", swf, "1", png, "--size", "8000x60"}, &err), 0);
    EXPECT_EQ(QImage(png).size(), QSize(8000, 60));
    // A side beyond 8192 is a usage error, which exits with 2.
    EXPECT_EQ(run({"swf-render", swf, "1", png, "--size", "9000x6000"}, &err), 2);
    EXPECT_TRUE(err.contains("--size must be WxH (1..8192)")) << err.toStdString();
}

TEST(SwfSounds, EventSoundsReachThePlayersHookFromTheFirstFrameOn)
{
    BitWriter define;
    define.u16(7);
    // The flags pack format 3 in the top four bits, rate index 1 (11025 Hz), the 16-bit bit and
    // mono.
    define.u8((3 << 4) | (1 << 2) | (1 << 1)); // raw little-endian, 11 kHz, 16-bit, mono
    // Four samples, which take 8 bytes at 16 bits each.
    define.u32(4);
    define.bytes(QByteArray(8, '\0'));
    BitWriter start;
    start.u16(7);
    start.u8(0);
    BitWriter stop;
    stop.u16(7);
    // Flag 0x20 in the StartSound info stops the sound instead of starting it.
    stop.u8(0x20);
    const ConversionResult r =
        SwfParser::parse(movie({tag(14, define.data()), tag(15, start.data()), showFrame(),
                                showFrame(), tag(15, stop.data()), showFrame()}));
    ASSERT_TRUE(r.movie);
    // Made with false so the hooks can be set before begin plays frame 1, where the sound starts.
    SwfPlayer player(r.movie, false);
    QList<int> started, stopped;
    player.onStartSound = [&](const SoundCharacter &s, const SoundInfo &) {
        started << s.id;
        EXPECT_EQ(s.rate, 11025);
        EXPECT_EQ(s.data.size(), 8);
    };
    player.onStopSound = [&](quint16 id) { stopped << id; };
    player.begin();
    EXPECT_EQ(started, QList<int>{7});
    // The stop tag is on frame 3, which is reached after two advances.
    player.advance();
    player.advance();
    EXPECT_EQ(stopped, QList<int>{7});
}

TEST(SwfSounds, LoopsReplayTheFirstFrameAndGotosSkipTheFramesBetween)
{
    // Sounds 5, 7 and 6 start on frames 1, 2 and 3; every frame carries a stream block.
    auto build = [](const QByteArray &frame1Actions) {
        QList<QByteArray> tags = {defineSound(5, 4), defineSound(6, 4), defineSound(7, 4),
                                  streamHead(100),   startSound(5),     streamBlock(100)};
        if (!frame1Actions.isEmpty())
            tags << doAction(frame1Actions);
        tags << showFrame() << startSound(7) << streamBlock(100) << showFrame() << startSound(6)
             << streamBlock(100) << showFrame();
        return movie(tags);
    };
    struct Case {
        const char *name;
        QByteArray actions;
        QList<int> started;
        int streamBlocks;
    };
    // When looping, three advances after frame 1 play frames 2 and 3 and then frame 1 again, which
    // gives four starts and four blocks. The goto case runs on frame 1, jumps to frame 3 (index 2)
    // and stops, so frame 2's sound and block are skipped and later advances add nothing.
    const QList<Case> cases = {
        {"looping", {}, {5, 7, 6, 5}, 4},
        {"goto frame 3", actGotoFrame(2) + actStop(), {5, 6}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionResult r = SwfParser::parse(build(c.actions));
        ASSERT_TRUE(r.movie);
        EXPECT_TRUE(r.movie->hasStreamSound);
        SwfPlayer player(r.movie, false);
        QList<int> started;
        int blocks = 0;
        player.onStartSound = [&](const SoundCharacter &s, const SoundInfo &) { started << s.id; };
        player.onStreamBlock = [&](const QByteArray &block) {
            ++blocks;
            EXPECT_EQ(block.size(), 200);
        };
        player.begin();
        for (int i = 0; i < 3; ++i)
            player.advance();
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(blocks, c.streamBlocks);
    }
    // The stream joined from a frame on is the rest of the movie's sound.
    const ConversionResult r = SwfParser::parse(build({}));
    bool isMp3 = true;
    // Each of the three frames adds 200 bytes, so streaming from frame 0 gives all three blocks
    // and streaming from frame 2 gives only the last one, each after the 44-byte header.
    EXPECT_EQ(SwfSound::streamData(*r.movie, &isMp3, 0).size(), 44 + 600);
    EXPECT_EQ(SwfSound::streamData(*r.movie, &isMp3, 2).size(), 44 + 200);
    EXPECT_FALSE(isMp3);
}
