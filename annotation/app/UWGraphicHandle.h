#pragma once
// The program has no caller for this class; only its tests use it.
// Handles of the whole selection: one set of eight squares on the rectangle that encloses every
// selected graphic (the editor's union rectangle of their drawing frames, grown by 2), with
// operations that take the editor alone. The per-graphic operations of the handle interface
// are closed off: calling one is a programming error ("use UWGraphicHandle instead").
//
// Six handles resize: a drag adds the pointer's travel in view units to the same frame point
// of every selected graphic, without grid snapping. The top-right handle deletes the
// selection; the centre-top handle does nothing on a drag and tells the rotation angle.
// Each class has one shared instance for the life of the process. Main thread only.
#include "annotation/editor/ZQBoxGraphicHandle.h"

#include "platform/geometry/Geometry.h"

#include <QPointF>

#include <memory>
#include <optional>

class QPainter;

namespace quillray {

class ZQCanvasEditor;
class ZQEventSource;
class ZQGraphic;
struct ZQEvent;

class UWGraphicHandle : public ZQStandardGraphicHandle {
public:
    // ---- Whole-selection operations ----
    // The handle's square in view coordinates; the empty rectangle here.
    virtual platform::Rect handleRectInView(ZQCanvasEditor& view);
    // Minimum edges inside, maximum edges outside.
    bool hitTestInView(platform::Point viewPoint, ZQCanvasEditor& view);
    // A black square stroked in the selection colour.
    void drawInView(QPainter& painter, ZQCanvasEditor& view);
    // Nothing here.
    virtual void trackMouseInViewWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                 ZQEventSource* source);
    // A pointing-hand cursor rectangle over the square.
    void resetCursorRectsInView(ZQCanvasEditor& view);
    void setNeedsDisplayInView(ZQCanvasEditor& view);

    // The enclosing rectangle of the editor's selection, as view coordinates.
    static platform::Rect selectionRectInView(ZQCanvasEditor& view);

    // ---- Closed per-graphic operations: each throws platform::ProgrammingError ----
    platform::Rect handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) final;
    bool hitTestInViewForGraphic(platform::Point viewPoint, ZQCanvasEditor& view, ZQGraphic& graphic) final;
    void drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic) final;
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                   ZQGraphic& graphic, ZQEventSource* source) final;
    void setNeedsDisplayInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) final;
    void resetCursorRectsInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) final;

protected:
    // The point of the selection rectangle the square is centred on.
    virtual platform::Point pointOfRect(const platform::Rect& u) const = 0;
};

// A handle that moves one frame point of every selected graphic.
class UWResizeGraphicHandle : public UWGraphicHandle {
public:
    void trackMouseInViewWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                         ZQEventSource* source) override;
    // The frame point this handle stands for (the frame in its parent's space), and its setter.
    virtual platform::Point framePoint(const platform::Rect& frame) const = 0;
    virtual void setFramePoint(ZQGraphic& graphic, platform::Point p) const = 0;

protected:
    platform::Point pointOfRect(const platform::Rect& u) const override { return framePoint(u); }
};

#define UW_RESIZE_HANDLE(Class, sharedName)                                                    \
    class Class final : public UWResizeGraphicHandle {                                         \
    public:                                                                                    \
        static const std::shared_ptr<Class>& sharedName();                                     \
        platform::Point framePoint(const platform::Rect& frame) const override;                \
        void setFramePoint(ZQGraphic& graphic, platform::Point p) const override;              \
    };

UW_RESIZE_HANDLE(UWTopLeftGraphicHandle, sharedTopLeftGraphicHandle)
UW_RESIZE_HANDLE(UWBottomLeftGraphicHandle, sharedBottomLeftGraphicHandle)
UW_RESIZE_HANDLE(UWBottomRightGraphicHandle, sharedBottomRightGraphicHandle)
UW_RESIZE_HANDLE(UWCenterLeftGraphicHandle, sharedCenterLeftGraphicHandle)
UW_RESIZE_HANDLE(UWCenterBottomGraphicHandle, sharedCenterBottomGraphicHandle)
UW_RESIZE_HANDLE(UWCenterRightGraphicHandle, sharedCenterRightGraphicHandle)

#undef UW_RESIZE_HANDLE

// Deletes the selection on a mouse-down.
class UWTopRightGraphicHandle final : public UWGraphicHandle {
public:
    static const std::shared_ptr<UWTopRightGraphicHandle>& sharedTopRightGraphicHandle();
    void trackMouseInViewWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                         ZQEventSource* source) override;

protected:
    platform::Point pointOfRect(const platform::Rect& u) const override;
};

// Does nothing on a drag; tells the pointer's angle about a graphic's centre.
class UWCenterTopGraphicHandle final : public UWGraphicHandle {
public:
    static const std::shared_ptr<UWCenterTopGraphicHandle>& sharedCenterTopGraphicHandle();
    std::optional<float> rotationAngleFromInViewForGraphic(QPointF windowPoint, ZQCanvasEditor& view,
                                                           const ZQGraphic& graphic) const;

protected:
    platform::Point pointOfRect(const platform::Rect& u) const override;
};

} // namespace quillray
