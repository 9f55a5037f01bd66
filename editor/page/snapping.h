#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace velunar::editor {

namespace limits {
// An edge within this many pixels of another component's edge or centre, or of the page centre,
// snaps to it.
inline constexpr int snapDistance = 5;
} // namespace limits

// The edges of a rectangle that follow the pointer: all four while it is dragged, the handle's
// edges while it is resized.
struct SnapEdges {
    bool left = true;
    bool right = true;
    bool top = true;
    bool bottom = true;

    static SnapEdges move() { return {}; }
    bool isMove() const { return left && right && top && bottom; }
};

// Where a dragged or resized rectangle lands, and the lines it snapped to (for the guide lines).
struct SnapResult {
    QRect rect;
    std::optional<int> guideX;
    std::optional<int> guideY;
};

// Snaps a rectangle being dragged or resized on a page of that size. A dragged rectangle moves
// so that its left edge, right edge or centre meets the nearest line within `distance`: another
// rectangle's left edge, right edge or centre, or the page centre; each axis on its own. A resized
// rectangle moves only the edges that follow the pointer, and never below a size of 0. Lines are
// whole pixels: a right edge is left + width, a centre is left + width / 2 rounded down.
SnapResult snapRectangle(const QRect &rect, SnapEdges edges, const QList<QRect> &others,
                         const QSize &page, int distance = limits::snapDistance);

} // namespace velunar::editor
