#include "annotation/model/NSBezierPathAddition.h"

#include <algorithm>
#include <cmath>

namespace quillray {

using platform::BezierPath;
using platform::PathElement;
using platform::PathElementType;
using platform::Point;

namespace {

// Number of straight pieces that keep a cubic within the flatness of its curve: the
// control polygon's deviation from the chord bounds the error.
int curvePieces(Point p0, Point c1, Point c2, Point p3, float flatness)
{
    const float ddx = std::max(std::fabs(p0.x - 2 * c1.x + c2.x), std::fabs(c1.x - 2 * c2.x + p3.x));
    const float ddy = std::max(std::fabs(p0.y - 2 * c1.y + c2.y), std::fabs(c1.y - 2 * c2.y + p3.y));
    const float dd = std::hypot(ddx, ddy);
    if (!(dd > 0))
        return 1;
    // The distance between a cubic and its n-piece polyline is at most 3/4 * dd / n^2.
    const float n = std::ceil(std::sqrt(0.75f * dd / flatness));
    return static_cast<int>(std::clamp(n, 1.0f, 256.0f));
}

Point cubicAt(Point p0, Point c1, Point c2, Point p3, float t)
{
    const float u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return Point{a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y};
}

// Walks the path as straight segments: visit(a, b) for each piece of a line or flattened
// curve, and for the closing side of every closed subpath. visitSubpathEnd(start, last,
// closed) after each subpath.
template <class Segment, class SubpathEnd>
void forEachSegment(const BezierPath& path, Segment visit, SubpathEnd subpathEnd)
{
    const float flatness = BezierPath::defaultFlatness;
    Point start{}, current{};
    bool open = false;
    for (const PathElement& e : path.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            if (open)
                subpathEnd(start, current, false);
            start = current = e.points[0];
            open = true;
            break;
        case PathElementType::LineTo:
            visit(current, e.points[0]);
            current = e.points[0];
            open = true;
            break;
        case PathElementType::CurveTo: {
            const int n = curvePieces(current, e.points[0], e.points[1], e.points[2], flatness);
            Point previous = current;
            for (int i = 1; i <= n; ++i) {
                const Point next = i == n ? e.points[2]
                                          : cubicAt(current, e.points[0], e.points[1], e.points[2],
                                                    static_cast<float>(i) / static_cast<float>(n));
                visit(previous, next);
                previous = next;
            }
            current = e.points[2];
            open = true;
            break;
        }
        case PathElementType::ClosePath:
            if (open) {
                visit(current, start);
                subpathEnd(start, current, true);
            }
            current = start;
            open = false;
            break;
        }
    }
    if (open)
        subpathEnd(start, current, false);
}

float squaredDistanceToSegment(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double px = p.x - a.x, py = p.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - t * dx, ey = py - t * dy;
    return static_cast<float>(ex * ex + ey * ey);
}

// Within radius of a drawn segment (round caps and joins). A subpath that is only a move
// draws nothing; a segment of no length draws a dot.
bool withinStroke(const BezierPath& path, Point p, float radius)
{
    if (!(radius > 0))
        return false;
    const float r2 = radius * radius;
    bool hit = false;
    forEachSegment(
        path,
        [&](Point a, Point b) {
            if (!hit && squaredDistanceToSegment(p, a, b) <= r2)
                hit = true;
        },
        [](Point, Point, bool) {});
    return hit;
}

// Inside the fill, every subpath closed implicitly.
bool withinFill(const BezierPath& path, Point p, bool evenOdd)
{
    int winding = 0;
    const auto crossing = [&](Point a, Point b) {
        if ((a.y <= p.y) == (b.y <= p.y))
            return;
        const double t = (static_cast<double>(p.y) - a.y) / (static_cast<double>(b.y) - a.y);
        const double x = a.x + t * (static_cast<double>(b.x) - a.x);
        if (x > p.x)
            winding += b.y > a.y ? 1 : -1;
    };
    forEachSegment(path, crossing, [&](Point start, Point last, bool closed) {
        if (!closed)
            crossing(last, start);
    });
    return evenOdd ? (winding % 2) != 0 : winding != 0;
}

} // namespace

std::optional<QPainterPath> quartzPath(const BezierPath& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path.toQPainterPath();
}

bool pathContainsPointForModeStrokeWidth(const BezierPath& path, Point point, int mode,
                                         float strokeWidth)
{
    if (path.isEmpty() || mode < ZQPathFill || mode > ZQPathEOFillStroke)
        return false;

    // Stroking the stroked outline reaches a whole width out; a plain stroke half of it.
    const float reach = mode == ZQPathStroke ? strokeWidth : strokeWidth * 0.5f;
    const float margin = std::max(reach, 0.0f);
    const platform::Rect box = path.controlPointBounds();
    if (point.x < box.origin.x - margin || point.y < box.origin.y - margin
        || point.x > box.origin.x + box.size.width + margin
        || point.y > box.origin.y + box.size.height + margin)
        return false;

    switch (mode) {
    case ZQPathFill:
        return withinFill(path, point, false);
    case ZQPathEOFill:
        return withinFill(path, point, true);
    case ZQPathStroke:
        return withinStroke(path, point, reach);
    case ZQPathFillStroke:
        return withinFill(path, point, false) || withinStroke(path, point, reach);
    default:
        return withinFill(path, point, true) || withinStroke(path, point, reach);
    }
}

Point endPointAtIndex(const BezierPath& path, std::size_t index)
{
    return path.element(index).endPoint();
}

BezierPath roundedPathInRect(const platform::Rect& rect, float radius)
{
    const float x = rect.origin.x, y = rect.origin.y;
    const float w = rect.size.width, h = rect.size.height, r = radius;
    BezierPath path;
    path.appendArc(Point{x + r, y + h - r}, r, 90, 180);
    path.appendArc(Point{x + r, y + r}, r, 180, 270);
    path.appendArc(Point{x + w - r, y + r}, r, 270, 360);
    path.appendArc(Point{x + w - r, y + h - r}, r, 0, 90);
    path.closePath();
    return path;
}

} // namespace quillray
