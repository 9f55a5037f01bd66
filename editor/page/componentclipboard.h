#pragma once

#include "document/lessoncomponent.h"

#include <QList>
#include <QString>

class QMimeData;

namespace velunar::document {
class LessonPage;
}

namespace velunar::editor {

namespace limits {
// What a paste takes from the clipboard at most: data from another program is read with care.
inline constexpr qsizetype clipboardBytes = 16 * 1024 * 1024;
inline constexpr qsizetype clipboardComponents = 2000;
// How far a pasted copy moves right and down from one that already sits at its place.
inline constexpr int pasteStep = 10;
} // namespace limits

// Components on the system clipboard, under a MIME type of the editor's own, so they can be pasted
// on another page, in another project and in another editor process. Each component keeps its
// stored attributes and text, and for a component that shows a file, the file's absolute path:
// a project elsewhere finds the same file. A plain-text form (the texts of the text boxes, the
// files of the others) goes along for other programs.
class ComponentClipboard {
public:
    struct Item {
        document::LessonComponent component;
        // The absolute path of the file the component shows; empty for none.
        QString file;
    };

    static QString mimeType(); // "application/x-velunar-components"

    static QMimeData *toMimeData(const QList<Item> &items);
    // The components in data; empty when it holds none of ours or they cannot be read.
    static QList<Item> fromMimeData(const QMimeData *data);

    // The items as they go onto page: each gets the smallest number its kind has free there (the
    // ones pasted before it counted), a component that shows a file names it by its absolute
    // path when that file exists, and all move 10 px right and down, again and again, while a
    // copy of one of them would sit exactly on a component of its kind.
    static QList<document::LessonComponent> placeOnPage(const QList<Item> &items,
                                                        const document::LessonPage &page);
};

} // namespace velunar::editor
