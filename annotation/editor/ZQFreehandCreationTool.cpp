/*
 * Draws a freehand stroke within one mouse-down call. The press adds a copy of the delegate's
 * prototype to the page; a loop then pulls tracking events and turns the pointer's positions into
 * a smoothed path until the mouse-up. Each new piece is appended to the whole stroke, the stroke
 * is written into the graphic, and the piece alone is repainted, either in the editor's growing
 * stroke or by marking its rectangle. Rendering options and mouse coalescing are changed for the
 * loop, and the drag object carries the step that puts them back.
 */
#include "annotation/editor/ZQFreehandCreationTool.h"
#include "annotation/editor/ZQToolDrag.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQMouseCoalescing.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQLocalizedString.h"
#include "annotation/model/ZQPathGraphic.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/UndoManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <cmath>

namespace quillray {

using platform::BezierPath;
using platform::PathElementType;
using platform::Point;
using platform::Rect;

namespace {

using Op = ZQFreehandCreationToolDelegate::Operation;

BezierPath roundPath()
{
    BezierPath path;
    path.setLineJoinStyle(platform::LineJoinStyle::Round);
    path.setLineCapStyle(platform::LineCapStyle::Round);
    return path;
}

} // namespace

Point freehandMidpoint(Point a, Point b)
{
    return Point{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

ZQFreehandCreationTool::~ZQFreehandCreationTool()
{
    // Undo actions aimed at this tool must go with it, or the undo manager would keep a target
    // that no longer exists.
    if (delegate_ && delegate_->answers(Op::UndoManagerForCreationTool))
        if (platform::UndoManager* undo = delegate_->undoManagerForCreationTool(*this))
            undo->removeAllActionsWithTarget(this);
}

Point ZQFreehandCreationTool::pagePoint(ZQCanvasEditor& editor, QPointF windowPoint, bool snap) const
{
    return toolPagePoint(editor, windowPoint, snap);
}

void ZQFreehandCreationTool::appendPathToPath(const BezierPath& source, BezierPath& destination)
{
    if (source.elementCount() < 2)
        return;
    // Starts at 1 to skip the source's opening moveTo: a segment begins where the stroke ends, and
    // a second moveTo would split the stroke into subpaths. Curve elements store both control
    // points before the end point, while curveTo takes the end first.
    for (std::size_t i = 1; i < source.elementCount(); ++i) {
        const auto& e = source.element(i);
        switch (e.type) {
        case PathElementType::MoveTo:
            destination.moveTo(e.points[0]);
            break;
        case PathElementType::LineTo:
            destination.lineTo(e.points[0]);
            break;
        case PathElementType::CurveTo:
            destination.curveTo(e.points[2], e.points[0], e.points[1]);
            break;
        case PathElementType::ClosePath:
            break;
        }
    }
}

// The graphic's setters take themselves to the main thread when called from another one.
void ZQFreehandCreationTool::updatesTheGraphicWithPathInView(ZQGraphic& graphic, const BezierPath& path)
{
    // A straight stroke has bounds without height or width: from (10, 20) to (50, 20) they are 40
    // by 0, and the frame becomes 40 by 1.
    Rect r = path.bounds();
    if (r.size.width == 0)
        r.size.width = 1.0f;
    if (r.size.height == 0)
        r.size.height = 1.0f;
    // The frame comes first, so that the path is converted into the graphic's own coordinates with
    // the new frame in place.
    graphic.setFrame(r);
    if (auto* g = dynamic_cast<ZQPathGraphic*>(&graphic))
        g->setPath(g->convertPathFromGraphic(path, nullptr));
}

// Holds a window point inside the part of the page that the scroll area shows. With that part
// spanning x 100 to 500, a point at x 530 comes back as 500. Without a scroll area or a page the
// point is returned as it came.
QPointF ZQFreehandCreationTool::warpTheMouseCursorInViewEventSource(QPointF p, ZQCanvasEditor& v,
                                                                    ZQEventSource* e)
{
    QScrollArea* area = v.enclosingScrollView();
    if (!area || !area->viewport() || !v.canvas())
        return p;
    QWidget* clip = area->viewport();
    QWidget* top = v.window();
    // The page in window coordinates.
    const Rect pageInView = v.transformRectFromCanvas(Rect{{0, 0}, v.canvas()->size()});
    const QPointF topLeft = v.convertPointToWindow(pageInView.origin);
    const Rect R1 = platform::makeRect(float(topLeft.x()), float(topLeft.y()), pageInView.size.width,
                                       pageInView.size.height);
    Rect R2;
    if (clip->parentWidget()) {
        const QPoint o = clip->parentWidget()->mapTo(top, clip->geometry().topLeft());
        R2 = platform::makeRect(float(o.x()), float(o.y()), float(clip->width()), float(clip->height()));
    }
    const Rect R = platform::intersection(R1, R2);
    const double x = std::min<double>(platform::maxX(R), std::max<double>(platform::minX(R), p.x()));
    const double y = std::min<double>(platform::maxY(R), std::max<double>(platform::minY(R), p.y()));
    const QPointF q(x, y);
    const bool outside = p.x() < platform::minX(R) || p.x() > platform::maxX(R)
        || p.y() < platform::minY(R) || p.y() > platform::maxY(R);
    // Only the live mouse source moves the real pointer; with any other source the point is
    // clamped and the pointer left alone.
    if (outside && dynamic_cast<ZQMouseEventSource*>(e)) {
        const QPoint global = top->mapToGlobal(q.toPoint());
        e->warpMouseCursorPosition(Point{float(global.x()), float(global.y())});
    }
    return q;
}

void ZQFreehandCreationTool::invalidateEditorDisplayRect(ZQCanvasView* view,
                                                         const std::optional<Rect>& rect)
{
    if (view)
        view->setNeedsDisplayInRect(rect.value_or(Rect{}));
}

void ZQFreehandCreationTool::drawSubpathWithColorInEditorClipRect(QPainter& painter, const BezierPath& path,
                                                                  const platform::Color& color,
                                                                  ZQCanvasEditor* editor, const Rect& clipRect)
{
    if (!editor)
        return;
    const Rect K = platform::intersection(editor->canvasFrame(), clipRect);
    if (platform::isEmpty(K))
        return;
    // The rectangle K with each shown child's frame wound the other way: under the nonzero
    // rule the children are cut out.
    QPainterPath clip;
    clip.setFillRule(Qt::WindingFill);
    clip.addRect(platform::toQRectF(K));
    for (QWidget* child : editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        const QRectF f(child->geometry());
        if (!f.intersects(platform::toQRectF(K)))
            continue;
        // Runs down the left side first, against addRect's direction: a point in K and in one
        // child counts 1 - 1 = 0 and is clipped away.
        clip.moveTo(f.topLeft());
        clip.lineTo(f.bottomLeft());
        clip.lineTo(f.bottomRight());
        clip.lineTo(f.topRight());
        clip.closeSubpath();
    }
    painter.save();
    // The clip is set before the page transform is added, since K and the child frames are in view
    // coordinates and the path is in page coordinates.
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setTransform(editor->transform().toQTransform(), true);
    painter.strokePath(path.toQPainterPath(), path.strokePen(color.toQColor()));
    painter.restore();
    editor->update(platform::toQRectF(K).toAlignedRect());
}

void ZQFreehandCreationTool::canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event)
{
    // 1. The prototype.
    if (!delegate_ || !delegate_->answers(Op::FreehandGraphicPrototypeForEvent))
        return;
    const std::shared_ptr<ZQGraphic> prototype =
        delegate_->creationToolFreehandGraphicPrototypeForEventInEditor(*this, event, editor);
    if (!prototype)
        return;
    // 2-4. The press point: hit-tested unsnapped, then snapped.
    const std::shared_ptr<ZQCanvas> page = editor.sharedCanvas();
    const std::optional<Point> anchor = toolPressAnchor(editor, page.get(), event.locationInWindow);
    if (!anchor)
        return;
    Point p = *anchor;
    // 5. The undo group of the stroke.
    platform::UndoManager* undo = nullptr;
    if (delegate_->answers(Op::UndoManagerForCreationTool))
        undo = delegate_->undoManagerForCreationTool(*this);
    // 6. Stroke and segment paths; the page stops asking for redraws.
    ZQToolDrag drag(page.get(), undo, {.pageUpdates = true, .undoGroup = true});
    BezierPath stroke = roundPath();
    BezierPath segment = roundPath();
    stroke.moveTo(p);
    // 7. The graphic.
    const std::shared_ptr<ZQGraphic> g = prototype->copyWithZone();
    // The page gets the copy, so the stroke's changes do not touch the delegate's prototype.
    page->contentGraphic()->addSubgraphic(g);
    g->setErasable(false);
    // 8. Coalescing on (main thread only).
    const bool onMain = platform::isMainThread();
    const bool previousCoalescing = onMain ? ZQSetMouseCoalescingEnabled(true) : false;
    // 9. Low quality while the stroke grows.
    Point last = p;
    editor.saveRenderingOptions();
    editor.setShouldAntialias(false);
    editor.setImageInterpolation(1);
    // The stroke grows in an image of its own while it can: a new point strokes its segment.
    const bool apart = editor.beginGrowingStroke(*g);
    // endGrowingStroke is also called in step 11; whichever call comes second finds no growing
    // stroke and does nothing.
    drag.atEnd([&editor, onMain, previousCoalescing] {
        editor.endGrowingStroke();
        editor.restoreRenderingOptions();
        if (onMain)
            ZQSetMouseCoalescingEnabled(previousCoalescing);
    });

    // 10. The loop.
    ZQEventSource* source = eventSource().get();
    // The base source answers the first request with a mouse-up at the press position, so the loop
    // below runs once.
    ZQEventSource none;
    if (!source)
        source = &none; // no source: the stroke ends at the press
    // prevMid is the midpoint where the smoothed path has arrived, last the latest pointer
    // position that counted, and q the current one.
    Point prevMid = p;
    Point q = p;
    ZQEvent e = event;
    for (;;) {
        drag.closeGate();
        e = source->nextTrackingEvent(ZQTrackingEventMask, e);
        const QPointF clamped = warpTheMouseCursorInViewEventSource(e.locationInWindow, editor, source);
        q = pagePoint(editor, clamped, true);
        Point mid = prevMid;
        // Moves of at most 1 page unit on both axes are passed over but add up, because last stays
        // put: from (10, 10), a move to (10.8, 10.5) is ignored and a further one to (11.2, 10.5)
        // counts.
        if (std::fabs(last.x - q.x) > 1.0f || std::fabs(last.y - q.y) > 1.0f) {
            mid = freehandMidpoint(last, q);
            // The first counted move only draws a line from the press to the midpoint and opens
            // the segment there; smoothing needs a midpoint on either side of a pointer position.
            if (segment.isEmpty()) {
                stroke.lineTo(mid);
                updatesTheGraphicWithPathInView(*g, stroke);
                if (apart) {
                    editor.growStroke(stroke);
                } else {
                    const Rect dirty = platform::intersection(
                        editor.drawingBoundsOfGraphicInView(g.get()).bounds(), editor.bounds());
                    if (!platform::isEmpty(dirty))
                        editor.setNeedsDisplayInRect(dirty);
                }
                segment.moveTo(mid);
            } else {
                // s is the halfway point of the quadratic curve from prevMid to mid with last as
                // its control point. With a press at (0, 0) and moves to (10, 0) and (20, 10), the
                // midpoints are (5, 0) and (15, 5), and s is (10, 1.25): the corner at (10, 0) is
                // cut by two short lines.
                const Point s{float((double(prevMid.x) + 2.0 * double(last.x) + double(mid.x)) * 0.25),
                              float((double(prevMid.y) + 2.0 * double(last.y) + double(mid.y)) * 0.25)};
                segment.lineTo(s);
                segment.lineTo(mid);
            }
            if (segment.elementCount() >= 3) {
                appendPathToPath(segment, stroke);
                updatesTheGraphicWithPathInView(*g, stroke);
                if (apart) {
                    editor.growStroke(segment);
                } else {
                    // Negative insets widen the rectangle. The line reaches half its width beyond
                    // the path, so a full width on each side covers it.
                    const float w = g->strokeWidth();
                    const Rect dirty = platform::intersection(
                        editor.transformRectFromCanvas(platform::insetBy(segment.bounds(), -w, -w)),
                        editor.bounds());
                    if (!platform::isEmpty(dirty))
                        editor.setNeedsDisplayInRect(dirty);
                }
                segment.removeAllPoints();
                // The next piece starts at this midpoint, which keeps the pieces joined.
                segment.moveTo(mid);
            }
            last = q;
        }
        // Tested after the point is handled, so the release position counts as part of the stroke
        // too.
        if (e.type == ZQEventType::LeftMouseUp)
            break;
        prevMid = mid;
    }

    // 11. The finished stroke.
    if (q != last)
        stroke.lineTo(q);
    // A click without a move leaves only the opening moveTo; a press at (40, 30) then gets a line
    // to (41, 30), so the stroke has some length to draw.
    if (stroke.elementCount() <= 1)
        stroke.lineTo(Point{last.x + 1.0f, last.y});
    updatesTheGraphicWithPathInView(*g, stroke);
    editor.endGrowingStroke(); // the whole stroke is drawn once, with the page
    g->setErasable(true);
    g->setWantsLayer(true);
    // Page updates have been off since the drag began; they are let through for this one
    // invalidate, so the finished stroke shows before the wait below.
    page->enableUpdate();
    g->invalidate();
    page->disableUpdate();
    // The tail: wait for the next press without taking it.
    source->nextEventMatchingMaskUntilDateInModeDequeue(ZQLeftMouseDownMask, tailSeconds,
                                                        ZQRunLoopMode::EventTracking, false);
    drag.finish();
    g->setErasable(true);
    g->invalidate();
    // delegate_ is tested again, since it may have changed while the loop waited for events. The
    // call comes before the undo group is closed, so undo actions the delegate registers on that
    // manager join the stroke's group.
    if (delegate_ && delegate_->answers(Op::FreehandToolDidCreateGraphic))
        delegate_->freehandToolDidCreateGraphicInEditor(*this, *g, editor);
    drag.endUndoGroup();
    if (undo) {
        undo->setActionName(ZQLocalizedString("Create Pen"));
    }
}

} // namespace quillray
