/*
 * Derives a path graphic's outline from a numbered style. setShapeStyle takes the figure from
 * pathForID and hands it to setPath, and decoding and copying go through the same setter. Derived
 * shapes can instead use outlineRect() and fitted() to build an outline from the current bounds.
 */
#include "annotation/model/ZQShapeGraphic.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQClassRegistry.h"

#include <algorithm>

namespace quillray {

using platform::AffineTransform;
using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

const ZQClassRegistration<ZQShapeGraphic> registration("shape_graphic");

// The vertices of a regular figure: start, then each previous vertex turned by the step
// about the origin.
std::vector<Point> turnedVertices(Point start, double stepDegrees, int count)
{
    AffineTransform turn;
    turn.rotate(stepDegrees);
    std::vector<Point> vertices{start};
    for (int i = 1; i < count; ++i)
        vertices.push_back(turn.transformPoint(vertices.back()));
    return vertices;
}

BezierPath polyline(const std::vector<Point>& vertices, bool close)
{
    BezierPath path;
    // front() needs at least one vertex; the figures below pass four or more.
    path.moveTo(vertices.front());
    for (std::size_t i = 1; i < vertices.size(); ++i)
        path.lineTo(vertices[i]);
    if (close)
        path.closePath();
    return path;
}

} // namespace

void ZQShapeGraphic::initWithFrame(const Rect& frame)
{
    ZQPathGraphic::initWithFrame(frame);
    ShapeStyle_ = NoShapeStyle;
    isFlatten_ = false;
}

std::optional<BezierPath> ZQShapeGraphic::pathForID(int shapeStyle)
{
    switch (shapeStyle) {
    case 0:
        return polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false);
    case 1:
        // Larger than the unit figures, which makes no difference once a figure is stretched by
        // its bounding box.
        return BezierPath::withOvalInRect(platform::makeRect(0, 0, 100, 100));
    case 2:
        return polyline({{1, 0}, {0.8f, 1}, {0, 1}, {0.2f, 0}}, true);
    case 3:
        return polyline(turnedVertices({0, -1}, 72, 5), true);
    case 4:
        return polyline({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, true);
    case 5: {
        std::vector<Point> vertices = turnedVertices({0, -1}, 120, 3);
        // The exact start point is added again, since a third turn of 120 degrees could miss it by
        // rounding.
        vertices.push_back({0, -1});
        return polyline(vertices, false);
    }
    case 6:
        return polyline({{1, 0}, {0, -1}, {0, 0}, {1, 0}}, false);
    default:
        return std::nullopt;
    }
}

void ZQShapeGraphic::setShapeStyle(int shapeStyle)
{
    if (shapeStyle == ShapeStyle_)
        return;
    auto scope = announce("shapeStyle");
    const int old = ShapeStyle_;
    // Undo calls this setter again, which in turn records the way back.
    recordUndo("Set Shape Style", [this, old] { setShapeStyle(old); });
    ShapeStyle_ = shapeStyle;
    setPath(pathForID(shapeStyle));
}

void ZQShapeGraphic::flattenPathIfNeeded()
{
    if (ShapeStyle_ != 1 || isFlatten_)
        return;
    if (const auto stretched = path()) {
        BezierPath flat = stretched->flattened();
        if (!flat.isEmpty())
            setPath(flat);
    }
    // Set even when there was no outline to flatten, so later calls return at once.
    isFlatten_ = true;
}

void ZQShapeGraphic::encodeWithCoder(KeyedEncoder& coder) const
{
    ZQPathGraphic::encodeWithCoder(coder);
    coder.encodeInt(ShapeStyle_, "shape_style");
}

void ZQShapeGraphic::initWithCoder(KeyedDecoder& coder)
{
    ZQPathGraphic::initWithCoder(coder);
    // Cleared first because setShapeStyle returns early on an equal style: an object that already
    // had the decoded style would not get its figure.
    ShapeStyle_ = NoShapeStyle;
    isFlatten_ = false;
    setShapeStyle(coder.decodeInt("shape_style"));
}

std::shared_ptr<ZQGraphic> ZQShapeGraphic::copyWithZone() const
{
    auto copy = ZQPathGraphic::copyWithZone();
    if (auto* shape = dynamic_cast<ZQShapeGraphic*>(copy.get())) {
        // Cleared for the same early return as in decoding. The copy of a flattened oval gets its
        // curves back, so its flag starts false.
        shape->ShapeStyle_ = NoShapeStyle;
        shape->isFlatten_ = false;
        shape->setShapeStyle(ShapeStyle_);
    }
    return copy;
}

Rect ZQShapeGraphic::outlineRect() const
{
    // A 100 x 50 frame with stroke width 2 gives 96 x 46 at (2, 2).
    const float w = m_StrokeWidth;
    return platform::makeRect(w, w, std::max(0.0f, m_Frame.size.width - 2 * w),
                              std::max(0.0f, m_Frame.size.height - 2 * w));
}

std::shared_ptr<const BezierPath> ZQShapeGraphic::fitted(const BezierPath& figure, const Rect& rect)
{
    const Rect b = figure.bounds();
    // A figure without extent on an axis keeps scale 1 there instead of dividing by zero.
    const double sx = b.size.width != 0 ? rect.size.width / b.size.width : 1;
    const double sy = b.size.height != 0 ? rect.size.height / b.size.height : 1;
    // Brings the box's corner onto the rectangle's. For the rhombus, box (-1, -1, 2, 2), in (2, 2,
    // 96, 46) the scales are 48 and 23 and the offsets 50 and 25, so (1, 0) lands on (98, 25).
    auto path = std::make_shared<BezierPath>(figure.transformed(
        AffineTransform(sx, 0, 0, sy, rect.origin.x - b.origin.x * sx, rect.origin.y - b.origin.y * sy)));
    path->setLineCapStyle(platform::LineCapStyle::Round);
    path->setLineJoinStyle(platform::LineJoinStyle::Round);
    return path;
}

std::string ZQShapeGraphic::xmlClassName() const
{
    return "shape_graphic";
}

} // namespace quillray
