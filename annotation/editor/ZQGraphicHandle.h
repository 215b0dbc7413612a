#pragma once
// What the editor asks of a handle of a selected graphic: its square in view coordinates, the
// hit test, drawing, marking for redraw, its cursor rectangle, and the drag (which runs the
// whole gesture inside the call, taking follow-up events from the source). Handles keep no
// per-graphic state: every call names the editor and the graphic.
#include "annotation/editor/ZQEvent.h"

#include "platform/geometry/Geometry.h"

class QPainter;

namespace quillray {

class ZQCanvasEditor;
class ZQEventSource;
class ZQGraphic;

class ZQGraphicHandle {
public:
    virtual ~ZQGraphicHandle() = default;

    virtual platform::Rect handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) = 0;
    virtual bool hitTestInViewForGraphic(platform::Point viewPoint, ZQCanvasEditor& view,
                                         ZQGraphic& graphic) = 0;
    virtual void drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic) = 0;
    virtual void trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown,
                                                           ZQCanvasEditor& view, ZQGraphic& graphic,
                                                           ZQEventSource* source) = 0;
    virtual void setNeedsDisplayInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) = 0;
    virtual void resetCursorRectsInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) = 0;
};

} // namespace quillray
