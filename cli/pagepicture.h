#pragma once

#include "widgets/pagerenderer.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace velunar::cli {

// One page of a project drawn the way the player shows it, at size, with the page renderer and
// the carried backgrounds; the shared part of `render` and `thumbnail`.
struct PagePicture {
    int exitCode = 0; // 0 when drawn; 1 when the project cannot be read (the error printed)
    QImage image;
    widgets::PageRenderer::Outcome outcome;
};
// A page without components is drawn (empty) and, when saysEmpty, said so on standard error.
PagePicture drawPage(const QString &file, int page, QSize size, bool saysEmpty);

} // namespace velunar::cli
