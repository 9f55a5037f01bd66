#pragma once

#include "document/pagelist.h"
#include "document/pagethumbnails.h"

#include <QFrame>
#include <QList>
#include <QPoint>

class QListWidget;

namespace velunar::editor {

struct EditorState;

// The page directory as a pop-up of page pictures, each with its "页面k: title" text. A click
// on a page shows it; dragging a page to another place (a line marks where it will go) moves it
// there. The pictures are kept between openings and drawn again only for pages that changed.
class PageDirectory : public QFrame {
    Q_OBJECT
public:
    PageDirectory(EditorState &state, widgets::PageRenderer::BuiltinBackgrounds builtins,
                  QWidget *parent);

    // Fills the directory with these items, pages drawn at pageSize.
    void setItems(const QList<PageList::DirectoryItem> &items, const QSize &pageSize);
    // Shows it near globalPos, kept on the screen.
    void popupAt(const QPoint &globalPos);

    QListWidget *list() const { return m_list; }
    PageThumbnails &thumbnails() { return m_thumbnails; }
    // Where a page dragged from row `from` and let go at viewport position `pos` goes: the page
    // number it takes, or 0 when it stays where it is.
    int dropPage(int from, const QPoint &pos) const;

signals:
    void pageChosen(int page);
    void pageMoveRequested(int from, int to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The insertion place (0..count) for a drop at pos.
    int insertionRow(const QPoint &pos) const;
    void showMarker(const QPoint &pos);

    EditorState &m_state;
    PageThumbnails m_thumbnails;
    QListWidget *m_list = nullptr;
    QFrame *m_marker = nullptr; // where a dragged page will go
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

} // namespace velunar::editor
