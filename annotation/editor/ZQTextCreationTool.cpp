/*
 * Creates a text graphic from a press on the page and puts it straight into editing. The delegate
 * supplies a prototype, and what is added is a copy of it: a drag sizes the copy as a rectangle
 * from the press point, a click places it at its natural size. canvasEditorMouseDown pulls the
 * drag's events itself, so the gesture is over when it returns, and the delegate hears of the new
 * graphic last.
 */
#include "annotation/editor/ZQTextCreationTool.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQToolDrag.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/foundation/UndoManager.h"

#include <algorithm>
#include <cmath>

namespace quillray {

using platform::Point;
using platform::Rect;
using platform::Size;
using Op = ZQTextCreationToolDelegate::Operation;

namespace {

Point pagePointOf(const ZQCanvasEditor& editor, const ZQEvent& event, bool snap)
{
    return toolPagePoint(editor, event.locationInWindow, snap);
}

bool isTracking(const ZQEvent& e)
{
    return e.type == ZQEventType::LeftMouseDragged || e.type == ZQEventType::LeftMouseUp;
}

} // namespace

ZQTextCreationTool::~ZQTextCreationTool()
{
    // Undo records aimed at this tool are dropped while it still exists, so that no later undo
    // calls a destroyed target.
    if (answers(Op::UndoManagerForCreationTool))
        if (platform::UndoManager* undo = delegate_->undoManagerForCreationTool(*this))
            undo->removeAllActionsWithTarget(this);
}

void ZQTextCreationTool::canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event)
{
    // The press that has just ended an edit only ended it.
    if (const auto& ended = editor.endEditingEvent(); ended && ended->serial == event.serial)
        return;
    if (!answers(Op::TextGraphicPrototypeForEvent))
        return;
    const std::shared_ptr<ZQGraphic> found =
        delegate_->creationToolTextGraphicPrototypeForEventInEditor(*this, event, editor);
    const auto prototype = std::dynamic_pointer_cast<ZQTextGraphic>(found);
    if (!prototype)
        return;
    const std::shared_ptr<ZQCanvas> page = editor.sharedCanvas();
    if (!page || !page->contentGraphic())
        return;
    // The hit test uses the unsnapped point, so snapping cannot carry a press across the content's
    // edge.
    const Point p = pagePointOf(editor, event, false);
    if (!page->contentGraphic()->hitTest(p))
        return;

    ZQEventSource* source = eventSource().get();
    ZQEvent current = source ? source->nextTrackingEvent(ZQTrackingEventMask, event) : event;
    // Only a drag or a release steers the loop below; for anything else the press itself stands
    // in.
    if (!isTracking(current))
        current = event;
    if (editor.editingGraphic()) {
        editor.endEditing();
        return;
    }

    const Point a = editor.snapsToGrid() ? editor.snapsPointToGrid(p) : p;
    platform::UndoManager* undo =
        answers(Op::UndoManagerForCreationTool) ? delegate_->undoManagerForCreationTool(*this) : nullptr;
    std::shared_ptr<ZQGraphic> text;
    {
        // Registration is off but for the addition, and the thumbnail is not purged at
        // every redraw; the region gate stays as it is.
        ZQToolDrag press(page.get(), undo, {.thumbnailPurging = true, .undoRegistration = true});
        // A source that runs dry ends the drag as a button-up; none at all is a click.
        bool up = current.type == ZQEventType::LeftMouseUp || !source;
        while (!up) {
            const Point q = pagePointOf(editor, current, true);
            // While q equals the anchor no text is made, so a press without real movement falls
            // through to the click case below.
            if (q != a) {
                if (!text) {
                    text = prototype->copyWithZone();
                    press.add(text, "Create Text");
                    editor.selectGraphicByExtendingSelection(text.get(), false);
                    editor.endEditing();
                    editor.startEditingGraphicWithEvent(text.get(), &current);
                }
                // The smaller coordinates become the origin, so dragging up or left works too:
                // from (100, 50) to (60, 90) gives origin (60, 50) and size 40 by 40.
                text->setFrame(platform::makeRect(std::min(q.x, a.x), std::min(q.y, a.y),
                                                  std::fabs(q.x - a.x), std::fabs(q.y - a.y)));
            }
            current = source->nextTrackingEvent(ZQTrackingEventMask, current);
            up = current.type == ZQEventType::LeftMouseUp;
        }
        if (text) {
            Size size = text->frame().size;
            // Each side is judged alone: a wide but flat drag keeps its width and takes only the
            // default height.
            if (size.width < minimumDraggedExtent)
                size.width = defaultWidth;
            if (size.height < minimumDraggedExtent)
                size.height = defaultHeight;
            text->setFrameSize(size);
        } else {
            // A click, or a drag that never left the press point.
            auto copy = std::dynamic_pointer_cast<ZQTextGraphic>(prototype->copyWithZone());
            if (!copy)
                return;
            text = copy;
            copy->setFrameOrigin(a);
            const Size natural = copy->naturalSize();
            press.add(copy, "Create Text");
            editor.selectGraphicByExtendingSelection(copy.get(), false);
            const bool keeps = copy->keepsAspectRatio();
            // The aspect lock is lifted while the natural size is applied, so that width and
            // height are set independently, and then put back as the copy had it.
            copy->setKeepsAspectRatio(false);
            copy->setFrameSizeConstrainWithScale(natural, false, false);
            copy->setKeepsAspectRatio(keeps);
            editor.startEditingGraphicWithEventTrackingWidth(copy.get(), &current, true);
        }
    }
    page->purgeThumbnail();
    if (answers(Op::TextToolDidCreateGraphic))
        delegate_->textToolDidCreateGraphicInEditor(*this, *text, editor);
}

} // namespace quillray
