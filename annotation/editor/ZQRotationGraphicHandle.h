#pragma once
// A rotation handle drawn as a lollipop standing on the graphic's top edge (the bottom edge of
// its own space when it is flipped vertically, so it stands above the unturned graphic on
// screen and turns with it): a stalk and a green knob, 30 view units long whatever the scale.
// Only the knob takes clicks; the drag turns the selection as the centre-top handle does.
#include "annotation/editor/ZQBoxGraphicHandle.h"

namespace quillray {

class ZQRotationGraphicHandle final : public ZQStandardGraphicHandle {
public:
    static const std::shared_ptr<ZQRotationGraphicHandle>& sharedRotationGraphicHandle();

    // 12 wide (the knob), 30 high (the whole lollipop).
    platform::Size defaultHandleSize() const override { return platform::Size{12, 30}; }

    // In the graphic's own space: the edge point the stalk stands on and the knob's centre.
    struct Geometry {
        platform::Point edge;
        platform::Point knob;
        platform::Rect rect;
    };
    Geometry geometryInViewForGraphic(ZQCanvasEditor& view, const ZQGraphic& graphic) const;
    // The knob's 12 x 12 square in view coordinates.
    platform::Rect hotSpotInViewForGraphic(ZQCanvasEditor& view, const ZQGraphic& graphic) const;
    std::optional<float> rotationAngleFromInViewForGraphic(QPointF windowPoint, ZQCanvasEditor& view,
                                                           const ZQGraphic& graphic) const;

    // Stalk and knob, in view coordinates, as the bounding box of the turned rectangle.
    platform::Rect handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) override;
    bool hitTestInViewForGraphic(platform::Point viewPoint, ZQCanvasEditor& view, ZQGraphic& graphic) override;
    // The stalk in black at width 1, the knob filled green and stroked black.
    void drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic) override;
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                   ZQGraphic& graphic, ZQEventSource* source) override;
    void resetCursorRectsInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) override;
};

} // namespace quillray
