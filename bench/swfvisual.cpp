// Measures how many movies of a folder of reference pictures the animation engine draws as a
// Flash player does. Each sub-folder holds test.swf, test.toml (num_frames or num_ticks) and
// output.expected.png, the picture after that many frames; a movie matches when at most 3% of
// its pixels differ from the picture by more than 12% in any channel.
// Run: build/bin/bench_swfvisual FOLDER [--out DIR] [--only NAME]
// With --out, every drawn picture is written there as NAME.png for a look by eye.
#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QRegularExpression>

#include <cstdio>

using namespace velunar::swf;

namespace {

constexpr double maxOffShare = 0.03;
constexpr int channelTolerance = 31; // 12% of 255

int framesOf(const QString &toml)
{
    QFile f(toml);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(f.readAll());
    const auto m =
        QRegularExpression(QStringLiteral("(?m)^num_(?:frames|ticks)\\s*=\\s*(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 1;
}

// The share of pixels off by more than the tolerance; 1 when the sizes differ.
double offShare(const QImage &drawn, const QImage &expected)
{
    if (drawn.size() != expected.size())
        return 1;
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = pa[x], v = pb[x];
            const int d =
                std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                          std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
            if (d > channelTolerance)
                ++off;
        }
    }
    return double(off) / (double(a.width()) * a.height());
}

// What a movie of the suite tests, from its name: "filters-glow" -> "filters".
QString causeOf(const QString &name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    return dash > 0 ? name.left(dash) : name;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_swfvisual FOLDER [--out DIR] [--only NAME]\n");
        return 2;
    }
    const QDir suite(args[0]);
    QString out, only;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
    }
    if (!out.isEmpty())
        QDir().mkpath(out);
    int compared = 0, matched = 0;
    QMap<QString, QStringList> misses;
    for (const QString &name : suite.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!only.isEmpty() && !name.contains(only))
            continue;
        const QDir dir(suite.filePath(name));
        const QImage expected(dir.filePath(QStringLiteral("output.expected.png")));
        if (expected.isNull())
            continue;
        ++compared;
        QFile file(dir.filePath(QStringLiteral("test.swf")));
        QImage drawn;
        bool cut = false;
        if (file.open(QIODevice::ReadOnly)) {
            const ConversionResult result = SwfParser::parse(file.readAll());
            if (result.movie) {
                SwfPlayer player(result.movie);
                const int frames = framesOf(dir.filePath(QStringLiteral("test.toml")));
                for (int i = 1; i < frames; ++i)
                    player.advance();
                // A frame cut short by the drawing time limit (a busy machine) is drawn again.
                SwfRenderer renderer;
                for (int attempt = 0; attempt < 5; ++attempt) {
                    drawn = renderer.renderImage(player, expected.size());
                    if (!renderer.lastFrameCut())
                        break;
                    cut = attempt == 4;
                }
            }
        }
        if (!out.isEmpty() && !drawn.isNull())
            drawn.save(QDir(out).filePath(name + QStringLiteral(".png")));
        const double share = offShare(drawn, expected);
        const bool ok = share <= maxOffShare;
        matched += ok;
        if (!ok)
            misses[causeOf(name)] << name;
        std::printf("%-5s %6.2f%% %s%s\n", ok ? "ok" : "MISS", share * 100, qPrintable(name),
                    cut ? " (cut short by the drawing time limit)" : "");
    }
    std::printf("\nmatched %d of %d (%.1f%%)\n", matched, compared,
                compared ? 100.0 * matched / compared : 0.0);
    for (auto it = misses.cbegin(); it != misses.cend(); ++it)
        std::printf("  missed %-16s %lld: %s\n", qPrintable(it.key()), qlonglong(it->size()),
                    qPrintable(it->join(QLatin1String(", "))));
    return 0;
}
