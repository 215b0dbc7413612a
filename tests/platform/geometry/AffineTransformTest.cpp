/*
 * Checks 2D affine transforms by sending points, sizes and paths through them and comparing the
 * images with values worked out by hand. A helper builds the placement of a mirrored and turned
 * graphic from single translate, rotate and scale steps, and several tests reuse it as a realistic
 * matrix. Order matters throughout: each such step acts on a point before the steps that were
 * added earlier.
 */
#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

constexpr float tolerance = 1e-4f;

void expectNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A graphic's local-to-parent transform: mirrored within the frame, turned about the
// frame's centre, placed at the frame.
AffineTransform graphicTransform(Rect frame, double angle, bool flipH, bool flipV)
{
    const double cx = midX(frame);
    const double cy = midY(frame);
    AffineTransform t;
    // Read the steps from the bottom up: a local point is mirrored, moved to the frame's corner,
    // then turned about the centre.
    t.translate(cx, cy);
    t.rotate(angle);
    t.translate(-cx, -cy);
    // A mirrored axis starts at the far edge. With the frame (10, 20, 100, 50) and both flips,
    // local (0, 0) lands on (110, 70) and (100, 50) on (10, 20).
    t.translate(flipH ? maxX(frame) : minX(frame), flipV ? maxY(frame) : minY(frame));
    t.scale(flipH ? -1 : 1, flipV ? -1 : 1);
    return t;
}

} // namespace

TEST(AffineTransform, ComposesLikeAGraphicPlacement)
{
    const Rect frame = makeRect(10, 20, 100, 50);
    const AffineTransform flipped = graphicTransform(frame, 0, true, true);
    EXPECT_EQ(flipped.transformPoint(Point{0, 0}), (Point{110, 70}));
    EXPECT_EQ(flipped.transformPoint(Point{100, 50}), (Point{10, 20}));

    const AffineTransform turned = graphicTransform(frame, 90, false, false);
    // The corner (10, 20) lies (-50, -25) from the centre (60, 45). A quarter turn takes (x, y) to
    // (-y, x), giving (25, -50) and so (85, -5).
    expectNear(turned.transformPoint(Point{0, 0}), Point{85, -5});
    expectNear(turned.transformPoint(Point{50, 25}), Point{60, 45}); // the centre stays
}

TEST(AffineTransform, RotatesFromXTowardsY)
{
    struct Case {
        double degrees;
        Point image; // of (1, 0)
    } cases[] = {{90, {0, 1}},   {180, {-1, 0}}, {270, {0, -1}}, {-90, {0, -1}},
                 {450, {0, 1}},  {360, {1, 0}},  {30, {0.8660254f, 0.5f}},
                 {-45, {0.70710678f, -0.70710678f}}};
    for (const Case& c : cases) {
        AffineTransform t;
        t.rotate(c.degrees);
        SCOPED_TRACE(c.degrees);
        expectNear(t.transformPoint(Point{1, 0}), c.image);
    }
    // Quarter turns are exact.
    AffineTransform quarter;
    quarter.rotate(90);
    // Compared exactly: the cosine of a rounded pi / 2 is not quite zero, so quarter turns cannot
    // simply use it.
    EXPECT_EQ(quarter.transformPoint(Point{3, 4}), (Point{-4, 3}));
}

TEST(AffineTransform, AppendAndPrependOrder)
{
    AffineTransform move;
    move.translate(10, 0);
    AffineTransform twice;
    twice.scale(2);

    AffineTransform appended = move;
    appended.append(twice); // move, then scale
    // (1, 1) moves to (11, 1) and doubles to (22, 2); prepended, it doubles to (2, 2) first and
    // moves to (12, 2).
    EXPECT_EQ(appended.transformPoint(Point{1, 1}), (Point{22, 2}));

    AffineTransform prepended = move;
    prepended.prepend(twice); // scale, then move
    EXPECT_EQ(prepended.transformPoint(Point{1, 1}), (Point{12, 2}));

    // The "by" operations act before the existing transform, like prepend.
    AffineTransform byOps = move;
    byOps.scale(2);
    EXPECT_EQ(byOps, prepended);
}

TEST(AffineTransform, InvertsAndRefusesSingularMatrices)
{
    AffineTransform t = graphicTransform(makeRect(-3, 7, 40, 12), 33, true, false);
    AffineTransform inverse = t;
    ASSERT_TRUE(inverse.invert());
    for (Point p : {Point{0, 0}, Point{12.5f, -4}, Point{300, 200}})
        expectNear(inverse.transformPoint(t.transformPoint(p)), p);

    AffineTransform flat;
    // A zero scale squeezes the plane onto a line, so no inverse exists. A refused invert() must
    // leave the matrix as it was.
    flat.scale(0, 1);
    const AffineTransform before = flat;
    EXPECT_FALSE(flat.isInvertible());
    EXPECT_FALSE(flat.invert());
    EXPECT_EQ(flat, before);
}

TEST(AffineTransform, SizesUseTheLinearPartOnly)
{
    AffineTransform t;
    t.translate(100, 100);
    t.scale(-1, 2);
    // The translation by 100 has no effect, and the sign of a mirrored width is kept.
    EXPECT_EQ(t.transformSize(Size{10, 5}), (Size{-10, 10}));
    AffineTransform turned;
    turned.translate(7, 7);
    turned.rotate(90);
    EXPECT_EQ(turned.transformSize(Size{10, 5}), (Size{-5, 10}));
}

TEST(AffineTransform, MapsPathsAndMatchesQt)
{
    AffineTransform t = graphicTransform(makeRect(5, 5, 20, 10), 30, false, true);
    BezierPath path;
    path.moveTo(Point{0, 0});
    path.curveTo(Point{20, 10}, Point{5, 0}, Point{20, 5});
    path.closePath();
    const BezierPath mapped = t.transformPath(path);
    ASSERT_EQ(mapped.elementCount(), 3u);
    // curveTo() takes the end point first, but the element stores the two control points at 0 and
    // 1 and the end point at 2.
    expectNear(mapped.element(1).points[0], t.transformPoint(Point{5, 0}));
    expectNear(mapped.element(1).points[2], t.transformPoint(Point{20, 10}));
    EXPECT_EQ(mapped.element(2).type, PathElementType::ClosePath);

    const QPointF q = t.toQTransform().map(QPointF(3, 4));
    expectNear(fromQPointF(q), t.transformPoint(Point{3, 4}));
}
