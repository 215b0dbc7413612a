/*
 * Draws, hit-tests and tracks a rotation knob that stands off the middle of one horizontal edge of
 * a graphic, joined to it by a line. The layout is computed afresh on each call in the graphic's
 * own space, then converted to the view, so it follows the current bounds and flip. Hit test,
 * drawing and cursor share one hot spot around the knob, while the turning itself is left to
 * ZQTrackRotation.
 */
#include "annotation/editor/ZQRotationGraphicHandle.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQGraphic.h"

#include <QPainter>

namespace quillray {

using platform::Point;
using platform::Rect;
using platform::Size;

const std::shared_ptr<ZQRotationGraphicHandle>& ZQRotationGraphicHandle::sharedRotationGraphicHandle()
{
    static const auto* instance =
        new std::shared_ptr<ZQRotationGraphicHandle>(std::make_shared<ZQRotationGraphicHandle>());
    return *instance;
}

ZQRotationGraphicHandle::Geometry ZQRotationGraphicHandle::geometryInViewForGraphic(ZQCanvasEditor& view,
                                                                                     const ZQGraphic& graphic) const
{
    // The handle size is a view size; converting it lets the handle keep its size on screen when
    // the zoom changes.
    const Size c = view.convertSizeToCanvas(defaultHandleSize());
    const Rect b = graphic.bounds();
    const float midX = b.origin.x + b.size.width / 2;
    Geometry g;
    if (!graphic.flippedVertically()) {
        const float minY = platform::minY(b);
        g.edge = Point{midX, minY};
        // The knob's centre lies half a handle width inside the far end of the rect, so a circle
        // of that width just touches the end. With minY 20 and a 10 x 30 size, the knob is at y -5
        // and the rect runs from -10 to 20.
        g.knob = Point{midX, minY - (c.height - c.width / 2)};
        g.rect = platform::makeRect(midX - c.width / 2, minY - c.height, c.width, c.height);
    } else {
        // A vertically flipped graphic uses the opposite edge and grows towards larger y: with
        // maxY 80 and the same size, the knob is at 105 and the rect runs from 80 to 110.
        const float maxY = platform::maxY(b);
        g.edge = Point{midX, maxY};
        g.knob = Point{midX, maxY + (c.height - c.width / 2)};
        g.rect = platform::makeRect(midX - c.width / 2, maxY, c.width, c.height);
    }
    return g;
}

Rect ZQRotationGraphicHandle::hotSpotInViewForGraphic(ZQCanvasEditor& view, const ZQGraphic& graphic) const
{
    // Only the centre is converted; the square is built in view space, so it stays upright and
    // equally large however the graphic is rotated or scaled.
    const Point k = view.convertPointFromGraphic(geometryInViewForGraphic(view, graphic).knob, &graphic);
    const float side = defaultHandleSize().width;
    return squareAround(k, Size{side, side});
}

std::optional<float> ZQRotationGraphicHandle::rotationAngleFromInViewForGraphic(QPointF windowPoint,
                                                                                ZQCanvasEditor& view,
                                                                                const ZQGraphic& graphic) const
{
    return ZQRotationAngleFromInViewForGraphic(windowPoint, view, graphic);
}

Rect ZQRotationGraphicHandle::handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic)
{
    // This rect spans line and knob together, unlike the hot spot, and goes through canvas space
    // on its way to the view.
    const Rect inCanvas = graphic.convertRectToGraphic(geometryInViewForGraphic(view, graphic).rect, nullptr);
    return view.transformRectFromCanvas(inCanvas);
}

bool ZQRotationGraphicHandle::hitTestInViewForGraphic(Point viewPoint, ZQCanvasEditor& view, ZQGraphic& graphic)
{
    // A press on the connecting line away from the knob does not count as a hit.
    return squareContainsPoint(hotSpotInViewForGraphic(view, graphic), viewPoint);
}

void ZQRotationGraphicHandle::drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic)
{
    const Geometry g = geometryInViewForGraphic(view, graphic);
    const Point e = view.convertPointFromGraphic(g.edge, &graphic);
    const Point k = view.convertPointFromGraphic(g.knob, &graphic);
    painter.save();
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawLine(platform::toQPointF(e), platform::toQPointF(k));
    // The inset of one unit per side keeps the circle and its outline, which reaches half a pen
    // width outwards, within the hot spot.
    const Rect knob = platform::insetBy(hotSpotInViewForGraphic(view, graphic), 1.0f, 1.0f);
    painter.setBrush(Qt::green);
    painter.drawEllipse(platform::toQRectF(knob));
    painter.restore();
}

void ZQRotationGraphicHandle::trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown,
                                                                        ZQCanvasEditor& view, ZQGraphic& graphic,
                                                                        ZQEventSource* source)
{
    ZQTrackRotation(mouseDown, view, graphic, source);
}

void ZQRotationGraphicHandle::resetCursorRectsInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic)
{
    // Uses the hit test's square, so the cursor changes where a press would grab the knob.
    view.addCursorRect(hotSpotInViewForGraphic(view, graphic), rotateCursorForGraphic(graphic));
}

} // namespace quillray
