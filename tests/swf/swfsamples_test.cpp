#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"
#include "swfsamples_helper.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include <gtest/gtest.h>

using namespace velunar::swf;

// Movies made with the Flash authoring tool, each with the picture a Flash player shows after
// its frame count. Anti-aliased edges and gradient steps differ a little, so a pixel counts as
// different only beyond a channel tolerance, and a small share of such pixels is allowed.
TEST(SwfSamples, EveryMovieMatchesTheFlashPlayersPicture)
{
    constexpr int channelTolerance = 40;
    constexpr double allowedShare = 0.05;
    const QDir root(QStringLiteral(VELUNAR_FIXTURES "/swf"));
    const QStringList samples = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(samples.size(), 11);
    for (const QString &name : samples) {
        SCOPED_TRACE(name.toStdString());
        bool missing = false;
        const QByteArray movie = swftest::sampleMovie(root.filePath(name), &missing);
        if (missing) {
            std::printf("%s: the shared suite is not beside the source tree; left out\n",
                        qPrintable(name));
            continue;
        }
        ASSERT_FALSE(movie.isEmpty());
        const ConversionResult result = SwfParser::parse(movie);
        ASSERT_TRUE(result.movie) << result.error.toStdString();
        QFile framesFile(root.filePath(name + "/frames"));
        ASSERT_TRUE(framesFile.open(QIODevice::ReadOnly));
        const int frames = framesFile.readAll().trimmed().toInt();
        ASSERT_GE(frames, 1);
        const QImage expected =
            QImage(root.filePath(name + "/expected.png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());
        SwfPlayer player(result.movie);
        for (int i = 1; i < frames; ++i)
            player.advance();
        SwfRenderer renderer;
        const QImage actual =
            renderer.renderImage(player, expected.size()).convertToFormat(QImage::Format_RGB32);
        qint64 differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
                if (std::abs(qRed(a) - qRed(e)) > channelTolerance ||
                    std::abs(qGreen(a) - qGreen(e)) > channelTolerance ||
                    std::abs(qBlue(a) - qBlue(e)) > channelTolerance)
                    ++differing;
            }
        const double share = double(differing) / (expected.width() * expected.height());
        EXPECT_LE(share, allowedShare) << differing << " pixels differ";
    }
}

// On an image the renderer makes the coverage of fills and blends them itself; through any other
// device (here: an image with a clip, which takes the general path) QPainter does both. Both must
// give the same picture but for rounding: the raster engine puts outline points on a 1/64-pixel
// grid, which moves the coverage of edge pixels by up to a few steps.
TEST(SwfSamples, OwnBlendingOnImagesMatchesThePaintersBlending)
{
    constexpr int channelTolerance = 5;
    const QDir root(QStringLiteral(VELUNAR_FIXTURES "/swf"));
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        SCOPED_TRACE(name.toStdString());
        bool missing = false;
        const QByteArray movie = swftest::sampleMovie(root.filePath(name), &missing);
        if (missing) {
            std::printf("%s: the shared suite is not beside the source tree; left out\n",
                        qPrintable(name));
            continue;
        }
        ASSERT_FALSE(movie.isEmpty());
        const ConversionResult result = SwfParser::parse(movie);
        ASSERT_TRUE(result.movie) << result.error.toStdString();
        SwfPlayer player(result.movie);
        const QSize size(320, 240);
        int worst = 0;
        for (int frame = 0; frame < 12; ++frame, player.advance()) {
            SwfRenderer renderer;
            const QImage own = renderer.renderImage(player, size);
            QImage general(size, QImage::Format_ARGB32_Premultiplied);
            {
                QPainter p(&general);
                p.setClipRect(QRect(QPoint(0, 0), size));
                renderer.render(p, player, QRectF(QPointF(0, 0), size));
            }
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = own.pixel(x, y), b = general.pixel(x, y);
                    worst =
                        std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                }
        }
        EXPECT_LE(worst, channelTolerance);
    }
}
