#include "pagepicture.h"

#include "command.h"

#include "carried/carriedfiles.h"
#include "document/lessonio.h"
#include "platform/fonts.h"
#include "widgets/componenttemplates.h"
#include "widgets/pageboard.h"
#include "widgets/pagecomponents.h"
#include "widgets/resourcelocation.h"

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

    platform::installFontSubstitutions();
    widgets::PageBoard board;
    board.setAttribute(Qt::WA_DontShowOnScreen);
    board.resize(size);
    widgets::ComponentTemplates templates(&board);
    widgets::PageRenderer renderer(board, templates);
    // Nobody edits a drawn page: a huge text is not laid out a second time in a hidden editor.
    renderer.setMakesTextEditors(false);
    renderer.setBuiltinBackgrounds(
        [](int n) { return QImage::fromData(editor::carriedBackground(n)); });
    const QString folder = QFileInfo(file).absolutePath();
    renderer.setResourcePaths(
        [folder](widgets::PageRenderer::ResourceCategory, const QString &text) {
            return widgets::locateResource(text, folder);
        });

    widgets::PageComponents components;
    const auto outcome = renderer.render(lesson, page, components);
    using Status = widgets::PageRenderer::Outcome::Status;
    if (outcome.status == Status::ReadFailed) {
        printError(widgets::projectReadFailedMessage());
        components.destroyAll();
        return {1, {}, outcome};
    }
    if (saysEmpty && outcome.status == Status::NoComponents)
        printError(widgets::emptyPageMessage());

    board.show();
    PagePicture drawn{0, board.grab().toImage(), outcome};
    components.destroyAll();
    return drawn;
}

} // namespace velunar::cli
