// velunar-cli swf-info, swf-render and swf-trace: inspect, draw and run SWF movies with the
// animation engine.
#include "command.h"

#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"
#include "swf/swftracerunner.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velunar::cli {
namespace {

// Returns null after printing the reason, so callers only return 1; the size is checked before
// readAll so an over-limit file is never read into memory.
std::shared_ptr<const swf::Movie> loadMovie(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    }
    if (file.size() > swf::limits::maxMovieBytes) {
        printError(QStringLiteral("not a SWF file (too large)"));
        return nullptr;
    }
    const swf::ConversionResult result = swf::SwfParser::parse(file.readAll());
    // The parser's error text is printed, and the null movie is passed on.
    if (!result.movie)
        printError(result.error);
    return result.movie;
}

int swfInfo(const QStringList &args)
{
    const auto movie = loadMovie(args[0]);
    if (!movie)
        return 1;
    // SWF frame sizes are in twips, twenty to a pixel, so a width of 11000 prints as 550, rounded
    // to the nearest pixel.
    const QRectF r = movie->frameRect;
    printLine(QStringLiteral("version: %1").arg(movie->version));
    printLine(QStringLiteral("size: %1x%2")
                  .arg(std::lround(r.width() / 20))
                  .arg(std::lround(r.height() / 20)));
    printLine(QStringLiteral("rate: %1").arg(movie->frameRate));
    printLine(QStringLiteral("frames: %1").arg(movie->timeline.frameCount));
    // Tag names are sorted so the listing is the same on every run.
    QStringList names = movie->tagCounts.keys();
    std::sort(names.begin(), names.end());
    for (const QString &name : names)
        printLine(QStringLiteral("%1: %2").arg(name).arg(movie->tagCounts.value(name)));
    return 0;
}

int swfRender(const QStringList &args)
{
    bool ok = false;
    const int frame = args[1].toInt(&ok);
    if (!ok || frame < 1) {
        printError(QStringLiteral("FRAME must be a positive number"));
        return 2;
    }
    QSize size;
    // The registration allows 3 to 5 arguments; 4 is neither form and falls to the usage error.
    if (args.size() == 5) {
        if (args[3] != QLatin1String("--size")) {
            printError(QStringLiteral("unknown option %1").arg(args[3]));
            return 2;
        }
        // Unlike render's --size, only a lowercase x separates the sides here.
        const auto m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(args[4]);
        const int largest = swf::limits::maxImageSide;
        if (!m.hasMatch() || m.captured(1).toInt() < 1 || m.captured(2).toInt() < 1 ||
            m.captured(1).toInt() > largest || m.captured(2).toInt() > largest) {
            printError(QStringLiteral("--size must be WxH (1..%1)").arg(largest));
            return 2;
        }
        size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    } else if (args.size() != 3) {
        printError(QStringLiteral("usage: velunar-cli swf-render FILE FRAME OUT.png [--size WxH]"));
        return 2;
    }
    const auto movie = loadMovie(args[0]);
    if (!movie)
        return 1;
    // Without --size the renderer's default size is used; when that is smaller than the stage, a
    // warning goes to standard error and rendering goes on at the smaller size.
    if (!size.isValid()) {
        // The stage's own size, unless a movie declares a huge one.
        size = swf::SwfRenderer::defaultImageSize(*movie);
        const QRectF stage = movie->frameRect;
        if (std::lround(stage.width() / 20) > size.width() ||
            std::lround(stage.height() / 20) > size.height())
            printError(QStringLiteral("the stage of %1x%2 pixels is drawn at %3x%4 (at most %5 "
                                      "a side unless --size is given)")
                           .arg(std::lround(stage.width() / 20))
                           .arg(std::lround(stage.height() / 20))
                           .arg(size.width())
                           .arg(size.height())
                           .arg(swf::limits::maxDefaultImageSide));
    }
    swf::SwfPlayer player(movie);
    // Frame N is reached by advancing N−1 times from the first frame; frame 1 needs no advance.
    for (int i = 1; i < frame; ++i)
        player.advance();
    swf::SwfRenderer renderer;
    const QImage image = renderer.renderImage(player, size);
    // The image is always written as PNG, whatever extension OUT has.
    if (!image.save(args[2], "PNG")) {
        printError(QStringLiteral("cannot write %1").arg(args[2]));
        return 1;
    }
    return 0;
}

int swfTrace(const QStringList &args)
{
    bool ok = false;
    const int frames = args[1].toInt(&ok);
    if (!ok || frames < 1) {
        printError(QStringLiteral("FRAMES must be a positive number"));
        return 2;
    }
    QString input;
    if (args.size() > 2) {
        // The only form with extra arguments is exactly --input followed by its file; three
        // arguments give the usage error.
        if (args.size() != 4 || args[2] != QLatin1String("--input")) {
            printError(
                QStringLiteral("usage: velunar-cli swf-trace FILE FRAMES [--input EVENTS.json]"));
            return 2;
        }
        input = args[3];
    }
    // Loading, running and formatting the trace are all done by the trace runner; its lines go to
    // standard output one per line.
    const swf::SwfTraceRunner::Result result = swf::SwfTraceRunner::run(args[0], frames, input);
    if (!result.loaded) {
        printError(result.error);
        return 1;
    }
    for (const QString &line : result.lines)
        printLine(line);
    return 0;
}

const CommandRegistration infoCommand{
    {QStringLiteral("swf-info"), QStringLiteral("FILE"), 1, 1, swfInfo}};
const CommandRegistration renderCommand{{QStringLiteral("swf-render"),
                                         QStringLiteral("FILE FRAME OUT.png [--size WxH]"), 3, 5,
                                         swfRender}};
// Marked as needing the GUI, so main creates the offscreen GUI application for it.
const CommandRegistration traceCommand{{QStringLiteral("swf-trace"),
                                        QStringLiteral("FILE FRAMES [--input EVENTS.json]"), 2, 4,
                                        swfTrace, true}};

} // namespace
} // namespace velunar::cli
