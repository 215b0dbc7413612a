/*
 * Keeps a line's two ends as the first two elements of its outline and converts them between local
 * and parent space. Both setters skip an unchanged point and otherwise share moveEndpoint, whose
 * undo step calls the same setter with the old point.
 */
#include "annotation/model/ZQLineGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

#include <cmath>

namespace quillray {

using platform::BezierPath;
using platform::Point;

namespace {
const ZQClassRegistration<ZQLineGraphic> registration("line_graphic");
}

Point ZQLineGraphic::localStartPoint() const
{
    const auto outline = path();
    if (!outline || outline->elementCount() < 1)
        return {};
    return outline->element(0).endPoint();
}

Point ZQLineGraphic::localEndPoint() const
{
    const auto outline = path();
    if (!outline || outline->elementCount() < 2)
        return {};
    return outline->element(1).endPoint();
}

Point ZQLineGraphic::startPoint() const
{
    return convertPointToGraphic(localStartPoint(), supergraphic());
}

Point ZQLineGraphic::endPoint() const
{
    return convertPointToGraphic(localEndPoint(), supergraphic());
}

void ZQLineGraphic::setStartPoint(Point point)
{
    if (point == startPoint())
        return;
    moveEndpoint(point, true);
}

void ZQLineGraphic::setEndPoint(Point point)
{
    if (point == endPoint())
        return;
    moveEndpoint(point, false);
}

void ZQLineGraphic::moveEndpoint(Point p, bool movingStart)
{
    const Point old = movingStart ? startPoint() : endPoint();
    invalidate();
    // Read before the frame changes, because both ends are derived from the outline stretched into
    // that frame.
    const Point other = movingStart ? endPoint() : startPoint(); // parent space
    ZQGraphic* parent = supergraphic();

    const Point a = convertPointFromGraphic(p, parent);
    const Point b = movingStart ? localEndPoint() : localStartPoint();
    // The box of both ends in any direction: (10, 40) and (30, 20) give origin (10, 20) and size
    // 20 x 20.
    platform::Rect r = platform::makeRect(std::fmin(a.x, b.x), std::fmin(a.y, b.y),
                                          std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    if (r.size.width == 0)
        r.size.width = 1;
    if (r.size.height == 0)
        r.size.height = 1;
    updateFrameFromBounds(r);

    // The new frame shifts local space, so both points are converted again from parent space; a
    // and b belong to the old one.
    const Point moved = convertPointFromGraphic(p, parent);
    const Point kept = convertPointFromGraphic(other, parent);
    BezierPath outline;
    // The start must stay the first element whichever end moved, since localStartPoint reads
    // element 0 and localEndPoint element 1.
    outline.moveTo(movingStart ? moved : kept);
    outline.lineTo(movingStart ? kept : moved);
    setPath(outline);
    invalidate();

    if (movingStart)
        recordUndo("Resize", [this, old] { setStartPoint(old); });
    else
        recordUndo("Resize", [this, old] { setEndPoint(old); });
}

std::string ZQLineGraphic::xmlClassName() const
{
    return "line_graphic";
}

} // namespace quillray
