/*
 * Checks vector paths made of moves, lines, curves and closes: how they are built, measured,
 * flattened, reversed, hit-tested and turned into Qt paths and pens. Expected values come from
 * geometry worked out by hand, and small helpers compare points within a tolerance, list element
 * types and compute signed areas. Some results are checked through others, such as flattening
 * before an area is taken, or drawing into an image to count dashes.
 */
#include "platform/geometry/BezierPath.h"

#include "platform/foundation/ProgrammingError.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

using namespace platform;
using Type = PathElementType;

namespace {

constexpr float tolerance = 1e-3f;

void expectNear(Point actual, Point expected, float tol = tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

void expectNear(const Rect& actual, const Rect& expected, float tol = tolerance)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tol) << toString(actual);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tol) << toString(actual);
    EXPECT_NEAR(actual.size.width, expected.size.width, tol) << toString(actual);
    EXPECT_NEAR(actual.size.height, expected.size.height, tol) << toString(actual);
}

std::vector<Type> types(const BezierPath& path)
{
    std::vector<Type> out;
    for (const PathElement& e : path.elements())
        out.push_back(e.type);
    return out;
}

// Twice the signed area of a path made of moves and lines (shoelace over each subpath).
double signedArea(const BezierPath& flat)
{
    double area = 0;
    Point start{}, previous{};
    // Sums only moves and lines, so curved paths must be flattened first. A close element is
    // skipped, because the edge back to the start is added anyway: at the next move, and once more
    // after the loop. At the first move that edge is zero.
    for (const PathElement& e : flat.elements()) {
        if (e.type == Type::MoveTo) {
            area += previous.x * start.y - start.x * previous.y;
            start = previous = e.points[0];
        } else if (e.type == Type::LineTo) {
            area += previous.x * e.points[0].y - e.points[0].x * previous.y;
            previous = e.points[0];
        }
    }
    area += previous.x * start.y - start.x * previous.y;
    return area;
}

BezierPath openPath()
{
    BezierPath path;
    path.moveTo(Point{0, 0});
    path.lineTo(Point{10, 0});
    // The end point (20, 10) comes first in the call, followed by the control points (15, 0) and
    // (20, 5).
    path.curveTo(Point{20, 10}, Point{15, 0}, Point{20, 5});
    return path;
}

} // namespace

TEST(BezierPath, OvalIsAMoveFourCurvesAndAClose)
{
    const Rect r = makeRect(10, 20, 100, 50);
    const BezierPath oval = BezierPath::withOvalInRect(r);
    ASSERT_EQ(oval.elementCount(), 6u);
    EXPECT_EQ(types(oval), (std::vector<Type>{Type::MoveTo, Type::CurveTo, Type::CurveTo,
                                              Type::CurveTo, Type::CurveTo, Type::ClosePath}));
    // The centre is (60, 45) with radii 50 and 25, so the outline starts at the right, (110, 45),
    // and runs towards larger y. A close element carries no point of its own, hence the final (0,
    // 0).
    const Point ends[] = {{110, 45}, {60, 70}, {10, 45}, {60, 20}, {110, 45}, {0, 0}};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(oval.element(i).endPoint(), ends[i]) << i;
    expectNear(oval.bounds(), r);
    // After the close, the current point is the start of the subpath and not the (0, 0) seen in
    // the close element.
    EXPECT_EQ(oval.currentPoint(), (Point{110, 45}));
}

TEST(BezierPath, NewPathsCarryTheClassicStrokeDefaults)
{
    const BezierPath path = BezierPath::withRect(makeRect(0, 0, 1, 1));
    EXPECT_EQ(path.lineWidth(), 1.0f);
    EXPECT_EQ(path.lineCapStyle(), LineCapStyle::Butt);
    EXPECT_EQ(path.lineJoinStyle(), LineJoinStyle::Miter);
    EXPECT_EQ(path.miterLimit(), 10.0f);
    EXPECT_EQ(path.windingRule(), WindingRule::NonZero);
    EXPECT_EQ(path.flatness(), 0.6f);
    EXPECT_TRUE(path.lineDash().empty());
    EXPECT_EQ(path.lineDashPhase(), 0.0f);
    // Attributes survive the operations that make new paths.
    BezierPath styled = path;
    // Width and join are set to something other than their defaults, so an operation that lost
    // them would be noticed.
    styled.setLineWidth(5);
    styled.setLineJoinStyle(LineJoinStyle::Round);
    AffineTransform shift;
    shift.translate(3, 3);
    for (const BezierPath& made : {styled.reversed(), styled.flattened(), styled.transformed(shift)}) {
        EXPECT_EQ(made.lineWidth(), 5.0f);
        EXPECT_EQ(made.lineJoinStyle(), LineJoinStyle::Round);
    }
}

TEST(BezierPath, RectangleAndElementAccess)
{
    const BezierPath rect = BezierPath::withRect(makeRect(1, 2, 3, 4));
    EXPECT_EQ(types(rect), (std::vector<Type>{Type::MoveTo, Type::LineTo, Type::LineTo,
                                              Type::LineTo, Type::ClosePath}));
    // The corner opposite the origin: 1 + 3 and 2 + 4. The fourth side has no line of its own; the
    // close element draws it.
    EXPECT_EQ(rect.element(2).points[0], (Point{4, 6}));
    EXPECT_EQ(rect.element(2).pointCount(), 1);
    EXPECT_EQ(rect.bounds(), makeRect(1, 2, 3, 4));

    const BezierPath path = openPath();
    EXPECT_EQ(path.element(2).pointCount(), 3);
    EXPECT_EQ(path.element(2).points[0], (Point{15, 0}));
    EXPECT_EQ(path.element(2).points[1], (Point{20, 5}));
    EXPECT_EQ(path.element(2).endPoint(), (Point{20, 10}));
    EXPECT_EQ(path.currentPoint(), (Point{20, 10}));
    // Valid indexes are 0 to 2 here. Asking past the end is a programming error and throws.
    EXPECT_THROW(path.element(3), ProgrammingError);

    BezierPath edited = path;
    // Three points are passed whatever the element's kind. For a line only the first counts, and
    // the spare ones must read back as zero, not as 99.
    edited.setElementPoints(1, {Point{11, 1}, Point{99, 99}, Point{99, 99}});
    EXPECT_EQ(edited.element(1).points[0], (Point{11, 1}));
    EXPECT_EQ(edited.element(1).points[1], Point{}); // a line has one point
}

TEST(BezierPath, SubpathRules)
{
    BezierPath empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.hasCurrentPoint());
    EXPECT_EQ(empty.currentPoint(), Point{});
    // Drawing needs a current point and throws without one, whereas closing an empty path is
    // quietly ignored.
    EXPECT_THROW(empty.lineTo(Point{1, 1}), ProgrammingError);
    EXPECT_THROW(empty.curveTo(Point{1, 1}, Point{}, Point{}), ProgrammingError);
    empty.closePath();
    EXPECT_TRUE(empty.isEmpty());

    BezierPath path;
    path.moveTo(Point{0, 0});
    path.lineTo(Point{10, 0});
    path.lineTo(Point{10, 10});
    path.closePath();
    path.closePath(); // a second close adds nothing
    EXPECT_EQ(path.currentPoint(), (Point{0, 0}));
    path.lineTo(Point{20, 20}); // starts a new subpath at the closed one's start
    EXPECT_EQ(types(path), (std::vector<Type>{Type::MoveTo, Type::LineTo, Type::LineTo,
                                              Type::ClosePath, Type::MoveTo, Type::LineTo}));
    // The line after the close brought its own move to (0, 0), the closed subpath's start, so it
    // adds two elements and not one.
    EXPECT_EQ(path.element(4).points[0], (Point{0, 0}));

    BezierPath joined = BezierPath::withRect(makeRect(0, 0, 1, 1));
    // The source is also the target, so the append must not follow its own growth: 5 elements
    // become 10.
    joined.appendPath(joined);
    EXPECT_EQ(joined.elementCount(), 10u);
    joined.removeAllPoints();
    EXPECT_TRUE(joined.isEmpty());
}

TEST(BezierPath, BoundsAreTightAroundCurves)
{
    BezierPath arch;
    arch.moveTo(Point{0, 0});
    arch.curveTo(Point{100, 0}, Point{0, 100}, Point{100, 100});
    // With both control points at y = 100, the height is 300 * t * (1 - t), which peaks at 75 for
    // t = 0.5. The control points alone would suggest 100.
    expectNear(arch.bounds(), makeRect(0, 0, 100, 75));
    EXPECT_EQ(arch.controlPointBounds(), makeRect(0, 0, 100, 100));

    // An S whose turning points lie outside its end points and inside its control points.
    BezierPath s;
    s.moveTo(Point{0, 0});
    s.curveTo(Point{0, 100}, Point{100, 0}, Point{-100, 100});
    // Here x(t) = 300 * t * (1 - t) * (1 - 2t). It turns where t * (1 - t) = 1/6 and 1 - 2t = 1 /
    // sqrt(3), which gives about 28.87 on either side.
    const float reach = static_cast<float>(300 / (6 * std::sqrt(3.0)));
    expectNear(s.bounds(), makeRect(-reach, 0, 2 * reach, 100));
    EXPECT_EQ(s.controlPointBounds(), makeRect(-100, 0, 200, 100));

    EXPECT_EQ(BezierPath().bounds(), Rect{});
    BezierPath dot;
    dot.moveTo(Point{5, 6});
    // A lone move yields an empty rectangle at its own position; only a path without elements
    // yields the one at the origin.
    EXPECT_EQ(dot.bounds(), makeRect(5, 6, 0, 0));
    BezierPath flat;
    flat.moveTo(Point{0, 3});
    flat.lineTo(Point{50, 3});
    EXPECT_EQ(flat.bounds(), makeRect(0, 3, 50, 0));
}

TEST(BezierPath, FlattenStaysWithinFlatness)
{
    const float radius = 100;
    BezierPath circle = BezierPath::withOvalInRect(makeRect(-radius, -radius, 2 * radius, 2 * radius));
    circle.setLineWidth(7);
    circle.setLineDash({2, 3}, 1);
    const BezierPath flat = circle.flattened();
    EXPECT_EQ(flat.lineWidth(), 7);
    EXPECT_EQ(flat.lineDash(), (std::vector<float>{2, 3}));
    EXPECT_EQ(flat.element(0).type, Type::MoveTo);
    EXPECT_EQ(flat.elements().back().type, Type::ClosePath);
    // The last vertex before the close is exactly the curve's end point, without rounding drift
    // from the subdivision.
    EXPECT_EQ(flat.element(flat.elementCount() - 2).points[0], (Point{radius, 0}));
    // An upper bound, so that meeting the flatness by cutting the curve far too finely also fails.
    EXPECT_LT(flat.elementCount(), 200u);
    Point previous = flat.element(0).points[0];
    // Runs from the second element to the last but one, leaving out the opening move and the final
    // close.
    for (std::size_t i = 1; i + 1 < flat.elementCount(); ++i) {
        const PathElement& e = flat.element(i);
        ASSERT_EQ(e.type, Type::LineTo);
        const Point p = e.points[0];
        // Vertices lie on the curve (four cubics stay within 0.03 % of a circle) ...
        EXPECT_NEAR(std::hypot(p.x, p.y), radius, 0.05f);
        // ... and no chord strays further than the flatness from it.
        const Point mid{(p.x + previous.x) / 2, (p.y + previous.y) / 2};
        // A chord of a circle is furthest from the arc at its middle. The allowance is the default
        // flatness 0.6 plus 0.05 for the cubics' own deviation from a true circle.
        EXPECT_LE(radius - std::hypot(mid.x, mid.y), 0.6f + 0.05f);
        previous = p;
    }
    EXPECT_GT(circle.flattened(0.01f).elementCount(), flat.elementCount());

    const BezierPath lines = BezierPath::withRect(makeRect(0, 0, 5, 5));
    // A path without curves comes back equal.
    EXPECT_EQ(lines.flattened(), lines);
}

TEST(BezierPath, FlattenCopesWithExtremeCoordinates)
{
    BezierPath huge;
    huge.moveTo(Point{0, 0});
    huge.curveTo(Point{1e30f, 0}, Point{0, 1e30f}, Point{1e30f, 1e30f});
    // At this size a flatness of 0.6 is far below what a float can resolve, so subdivision needs a
    // limit of its own. The bound leaves room for the move and 4096 lines.
    EXPECT_LE(huge.flattened().elementCount(), 4097u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    BezierPath broken;
    broken.moveTo(Point{0, 0});
    // Comparisons with NaN are false, so a flatness test on these control points decides nothing
    // useful. The curve must become a single line to its finite end point.
    broken.curveTo(Point{10, 10}, Point{nan, 0}, Point{0, nan});
    const BezierPath flat = broken.flattened();
    ASSERT_EQ(flat.elementCount(), 2u);
    EXPECT_EQ(flat.element(1).points[0], (Point{10, 10}));
}

TEST(BezierPath, ReverseTurnsEverySubpathAround)
{
    BezierPath path = openPath();
    path.appendRect(makeRect(50, 50, 10, 10));
    const BezierPath back = path.reversed();
    ASSERT_EQ(back.elementCount(), path.elementCount());
    EXPECT_EQ(types(back), (std::vector<Type>{Type::MoveTo, Type::CurveTo, Type::LineTo,
                                              Type::MoveTo, Type::LineTo, Type::LineTo,
                                              Type::LineTo, Type::ClosePath}));
    // Subpaths keep their order and are turned round one by one: the open one still comes first
    // but now begins at its old end.
    EXPECT_EQ(back.element(0).points[0], (Point{20, 10}));
    EXPECT_EQ(back.element(1).points[0], (Point{20, 5}));  // control points swap
    EXPECT_EQ(back.element(1).points[1], (Point{15, 0}));
    EXPECT_EQ(back.element(1).points[2], (Point{10, 0}));
    EXPECT_EQ(back.element(2).points[0], (Point{0, 0}));
    // The closed rectangle starts at its former last corner (50, 60), ends at its former start
    // (50, 50) and keeps its close element.
    EXPECT_EQ(back.element(3).points[0], (Point{50, 60}));
    EXPECT_EQ(back.element(6).points[0], (Point{50, 50}));
    EXPECT_EQ(back.reversed(), path);

    const BezierPath oval = BezierPath::withOvalInRect(makeRect(0, 0, 40, 20));
    const BezierPath turned = oval.reversed();
    EXPECT_EQ(turned.elementCount(), 6u);
    expectNear(turned.bounds(), oval.bounds());
    const double area = signedArea(oval.flattened());
    // Turning a path round changes the sign of its area and leaves the size alone. The tolerance
    // is a thousandth of the area.
    EXPECT_NEAR(signedArea(turned.flattened()), -area, std::fabs(area) * 1e-3);
}

TEST(BezierPath, FillFollowsTheWindingRule)
{
    // A ring: the outer rectangle plus the hole; with the hole reversed, the non-zero rule
    // leaves it open too.
    const Rect outer = makeRect(0, 0, 100, 100);
    const Rect inner = makeRect(25, 25, 50, 50);
    BezierPath same = BezierPath::withRect(outer);
    same.appendOval(inner);
    BezierPath cut = BezierPath::withRect(outer);
    cut.appendPath(BezierPath::withOvalInRect(inner).reversed());
    const Point hole{50, 50}, band{10, 50}, outside{150, 50};

    // Both outlines run the same way round, so the hole is wound 1 + 1 = 2 times and counts as
    // filled. With the oval reversed it is 1 - 1 = 0 and stays open.
    EXPECT_TRUE(same.containsPoint(hole));
    EXPECT_FALSE(cut.containsPoint(hole));
    EXPECT_TRUE(cut.containsPoint(band));
    same.setWindingRule(WindingRule::EvenOdd);
    // The even-odd rule counts crossings only: two around the hole leave it open whatever the
    // directions, one around the band fills it.
    EXPECT_FALSE(same.containsPoint(hole));
    EXPECT_TRUE(same.containsPoint(band));
    EXPECT_FALSE(same.containsPoint(outside));

    // An open outline fills as if closed.
    BezierPath triangle;
    triangle.moveTo(Point{0, 0});
    triangle.lineTo(Point{100, 0});
    triangle.lineTo(Point{0, 100});
    EXPECT_TRUE(triangle.containsPoint(Point{20, 20}));
    // The implied edge from (0, 100) to (100, 0) is x + y = 100; 40 lies inside it and 160 beyond.
    EXPECT_FALSE(triangle.containsPoint(Point{80, 80}));
    EXPECT_FALSE(BezierPath().containsPoint(Point{}));
}

TEST(BezierPath, StrokeHitTest)
{
    BezierPath segment;
    segment.moveTo(Point{0, 0});
    segment.lineTo(Point{100, 0});
    // Width 20 reaches 10 to each side (the model passes twice its stroke width, so a
    // stroke of width 10 is hit 9 units beside its centre line and missed at 11).
    EXPECT_TRUE(segment.strokeContainsPoint(Point{50, 9}, 20));
    EXPECT_TRUE(segment.strokeContainsPoint(Point{50, -9}, 20));
    EXPECT_FALSE(segment.strokeContainsPoint(Point{50, 11}, 20));
    EXPECT_TRUE(segment.strokeContainsPoint(Point{105, 0}, 20));   // round cap
    // The point is sqrt(8 * 8 + 8 * 8) = 11.3 from the end of the line, outside the radius 10,
    // though a square cap would cover it.
    EXPECT_FALSE(segment.strokeContainsPoint(Point{108, 8}, 20));  // beyond the cap's arc
    EXPECT_FALSE(segment.strokeContainsPoint(Point{105, 0}, 20, LineCapStyle::Butt));
    // A width of zero hits nothing, even on the centre line. Qt draws a pen of width 0 as a thin
    // line, so this case cannot be left to the pen.
    EXPECT_FALSE(segment.strokeContainsPoint(Point{50, 0}, 0));

    // Inside a closed outline but away from its edge is not on the stroke.
    const BezierPath box = BezierPath::withRect(makeRect(0, 0, 100, 100));
    EXPECT_FALSE(box.strokeContainsPoint(Point{50, 50}, 4));
    // Width 4 reaches 2 to each side, so a point 1 away from the edge is hit.
    EXPECT_TRUE(box.strokeContainsPoint(Point{50, 1}, 4));
    EXPECT_TRUE(box.strokeContainsPoint(Point{1, 50}, 4)); // the closing edge
}

TEST(BezierPath, MiterJoinsBevelPastTheMiterLimit)
{
    // A V closing at 20 degrees: its miter is 1 / sin(10 deg) = 5.76 line widths long, so
    // it stands under the limit 10 and is bevelled under the limit 5.
    const double half = 10 * std::acos(-1.0) / 180;
    // Both arms are 100 long and meet at (100, 0), each leaning 10 degrees from the x axis, so the
    // tip points towards larger x.
    BezierPath v;
    v.moveTo(Point{static_cast<float>(100 - 100 * std::cos(half)),
                   static_cast<float>(-100 * std::sin(half))});
    v.lineTo(Point{100, 0});
    v.lineTo(Point{static_cast<float>(100 - 100 * std::cos(half)),
                   static_cast<float>(100 * std::sin(half))});
    const Point nearTip{125, 0}; // the tip lies 28.8 beyond the join for width 10
    EXPECT_TRUE(v.strokeContainsPoint(nearTip, 10, LineCapStyle::Butt));
    v.setMiterLimit(5);
    EXPECT_FALSE(v.strokeContainsPoint(nearTip, 10, LineCapStyle::Butt));
    EXPECT_EQ(v.strokePen(Qt::black).miterLimit(), 5);
    // This join style falls back to a bevel once the limit is passed, which is what the miss after
    // setMiterLimit(5) depends on.
    EXPECT_EQ(v.strokePen(Qt::black).joinStyle(), Qt::SvgMiterJoin);
    // A round join reaches only half the width, 5, beyond (100, 0), and the point is 25 away.
    EXPECT_FALSE(v.strokeContainsPoint(nearTip, 10, LineCapStyle::Butt, LineJoinStyle::Round));
}

TEST(BezierPath, ConvertsForPainting)
{
    BezierPath oval = BezierPath::withOvalInRect(makeRect(0, 0, 40, 20));
    oval.setWindingRule(WindingRule::EvenOdd);
    const QPainterPath q = oval.toQPainterPath();
    EXPECT_EQ(q.fillRule(), Qt::OddEvenFill);
    const QRectF box = q.boundingRect();
    EXPECT_NEAR(box.width(), 40, 1e-3);
    EXPECT_NEAR(box.height(), 20, 1e-3);

    BezierPath dashed = openPath();
    dashed.setLineWidth(4);
    dashed.setLineCapStyle(LineCapStyle::Round);
    dashed.setLineJoinStyle(LineJoinStyle::Bevel);
    dashed.setLineDash({4, 12}, 2);
    QPen pen = dashed.strokePen(Qt::red);
    EXPECT_EQ(pen.widthF(), 4);
    EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(pen.color(), QColor(Qt::red));
    // Qt counts dashes in line widths.
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{1, 3}));
    // The phase is converted like the dashes: 2 / 4 = 0.5.
    EXPECT_EQ(pen.dashOffset(), 0.5);

    dashed.setLineDash({8});
    // A single length serves as both dash and gap, since Qt expects pairs: 8 / 4 = 2 for each.
    EXPECT_EQ(dashed.strokePen(Qt::black).dashPattern(), (QList<qreal>{2, 2}));
    dashed.setLineDash({});
    EXPECT_EQ(dashed.strokePen(Qt::black).style(), Qt::SolidLine);
    dashed.setLineDash({0, 0});
    // Dashes that add up to nothing would never advance along the line, so the pen stays solid.
    EXPECT_EQ(dashed.strokePen(Qt::black).style(), Qt::SolidLine);
}

TEST(BezierPath, PaintedDashesHaveTheirLengthInPathUnits)
{
    // Dashes of 10 on, 10 off over a line of 100 give five dashes, whatever the width.
    for (float width : {0.5f, 1.0f, 3.0f}) {
        BezierPath line;
        line.moveTo(Point{0, 5});
        line.lineTo(Point{100, 5});
        line.setLineWidth(width);
        line.setLineDash({10, 10});
        QImage image(100, 10, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // The pen has to undo Qt's scaling by the width: at 0.5 the pattern becomes {20, 20},
            // at 1 it is {10, 10}.
            painter.setPen(line.strokePen(Qt::black));
            painter.drawPath(line.toQPainterPath());
        }
        int dashes = 0;
        bool inside = false;
        for (int x = 0; x < 100; ++x) {
            const bool inked = qAlpha(image.pixel(x, 5)) > 0;
            // Adds one where ink begins after a blank pixel, so each dash counts once however long
            // it is. They start at 0, 20, 40, 60 and 80.
            dashes += inked && !inside;
            inside = inked;
        }
        EXPECT_EQ(dashes, 5) << "width " << width;
    }
}

TEST(BezierPath, ArcsTurnTowardsIncreasingAngles)
{
    BezierPath quarter;
    quarter.appendArc(Point{0, 0}, 10, 0, 90);
    // On an empty path the arc opens with a move to its first point; when there is a current
    // point, as for the full circle below, a line leads there instead.
    ASSERT_EQ(types(quarter), (std::vector<Type>{Type::MoveTo, Type::CurveTo}));
    expectNear(quarter.element(0).points[0], Point{10, 0});
    expectNear(quarter.element(1).endPoint(), Point{0, 10});

    BezierPath full;
    full.moveTo(Point{50, 50});
    full.appendArc(Point{0, 0}, 10, 0, 360);
    EXPECT_EQ(types(full), (std::vector<Type>{Type::MoveTo, Type::LineTo, Type::CurveTo,
                                              Type::CurveTo, Type::CurveTo, Type::CurveTo}));
    // The box runs from -10, the circle's far side, to the starting point 50, hence 60 each way.
    expectNear(full.bounds(), makeRect(-10, -10, 60, 60));

    BezierPath clockwise;
    clockwise.appendArc(Point{0, 0}, 10, 0, 90, true); // the long way round: 270 degrees
    // One move and three curves of 90 degrees each, passing (0, -10) first and ending at (0, 10).
    EXPECT_EQ(clockwise.elementCount(), 4u);
    expectNear(clockwise.element(1).endPoint(), Point{0, -10});
    expectNear(clockwise.currentPoint(), Point{0, 10});
}
