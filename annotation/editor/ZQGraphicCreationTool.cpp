/*
 * Runs a shape-drawing drag as one blocking call: the press handler fetches a prototype from the
 * delegate, fixes an anchor on the page, then pulls events itself until the button is released.
 * Each drag event away from the anchor goes through the same chain of virtual steps: rectangle
 * from pointer and anchor, the delegate's proposal or the tool's own fallback, flips, then the
 * frame. The circle and triangle tools replace only some of those steps and ask the delegate their
 * own variants of the questions, so the loop exists once. The delegate is a raw pointer that is
 * used as late as the destructor, so it must outlive the tool or be cleared first.
 */
#include "annotation/editor/ZQGraphicCreationTool.h"
#include "annotation/editor/ZQToolDrag.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQLocalizedString.h"
#include "annotation/model/ZQPathGraphic.h"

#include "platform/foundation/UndoManager.h"

#include <cmath>

namespace quillray {

using platform::Point;
using platform::Rect;
using Op = ZQGraphicCreationToolDelegate::Operation;

ZQGraphicCreationTool::~ZQGraphicCreationTool()
{
    // Actions that target this tool would otherwise stay in the manager with a dangling pointer.
    // By now the derived part is already destroyed, so the delegate receives a plain
    // ZQGraphicCreationTool here, whatever the tool's kind was.
    if (delegateAnswers(Op::UndoManagerForCreationTool))
        if (platform::UndoManager* undo = delegate_->undoManagerForCreationTool(*this))
            undo->removeAllActionsWithTarget(this);
}

void ZQGraphicCreationTool::canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event)
{
    // The delegate is asked before the press position is tested, so it can be asked for a
    // prototype even when the press then yields no anchor. Both early returns come before the drag
    // object exists.
    const std::shared_ptr<ZQGraphic> prototype = prototypeForEvent(event, editor);
    if (!prototype)
        return;
    // Held as a shared pointer because the nested event loop below can run for a long time and the
    // page is still needed after it.
    const std::shared_ptr<ZQCanvas> page = editor.sharedCanvas();
    const std::optional<Point> anchor = toolPressAnchor(editor, page.get(), event.locationInWindow);
    if (!anchor)
        return;
    const Point a = *anchor;

    platform::UndoManager* undo = delegateAnswers(Op::UndoManagerForCreationTool)
                                      ? delegate_->undoManagerForCreationTool(*this)
                                      : nullptr;
    std::shared_ptr<ZQGraphic> graphic;
    {
        // The block bounds the drag object's lifetime: it is destroyed before the delegate hears
        // of the graphic and before the thumbnail is purged.
        ZQToolDrag drag(page.get(), undo, {.thumbnailPurging = true, .undoRegistration = true});
        ZQEvent last = event;
        // The source is fetched anew on each pass. If there is none, the loop ends just as a
        // release would, and a graphic that was not yet made is still added at the anchor.
        while (ZQEventSource* source = eventSource().get()) {
            const ZQEvent e = source->nextTrackingEvent(ZQTrackingEventMask, last);
            last = e;
            drag.closeGate();
            if (e.type == ZQEventType::LeftMouseUp)
                break;
            if (e.type != ZQEventType::LeftMouseDragged)
                continue;
            const Point q = toolPagePoint(editor, e.locationInWindow, true);
            // A pointer exactly on the anchor is skipped. Before the first real movement this
            // keeps a click from becoming a drag; later, returning to the anchor leaves the frame
            // of the previous event instead of collapsing it to zero size.
            if (q == a)
                continue;
            if (!graphic) {
                // Made once per drag; later events only reshape this same copy, so the prototype
                // itself is never added to the page.
                graphic = prototype->copyWithZone();
                drag.add(graphic, "Create Object");
            }
            Rect r = rectForPoint(q, a);
            // A proposal is final: it bypasses rectWithoutProposal, which for circles means the
            // stroke-width size rule is not applied. At this point the graphic handed to the
            // delegate still has the frame and flips of the previous event.
            if (auto proposed = proposedRect(r, a, *graphic, e))
                r = *proposed;
            else
                r = rectWithoutProposal(r, q, a, *prototype);
            // Flips follow the real pointer and anchor, not the proposed rectangle, and are set
            // again at each event so that crossing the anchor turns the shape back.
            setFlipsForPoint(*graphic, q, a);
            graphic->setFrameOrigin(r.origin);
            graphic->setFrameSizeConstrain(r.size, true);
        }
        drag.openGate();
        // No drag left the anchor, so this is a click: only the origin is set and the copy keeps
        // its own size.
        if (!graphic) {
            graphic = prototype->copyWithZone();
            graphic->setFrameOrigin(a);
            drag.add(graphic, "Create Object");
        }
    }
    didCreateGraphic(*graphic, editor);
    page->purgeThumbnail();
}

std::shared_ptr<ZQGraphic> ZQGraphicCreationTool::prototypeForEvent(const ZQEvent& event,
                                                                    ZQCanvasEditor& editor)
{
    if (!delegateAnswers(Op::GraphicPrototypeForEvent))
        return nullptr;
    return delegate_->creationToolGraphicPrototypeForEventInEditor(*this, event, editor);
}

// An empty result means the delegate does not answer the operation, which is different from
// returning the rectangle unchanged: only the empty result leads to rectWithoutProposal.
std::optional<Rect> ZQGraphicCreationTool::proposedRect(const Rect& rect, Point anchor,
                                                        ZQGraphic& graphic, const ZQEvent& event)
{
    if (!delegateAnswers(Op::ProposeRect))
        return std::nullopt;
    return delegate_->creationToolProposeRectAnchorForGraphicWithEvent(*this, rect, anchor, graphic, event);
}

void ZQGraphicCreationTool::didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor)
{
    if (delegateAnswers(Op::DidCreateGraphic))
        delegate_->creationToolDidCreateGraphicInEditor(*this, graphic, editor);
}

// The smaller coordinates give the origin, so dragging in any direction yields a non-negative
// size. Anchor (40, 20) and pointer (10, 50) give origin (10, 20) and size 30 by 30.
Rect ZQGraphicCreationTool::rectForPoint(Point q, Point a) const
{
    return platform::makeRect(std::fmin(q.x, a.x), std::fmin(q.y, a.y), std::fabs(q.x - a.x),
                              std::fabs(q.y - a.y));
}

Rect ZQGraphicCreationTool::rectWithoutProposal(const Rect& rect, Point, Point, const ZQGraphic&) const
{
    return rect;
}

void ZQGraphicCreationTool::setFlipsForPoint(ZQGraphic&, Point, Point) const {}

// ---- Circle -------------------------------------------------------------------------------

std::shared_ptr<ZQGraphic> ZQCircleCreationTool::prototypeForEvent(const ZQEvent& event,
                                                                   ZQCanvasEditor& editor)
{
    if (!delegateAnswers(Op::CircleGraphicPrototypeForEvent))
        return nullptr;
    return delegate()->creationToolCircleGraphicPrototypeForEventInEditor(*this, event, editor);
}

std::optional<Rect> ZQCircleCreationTool::proposedRect(const Rect& rect, Point anchor, ZQGraphic& graphic,
                                                       const ZQEvent& event)
{
    // Only the circle operation counts here; a delegate that answers just ProposeRect has no
    // influence on ovals. The triangle tools separate their operations in the same way.
    if (!delegateAnswers(Op::CircleProposeRect))
        return std::nullopt;
    return delegate()->circleCreationToolProposeRectAnchorForGraphicWithEvent(*this, rect, anchor, graphic,
                                                                              event);
}

void ZQCircleCreationTool::didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor)
{
    if (delegateAnswers(Op::CircleDidCreateGraphic))
        delegate()->circleCreationToolDidCreateGraphicInEditor(*this, graphic, editor);
}

Rect ZQCircleCreationTool::rectForPoint(Point q, Point a) const
{
    // The pointer's distance is half the size on each axis. Anchor (100, 100) and pointer (130,
    // 90) give dx 30 and dy 10, hence origin (70, 90) and size 60 by 20.
    const float dx = std::fabs(q.x - a.x), dy = std::fabs(q.y - a.y);
    return platform::makeRect(a.x - dx, a.y - dy, 2 * dx, 2 * dy);
}

Rect ZQCircleCreationTool::rectWithoutProposal(const Rect& rect, Point, Point a,
                                               const ZQGraphic& prototype) const
{
    // The size rule may change the size, so the origin is worked out again from the anchor;
    // keeping the old origin would shift the centre. If 60 by 20 became 64 by 24 around (100,
    // 100), the origin would move from (70, 90) to (68, 88).
    const platform::Size s = ZQPathGraphic::constrainSizeWithStrokeWidth(rect.size, prototype.strokeWidth());
    return platform::makeRect(float(double(a.x) - double(s.width) * 0.5),
                              float(double(a.y) - double(s.height) * 0.5), s.width, s.height);
}

// ---- Isosceles triangle -------------------------------------------------------------------

std::shared_ptr<ZQGraphic> ZQIsoscelesCreationTool::prototypeForEvent(const ZQEvent& event,
                                                                      ZQCanvasEditor& editor)
{
    if (!delegateAnswers(Op::IsoscelesGraphicPrototypeForEvent))
        return nullptr;
    return delegate()->creationToolIsoscelesGraphicPrototypeForEventInEditor(*this, event, editor);
}

std::optional<Rect> ZQIsoscelesCreationTool::proposedRect(const Rect& rect, Point anchor,
                                                          ZQGraphic& graphic, const ZQEvent& event)
{
    if (!delegateAnswers(Op::IsoscelesProposeRect))
        return std::nullopt;
    return delegate()->isoscelesCreationToolProposeRectAnchorForGraphicWithEvent(*this, rect, anchor,
                                                                                 graphic, event);
}

void ZQIsoscelesCreationTool::didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor)
{
    if (delegateAnswers(Op::IsoscelesDidCreateGraphic))
        delegate()->isoscelesCreationToolDidCreateGraphicInEditor(*this, graphic, editor);
}

void ZQIsoscelesCreationTool::setFlipsForPoint(ZQGraphic& graphic, Point q, Point a) const
{
    // A pointer level with the anchor counts as flipped: with the anchor at y 20, a pointer at 20
    // flips and one at 21 does not.
    graphic.setFlippedVertically(!(q.y > a.y));
}

// ---- Right triangle -----------------------------------------------------------------------

std::shared_ptr<ZQGraphic> ZQRightTriangleCreationTool::prototypeForEvent(const ZQEvent& event,
                                                                          ZQCanvasEditor& editor)
{
    if (!delegateAnswers(Op::RightTriangleGraphicPrototypeForEvent))
        return nullptr;
    return delegate()->creationToolRightTriangleGraphicPrototypeForEventInEditor(*this, event, editor);
}

std::optional<Rect> ZQRightTriangleCreationTool::proposedRect(const Rect& rect, Point anchor,
                                                              ZQGraphic& graphic, const ZQEvent& event)
{
    if (!delegateAnswers(Op::RightTriangleProposeRect))
        return std::nullopt;
    return delegate()->rightTriangleCreationToolProposeRectAnchorForGraphicWithEvent(*this, rect, anchor,
                                                                                     graphic, event);
}

void ZQRightTriangleCreationTool::didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor)
{
    if (delegateAnswers(Op::RightTriangleDidCreateGraphic))
        delegate()->rightTriangleCreationToolDidCreateGraphicInEditor(*this, graphic, editor);
}

void ZQRightTriangleCreationTool::setFlipsForPoint(ZQGraphic& graphic, Point q, Point a) const
{
    // The two axes are decided independently, giving four orientations. With the anchor at (50,
    // 50), a pointer at (80, 30) flips vertically only, and one at (50, 80) horizontally only,
    // since equality flips here too.
    graphic.setFlippedVertically(!(q.y > a.y));
    graphic.setFlippedHorizontally(!(q.x > a.x));
}

} // namespace quillray
