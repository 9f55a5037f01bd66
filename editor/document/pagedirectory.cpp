/*
 * Shows the pages as a pop-up grid of thumbnails that is four columns wide, scrolling beyond three
 * rows. Clicks, drags and keys all go through eventFilter on the list and its viewport rather than
 * through the list's own drag support. A click, or Enter, hides the pop-up and emits pageChosen. A
 * drag shows an insertion line and, on release, emits pageMoveRequested with the page number the
 * dragged page will take. setItems refills the list, redrawing thumbnails through PageThumbnails.
 */
#include "document/pagedirectory.h"

#include "session/editorstate.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace velunar::editor {

namespace {

constexpr int columns = 4;
constexpr int maxRowsShown = 3;
// One grid cell is the picture plus room around it, with 34 extra pixels of height for the page
// text below.
const QSize cell(PageThumbnails::pictureSize.width() + 16,
                 PageThumbnails::pictureSize.height() + 34);

} // namespace

PageDirectory::PageDirectory(EditorState &state, widgets::PageRenderer::BuiltinBackgrounds builtins,
                             QWidget *parent)
    : QFrame(parent, Qt::Popup), m_state(state), m_thumbnails(std::move(builtins))
{
    setObjectName(QStringLiteral("页面目录"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setStyleSheet(
        QStringLiteral("#页面目录 { background: #fbfdff; border: 1px solid #5b7fb4; }"
                       "QLabel { color: #1d3357; }"
                       "QListWidget { background: #fbfdff; border: none; }"
                       "QListWidget::item { color: #1d3357; border-radius: 3px; }"
                       "QListWidget::item:hover { background: #e3eefc; }"
                       "QListWidget::item:selected { background: #c9defa; color: #0f2a55; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *hint = new QLabel(QStringLiteral("单击页面转到该页；拖动页面可调整顺序。"), this);
    hint->setObjectName(QStringLiteral("目录提示"));
    layout->addWidget(hint);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("目录列表"));
    m_list->setViewMode(QListView::IconMode);
    // A static layout with dragging off leaves reordering to the event filter, which only requests
    // the move and never moves items itself.
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
    m_list->setIconSize(PageThumbnails::pictureSize);
    m_list->setGridSize(cell);
    m_list->setUniformItemSizes(true);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setDragEnabled(false);
    // The viewport receives the mouse events and the list itself receives the key presses, which
    // is why both are filtered.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    layout->addWidget(m_list);

    // As a child of the viewport, the marker is placed in the same coordinates as the mouse
    // positions and item rectangles.
    m_marker = new QFrame(m_list->viewport());
    m_marker->setObjectName(QStringLiteral("目录插入线"));
    m_marker->setStyleSheet(QStringLiteral("background: #1f6fd1;"));
    m_marker->resize(3, PageThumbnails::pictureSize.height() + 8);
    m_marker->hide();
}

void PageDirectory::setItems(const QList<PageList::DirectoryItem> &items, const QSize &pageSize)
{
    const QFileInfo project(m_state.projectPath);
    const QString folder = project.isFile() ? project.absolutePath() : QString();
    // The row is remembered before clear() so a selection can be kept when the current page is not
    // among the new items.
    const int current = m_list->currentRow();
    m_list->clear();
    for (const PageList::DirectoryItem &entry : items) {
        auto *item = new QListWidgetItem(m_list);
        item->setText(entry.text);
        item->setToolTip(entry.text);
        item->setData(Qt::UserRole, entry.id);
        item->setIcon(QIcon(m_thumbnails.picture(m_state.lesson, entry.id, pageSize, folder)));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (entry.id == m_state.currentPage)
            m_list->setCurrentItem(item);
    }
    if (!m_list->currentItem() && current >= 0)
        m_list->setCurrentRow(qMin(current, m_list->count() - 1));
    // Rows shown are the ceiling of items over four, between 1 and 3. For example, 9 items give 3
    // rows, 13 items also give 3 (the rest scrolls), and 0 items give 1.
    const int rows = qMax(1, qMin(maxRowsShown, (int(items.size()) + columns - 1) / columns));
    m_list->setFixedSize(columns * cell.width() + 24, rows * cell.height() + 8);
    adjustSize();
}

void PageDirectory::popupAt(const QPoint &globalPos)
{
    QPoint at = globalPos;
    if (const QScreen *screen = QApplication::screenAt(globalPos)) {
        const QRect room = screen->availableGeometry();
        // The pop-up is moved left or up until it fits on the screen. When it is wider or taller
        // than the screen, qMax pins it to the left or top edge.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width())));
        at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - height())));
    }
    move(at);
    show();
    m_list->setFocus();
}

int PageDirectory::insertionRow(const QPoint &pos) const
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid()) {
        // Beyond the last picture: after it; elsewhere in an empty spot, before the nearest.
        for (int row = 0; row < m_list->count(); ++row) {
            const QRect rect = m_list->visualItemRect(m_list->item(row));
            // The position is in this item's row but left of it, so the drop goes before the item.
            if (pos.y() < rect.bottom() && pos.x() < rect.left())
                return row;
            // The position is above this item's row, in the gap between rows, so the drop goes
            // before the first item of that row.
            if (pos.y() < rect.top())
                return row;
        }
        // Past every item, the drop goes after the last one.
        return m_list->count();
    }
    const QRect rect = m_list->visualRect(index);
    // Over an item, its left half means before it and its right half means after it. For example,
    // the right half of row 2 gives 3.
    return pos.x() > rect.center().x() ? index.row() + 1 : index.row();
}

int PageDirectory::dropPage(int from, const QPoint &pos) const
{
    if (from < 0 || from >= m_list->count())
        return 0;
    const int place = insertionRow(pos);
    // Places just before or just after the dragged item leave the order as it is.
    if (place == from || place == from + 1)
        return 0;
    // The pages after the moved one close up: a place behind it is one less once it is out.
    const int row = place > from ? place - 1 : place;
    return m_list->item(row)->data(Qt::UserRole).toInt();
}

void PageDirectory::showMarker(const QPoint &pos)
{
    const int place = insertionRow(pos);
    if (m_list->count() == 0)
        return;
    // Place equals count only past the last item, and then the line goes to the right of that last
    // item.
    const bool after = place >= m_list->count();
    const QRect rect = m_list->visualItemRect(m_list->item(after ? m_list->count() - 1 : place));
    m_marker->move((after ? rect.right() + 2 : rect.left() - 3), rect.top());
    m_marker->show();
    m_marker->raise();
}

bool PageDirectory::eventFilter(QObject *watched, QEvent *event)
{
    // Enter acts like a click on the current item; other keys reach the list as usual.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_list->currentItem()) {
            const int page = m_list->currentItem()->data(Qt::UserRole).toInt();
            hide();
            emit pageChosen(page);
            return true;
        }
        return false;
    }
    if (watched != m_list->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Returning true keeps the list's own press handling out, so selection is set here and
        // nothing is dragged by the view.
        m_pressPos = mouse->position().toPoint();
        const QModelIndex index = m_list->indexAt(m_pressPos);
        m_pressRow = index.isValid() ? index.row() : -1;
        m_dragging = false;
        if (m_pressRow >= 0)
            m_list->setCurrentRow(m_pressRow);
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Moves without a press on an item, or without the left button held, are left to the list.
        if (m_pressRow < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint pos = mouse->position().toPoint();
        // The drag starts only after the usual start distance, so a slightly shaky click still
        // counts as a click.
        if (!m_dragging &&
            (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            m_list->viewport()->setCursor(Qt::ClosedHandCursor);
        }
        if (m_dragging)
            showMarker(pos);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || m_pressRow < 0)
            return false;
        // The press state is read and reset before anything is emitted, so a handler that reopens
        // the directory finds no drag in progress.
        const int from = m_pressRow;
        const bool dragged = m_dragging;
        m_pressRow = -1;
        m_dragging = false;
        m_marker->hide();
        m_list->viewport()->unsetCursor();
        const int fromPage = m_list->item(from)->data(Qt::UserRole).toInt();
        if (dragged) {
            if (const int to = dropPage(from, mouse->position().toPoint()))
                emit pageMoveRequested(fromPage, to);
        } else if (m_list->indexAt(mouse->position().toPoint()).row() == from) {
            hide();
            emit pageChosen(fromPage);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace velunar::editor
