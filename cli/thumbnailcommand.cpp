// velunar-cli thumbnail: the picture of page 1 that file managers show for a project file.

#include "command.h"
#include "pagepicture.h"

#include <QImage>
#include <QSize>

namespace velunar::cli {

namespace {

namespace limits {
// Page 1 is drawn at the size of the page window on the usual classroom screen, then reduced.
inline constexpr QSize pageSize(1024, 768);
// File managers ask for 128, 256 or 512 pixels; anything larger only costs memory.
inline constexpr int largestThumbnail = 1024;
} // namespace limits

int thumbnail(const QStringList &args)
{
    const QString &file = args[0];
    const QString &out = args[1];
    bool sizeOk = false;
    const int size = args[2].toInt(&sizeOk);
    if (!sizeOk || size < 1 || size > limits::largestThumbnail) {
        printError(QStringLiteral("thumbnail: SIZE must be a number of pixels, 1…%1")
                       .arg(limits::largestThumbnail));
        return 2;
    }

    const PagePicture drawn = drawPage(file, 1, limits::pageSize, false);
    if (drawn.exitCode != 0)
        return drawn.exitCode;
    const QImage &page = drawn.image;
    const QImage picture = page.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!picture.save(out, "PNG")) {
        printError(QStringLiteral("thumbnail: cannot write %1").arg(out));
        return 1;
    }
    return 0;
}

const CommandRegistration thumbnailRegistration{{
    QStringLiteral("thumbnail"),
    QStringLiteral("FILE OUT.png SIZE"),
    3,
    3,
    thumbnail,
    true,
}};

} // namespace

} // namespace velunar::cli
