// velunar-cli render: draws one page of a project the way the player shows it.

#include "command.h"
#include "pagepicture.h"

#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSize>

#include <optional>

namespace velunar::cli {

namespace {

// The largest width or height --size accepts, in pixels.
constexpr int maxSide = 8192;
// PNG at this writer quality is deflated at zlib's fastest level: a page grab is mostly flat
// colour, so it is barely larger than at the default level and written several times faster.
constexpr int fastPngQuality = 80;

QString renderUsage()
{
    return QStringLiteral("render FILE PAGE OUT [--size WxH] [--format png|jpg|bmp|...]");
}

std::optional<QSize> parseSize(const QString &text)
{
    // One to five digits on each side of x, X or ×; "800x600" gives 800 by 600, while "0x10"
    // matches the pattern but fails the range check below.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})[xX×](\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.width() < 1 || size.height() < 1 || size.width() > maxSide || size.height() > maxSide)
        return std::nullopt;
    return size;
}

int renderPage(const QStringList &args)
{
    QStringList rest = args;
    QSize size(1024, 768);
    // Options are found anywhere in the arguments and removed with their values; only the first
    // occurrence of each is handled.
    const qsizetype sizeAt = rest.indexOf(QStringLiteral("--size"));
    if (sizeAt >= 0) {
        // When --size is the last argument, value() yields an empty string, which fails to parse.
        const std::optional<QSize> parsed = parseSize(rest.value(sizeAt + 1));
        if (!parsed) {
            printError(QStringLiteral("render: --size needs WIDTHxHEIGHT, each 1…%1").arg(maxSide));
            return 2;
        }
        size = *parsed;
        rest.remove(sizeAt, 2);
    }
    QByteArray format = "png";
    const qsizetype formatAt = rest.indexOf(QStringLiteral("--format"));
    if (formatAt >= 0) {
        format = rest.value(formatAt + 1).toLower().toLatin1();
        // "jpeg" is folded into "jpg" before the lookup in the writer's supported formats; an
        // unknown format lists them all and exits 2.
        if (format == "jpeg")
            format = "jpg";
        if (!QImageWriter::supportedImageFormats().contains(format)) {
            QStringList known;
            for (const QByteArray &name : QImageWriter::supportedImageFormats())
                known.append(QString::fromLatin1(name));
            printError(QStringLiteral("render: --format needs one of %1")
                           .arg(known.join(QStringLiteral(", "))));
            return 2;
        }
        rest.remove(formatAt, 2);
    }
    if (rest.size() != 3) {
        printError(QStringLiteral("usage: velunar-cli %1").arg(renderUsage()));
        return 2;
    }
    const QString &file = rest[0];
    bool numberOk = false;
    const int page = rest[1].toInt(&numberOk);
    const QString &out = rest[2];
    // Page numbers count from 1; a non-number or 0 exits 2 before the project is loaded.
    if (!numberOk || page < 1) {
        printError(QStringLiteral("render: PAGE must be a page number from 1"));
        return 2;
    }

    // Passing true prints the empty-page message; load and draw failures are already printed by
    // drawPage.
    const PagePicture drawn = drawPage(file, page, size, true);
    if (drawn.exitCode != 0)
        return drawn.exitCode;
    const QImage &image = drawn.image;
    QImageWriter writer(out, format);
    // The fast quality is set only for PNG; other formats keep the writer's default.
    if (format == "png")
        writer.setQuality(fastPngQuality);
    if (!writer.write(image)) {
        printError(QStringLiteral("render: cannot write %1").arg(out));
        return 1;
    }
    // A missing page count prints 0, and the size shown is the requested size.
    printLine(QStringLiteral("%1: page %2 of %3, %4 components, %5×%6")
                  .arg(out)
                  .arg(page)
                  .arg(drawn.outcome.pageCount.value_or(0))
                  .arg(drawn.outcome.components.size())
                  .arg(size.width())
                  .arg(size.height()));
    return 0;
}

// Marked as needing the GUI, so main uses the offscreen platform; 3 to 7 arguments cover three
// positional ones and two option pairs.
const CommandRegistration renderRegistration{{
    QStringLiteral("render"),
    QStringLiteral("FILE PAGE OUT [--size WxH] [--format png|jpg|bmp|...]"),
    3,
    7,
    renderPage,
    true,
}};

} // namespace

} // namespace velunar::cli
