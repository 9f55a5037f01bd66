/*
 * Computes where a dragged or resized rectangle lands after snapping its edges to nearby lines.
 * targetLines gathers x and y lines from the other rectangles and the page centre, nearest picks
 * the closest candidate-target pair within the distance, and snapRectangle applies that per axis.
 * The result carries the target coordinates so the caller can draw guide lines at them.
 */
#include "page/snapping.h"

#include <cstdlib>

namespace velunar::editor {

namespace {

struct Lines {
    QList<int> x;
    QList<int> y;
};

Lines targetLines(const QList<QRect> &others, const QSize &page)
{
    Lines lines;
    for (const QRect &r : others) {
        lines.x.append({r.x(), r.x() + r.width(), r.x() + r.width() / 2});
        lines.y.append({r.y(), r.y() + r.height(), r.y() + r.height() / 2});
    }
    lines.x.append(page.width() / 2);
    lines.y.append(page.height() / 2);
    return lines;
}

struct Snap {
    int from = 0; // the rectangle's line
    int to = 0;   // the line it meets
};

// The nearest pair of a candidate line and a target line within distance; the first one found
// wins a tie.
std::optional<Snap> nearest(const QList<int> &candidates, const QList<int> &targets, int distance)
{
    std::optional<Snap> best;
    for (const int from : candidates) {
        for (const int to : targets) {
            const int gap = std::abs(to - from);
            // The strict < keeps the first pair found at an equal gap, so candidate order (left,
            // right, then centre) settles ties.
            if (gap <= distance && (!best || gap < std::abs(best->to - best->from)))
                best = Snap{from, to};
        }
    }
    return best;
}

} // namespace

SnapResult snapRectangle(const QRect &rect, SnapEdges edges, const QList<QRect> &others,
                         const QSize &page, int distance)
{
    SnapResult result{rect, std::nullopt, std::nullopt};
    const Lines lines = targetLines(others, page);
    int left = rect.x();
    int top = rect.y();
    int right = left + rect.width();
    int bottom = top + rect.height();

    if (edges.isMove()) {
        if (const auto snap = nearest({left, right, left + rect.width() / 2}, lines.x, distance)) {
            left += snap->to - snap->from;
            result.guideX = snap->to;
        }
        if (const auto snap = nearest({top, bottom, top + rect.height() / 2}, lines.y, distance)) {
            top += snap->to - snap->from;
            result.guideY = snap->to;
        }
        result.rect = QRect(left, top, rect.width(), rect.height());
        return result;
    }

    // A resize: only the edges that follow the pointer snap, and not past the opposite edge.
    if (edges.left || edges.right) {
        const int moving = edges.left ? left : right;
        if (const auto snap = nearest({moving}, lines.x, distance)) {
            if (edges.left && snap->to <= right) {
                left = snap->to;
                result.guideX = snap->to;
            } else if (edges.right && snap->to >= left) {
                right = snap->to;
                result.guideX = snap->to;
            }
        }
    }
    if (edges.top || edges.bottom) {
        const int moving = edges.top ? top : bottom;
        if (const auto snap = nearest({moving}, lines.y, distance)) {
            if (edges.top && snap->to <= bottom) {
                top = snap->to;
                result.guideY = snap->to;
            } else if (edges.bottom && snap->to >= top) {
                bottom = snap->to;
                result.guideY = snap->to;
            }
        }
    }
    // Width and height come from the adjusted edges, so an edge snapped onto the opposite one
    // gives a size of 0.
    result.rect = QRect(left, top, right - left, bottom - top);
    return result;
}

} // namespace velunar::editor
