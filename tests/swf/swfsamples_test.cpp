#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QDir>
#include <QFile>
#include <QImage>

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
        QFile file(root.filePath(name + "/test.swf"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const ConversionResult result = SwfParser::parse(file.readAll());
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
