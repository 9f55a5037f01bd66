// Where a dragged or resized component lands when its edges snap.

#include "page/snapping.h"

#include <gtest/gtest.h>

using velunar::editor::SnapEdges;
using velunar::editor::snapRectangle;

namespace {

// One snapping scenario: the rectangle being dragged or resized, which of its edges may move, and
// the expected result.
struct SnapCase {
    const char *what;
    QRect dragged;
    SnapEdges edges;
    QRect lands;
    // An empty guide means no guide line is expected on that axis.
    std::optional<int> guideX;
    std::optional<int> guideY;
};

// One other component at (100, 100, 200 × 100): lines x 100, 200, 300 and y 100, 150, 200; the
// page is 1024 × 768 with its centre at (512, 384).
const QList<QRect> others{QRect(100, 100, 200, 100)};
const QSize page(1024, 768);
const SnapEdges move = SnapEdges::move();
// The flags appear to follow left, right, top, bottom order, judging by the names of these edge
// sets.
const SnapEdges rightEdge{false, true, false, false};
const SnapEdges leftEdge{true, false, false, false};
const SnapEdges bottomEdge{false, false, false, true};

// Each case is traced against the lines given above. For example, in "the nearest line wins" the
// rectangle spans 196 to 298: its left edge is 4 from 200 and its right edge is 2 from 300, so the
// right edge snaps and the rectangle shifts to 198. The page-centre case spans 485 to 535 with its
// centre at 510, so it moves 2 to 487. In the last resize case, snapping the left edge from 295 to
// 300 would cross the right edge at 297, so nothing moves.
const SnapCase cases[] = {
    {"left edge to the other's right edge", {303, 400, 50, 50}, move, {300, 400, 50, 50}, 300, {}},
    {"5 px away still snaps", {305, 400, 50, 50}, move, {300, 400, 50, 50}, 300, {}},
    {"6 px away does not", {306, 400, 50, 50}, move, {306, 400, 50, 50}, {}, {}},
    {"centre to the page centre", {485, 600, 50, 50}, move, {487, 600, 50, 50}, 512, {}},
    {"top edge to the other's bottom", {600, 203, 40, 40}, move, {600, 200, 40, 40}, {}, 200},
    {"the nearest line wins", {196, 500, 102, 50}, move, {198, 500, 102, 50}, 300, {}},
    {"both axes at once", {298, 198, 20, 20}, move, {300, 200, 20, 20}, 300, 200},
    {"right edge resized to the page centre",
     {400, 400, 108, 50},
     rightEdge,
     {400, 400, 112, 50},
     512,
     {}},
    {"left edge resized keeps the right edge",
     {302, 500, 100, 50},
     leftEdge,
     {300, 500, 102, 50},
     300,
     {}},
    {"a resize moves no centre", {485, 600, 50, 50}, rightEdge, {485, 600, 50, 50}, {}, {}},
    {"a resize never goes past the opposite edge",
     {295, 500, 2, 10},
     leftEdge,
     {295, 500, 2, 10},
     {},
     {}},
    {"bottom edge to the other's centre line",
     {600, 100, 40, 52},
     bottomEdge,
     {600, 100, 40, 50},
     {},
     150},
};

} // namespace

TEST(Snapping, DraggedAndResizedEdgesLand)
{
    for (const SnapCase &c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE names the failing case, because every case runs inside this one test.
        const auto result = snapRectangle(c.dragged, c.edges, others, page);
        EXPECT_EQ(result.rect, c.lands);
        EXPECT_EQ(result.guideX, c.guideX);
        EXPECT_EQ(result.guideY, c.guideY);
    }
}
