#pragma once
// ZQSelectionTool: selects graphics by clicking (Shift extends, Ctrl toggles), moves the
// selection by dragging (one undo step per drag, the leading graphic's drawing frame on the
// grid when the editor snaps), hands a click on empty canvas to the editor's lasso, and drags
// the selection out of the canvas as a drag-and-drop source when the pointer leaves the canvas
// frame or Alt is held. Its loop polls every event with a limit of 0.05 s.
//
// The drag carries the two graphic types of ZQGraphicPboard.h; the pointer type's 4-byte items
// hold a per-process drag counter (never a memory address). A drop performed as a move
// removes the dragged graphics (undoably); any other result keeps them.
//
// Each press sets the editor's paste point to its canvas point. A plain single click (the
// pointer kept within the drag distance) on the link icon of a graphic that opens its link by
// a click on the icon starts the open-link timer (the double-click interval); the timer opens
// the link of the graphic it carries, and a double click drops it.
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQEventSource.h"

#include "platform/geometry/Geometry.h"

#include <QPixmap>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QTimer;

namespace quillray {

class ZQCanvasEditor;
class ZQGraphic;
class ZQSelectionTool;

class ZQSelectionToolDelegate {
public:
    enum class Operation { GraphicIsDoubleClicked };
    virtual ~ZQSelectionToolDelegate() = default;
    virtual bool answers(Operation) const { return false; }
    virtual void selectionToolGraphicIsDoubleClickedInCanvasEditor(ZQSelectionTool&, ZQGraphic&, ZQCanvasEditor&) {}
};

class ZQSelectionTool : public ZQCanvasEditorTool, public ZQEventSourceHolder {
public:
    // How long the loop waits for an event before it looks at autoscrolling.
    static constexpr double pollSeconds = 0.05;

    // The result a drop reports: none, a copy, a move (the dragged graphics go), a delete.
    enum class DragOperation { None, Copy, Move, Delete };
    // Runs the drag-and-drop (QDrag by default) and answers what the destination did.
    using DragPerformer =
        std::function<DragOperation(ZQCanvasEditor&, QMimeData*, const QPixmap&, QPoint hotSpot)>;

    ZQSelectionTool();
    ~ZQSelectionTool() override;

    ZQSelectionToolDelegate* delegate() const { return Delegate_; }
    void setDelegate(ZQSelectionToolDelegate* delegate) { Delegate_ = delegate; }
    void setDragPerformer(DragPerformer performer) { dragPerformer_ = std::move(performer); }

    void canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event) override;
    // One move step.
    void canvasEditorMouseDragged(ZQCanvasEditor& editor, const ZQEvent& event) override;
    // Ends a move: full drawing quality back, the move's undo group closed.
    void canvasEditorMouseUp(ZQCanvasEditor& editor, const ZQEvent& event) override;

    ZQGraphic* trackingGraphic() const { return TrackingGraphic_.lock().get(); }
    platform::Point trackingOffset() const { return TrackingOffset_; }
    bool isTracking() const { return Tracking_; }

    // A plain container of the graphics over the union of their drawing frames, each moved
    // into it; none for no graphics.
    static std::shared_ptr<ZQGraphic> groupGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics);
    // Starts the drag-and-drop of the graphics and returns when it has ended.
    void beginDragSelectedGraphicsInViewEvent(const std::vector<std::shared_ptr<ZQGraphic>>& graphics,
                                              ZQCanvasEditor& editor, const ZQEvent& event);
    // The two drag types' content for the graphics.
    static QMimeData* mimeDataForGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics);
    // The end of a drag: a move removes the dragged graphics.
    void draggedImageEndedAtOperation(DragOperation operation);

    // Opens the link of the timer's graphic through the desktop: http, https and mailto links
    // only; any other scheme is logged and not opened. Nothing without a graphic.
    void openURL(QTimer* timer);
    // Opens the graphic's link after the delay (replacing a pending open).
    void scheduleOpenURL(const std::shared_ptr<ZQGraphic>& graphic, int delayMs);
    bool hasPendingOpenURL() const;

private:
    // Answers whether the gesture was a click: the pointer stayed within the drag distance of
    // the press and nothing was dragged out.
    bool moveLoop(ZQCanvasEditor& editor, const ZQEvent& mouseDown);
    void startLasso(ZQCanvasEditor& editor, const ZQEvent& event);

    ZQSelectionToolDelegate* Delegate_ = nullptr;
    std::vector<std::shared_ptr<ZQGraphic>> SelectedGraphics_;
    std::weak_ptr<ZQGraphic> TrackingGraphic_;
    platform::Point TrackingOffset_;
    bool Tracking_ = false;
    DragPerformer dragPerformer_;
    // A pending open-link timer and its user info, the graphic whose link it opens.
    std::unique_ptr<QTimer> PendingOpenURL_;
    std::weak_ptr<ZQGraphic> pendingOpenURLGraphic_;
};

} // namespace quillray
