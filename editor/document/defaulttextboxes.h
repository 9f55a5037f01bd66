#pragma once

#include <QSize>
#include <QString>

namespace velunar::document {
class ProjectDocument;
}

namespace velunar::editor {

// Gives a freshly made page its three text boxes (title, instructions, hint), sized for the
// screen the page is made on. False when the page does not exist or an element could not be
// added; the boxes added so far stay.
bool addDefaultTextBoxes(document::ProjectDocument &document, int pageNumber,
                         const QSize &screenSize);

// The path of page n ("@1/页面n").
QString pagePath(int pageNumber);

} // namespace velunar::editor
