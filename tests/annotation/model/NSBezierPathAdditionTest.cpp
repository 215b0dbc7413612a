/*
 * Checks free functions that take or build a bezier path: looking up an element's end point,
 * testing whether a point is hit under a drawing mode and stroke width, converting a path to an
 * optional result, and building a rounded rectangle. The tests make paths from small helpers and
 * compare points whose distance to the outline can be worked out by hand. A further test compares
 * the stroke hit test on a curved path with an outline made by Qt's stroker. The tests share no
 * state, so they can run in any order.
 */
#include "annotation/model/NSBezierPathAddition.h"

#include "platform/foundation/ProgrammingError.h"

#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillray;
using platform::BezierPath;
using platform::makeRect;
using platform::PathElementType;
using platform::Point;

namespace {

BezierPath horizontalSegment()
{
    BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    return path;
}

// Walks the corners in one fixed direction, so a square appended inside another adds to its
// winding number instead of cancelling it. The fill test depends on this.
BezierPath square(float x, float y, float side)
{
    BezierPath path;
    path.moveTo({x, y});
    path.lineTo({x + side, y});
    path.lineTo({x + side, y + side});
    path.lineTo({x, y + side});
    path.closePath();
    return path;
}

} // namespace

TEST(NSBezierPathAddition, EndPointOfEachElementKind)
{
    BezierPath path;
    path.moveTo({1, 2});
    path.lineTo({3, 4});
    // The end point comes first and the two control points follow, so (9, 10) is the value
    // expected for index 2.
    path.curveTo({9, 10}, {5, 6}, {7, 8});
    path.closePath();
    EXPECT_EQ(endPointAtIndex(path, 0), (Point{1, 2}));
    EXPECT_EQ(endPointAtIndex(path, 1), (Point{3, 4}));
    EXPECT_EQ(endPointAtIndex(path, 2), (Point{9, 10}));
    EXPECT_EQ(endPointAtIndex(path, 3), (Point{0, 0})); // a close ends nowhere
    // Four elements take indices 0 to 3, so 4 is the first index out of range.
    EXPECT_THROW(endPointAtIndex(path, 4), platform::ProgrammingError);
}

// With width 10, stroke mode hits up to 10 units on either side of the line, so 9 hits and 11
// misses. The fill-and-stroke modes reach 5, so 4 hits and 6 misses. Beyond the end at (0, 0), the
// point (-7, -7) lies about 9.9 away and hits, while (-8, -8) lies about 11.3 away and misses; a
// square cap would have included both.
TEST(NSBezierPathAddition, StrokeModeReachesOneWholeWidthAndFillStrokeHalfOfIt)
{
    const BezierPath line = horizontalSegment();
    const struct {
        Point p;
        int mode;
        bool expected;
    } cases[] = {
        {{50, 9}, ZQPathStroke, true},
        {{50, -9}, ZQPathStroke, true},
        {{50, 11}, ZQPathStroke, false},
        {{-9, 0}, ZQPathStroke, true}, // round cap
        {{-7, -7}, ZQPathStroke, true},
        {{-8, -8}, ZQPathStroke, false},
        {{50, 4}, ZQPathFillStroke, true},
        {{50, 6}, ZQPathFillStroke, false},
        {{50, 4}, ZQPathEOFillStroke, true},
        {{50, 0}, ZQPathFill, false}, // a straight segment encloses nothing
        {{50, 0}, 5, false},          // not a drawing mode
        {{50, 0}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " mode " << c.mode);
        EXPECT_EQ(pathContainsPointForModeStrokeWidth(line, c.p, c.mode, 10), c.expected);
    }
    // An empty path has no outline to be near, so even the origin misses.
    EXPECT_FALSE(pathContainsPointForModeStrokeWidth(BezierPath(), {0, 0}, ZQPathStroke, 10));
}

TEST(NSBezierPathAddition, FillModesFollowTheirWindingRule)
{
    BezierPath path = square(0, 0, 100);
    // The inner square spans 25 to 75, so (50, 50) has winding number 2: nonzero, hence filled
    // under the plain rule, but even, hence a hole under even-odd. With width 2 the stroke reaches
    // 1 unit and cannot cover a point 25 units from the nearest edge.
    path.appendPath(square(25, 25, 50)); // same direction: a hole only under even-odd
    BezierPath open;                     // an open outline is filled as if closed
    open.moveTo({0, 0});
    open.lineTo({100, 0});
    // The implied closing edge is the diagonal from (100, 100) to (0, 0), which puts (90, 10)
    // inside the triangle and (10, 90) outside.
    open.lineTo({100, 100});
    const struct {
        const BezierPath& path;
        Point p;
        int mode;
        bool expected;
    } cases[] = {
        {path, {10, 10}, ZQPathFill, true},     {path, {50, 50}, ZQPathFill, true},
        {path, {10, 10}, ZQPathEOFill, true},   {path, {50, 50}, ZQPathEOFill, false},
        {path, {50, 50}, ZQPathEOFillStroke, false}, {path, {50, 50}, ZQPathFillStroke, true},
        {path, {150, 50}, ZQPathFill, false},   {open, {90, 10}, ZQPathFill, true},
        {open, {10, 90}, ZQPathFill, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " mode " << c.mode);
        EXPECT_EQ(pathContainsPointForModeStrokeWidth(c.path, c.p, c.mode, 2), c.expected);
    }
}

// The geometric stroke test against Qt's stroker at twice the width, over a grid of points,
// leaving out a thin band at the outline's edge where flattening may differ.
TEST(NSBezierPathAddition, StrokeTestAgreesWithAStrokedOutlineOnCurves)
{
    BezierPath path;
    path.moveTo({10, 50});
    path.curveTo({90, 50}, {30, -20}, {70, 120});
    path.lineTo({60, 10});
    const float width = 6;
    QPainterPathStroker stroker;
    // Qt's width is the whole thickness of the line, while stroke mode reaches the full width on
    // either side. A width of 6 therefore needs a stroker width of 12.
    stroker.setWidth(2 * width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath outline = stroker.createStroke(path.toQPainterPath()).simplified();
    int compared = 0;
    for (int y = 0; y <= 120; y += 2) {
        for (int x = 0; x <= 100; x += 2) {
            const QPointF q(x, y);
            // A point counts as inside when it and its four neighbours one unit away are all in
            // the outline, and as outside when none of them is. Mixed results mark the edge band
            // and are skipped.
            const bool inner = outline.contains(q) && outline.contains(q + QPointF(1, 0))
                && outline.contains(q - QPointF(1, 0)) && outline.contains(q + QPointF(0, 1))
                && outline.contains(q - QPointF(0, 1));
            const bool outer = !outline.contains(q) && !outline.contains(q + QPointF(1, 0))
                && !outline.contains(q - QPointF(1, 0)) && !outline.contains(q + QPointF(0, 1))
                && !outline.contains(q - QPointF(0, 1));
            if (!inner && !outer)
                continue;
            ++compared;
            EXPECT_EQ(pathContainsPointForModeStrokeWidth(path, Point{float(x), float(y)},
                                                          ZQPathStroke, width),
                      inner)
                << x << "," << y;
        }
    }
    // The grid has 51 by 61, or 3111, points. This bound keeps the test from passing because
    // nearly all of them were skipped.
    EXPECT_GT(compared, 2000);
}

TEST(NSBezierPathAddition, QuartzPathAndRoundedRectangle)
{
    EXPECT_FALSE(quartzPath(BezierPath()).has_value());
    const auto converted = quartzPath(horizontalSegment());
    // Must stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(converted->elementCount(), 2);

    const BezierPath rounded = roundedPathInRect(makeRect(10, 20, 100, 50), 10);
    EXPECT_EQ(rounded.elements().front().type, PathElementType::MoveTo);
    EXPECT_EQ(rounded.elements().back().type, PathElementType::ClosePath);
    EXPECT_EQ(rounded.elements().front().points[0], (Point{20, 70})); // start of the 90-degree arc
    const platform::Rect b = rounded.bounds();
    EXPECT_NEAR(b.origin.x, 10, 1e-3);
    EXPECT_NEAR(b.origin.y, 20, 1e-3);
    EXPECT_NEAR(b.size.width, 100, 1e-3);
    EXPECT_NEAR(b.size.height, 50, 1e-3);
    EXPECT_TRUE(rounded.containsPoint({60, 45}));
    // The corner arc is centred on (20, 30) with radius 10, and this point is about 12.7 from that
    // centre, so it misses although it lies within the bounds.
    EXPECT_FALSE(rounded.containsPoint({11, 21})); // cut off by the corner arc
}
