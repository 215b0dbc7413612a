#pragma once
// ZQFreehandCreationTool: draws pen and marker strokes. At a press inside the page it adds a
// copy of its delegate's prototype to the page; its loop then extends that graphic's path by
// a midpoint-smoothed segment for every point that moved more than one unit in x or y, and
// after the release it waits up to 0.75 s for the next press (without taking it) before it
// puts full drawing quality back. The page's own redraw requests are off for the stroke: the
// tool marks only what changed.
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQEventSource.h"

#include "platform/geometry/BezierPath.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <QPointF>

class QPainter;

#include <memory>
#include <optional>

namespace platform {
class UndoManager;
}

namespace quillray {

class ZQCanvasEditor;
class ZQCanvasView;
class ZQGraphic;

// What the freehand tool asks of its delegate; sent only when answered.
class ZQFreehandCreationToolDelegate {
public:
    enum class Operation {
        FreehandGraphicPrototypeForEvent,
        UndoManagerForCreationTool,
        FreehandToolDidCreateGraphic,
    };
    virtual ~ZQFreehandCreationToolDelegate() = default;
    virtual bool answers(Operation) const { return false; }
    // The graphic to copy for the stroke; none ends the press at once.
    virtual std::shared_ptr<ZQGraphic>
    creationToolFreehandGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&,
                                                         ZQCanvasEditor&)
    {
        return nullptr;
    }
    // The manager that groups and names the stroke; none: the model's own records stand.
    virtual platform::UndoManager* undoManagerForCreationTool(ZQCanvasEditorTool&) { return nullptr; }
    virtual void freehandToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) {}
};

// ((x1 + x2) * 0.5, (y1 + y2) * 0.5).
platform::Point freehandMidpoint(platform::Point a, platform::Point b);

class ZQFreehandCreationTool : public ZQCanvasEditorTool, public ZQEventSourceHolder {
public:
    // How long after a release the tool waits for the next press.
    static constexpr double tailSeconds = 0.75;

    ZQFreehandCreationTool() = default;
    ~ZQFreehandCreationTool() override;

    ZQFreehandCreationToolDelegate* delegate() const { return delegate_; }
    void setDelegate(ZQFreehandCreationToolDelegate* delegate) { delegate_ = delegate; }

    // The whole stroke; returns when it is finished (tail included).
    void canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event) override;
    void canvasEditorMouseDragged(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseUp(ZQCanvasEditor&, const ZQEvent&) override {}

    // Appends the source's elements after its first (closes dropped); a source of fewer than
    // two elements appends nothing.
    static void appendPathToPath(const platform::BezierPath& source, platform::BezierPath& destination);
    // The graphic covers the page-space path: frame = its bounds (a side of 0 becomes 1), the
    // outline the path in the graphic's space. Off the main thread it is posted, not waited for.
    static void updatesTheGraphicWithPathInView(ZQGraphic& graphic, const platform::BezierPath& path);
    // The window point clamped into the visible part of the page when the editor lies in a
    // scroll view (the pointer is moved there when it was outside and the source is the live
    // mouse source); unchanged otherwise. A point on the edge is not outside.
    static QPointF warpTheMouseCursorInViewEventSource(QPointF windowPoint, ZQCanvasEditor& editor,
                                                       ZQEventSource* source);
    // Marks the rectangle of the view (none: the empty rectangle at the origin).
    static void invalidateEditorDisplayRect(ZQCanvasView* view, const std::optional<platform::Rect>& rect);
    // Strokes a page-space path straight into the editor with the painter of its paint pass:
    // clipped to the canvas frame within clipRect (view coordinates) less every shown child
    // widget that meets it, under the view's transform, in the colour; then asks the editor
    // to update that part. Without an editor nothing is drawn. The stroke loop does not use it.
    static void drawSubpathWithColorInEditorClipRect(QPainter& painter, const platform::BezierPath& path,
                                                     const platform::Color& color, ZQCanvasEditor* editor,
                                                     const platform::Rect& clipRect);

private:
    platform::Point pagePoint(ZQCanvasEditor& editor, QPointF windowPoint, bool snap) const;

    ZQFreehandCreationToolDelegate* delegate_ = nullptr;
};

} // namespace quillray
