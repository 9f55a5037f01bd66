#pragma once

#include "widgets/pagerenderer.h"

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QSize>

namespace velunar::document {
class Lesson;
}

namespace velunar::editor {

// Small pictures of the pages for the page directory, drawn by the shared page renderer on a
// board that is never shown and reduced. Each picture is kept with the page's content it was
// drawn from, so a page is drawn again only when it changed (an edit, an undo, a renumbering).
class PageThumbnails {
public:
    static constexpr QSize pictureSize{160, 120};

    explicit PageThumbnails(widgets::PageRenderer::BuiltinBackgrounds builtins);

    // The picture of page n as a page of pageSize shows it; files named in the page are looked
    // up in projectFolder. A null picture when there is no page n.
    QPixmap picture(const document::Lesson &lesson, int n, const QSize &pageSize,
                    const QString &projectFolder);
    // How many pictures were drawn so far (the rest came from the cache).
    int drawn() const { return m_drawn; }

private:
    QPixmap draw(const document::Lesson &lesson, int n, const QSize &pageSize,
                 const QString &projectFolder);

    struct Entry {
        QByteArray content; // the page element as written, with the size it was drawn for
        QPixmap picture;
    };
    widgets::PageRenderer::BuiltinBackgrounds m_builtins;
    QHash<int, Entry> m_cache;
    int m_drawn = 0;
};

} // namespace velunar::editor
