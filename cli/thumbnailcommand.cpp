// velunar-cli thumbnail: the picture of page 1 that file managers show for a project file.

#include "command.h"

#include "carried/carriedfiles.h"
#include "document/lessonio.h"
#include "platform/fonts.h"
#include "widgets/componenttemplates.h"
#include "widgets/pageboard.h"
#include "widgets/pagecomponents.h"
#include "widgets/pagerenderer.h"
#include "widgets/resourcelocation.h"

#include <QFileInfo>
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

    document::Lesson lesson;
    QString error;
    if (!document::LessonIO::load(file, lesson, &error)) {
        printError(widgets::projectReadFailedMessage() + QLatin1Char(' ') + error);
        return 1;
    }

    platform::installFontSubstitutions();
    widgets::PageBoard board;
    board.setAttribute(Qt::WA_DontShowOnScreen);
    board.resize(limits::pageSize);
    widgets::ComponentTemplates templates(&board);
    widgets::PageRenderer renderer(board, templates);
    // Nobody edits a thumbnail: a huge text is not laid out a second time in a hidden editor.
    renderer.setMakesTextEditors(false);
    renderer.setBuiltinBackgrounds(
        [](int n) { return QImage::fromData(editor::carriedBackground(n)); });
    const QString folder = QFileInfo(file).absolutePath();
    renderer.setResourcePaths(
        [folder](widgets::PageRenderer::ResourceCategory, const QString &text) {
            return widgets::locateResource(text, folder);
        });

    widgets::PageComponents components;
    const auto outcome = renderer.render(lesson, 1, components);
    if (outcome.status == widgets::PageRenderer::Outcome::Status::ReadFailed) {
        printError(widgets::projectReadFailedMessage());
        components.destroyAll();
        return 1;
    }
    board.show();
    const QImage page = board.grab().toImage();
    components.destroyAll();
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
