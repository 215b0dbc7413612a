#pragma once
// The drawing model's path: a list of elements (move, line, cubic curve with its two control
// points and end point, close), each one element, plus the stroke attributes the model keeps
// on the path (line width, cap, join, miter limit, dash, winding rule, flatness).
// QPainterPath is not used for storage: it spreads one cubic over three elements and turns a
// close into a line, so element indices would not match. Convert with toQPainterPath() to
// paint and hit-test.
//
// Subpath rules: a line or curve needs a current point (an empty path has none and the call
// is a ProgrammingError); after a close the current point is the start of the closed subpath,
// and the next line or curve first adds a move to that point, so every subpath starts with a
// move element.
#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/Geometry.h"

#include <QPainterPath>
#include <QPen>

#include <array>
#include <cstddef>
#include <vector>

namespace platform {

enum class PathElementType { MoveTo, LineTo, CurveTo, ClosePath };
enum class LineCapStyle { Butt, Round, Square };
enum class LineJoinStyle { Miter, Round, Bevel };
enum class WindingRule { NonZero, EvenOdd };

struct PathElement {
    PathElementType type = PathElementType::MoveTo;
    // MoveTo and LineTo use points[0]; CurveTo uses points[0] and points[1] as control
    // points and points[2] as the end point; ClosePath uses none (all zero).
    std::array<Point, 3> points{};

    // How many of points are used: 1, 1, 3, 0.
    int pointCount() const;
    // The point where the element ends: the point of a move or line, the end point of a
    // curve, (0, 0) for a close.
    Point endPoint() const;

    friend bool operator==(const PathElement&, const PathElement&) = default;
};

class BezierPath {
public:
    static constexpr float defaultLineWidth = 1.0f;
    static constexpr float defaultFlatness = 0.6f;
    static constexpr float defaultMiterLimit = 10.0f;

    BezierPath() = default;

    static BezierPath withRect(const Rect& r);
    static BezierPath withOvalInRect(const Rect& r);

    // Construction.
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point end, Point control1, Point control2);
    void closePath();
    void removeAllPoints();
    // Move to the minimum corner, three lines counter-clockwise in y-up terms
    // ((maxX, minY), (maxX, maxY), (minX, maxY)), close: 5 elements.
    void appendRect(const Rect& r);
    // Move to (maxX, midY), four quarter curves through (midX, maxY), (minX, midY),
    // (midX, minY) and back, close: 6 elements.
    void appendOval(const Rect& r);
    // An arc of the circle about center from startDegrees to endDegrees, turning towards
    // increasing angles (from +x towards +y) unless clockwise. Starts with a line to the
    // arc's first point, or a move when the path is empty. At most 90 degrees per curve.
    void appendArc(Point center, float radius, float startDegrees, float endDegrees,
                   bool clockwise = false);
    // Appends the other path's elements (this path's attributes stay).
    void appendPath(const BezierPath& other);

    // Elements.
    bool isEmpty() const { return elements_.empty(); }
    std::size_t elementCount() const { return elements_.size(); }
    // A ProgrammingError when index is out of range.
    const PathElement& element(std::size_t index) const;
    const std::vector<PathElement>& elements() const { return elements_; }
    // Replaces the points of one element, keeping its type (ProgrammingError out of range).
    void setElementPoints(std::size_t index, const std::array<Point, 3>& points);
    bool hasCurrentPoint() const { return !elements_.empty(); }
    // The end of the last element, the subpath start after a close; (0, 0) for an empty path.
    Point currentPoint() const;

    // Attributes.
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float width) { lineWidth_ = width; }
    LineCapStyle lineCapStyle() const { return lineCap_; }
    void setLineCapStyle(LineCapStyle cap) { lineCap_ = cap; }
    LineJoinStyle lineJoinStyle() const { return lineJoin_; }
    void setLineJoinStyle(LineJoinStyle join) { lineJoin_ = join; }
    // The longest miter, in line widths, before a miter join is bevelled.
    float miterLimit() const { return miterLimit_; }
    void setMiterLimit(float limit) { miterLimit_ = limit; }
    WindingRule windingRule() const { return windingRule_; }
    void setWindingRule(WindingRule rule) { windingRule_ = rule; }
    float flatness() const { return flatness_; }
    void setFlatness(float flatness) { flatness_ = flatness; }
    // Dash lengths in path units (not in line widths); an empty pattern is a solid line.
    const std::vector<float>& lineDash() const { return dash_; }
    float lineDashPhase() const { return dashPhase_; }
    void setLineDash(std::vector<float> pattern, float phase = 0);

    // Geometry.
    // The tight box of the drawn outline (curve extrema, not control points); move points
    // count; the zero rectangle for an empty path.
    Rect bounds() const;
    // The box of every point, control points included.
    Rect controlPointBounds() const;
    void transform(const AffineTransform& t);
    BezierPath transformed(const AffineTransform& t) const;
    // The same outline with every curve replaced by lines that stay within flatness of it
    // (a flatness that is not positive means the default); attributes are kept.
    BezierPath flattened(float flatness = defaultFlatness) const;
    // Every subpath reversed in direction (subpaths keep their order and closes);
    // attributes are kept.
    BezierPath reversed() const;

    // Painting and hit testing.
    // The fill rule follows windingRule.
    QPainterPath toQPainterPath() const;
    // A pen with this path's width, cap, join, miter limit and dash (converted to Qt's
    // width-relative dash units).
    QPen strokePen(const QColor& color) const;
    // Inside the filled path under the winding rule.
    bool containsPoint(Point p) const;
    // Inside the stroke of the given width (reaching width / 2 to each side of the centre
    // line), with the given cap and join; the dash is not applied.
    bool strokeContainsPoint(Point p, float width, LineCapStyle cap = LineCapStyle::Round,
                             LineJoinStyle join = LineJoinStyle::Miter) const;

    friend bool operator==(const BezierPath&, const BezierPath&) = default;

private:
    // Adds the implicit move after a close; throws when there is no current point.
    void prepareSegment(const char* operation);

    // The point of the move that starts the last subpath.
    Point lastSubpathStart() const;

    std::vector<PathElement> elements_;
    float lineWidth_ = defaultLineWidth;
    LineCapStyle lineCap_ = LineCapStyle::Butt;
    LineJoinStyle lineJoin_ = LineJoinStyle::Miter;
    float miterLimit_ = defaultMiterLimit;
    WindingRule windingRule_ = WindingRule::NonZero;
    float flatness_ = defaultFlatness;
    std::vector<float> dash_;
    float dashPhase_ = 0;
};

} // namespace platform
