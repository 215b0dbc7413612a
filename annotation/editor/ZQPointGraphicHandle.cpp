/*
 * Places and drags a handle on one point of a graphic. The base class gets position, square and
 * drag from two virtual calls, point and setPoint, and the start and end subclasses bind these to
 * the graphic's accessors. Drawing goes from parent space through the canvas to the view, and a
 * drag takes the way back from the window.
 */
#include "annotation/editor/ZQPointGraphicHandle.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQEventSource.h"
#include "annotation/editor/ZQPushedCursor.h"
#include "annotation/model/ZQGraphic.h"

#include <QGuiApplication>

namespace quillray {

using platform::Point;
using platform::Rect;
using platform::Size;

Point ZQPointGraphicHandle::pointInCanvas(const ZQGraphic& graphic) const
{
    const Point p = point(graphic);
    const ZQGraphic* parent = graphic.supergraphic();
    // A graphic without a parent has its point taken as canvas coordinates already.
    return parent ? parent->convertPointToGraphic(p, nullptr) : p;
}

Rect ZQPointGraphicHandle::handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic)
{
    return squareAround(view.convertPointFromCanvas(pointInCanvas(graphic)), defaultHandleSize());
}

void ZQPointGraphicHandle::trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown,
                                                                     ZQCanvasEditor& view, ZQGraphic& graphic,
                                                                     ZQEventSource* source)
{
    if (!source)
        return;
    // Holds a reference for the whole drag, so the graphic outlives the loop even if its other
    // owners let go.
    const std::shared_ptr<ZQGraphic> keep = graphic.sharedSelf();
    const Point p0 = view.convertPointToCanvas(view.convertPointFromWindow(mouseDown.locationInWindow));
    const Point s0 = pointInCanvas(graphic);
    // Grab offset in canvas units, measured once before setPoint moves anything: a press at (103,
    // 48) on a point at (100, 50) gives (3, -2).
    const Size offset{p0.x - s0.x, p0.y - s0.y};
    const ZQPushedCursor cursor(rotateCursorForGraphic(graphic));
    source->trackLeftDrags(mouseDown, [&](const ZQEvent& e) {
        Point q = calculatePointFromEventOffsetInEditor(e, offset, view);
        // Mirrors pointInCanvas: setPoint expects parent space, and without a parent the canvas
        // point passes unchanged.
        if (const ZQGraphic* parent = graphic.supergraphic())
            q = parent->convertPointFromGraphic(q, nullptr);
        setPoint(graphic, q);
    });
}

const std::shared_ptr<ZQStartPointGraphicHandle>& ZQStartPointGraphicHandle::sharedStartPointGraphicHandle()
{
    // The pointer is allocated once and never deleted, so the returned reference stays valid even
    // during static destruction.
    static const auto* instance =
        new std::shared_ptr<ZQStartPointGraphicHandle>(std::make_shared<ZQStartPointGraphicHandle>());
    return *instance;
}

Point ZQStartPointGraphicHandle::point(const ZQGraphic& graphic) const { return graphic.startPoint(); }
void ZQStartPointGraphicHandle::setPoint(ZQGraphic& graphic, Point p) const { graphic.setStartPoint(p); }

const std::shared_ptr<ZQEndPointGraphicHandle>& ZQEndPointGraphicHandle::sharedEndPointGraphicHandle()
{
    static const auto* instance =
        new std::shared_ptr<ZQEndPointGraphicHandle>(std::make_shared<ZQEndPointGraphicHandle>());
    return *instance;
}

Point ZQEndPointGraphicHandle::point(const ZQGraphic& graphic) const { return graphic.endPoint(); }
void ZQEndPointGraphicHandle::setPoint(ZQGraphic& graphic, Point p) const { graphic.setEndPoint(p); }

} // namespace quillray
