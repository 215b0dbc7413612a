#pragma once
// Handles on the two end points of a line graphic: a 12 x 12 square at the point, which drags
// only the clicked graphic's point (snapped on the grid of canvas space, then taken back into
// the graphic's parent space). On a graphic that is not a line the square sits at the parent's
// origin and the drag changes nothing.
#include "annotation/editor/ZQBoxGraphicHandle.h"

namespace quillray {

class ZQPointGraphicHandle : public ZQStandardGraphicHandle {
public:
    // The point in the parent's space, and its setter.
    virtual platform::Point point(const ZQGraphic& graphic) const = 0;
    virtual void setPoint(ZQGraphic& graphic, platform::Point parentPoint) const = 0;
    // The point in canvas space.
    platform::Point pointInCanvas(const ZQGraphic& graphic) const;

    platform::Rect handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) override;
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                   ZQGraphic& graphic, ZQEventSource* source) override;
};

class ZQStartPointGraphicHandle final : public ZQPointGraphicHandle {
public:
    static const std::shared_ptr<ZQStartPointGraphicHandle>& sharedStartPointGraphicHandle();
    platform::Point point(const ZQGraphic& graphic) const override;
    void setPoint(ZQGraphic& graphic, platform::Point parentPoint) const override;
};

class ZQEndPointGraphicHandle final : public ZQPointGraphicHandle {
public:
    static const std::shared_ptr<ZQEndPointGraphicHandle>& sharedEndPointGraphicHandle();
    platform::Point point(const ZQGraphic& graphic) const override;
    void setPoint(ZQGraphic& graphic, platform::Point parentPoint) const override;
};

} // namespace quillray
