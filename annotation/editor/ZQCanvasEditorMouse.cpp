// Mouse routing, moving, the lasso and the rubber band of the canvas editor.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQToolDrag.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/editor/ZQMouseCoalescing.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/UndoManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <cmath>
#include <utility>

namespace quillray {

using platform::Point;
using platform::Rect;

// One tracked press: the undo manager's gesture bracket (one gesture, one undo step) and, for
// the live source, its hold-back of other input, both closed when the press is fully handled.
class ZQCanvasEditorGesture {
public:
    // The source may be null or of another kind, such as a script; the cast then gives null and no
    // input is held back. The editor is kept by reference and must outlive the gesture.
    ZQCanvasEditorGesture(ZQCanvasEditor& editor, ZQEventSource* source)
        : editor_(editor)
        , live_(dynamic_cast<ZQMouseEventSource*>(source))
    {
        if (editor.canvas())
            undo_ = editor.canvas()->sharedUndoManager();
        if (undo_)
            undo_->beginGesture();
        if (live_) {
            QWidget* top = editor.window();
            live_->beginGesture(top ? top->windowHandle() : nullptr);
        }
        // While this is above zero, mouseDragged and mouseUp return at once, so a tracking loop
        // and the Qt handlers do not both act on the same drag. It is a count, so gestures may
        // nest.
        ++editor_.gestureDepth_;
    }
    // Undoes the constructor's steps in reverse order, also when tracking throws.
    ~ZQCanvasEditorGesture()
    {
        --editor_.gestureDepth_;
        if (live_)
            live_->endGesture();
        if (undo_)
            undo_->endGesture();
    }
    ZQCanvasEditorGesture(const ZQCanvasEditorGesture&) = delete;
    ZQCanvasEditorGesture& operator=(const ZQCanvasEditorGesture&) = delete;

private:
    ZQCanvasEditor& editor_;
    ZQMouseEventSource* live_;
    // Shared ownership, so that endGesture reaches the manager that got beginGesture even if the
    // editor's canvas changes during the press.
    std::shared_ptr<platform::UndoManager> undo_;
};

// The pointer does not own the graphic, and it is null once the graphic is gone. Code that changes
// the page while using it should lock m_TrackingGraphic instead, as mouseDragged does.
ZQGraphic* ZQCanvasEditor::trackingGraphic() const { return m_TrackingGraphic.lock().get(); }

// The delegate is asked anew for each event. Null means no tool, and the built-in click and move
// take over.
std::shared_ptr<ZQCanvasEditorTool> ZQCanvasEditor::toolForEvent(const ZQEvent& event)
{
    if (m_Delegate && m_Delegate->answers(ZQCanvasEditorDelegate::Operation::GraphicToolForEvent))
        return m_Delegate->canvasEditorGraphicToolForEvent(*this, event);
    return nullptr;
}

void ZQCanvasEditor::mouseDown(const ZQEvent& event)
{
    const auto tool = toolForEvent(event);
    const auto source = ZQMouseEventSource::sharedZQMouseEventSource();
    mouseDownEventSourceTool(event, source.get(), tool);
}

// Offers the press to the selection's handles, then to the tool, then to the built-in click.
// Handles come first, so a selected graphic can be reshaped while a tool is active. The built-in
// click returns without waiting for the release, so the gesture is closed by then and its drags
// arrive through mouseDragged.
void ZQCanvasEditor::mouseDownEventSourceTool(const ZQEvent& event, ZQEventSource* source,
                                              const std::shared_ptr<ZQCanvasEditorTool>& tool)
{
    ZQCanvasEditorGesture gesture(*this, source);
    // A graphic left from an earlier press must not follow this one's drags.
    m_TrackingGraphic.reset();
    if (ZQApplicationDelegate* app = ZQApplicationDelegate::shared())
        app->refreshCursor();
    const Point p = convertPointFromWindow(event.locationInWindow);
    if (trackMouseDownWithHandleEventSource(event, source))
        return;
    if (tool) {
        tool->canvasEditorMouseDown(*this, event);
        return;
    }
    builtInClick(event, p);
}

bool ZQCanvasEditor::trackMouseDownWithHandleEventSource(const ZQEvent& event, ZQEventSource* source)
{
    const Point p = convertPointFromWindow(event.locationInWindow);
    // The copy also keeps the graphics alive while a handle works on them.
    const auto selection = selectedGraphics(); // handles may change the selection
    for (const auto& graphic : selection) {
        for (const auto& handle : handlesForGraphic(graphic.get())) {
            if (!handle || !handle->hitTestInViewForGraphic(p, *this, *graphic))
                continue;
            handle->trackMouseInViewForGraphicWithEventSource(event, *this, *graphic, source);
            // One press, one gesture: the handle tracked it to its end, so no further handle
            // under the same point may take the user's next drags.
            return true;
        }
    }
    return false;
}

// Selects by the modifiers and, if the graphic may move, prepares the drag that mouseDragged
// carries out. A double click is reported to the delegate first and then selects like a single
// one.
void ZQCanvasEditor::builtInClick(const ZQEvent& event, Point p)
{
    ZQGraphic* g = graphicUnderPoint(p);
    if (g && event.clickCount == 2 && m_Delegate
        && m_Delegate->answers(ZQCanvasEditorDelegate::Operation::GraphicDoubleClicked))
        m_Delegate->canvasEditorGraphicDoubleClicked(*this, g);
    // A press on the bare page, on its content graphic or on something that may not be selected
    // clears the selection, whatever the modifiers.
    if (!g || (canvas() && g == canvas()->contentGraphic()) || !shouldSelectGraphic(g)) {
        unselectAllGraphics();
        return;
    }
    // The delegate and selection calls work on a raw pointer; this reference keeps the graphic
    // alive through them and is what gets tracked.
    auto keep = g->sharedSelf();
    if (event.hasShift()) {
        selectGraphicByExtendingSelection(g, true);
    } else if (event.hasCommand()) {
        if (isGraphicSelected(g))
            unselectGraphic(g);
        else
            selectGraphicByExtendingSelection(g, true);
    } else {
        selectGraphicByExtendingSelection(g, false);
    }
    // A Command click may just have deselected the graphic, and then there is nothing to drag.
    if (!isGraphicSelected(g) || !shouldMoveGraphic(g))
        return;
    m_TrackingGraphic = keep;
    const Point c = convertPointToCanvas(p);
    const Point origin = g->drawingFrameInCanvas().origin;
    // Where in the graphic it was grabbed. A press at (110, 70) on a graphic at (100, 50) gives
    // (10, 20); a drag to (130, 90) then aims at (120, 70), so the same spot stays under the
    // pointer.
    m_TrackingOffset = Point{c.x - origin.x, c.y - origin.y};
}

void ZQCanvasEditor::mouseDragged(const ZQEvent& event)
{
    if (gestureDepth_ > 0)
        return; // the gesture's own loop takes its drags
    if (const auto tool = toolForEvent(event)) {
        tool->canvasEditorMouseDragged(*this, event);
        return;
    }
    auto tracking = m_TrackingGraphic.lock();
    if (selectedGraphics().empty() || !tracking)
        return;
    // The first drag, not the press, switches to the cheaper drawing. The flag makes the options
    // be saved once; a second save would store the reduced ones. mouseUp restores them.
    if (!m_Tracking) {
        m_Tracking = true;
        saveRenderingOptions();
        setImageInterpolation(1);
        setShouldAntialias(false);
    }
    const Point q = convertPointToCanvas(convertPointFromWindow(event.locationInWindow));
    Point target{q.x - m_TrackingOffset.x, q.y - m_TrackingOffset.y};
    // Only the tracked graphic's corner snaps. The rest of the selection moves by the same
    // distance and keeps its arrangement.
    if (snapsToGrid())
        target = snapsPointToGrid(target);
    const Point origin = tracking->drawingFrameInCanvas().origin;
    // The distance is measured from where the graphic is now, not from the last event, so snapping
    // leaves no error that adds up. A target equal to the present origin gives a zero move.
    moveGraphicsBy(selectedGraphics(), platform::Size{target.x - origin.x, target.y - origin.y});
}

void ZQCanvasEditor::mouseUp(const ZQEvent& event)
{
    if (gestureDepth_ > 0)
        return;
    if (const auto tool = toolForEvent(event)) {
        tool->canvasEditorMouseUp(*this, event);
        return;
    }
    // A click without a drag changed no drawing options. Its tracked graphic stays set until the
    // next press resets it.
    if (!m_Tracking)
        return;
    m_TrackingGraphic.reset();
    m_Tracking = false;
    restoreRenderingOptions();
    setNeedsDisplay();
}

// Moves the graphics by a distance in page space, marking the area they leave and the area they
// reach. Graphics that may not move are passed over.
void ZQCanvasEditor::moveGraphicsBy(const std::vector<std::shared_ptr<ZQGraphic>>& graphics,
                                    platform::Size delta)
{
    const auto graphicsCopy = graphics; // the selection may be what was passed
    const CoalescedMarks marks(*this);
    // A dragged picture holds the whole selection, its outlines and handles with it: where it
    // was and is covers them.
    const bool pictured = dragged_ != nullptr;
    if (!pictured)
        setNeedsDisplayOverPageInRect(unionRectOfSelectionInView());
    setNeedsDisplayOverPageInRect(draggedPictureArea());
    // The graphics of a dragged picture are drawn from it: the page's observers hear of their
    // moves once, when it ends (the first move is told as any other).
    ZQCanvas* page = canvas();
    // std::exchange returns the old flag and sets it, so the first move of a dragged picture gives
    // false and is announced, and later ones give true. With updates already disabled the flag is
    // not touched.
    const bool quiet = dragged_ && page && page->isUpdateEnabled() && std::exchange(dragged_->movesQuietly, true);
    // Filled once, before the first quiet move, so it holds the area where observers last knew
    // each graphic to be.
    if (quiet && dragged_->movedQuietly.empty())
        for (const auto& g : graphicsCopy)
            if (dragged_->graphics.count(g.get()))
                dragged_->movedQuietly.emplace_back(g, g->invalidRectInCanvas());
    if (quiet)
        page->disableUpdate();
    // Balances disableUpdate on each way out, also when a move throws; otherwise the page would
    // stay silent.
    struct Resume {
        ZQCanvas* page;
        ~Resume()
        {
            if (page)
                page->enableUpdate();
        }
    } resume{quiet ? page : nullptr};
    for (const auto& g : graphicsCopy) {
        if (!shouldMoveGraphic(g.get()))
            continue;
        platform::Size d = delta;
        // The frame's origin is in the parent's space, so the page distance is converted for each
        // graphic by its own parent.
        if (ZQGraphic* parent = g->supergraphic())
            d = parent->convertSizeFromGraphic(delta, nullptr);
        const Point o = g->frame().origin;
        g->setFrameOrigin(Point{o.x + d.width, o.y + d.height});
    }
    if (!pictured)
        setNeedsDisplayOverPageInRect(drawingFrameOfUnionrect(unionRectOfSelectionInView()));
    setNeedsDisplayOverPageInRect(draggedPictureArea());
}

// The same arithmetic as in mouseDragged: take off the grab offset first, then snap, so that the
// corner and not the pointer lands on the grid.
Point ZQCanvasEditor::calculatePointFromEventOffset(const ZQEvent& event, platform::Size offset) const
{
    const Point c = convertPointToCanvas(convertPointFromWindow(event.locationInWindow));
    Point p{c.x - offset.width, c.y - offset.height};
    if (snapsToGrid())
        p = snapsPointToGrid(p);
    return p;
}

// ---- Lasso ----------------------------------------------------------------------------------

void ZQCanvasEditor::markLassoSegment(Point L, Point m)
{
    const float w = lassoPath_ ? lassoPath_->lineWidth() : 4;
    Rect r;
    // An upright or level segment has a box without width or height, so it gets a band 20 across.
    // From (10, 50) to (30, 50) the box is (10, 40) sized 20 by 20, and with a line width of 4 the
    // marked area is (6, 36) sized 28 by 28.
    if (L.x == m.x)
        r = platform::makeRect(L.x - 10, std::min(L.y, m.y), 20, std::fabs(m.y - L.y));
    else if (L.y == m.y)
        r = platform::makeRect(std::min(L.x, m.x), L.y - 10, std::fabs(m.x - L.x), 20);
    else
        r = platform::makeRect(std::min(L.x, m.x), std::min(L.y, m.y), std::fabs(m.x - L.x),
                               std::fabs(m.y - L.y));
    setNeedsDisplayOverPageInRect(platform::insetBy(r, -w, -w));
}

// Runs its own event loop until the button is released, adding graphics to the selection as the
// line grows. What counts is the bounding box of the line, not its shape, and the line need not be
// closed. A null source means the shared live one, which the local pointer keeps alive.
void ZQCanvasEditor::beginSelectByFreehandWithEventEventSouece(const ZQEvent& event,
                                                               ZQEventSource* source)
{
    std::shared_ptr<ZQEventSource> shared;
    if (!source) {
        shared = ZQMouseEventSource::sharedZQMouseEventSource();
        source = shared.get();
    }
    unselectAllGraphics();
    platform::BezierPath path;
    path.setLineWidth(4);
    path.setLineJoinStyle(platform::LineJoinStyle::Round);
    path.setLineCapStyle(platform::LineCapStyle::Round);
    path.setLineDash({8, 8}, 0);
    lassoPath_ = path;
    // Motions should arrive singly here, because the line's shape is built from them; the rubber
    // band needs only the latest position and asks for the opposite.
    ZQSetMouseCoalescingEnabled(false);

    bool first = true;
    Point prev;
    Point L;
    ZQEvent last = event;
    bool asked = false;
    Rect askedBounds;
    std::size_t askedCount = 0;
    const auto pageGraphicCount = [this]() -> std::size_t {
        const ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
        return root ? root->subgraphicCount() : 0;
    };
    for (;;) {
        ZQToolDrag::setFunctionEventGate(false);
        const ZQEvent e = source->nextTrackingEvent(ZQTrackingEventMask, last);
        last = e;
        const Point c = convertPointFromWindow(e.locationInWindow);
        // The line starts from the first event the loop gets, not from the press. That event has
        // no predecessor, so it serves as its own.
        if (first) {
            prev = c;
            first = false;
        }
        if (e.type == ZQEventType::LeftMouseUp)
            break;
        if (e.type != ZQEventType::LeftMouseDragged)
            continue;
        const Point m{float((double(prev.x) + c.x) / 2), float((double(prev.y) + c.y) / 2)};
        if (lassoPath_->isEmpty()) {
            lassoPath_->moveTo(c);
            L = m;
        } else {
            // Rounds the corner at prev: the point is the middle of the quadratic curve from L to
            // m with prev as its control point. For L (0, 0), prev (10, 0) and m (10, 10) it is
            // (7.5, 2.5), reached and left by straight pieces.
            lassoPath_->lineTo(Point{float((double(L.x) + 2.0 * prev.x + m.x) / 4),
                                     float((double(L.y) + 2.0 * prev.y + m.y) / 4)});
            lassoPath_->lineTo(m);
            markLassoSegment(L, m);
            // The line's bounds only grow; while they and the page stay as they were, nothing
            // new lies inside them (a lasso around a full page asks once, not on every motion).
            const Rect bounds = lassoPath_->bounds();
            const std::size_t count = pageGraphicCount();
            if (!asked || !(bounds == askedBounds) || count != askedCount) {
                selectGraphicInsideRectByExtendingSelection(bounds, true);
                asked = true;
                askedBounds = bounds;
                askedCount = count;
            }
            L = m;
        }
        prev = c;
    }
    ZQToolDrag::setFunctionEventGate(true);
    // The line goes: where it was drawn is painted again, piece by piece (a lasso around the
    // page would otherwise repaint all of it). Each graphic selected marked its own already.
    const std::optional<platform::BezierPath> line = std::move(lassoPath_);
    // Moving from an optional leaves it engaged, so it has to be reset for the editor to have no
    // lasso.
    lassoPath_.reset();
    if (line) {
        const float margin = line->lineWidth() + 2;
        std::optional<Point> from;
        for (const platform::PathElement& element : line->elements()) {
            if (element.type == platform::PathElementType::ClosePath)
                continue;
            const Point to = element.endPoint();
            // A MoveTo begins a new stretch and is not joined to the point before it, so it only
            // sets the start of the next piece.
            if (from && element.type != platform::PathElementType::MoveTo) {
                const Rect piece = platform::makeRect(std::min(from->x, to.x), std::min(from->y, to.y),
                                                      std::fabs(to.x - from->x), std::fabs(to.y - from->y));
                setNeedsDisplayOverPageInRect(platform::insetBy(piece, -margin, -margin));
            }
            from = to;
        }
    }
    ZQSetMouseCoalescingEnabled(true);
}

// ---- Rubber band ----------------------------------------------------------------------------

void ZQCanvasEditor::beginSelectByRectWithEventEventSource(const ZQEvent& event, ZQEventSource* source)
{
    std::shared_ptr<ZQEventSource> shared;
    if (!source) {
        shared = ZQMouseEventSource::sharedZQMouseEventSource();
        source = shared.get();
    }
    // Kept in view coordinates, so the fixed corner stays with the content when the view scrolls
    // during the drag.
    const Point p0 = convertPointFromWindow(event.locationInWindow);
    MarqueeRect_ = Rect{p0, {0, 0}};
    const bool onMain = platform::isMainThread();
    // The earlier setting is remembered and put back at the end. Off the main thread it is left
    // alone.
    const bool previousCoalescing = onMain ? ZQSetMouseCoalescingEnabled(true) : false;
    selectGraphicInRectByExtendingSelection(MarqueeRect_, event.hasShift() || event.hasCommand());
    // Puts the corners in order whichever way the drag goes: from (50, 50) to (20, 80) gives
    // origin (20, 50) and size 30 by 30.
    auto rectFrom = [p0](Point c) {
        return platform::makeRect(std::min(c.x, p0.x), std::min(c.y, p0.y), std::fabs(c.x - p0.x),
                                  std::fabs(c.y - p0.y));
    };
    std::optional<ZQEvent> lastDrag;
    for (;;) {
        const auto e = source->nextEventMatchingMaskUntilDateInModeDequeue(
            ZQAnyEventMask, 0.5, ZQRunLoopMode::Default, true);
        if (!e) {
            // A timed-out wait of the live source re-selects for a view that may have
            // scrolled; any other "no event" (a dry script, a lost window) ends the band.
            auto* live = dynamic_cast<ZQMouseEventSource*>(source);
            if (!live || live->hasLostTracking())
                break;
            if (lastDrag) {
                // The pointer's place in the window is unchanged, but after a scroll it converts
                // to another point in the view, so the band grows without a new mouse event.
                const Rect r = rectFrom(convertPointFromWindow(lastDrag->locationInWindow));
                if (r != MarqueeRect_) {
                    setNeedsDisplayOverPageInRect(platform::insetBy(MarqueeRect_, -2, -2));
                    MarqueeRect_ = r;
                    setNeedsDisplayOverPageInRect(platform::insetBy(MarqueeRect_, -2, -2));
                    selectGraphicInRectByExtendingSelection(
                        MarqueeRect_, lastDrag->hasShift() || lastDrag->hasCommand());
                }
            }
            continue;
        }
        if (e->type == ZQEventType::LeftMouseUp)
            break;
        if (e->type == ZQEventType::LeftMouseDragged) {
            // The old band is marked before MarqueeRect_ changes and the new one after, each
            // widened by 2 so that its outline is covered.
            setNeedsDisplayOverPageInRect(platform::insetBy(MarqueeRect_, -2, -2));
            MarqueeRect_ = rectFrom(convertPointFromWindow(e->locationInWindow));
            setNeedsDisplayOverPageInRect(platform::insetBy(MarqueeRect_, -2, -2));
            selectGraphicInRectByExtendingSelection(MarqueeRect_, e->hasShift() || e->hasCommand());
            lastDrag = e;
        }
    }
    setNeedsDisplayOverPageInRect(platform::insetBy(MarqueeRect_, -2, -2));
    // Cleared only after the last mark above, which still needs the band's place.
    MarqueeRect_ = Rect{};
    if (onMain)
        ZQSetMouseCoalescingEnabled(previousCoalescing);
}

// ---- Qt events ------------------------------------------------------------------------------

ZQEvent ZQCanvasEditor::eventFromQt(const QMouseEvent* event, ZQEventType type, int clickCount) const
{
    std::uint32_t flags = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= ZQShiftKeyMask;
    // Qt's Control modifier plays the Command part; on macOS Qt reports the Command key under that
    // name by default.
    if (event->modifiers() & Qt::ControlModifier)
        flags |= ZQCommandKeyMask;
    if (event->modifiers() & Qt::AltModifier)
        flags |= ZQOptionKeyMask;
    ZQEvent e = ZQEvent::make(type, event->scenePosition(), flags, clickCount);
    e.timestamp = event->timestamp();
    return e;
}

void ZQCanvasEditor::mousePressEvent(QMouseEvent* event)
{
    // Qt follows the second press of a double click with a double-click event. Handling the
    // flagged press as well would run mouseDown twice for one press.
    if (event->button() != Qt::LeftButton || (event->flags() & Qt::MouseEventCreatedDoubleClick)) {
        ZQCanvasView::mousePressEvent(event);
        return;
    }
    const ZQEvent e = eventFromQt(event, ZQEventType::LeftMouseDown, 1);
    platform::runGuarded("mouse down", [&] {
        pressTakesFocus(e);
        mouseDown(e);
    });
}

void ZQCanvasEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        ZQCanvasView::mouseDoubleClickEvent(event);
        return;
    }
    // The count of 2 is what builtInClick tests before it reports a double click to the delegate.
    const ZQEvent e = eventFromQt(event, ZQEventType::LeftMouseDown, 2);
    platform::runGuarded("mouse down", [&] {
        pressTakesFocus(e);
        mouseDown(e);
    });
}

void ZQCanvasEditor::mouseMoveEvent(QMouseEvent* event)
{
    // For a move Qt leaves button() empty, so the held buttons have to be read from buttons().
    if (event->buttons() & Qt::LeftButton) {
        const ZQEvent e = eventFromQt(event, ZQEventType::LeftMouseDragged, 1);
        platform::runGuarded("mouse dragged", [&] { mouseDragged(e); });
        return;
    }
    // Hover: the cursor of the cursor rectangle under the pointer.
    const Point p = platform::fromQPointF(event->position());
    const auto& rects = cursorRects();
    // Walked from the back, so where rectangles overlap the one added last decides.
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        if (platform::containsPoint(it->rect, p)) {
            setCursor(it->cursor);
            return;
        }
    }
    unsetCursor();
}

void ZQCanvasEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        ZQCanvasView::mouseReleaseEvent(event);
        return;
    }
    const ZQEvent e = eventFromQt(event, ZQEventType::LeftMouseUp, 1);
    platform::runGuarded("mouse up", [&] { mouseUp(e); });
}

void ZQCanvasEditor::keyPressEvent(QKeyEvent* event)
{
    const bool deleteKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    bool taken = false;
    // Backspace and Delete reach keyDown as the same code, so both delete. A key that nobody takes
    // goes on to the base class.
    if (deleteKey)
        platform::runGuarded("delete key", [&] { taken = keyDown(127); });
    else
        taken = clipboardKeyCommand(*event);
    if (!taken)
        ZQCanvasView::keyPressEvent(event);
}

void ZQCanvasEditor::hideEvent(QHideEvent* event)
{
    // A hidden editor may not get the release its tracking loop waits for, so the loop is told to
    // stop. Only an existing source is asked, since creating one here would serve nothing.
    if (gestureDepth_ > 0)
        if (ZQMouseEventSource* live = ZQMouseEventSource::existingSharedSource())
            live->cancelTracking();
    ZQCanvasView::hideEvent(event);
}

} // namespace quillray
