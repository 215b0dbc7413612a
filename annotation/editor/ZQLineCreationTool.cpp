/*
 * Turns one press into one line graphic. The whole gesture runs inside the mouse-down call, which
 * pulls the events that follow from the event source until the left button goes up. The delegate
 * supplies the prototype to copy and the undo manager, and hears of the finished line last, after
 * the drag guard's scope has closed.
 */
#include "annotation/editor/ZQLineCreationTool.h"
#include "annotation/editor/ZQToolDrag.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/UndoManager.h"

namespace quillray {

using platform::Point;
using Op = ZQLineCreationToolDelegate::Operation;

ZQLineCreationTool::~ZQLineCreationTool()
{
    // The delegate is a plain pointer and is asked once more here, so it must outlive the tool or
    // be taken away with setDelegate(nullptr) first.
    if (answers(Op::UndoManagerForCreationTool))
        if (platform::UndoManager* undo = delegate_->undoManagerForCreationTool(*this))
            undo->removeAllActionsWithTarget(this);
}

void ZQLineCreationTool::canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event)
{
    if (!answers(Op::LineGraphicPrototypeForEvent))
        return;
    const std::shared_ptr<ZQGraphic> prototype =
        delegate_->creationToolLineGraphicPrototypeForEventInEditor(*this, event, editor);
    if (!prototype)
        return;
    const std::shared_ptr<ZQCanvas> page = editor.sharedCanvas();
    const std::optional<Point> anchor = toolPressAnchor(editor, page.get(), event.locationInWindow);
    if (!anchor)
        return;
    const Point a = *anchor;
    platform::UndoManager* undo =
        answers(Op::UndoManagerForCreationTool) ? delegate_->undoManagerForCreationTool(*this) : nullptr;

    std::shared_ptr<ZQGraphic> line;
    {
        ZQToolDrag drag(page.get(), undo, {.thumbnailPurging = true, .undoRegistration = true});
        ZQEvent last = event;
        while (ZQEventSource* source = eventSource().get()) {
            const ZQEvent e = source->nextTrackingEvent(ZQTrackingEventMask, last);
            last = e;
            drag.closeGate();
            if (e.type == ZQEventType::LeftMouseUp)
                break;
            if (e.type != ZQEventType::LeftMouseDragged)
                continue;
            const Point q = toolPagePoint(editor, e.locationInWindow, true);
            // A move that lands on the anchor makes no line, so it still counts as a click. Once a
            // line exists, going back to the anchor keeps the last end point, so the line does not
            // shrink to nothing.
            if (q == a)
                continue;
            if (!line) {
                line = prototype->copyWithZone();
                line->setStartPoint(a);
                drag.add(line, "Create Line");
            }
            line->setEndPoint(q);
            line->setStartPoint(a);
        }
        drag.openGate();
        // No move left the anchor: a click. With the anchor at (100, 50) the line ends at (120,
        // 70).
        if (!line) {
            line = prototype->copyWithZone();
            line->setStartPoint(a);
            line->setEndPoint(Point{a.x + clickLength, a.y + clickLength});
            drag.add(line, "Create Line");
        }
    }
    page->purgeThumbnail();
    line->setWantsLayer(true);
    if (answers(Op::LineToolDidCreateGraphic))
        delegate_->lineToolDidCreateGraphicInEditor(*this, *line, editor);
}

} // namespace quillray
