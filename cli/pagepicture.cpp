/*
 * Loads a project, installs the font substitutions and draws one page offscreen with the page
 * renderer, which asks for carried background images by number. Any read failure is printed here,
 * so render and thumbnail only pass on the exit code, then use the image and the renderer's
 * outcome.
 */
#include "pagepicture.h"

#include "command.h"

#include "carried/carriedfiles.h"
#include "document/lessonio.h"
#include "platform/fonts.h"

#include <QFileInfo>

namespace velunar::cli {

PagePicture drawPage(const QString &file, int page, QSize size, bool saysEmpty)
{
    document::Lesson lesson;
    QString error;
    if (!document::LessonIO::load(file, lesson, &error)) {
        printError(widgets::projectReadFailedMessage() + QLatin1Char(' ') + error);
        return {1, {}, {}};
    }

    // Substitutions are installed after the project loads and before drawing, so the renderer's
    // text uses them.
    platform::installFontSubstitutions();
    const auto drawn = widgets::PageRenderer::drawOffscreen(
        lesson, page, size, QFileInfo(file).absolutePath(),
        [](int n) { return QImage::fromData(editor::carriedBackground(n)); });
    using Status = widgets::PageRenderer::Outcome::Status;
    // A read failure inside the renderer also gives exit 1, with no image but with the outcome.
    if (drawn.outcome.status == Status::ReadFailed) {
        printError(widgets::projectReadFailedMessage());
        return {1, {}, drawn.outcome};
    }
    // A page with no components still returns exit 0 and its empty image.
    if (saysEmpty && drawn.outcome.status == Status::NoComponents)
        printError(widgets::emptyPageMessage());
    return {0, drawn.image, drawn.outcome};
}

} // namespace velunar::cli
