/*
 * Keeps a path as a list of move, line, curve and close elements with float points, and measures,
 * transforms, flattens, reverses and strokes it. Lines and curves are appended through
 * prepareSegment, which demands a current point and opens a new subpath after a close, so code
 * that walks the list can count on a move before the segments. Curve mathematics runs in double
 * and is narrowed to float when points are stored or returned. Hit tests and stroking hand the
 * elements to Qt, with the stroke attributes translated to Qt's terms.
 */
#include "platform/geometry/BezierPath.h"

#include "platform/foundation/ProgrammingError.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace platform {

namespace {

// The magic number that makes four cubic curves the closest fit of a circle.
constexpr double kappa = 0.5522847498307936;
// No curve is cut into more lines than this, however large its coordinates.
constexpr int maxFlatteningSegments = 4096;

// Working point in double, so that intermediate sums do not lose precision before f() narrows the
// result.
struct DPoint {
    double x;
    double y;
};

DPoint d(Point p) { return DPoint{p.x, p.y}; }
Point f(DPoint p) { return Point{static_cast<float>(p.x), static_cast<float>(p.y)}; }

// Weights the four control points by the Bernstein polynomials, which sum to 1: at t = 0.5 they
// are 1/8, 3/8, 3/8 and 1/8.
DPoint cubicAt(DPoint p0, DPoint p1, DPoint p2, DPoint p3, double t)
{
    const double u = 1 - t;
    const double b0 = u * u * u;
    const double b1 = 3 * u * u * t;
    const double b2 = 3 * u * t * t;
    const double b3 = t * t * t;
    return DPoint{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                  b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
}

// Parameters in (0, 1) where one coordinate of the cubic has a turning point.
int cubicExtrema(double p0, double p1, double p2, double p3, double out[2])
{
    // The derivative, divided by 3: a t^2 + b t + c.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    int count = 0;
    // The ends 0 and 1 are left out because bounds() adds the end points itself. No path through
    // the function takes more than two values, which is what out has room for.
    auto take = [&](double t) {
        if (t > 0 && t < 1)
            out[count++] = t;
    };
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    // All three coefficients are zero when the coordinate is constant along the curve, so nothing
    // turns.
    if (scale == 0)
        return 0;
    // Without a real t^2 term, dividing by a would blow up, so the linear equation is solved
    // instead. The threshold is relative to the largest coefficient, to work at any coordinate
    // size. Values 0, 1, 1, 0 give a = 0, b = -2, c = 1 and a turning point at t = 0.5.
    if (std::fabs(a) <= scale * 1e-12) {
        if (b != 0)
            take(-c / b);
        return count;
    }
    const double disc = b * b - 4 * a * c;
    // No real root: the coordinate runs in one direction over the whole curve.
    if (disc < 0)
        return 0;
    const double root = std::sqrt(disc);
    // The numerically stable pair of roots.
    const double q = -0.5 * (b + std::copysign(root, b));
    // b and the copied-sign root never cancel, so q is zero only when both are zero; c / q would
    // then divide by zero. A double root is taken twice, which does no harm to a bounding box.
    if (q != 0) {
        take(q / a);
        take(c / q);
    } else {
        take(-b / (2 * a));
    }
    return count;
}

// Grows a box around the points it is given. The any_ flag makes the first point set all four
// edges; starting from the zero fields instead would pull the origin into every box.
class BoxBuilder {
public:
    void add(double x, double y)
    {
        if (!any_) {
            x0_ = x1_ = x;
            y0_ = y1_ = y;
            any_ = true;
            return;
        }
        x0_ = std::min(x0_, x);
        x1_ = std::max(x1_, x);
        y0_ = std::min(y0_, y);
        y1_ = std::max(y1_, y);
    }
    void add(DPoint p) { add(p.x, p.y); }

    Rect rect() const
    {
        if (!any_)
            return Rect{};
        // The size is the difference of the edges after narrowing, so it matches the float origin
        // it is returned with.
        const float x0 = static_cast<float>(x0_);
        const float y0 = static_cast<float>(y0_);
        return makeRect(x0, y0, static_cast<float>(x1_) - x0, static_cast<float>(y1_) - y0);
    }

private:
    bool any_ = false;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};

Qt::PenCapStyle qtCap(LineCapStyle cap)
{
    switch (cap) {
    case LineCapStyle::Butt:
        return Qt::FlatCap;
    case LineCapStyle::Round:
        return Qt::RoundCap;
    case LineCapStyle::Square:
        return Qt::SquareCap;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(LineJoinStyle join)
{
    switch (join) {
    case LineJoinStyle::Miter:
        // Falls back to a bevel past the miter limit, as the classic miter join does.
        return Qt::SvgMiterJoin;
    case LineJoinStyle::Round:
        return Qt::RoundJoin;
    case LineJoinStyle::Bevel:
        return Qt::BevelJoin;
    }
    return Qt::SvgMiterJoin;
}

// The miter limit is the miter's length over the line width, beyond which the join is
// bevelled; Qt's SVG miter join reads its limit the same way.
qreal qtMiterLimit(float limit)
{
    // A miter is never shorter than the line width, so 1 is the smallest meaningful ratio;
    // smaller, NaN and infinite limits become 1.
    return std::isfinite(limit) && limit >= 1 ? limit : 1;
}

} // namespace

// Tells how many leading entries of points carry data for this type; the rest are filler that
// other code must not read as coordinates.
int PathElement::pointCount() const
{
    switch (type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        return 1;
    case PathElementType::CurveTo:
        return 3;
    case PathElementType::ClosePath:
        return 0;
    }
    return 0;
}

// A close has no point of its own and gives the default point. Where the position after a close
// matters, lastSubpathStart() supplies it, as in currentPoint().
Point PathElement::endPoint() const
{
    switch (type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        return points[0];
    case PathElementType::CurveTo:
        return points[2];
    case PathElementType::ClosePath:
        return Point{};
    }
    return Point{};
}

BezierPath BezierPath::withRect(const Rect& r)
{
    BezierPath path;
    path.appendRect(r);
    return path;
}

BezierPath BezierPath::withOvalInRect(const Rect& r)
{
    BezierPath path;
    path.appendOval(r);
    return path;
}

// Searches backwards, so the nearest move wins; a path without a move gives the default point.
Point BezierPath::lastSubpathStart() const
{
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (it->type == PathElementType::MoveTo)
            return it->points[0];
    }
    return Point{};
}

// Makes sure a segment has a start. After a close, drawing goes on from the start of the closed
// subpath, and that is written out as a move of its own: a lineTo after appendRect adds two
// elements. reversed() and bounds() depend on that move.
void BezierPath::prepareSegment(const char* operation)
{
    if (elements_.empty())
        PLATFORM_FAIL(std::string(operation) + ": no current point");
    if (elements_.back().type == PathElementType::ClosePath)
        moveTo(lastSubpathStart());
}

void BezierPath::moveTo(Point p)
{
    elements_.push_back(PathElement{PathElementType::MoveTo, {p, Point{}, Point{}}});
}

void BezierPath::lineTo(Point p)
{
    prepareSegment("lineTo");
    elements_.push_back(PathElement{PathElementType::LineTo, {p, Point{}, Point{}}});
}

void BezierPath::curveTo(Point end, Point control1, Point control2)
{
    prepareSegment("curveTo");
    // The end point comes first in the arguments but last in the element: points[0] and points[1]
    // are the controls, points[2] the end.
    elements_.push_back(PathElement{PathElementType::CurveTo, {control1, control2, end}});
}

void BezierPath::closePath()
{
    // Closing an empty or just closed path adds nothing, so repeated calls are harmless.
    if (elements_.empty() || elements_.back().type == PathElementType::ClosePath)
        return;
    elements_.push_back(PathElement{PathElementType::ClosePath, {}});
}

void BezierPath::removeAllPoints()
{
    elements_.clear();
}

void BezierPath::appendRect(const Rect& r)
{
    moveTo(Point{minX(r), minY(r)});
    lineTo(Point{maxX(r), minY(r)});
    lineTo(Point{maxX(r), maxY(r)});
    lineTo(Point{minX(r), maxY(r)});
    closePath();
}

void BezierPath::appendOval(const Rect& r)
{
    const double cx = static_cast<double>(r.origin.x) + r.size.width * 0.5;
    const double cy = static_cast<double>(r.origin.y) + r.size.height * 0.5;
    const double rx = r.size.width * 0.5;
    const double ry = r.size.height * 0.5;
    const double kx = rx * kappa;
    const double ky = ry * kappa;
    auto pt = [](double x, double y) { return f(DPoint{x, y}); };
    // The same point starts the first curve and ends the last, so the outline meets itself without
    // a rounding gap.
    const Point right{maxX(r), midY(r)};
    moveTo(right);
    // Four quarter curves, towards +y first. For a rectangle at the origin with sides of 100, kx
    // and ky are about 27.6, and the first curve leaves (100, 50) with its control at about (100,
    // 77.6).
    curveTo(pt(cx, cy + ry), pt(cx + rx, cy + ky), pt(cx + kx, cy + ry));
    curveTo(pt(cx - rx, cy), pt(cx - kx, cy + ry), pt(cx - rx, cy + ky));
    curveTo(pt(cx, cy - ry), pt(cx - rx, cy - ky), pt(cx - kx, cy - ry));
    curveTo(right, pt(cx + kx, cy - ry), pt(cx + rx, cy - ky));
    closePath();
}

// Appends an arc as cubic curves of at most about 90 degrees each. The angles are reduced to a
// signed sweep, negative for clockwise, of at most one full turn. An arc on a path that already
// has elements is joined to it by a line.
void BezierPath::appendArc(Point center, float radius, float startDegrees, float endDegrees,
                           bool clockwise)
{
    double sweep = static_cast<double>(endDegrees) - startDegrees;
    // A non-finite angle or radius leaves the path untouched, before any point is added.
    if (!std::isfinite(sweep) || !std::isfinite(radius))
        return;
    if (clockwise) {
        // A sweep with the wrong sign goes the other way round: 0 to 90 clockwise becomes 90 - 360
        // = -270. A difference of 360 becomes -360, a full circle.
        if (sweep > 0)
            sweep = std::fmod(sweep, 360.0) - 360.0;
        if (sweep < -360)
            sweep = -360;
    } else {
        // Mirror case: 350 to 10 gives -340, which becomes a sweep of 20.
        if (sweep < 0)
            sweep = std::fmod(sweep, 360.0) + 360.0;
        if (sweep > 360)
            sweep = 360;
    }
    const double toRadians = std::numbers::pi / 180.0;
    const DPoint c = d(center);
    double a = startDegrees * toRadians;
    auto on = [&](double angle) {
        return DPoint{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
    };
    const Point first = f(on(a));
    if (elements_.empty())
        moveTo(first);
    else
        lineTo(first);
    // The small subtraction stops rounding noise from adding a piece: 90 degrees stays one curve,
    // 100 gives two of 50.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
    // An empty sweep has already added its start point by now; only the curves are skipped.
    if (sweep == 0)
        return;
    const double step = sweep / pieces * toRadians;
    // Handle length per unit of radius for one piece; a step of 90 degrees gives about 0.5523, the
    // same as kappa. A clockwise step makes k negative, which turns the handles round without a
    // separate case.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const DPoint p0 = on(a);
        const DPoint p3 = on(b);
        // The direction of travel at angle a is (-sin a, cos a): the first control lies forward
        // from p0 along it, the second backward from p3.
        const DPoint c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
        const DPoint c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
        curveTo(f(p3), f(c1), f(c2));
        a = b;
    }
}

void BezierPath::appendPath(const BezierPath& other)
{
    // Inserting a vector's own range into itself would read through iterators that the growth
    // invalidates, so a copy is appended. Only elements are taken over, not the other path's
    // stroke attributes.
    if (&other == this) {
        const BezierPath copy = other;
        appendPath(copy);
        return;
    }
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

const PathElement& BezierPath::element(std::size_t index) const
{
    PLATFORM_ASSERT(index < elements_.size(),
                    "path element index " + std::to_string(index) + " out of range ("
                        + std::to_string(elements_.size()) + " elements)");
    return elements_[index];
}

void BezierPath::setElementPoints(std::size_t index, const std::array<Point, 3>& points)
{
    PLATFORM_ASSERT(index < elements_.size(),
                    "path element index " + std::to_string(index) + " out of range ("
                        + std::to_string(elements_.size()) + " elements)");
    // The element keeps its type; entries that the type does not use are reset to the default
    // point whatever the caller passes in them.
    PathElement& e = elements_[index];
    const int used = e.pointCount();
    for (int i = 0; i < 3; ++i)
        e.points[i] = i < used ? points[i] : Point{};
}

Point BezierPath::currentPoint() const
{
    if (elements_.empty())
        return Point{};
    const PathElement& last = elements_.back();
    // Agrees with prepareSegment(), which starts the next segment at this same point.
    if (last.type == PathElementType::ClosePath)
        return lastSubpathStart();
    return last.endPoint();
}

void BezierPath::setLineDash(std::vector<float> pattern, float phase)
{
    // Stored unchecked; strokePen() decides whether the pattern can be used.
    dash_ = std::move(pattern);
    dashPhase_ = phase;
}

// Gives the box of the drawn outline, not of its controls. For each curve it adds the end point
// and the points where x or y turns. Control heights 0, 4, 4, 0 peak at 3 here, while
// controlPointBounds() reports 4.
Rect BezierPath::bounds() const
{
    BoxBuilder box;
    DPoint current{0, 0};
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo:
        case PathElementType::LineTo:
            current = d(e.points[0]);
            box.add(current);
            break;
        case PathElementType::CurveTo: {
            const DPoint p0 = current;
            const DPoint p1 = d(e.points[0]);
            const DPoint p2 = d(e.points[1]);
            const DPoint p3 = d(e.points[2]);
            box.add(p3);
            double ts[2];
            for (int axis = 0; axis < 2; ++axis) {
                const int n = axis == 0 ? cubicExtrema(p0.x, p1.x, p2.x, p3.x, ts)
                                        : cubicExtrema(p0.y, p1.y, p2.y, p3.y, ts);
                for (int i = 0; i < n; ++i)
                    box.add(cubicAt(p0, p1, p2, p3, ts[i]));
            }
            current = p3;
            break;
        }
        // The closing line runs between points already in the box. current may stay stale, as a
        // segment after a close is preceded by a move that sets it.
        case PathElementType::ClosePath:
            break;
        }
    }
    return box.rect();
}

Rect BezierPath::controlPointBounds() const
{
    BoxBuilder box;
    for (const PathElement& e : elements_) {
        for (int i = 0; i < e.pointCount(); ++i)
            box.add(d(e.points[i]));
    }
    return box.rect();
}

void BezierPath::transform(const AffineTransform& t)
{
    // AffineTransform::transformPoint written out, so the loop makes no call per point.
    const double m11 = t.m11, m12 = t.m12, m21 = t.m21, m22 = t.m22, tx = t.tx, ty = t.ty;
    // An affine map of the control points maps the whole curve exactly, so curves need no
    // splitting. Line width and dashes are not scaled.
    for (PathElement& e : elements_) {
        // Must agree with PathElement::pointCount(), so that unused entries are not shifted by the
        // translation.
        const int used = e.type == PathElementType::CurveTo ? 3 : e.type == PathElementType::ClosePath ? 0 : 1;
        for (int i = 0; i < used; ++i) {
            Point& p = e.points[std::size_t(i)];
            // Both new coordinates are computed from the old point before the assignment replaces
            // it.
            p = Point{static_cast<float>(m11 * p.x + m21 * p.y + tx), static_cast<float>(m12 * p.x + m22 * p.y + ty)};
        }
    }
}

BezierPath BezierPath::transformed(const AffineTransform& t) const
{
    BezierPath copy = *this;
    copy.transform(t);
    return copy;
}

namespace {

// n equal steps of t keep every chord within 3/4 * L / n^2 of the curve, where L bounds the
// second differences of the control points.
int flatteningSteps(DPoint p0, DPoint p1, DPoint p2, DPoint p3, double tolerance)
{
    const double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    const double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    // The larger of the two second differences is L. It is zero for evenly spaced controls on a
    // straight line, which then needs a single step.
    const double l = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    // Solves the bound for n: L = 96 with a tolerance of 0.5 gives sqrt(72 / 0.5) = 12 steps.
    const double wanted = std::ceil(std::sqrt(0.75 * l / tolerance));
    // The test comes before the cast because converting a NaN or infinite double to int is
    // undefined; such curves become one line.
    if (std::isfinite(wanted) && wanted > 1)
        return static_cast<int>(std::min<double>(wanted, maxFlatteningSegments));
    return 1;
}

} // namespace

// Replaces each curve by lines that stay within the tolerance, and copies the other elements
// unchanged. A flatness that is zero, negative or not finite falls back to the default.
BezierPath BezierPath::flattened(float flatness) const
{
    const double tolerance =
        flatness > 0 && std::isfinite(flatness) ? flatness : defaultFlatness;
    // One pass to size the result, one to fill it.
    std::vector<int> steps;
    std::size_t total = 0;
    DPoint current{0, 0};
    for (const PathElement& e : elements_) {
        if (e.type == PathElementType::CurveTo) {
            // One entry per curve, in path order; the second pass takes them in the same order, so
            // both loops must visit the same curves.
            steps.push_back(flatteningSteps(current, d(e.points[0]), d(e.points[1]),
                                            d(e.points[2]), tolerance));
            total += static_cast<std::size_t>(steps.back());
            current = d(e.points[2]);
        } else {
            ++total;
            if (e.type != PathElementType::ClosePath)
                current = d(e.points[0]);
        }
    }

    BezierPath out;
    // Attributes are copied one by one to avoid copying the elements too. A new attribute has to
    // be added here, while reversed() gets it by copying the whole path. The flatness kept is the
    // path's own, not the argument.
    out.lineWidth_ = lineWidth_;
    out.lineCap_ = lineCap_;
    out.lineJoin_ = lineJoin_;
    out.miterLimit_ = miterLimit_;
    out.windingRule_ = windingRule_;
    out.flatness_ = flatness_;
    out.dash_ = dash_;
    out.dashPhase_ = dashPhase_;
    out.elements_.reserve(total);
    current = DPoint{0, 0};
    std::size_t curve = 0;
    for (const PathElement& e : elements_) {
        if (e.type != PathElementType::CurveTo) {
            out.elements_.push_back(e);
            if (e.type != PathElementType::ClosePath)
                current = d(e.points[0]);
            continue;
        }
        const DPoint p0 = current;
        const DPoint p1 = d(e.points[0]);
        const DPoint p2 = d(e.points[1]);
        const DPoint p3 = d(e.points[2]);
        const int n = steps[curve++];
        // Only inner points are computed; the last line uses the stored end point, so it stays
        // exact and meets the next element.
        for (int i = 1; i < n; ++i) {
            const Point q = f(cubicAt(p0, p1, p2, p3, static_cast<double>(i) / n));
            out.elements_.push_back(PathElement{PathElementType::LineTo, {q, Point{}, Point{}}});
        }
        out.elements_.push_back(
            PathElement{PathElementType::LineTo, {e.points[2], Point{}, Point{}}});
        current = p3;
    }
    return out;
}

// Reverses each subpath on its own and keeps the order of the subpaths: move A, line B, line C,
// close becomes move C, line B, line A, close.
BezierPath BezierPath::reversed() const
{
    BezierPath out = *this;
    out.elements_.clear();
    out.elements_.reserve(elements_.size());
    std::size_t i = 0;
    while (i < elements_.size()) {
        // One subpath: a move, its segments, an optional close.
        const std::size_t start = i;
        std::size_t end = i + 1;
        while (end < elements_.size() && elements_[end].type != PathElementType::MoveTo
               && elements_[end].type != PathElementType::ClosePath)
            ++end;
        const bool closed =
            end < elements_.size() && elements_[end].type == PathElementType::ClosePath;

        // With a lone move, end - 1 is start, so the same move is written again and the loop below
        // does nothing.
        out.moveTo(elements_[end - 1].endPoint());
        for (std::size_t j = end - 1; j > start; --j) {
            const PathElement& seg = elements_[j];
            // A segment starts where the element before it ends, so that point becomes its end
            // when reversed. A curve also swaps its two controls to keep its shape.
            const Point to = elements_[j - 1].endPoint();
            if (seg.type == PathElementType::CurveTo)
                out.elements_.push_back(
                    PathElement{PathElementType::CurveTo, {seg.points[1], seg.points[0], to}});
            else
                out.elements_.push_back(
                    PathElement{PathElementType::LineTo, {to, Point{}, Point{}}});
        }
        if (closed) {
            out.elements_.push_back(PathElement{PathElementType::ClosePath, {}});
            // Steps over the close, so that the next round begins at the following move.
            ++end;
        }
        i = end;
    }
    return out;
}

QPainterPath BezierPath::toQPainterPath() const
{
    QPainterPath path;
    path.setFillRule(windingRule_ == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo:
            path.moveTo(toQPointF(e.points[0]));
            break;
        case PathElementType::LineTo:
            path.lineTo(toQPointF(e.points[0]));
            break;
        case PathElementType::CurveTo:
            path.cubicTo(toQPointF(e.points[0]), toQPointF(e.points[1]),
                         toQPointF(e.points[2]));
            break;
        case PathElementType::ClosePath:
            // The next segment is preceded by an explicit move, so nothing depends on where Qt
            // puts its position after closing.
            path.closeSubpath();
            break;
        }
    }
    return path;
}

QPen BezierPath::strokePen(const QColor& color) const
{
    QPen pen(color);
    pen.setWidthF(lineWidth_);
    pen.setCapStyle(qtCap(lineCap_));
    pen.setJoinStyle(qtJoin(lineJoin_));
    pen.setMiterLimit(qtMiterLimit(miterLimit_));
    if (!dash_.empty()) {
        // Qt counts dash lengths in line widths, a width under 1 counting as 1 when it
        // paints, and wants an even count: an odd pattern is repeated once, which is how an
        // odd pattern alternates anyway.
        const double unit = lineWidth_ >= 1 ? lineWidth_ : 1.0;
        // A negative, NaN or infinite length, or a pattern of zeros only, leaves the line solid.
        bool usable = true;
        double total = 0;
        for (float v : dash_) {
            if (!(v >= 0) || !std::isfinite(v))
                usable = false;
            total += v;
        }
        if (usable && total > 0) {
            QList<qreal> pattern;
            // With width 4, the pattern {8} becomes {2, 2}: two widths drawn, two left out. The
            // phase is divided by the same unit to stay in step.
            const std::size_t count = dash_.size() % 2 == 0 ? dash_.size() : dash_.size() * 2;
            for (std::size_t k = 0; k < count; ++k)
                pattern.append(dash_[k % dash_.size()] / unit);
            pen.setDashPattern(pattern);
            pen.setDashOffset(dashPhase_ / unit);
        }
    }
    return pen;
}

bool BezierPath::containsPoint(Point p) const
{
    if (elements_.empty())
        return false;
    // The path's winding rule travels with the conversion, so holes are judged as they are filled.
    return toQPainterPath().contains(toQPointF(p));
}

bool BezierPath::strokeContainsPoint(Point p, float width, LineCapStyle cap,
                                     LineJoinStyle join) const
{
    // Written as a negation so that a NaN width is refused as well.
    if (elements_.empty() || !(width > 0))
        return false;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(qtCap(cap));
    stroker.setJoinStyle(qtJoin(join));
    // Width, cap and join come from the caller, but the miter limit is the path's own. The dash
    // pattern is not applied, so a point in a gap counts as on the stroke.
    stroker.setMiterLimit(qtMiterLimit(miterLimit_));
    return stroker.createStroke(toQPainterPath()).contains(toQPointF(p));
}

} // namespace platform
