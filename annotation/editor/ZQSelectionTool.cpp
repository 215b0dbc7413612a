/*
 * Turns a press on the canvas into a lasso, a selection change, a move, a drag out of the canvas
 * or a delayed link opening. canvasEditorMouseDown chooses the graphic and, if it may move, runs
 * moveLoop, which pulls the remaining events itself and feeds them to the dragged and up handlers.
 * The target and grab offset set at the press steer each move step, and Tracking_ tells the up
 * handler that there is rendering state to restore. A drag out passes from moveLoop to
 * beginDragSelectedGraphicsInViewEvent and ends in draggedImageEndedAtOperation, which acts on the
 * graphics stored at its start.
 */
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/editor/ZQToolDrag.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQMouseCoalescing.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/desktop/LinkOpener.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

namespace quillray {

using platform::Point;
using platform::Rect;

namespace {

// A move undo group is open (shared by every selection tool).
bool moveUndoGroupOpen = false;

// Blocks in exec until the drop or its cancellation. The QDrag takes ownership of the mime data,
// so the caller must not delete it afterwards.
ZQSelectionTool::DragOperation performWithQDrag(ZQCanvasEditor& editor, QMimeData* mime, const QPixmap& image,
                                                QPoint hotSpot)
{
    auto* drag = new QDrag(&editor);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    switch (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction)) {
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return ZQSelectionTool::DragOperation::Move;
    // A link result counts as a copy, so the dragged graphics stay on the page.
    case Qt::CopyAction:
    case Qt::LinkAction:
        return ZQSelectionTool::DragOperation::Copy;
    default:
        return ZQSelectionTool::DragOperation::None;
    }
}

// A source that can wait without an event: only the live mouse source, while it still tracks.
// Any other source that has nothing to give has run dry.
bool sourceMayWait(ZQEventSource* source)
{
    // The cast gives null for a null source and for any other kind of source, so a scripted list
    // that is empty ends the move loop instead of spinning in it.
    auto* live = dynamic_cast<ZQMouseEventSource*>(source);
    return live && !live->hasLostTracking();
}

// Whether the canvas point lies on the link icon of a graphic that opens its link by a click on
// the icon.
bool isOnLinkIcon(const ZQGraphic& graphic, Point canvasPoint)
{
    if (graphic.URL().isEmpty() || !graphic.openURLByClickIcon())
        return false;
    // The icon's rectangle is in the graphic's own space, so the canvas point is converted before
    // the comparison.
    return platform::containsPoint(graphic.URLCornerIconRect(), graphic.convertPointFromGraphic(canvasPoint, nullptr));
}

// A click opens a link only once no second click can follow it.
int openURLDelayMs()
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    return hints ? hints->mouseDoubleClickInterval() : 400;
}

// How far a press may wander (a finger or pen on the device shakes) and still be a click.
double clickSlop()
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    return hints ? hints->startDragDistance() : 10;
}

} // namespace

ZQSelectionTool::ZQSelectionTool() = default;

ZQSelectionTool::~ZQSelectionTool()
{
    // The timer's callback holds a plain pointer to this tool, so it must not fire once
    // destruction has begun.
    if (PendingOpenURL_)
        PendingOpenURL_->stop();
}

void ZQSelectionTool::canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event)
{
    // A click without a move step leaves the last target set, because the up handler returns early
    // then; clearing it here keeps it out of this press.
    TrackingGraphic_.reset();
    editor.endEditing();
    const Point p = editor.convertPointFromWindow(event.locationInWindow);
    editor.setCurrentPointForPaste(editor.convertPointToCanvas(p));

    // A hit by bounding path counts only for a graphic that is already selected. Otherwise the
    // plain lookup decides, so an unselected graphic is not picked through its bounding path
    // alone.
    ZQGraphic* g = editor.graphicUnderPointWithBoundingPath(p, true);
    if (!g || !editor.isGraphicSelected(g))
        g = editor.graphicUnderPoint(p);
    if (!g) {
        startLasso(editor, event);
        return;
    }
    // g is a plain pointer; this reference keeps the graphic alive through the delegate call, the
    // selection changes and the whole move loop.
    const std::shared_ptr<ZQGraphic> keep = g->sharedSelf();
    // A plain single click on a link icon opens the link, unless a second click follows.
    const bool linkClick = event.clickCount == 1 && !event.hasShift() && !event.hasCommand()
        && isOnLinkIcon(*g, editor.convertPointToCanvas(p));
    if (event.clickCount == 2) {
        // The first click of the pair may have started the timer, so it is dropped before the
        // delegate hears of the double click.
        if (PendingOpenURL_) {
            PendingOpenURL_->stop();
            PendingOpenURL_.reset();
            pendingOpenURLGraphic_.reset();
        }
        if (Delegate_ && Delegate_->answers(ZQSelectionToolDelegate::Operation::GraphicIsDoubleClicked))
            Delegate_->selectionToolGraphicIsDoubleClickedInCanvasEditor(*this, *g, editor);
    }
    // The content graphic acts as background and starts a lasso. The test comes after the
    // double-click step, so the delegate is still told of a double click on it.
    if (editor.canvas() && g == editor.canvas()->contentGraphic()) {
        startLasso(editor, event);
        return;
    }
    // Shift is tested first, so with both modifiers held the graphic is added to the selection,
    // not toggled.
    if (editor.shouldSelectGraphic(g)) {
        if (event.hasShift())
            editor.selectGraphicByExtendingSelection(g, true);
        else if (event.hasCommand()) {
            if (editor.isGraphicSelected(g))
                editor.unselectGraphic(g);
            else
                editor.selectGraphicByExtendingSelection(g, true);
        } else
            editor.selectGraphicByExtendingSelection(g, false);
    }
    if (editor.shouldMoveGraphic(g)) {
        TrackingGraphic_ = keep;
        // The offset keeps the grabbed spot under the pointer. A press at (120, 80) on a drawing
        // frame at (100, 50) gives (20, 30); with the pointer later at (150, 90) the frame's
        // target is (130, 60).
        const Point q = editor.convertPointToCanvas(p);
        const Point o = g->drawingFrameInCanvas().origin;
        TrackingOffset_ = Point{q.x - o.x, q.y - o.y};
    }
    // A graphic that may not move never enters the loop, yet its link can still be opened. On a
    // double click linkClick is false, so this exit schedules nothing then.
    if (TrackingGraphic_.expired() || event.clickCount == 2) {
        if (linkClick)
            scheduleOpenURL(keep, openURLDelayMs());
        return;
    }
    // The loop returns only when the gesture has ended, so the link delay counts from the release
    // and not from the press.
    const bool clicked = moveLoop(editor, event);
    if (linkClick && clicked)
        scheduleOpenURL(keep, openURLDelayMs());
}

void ZQSelectionTool::startLasso(ZQCanvasEditor& editor, const ZQEvent& event)
{
    editor.unselectAllGraphics();
    // Off the main thread the press clears the selection and starts no lasso.
    if (platform::isMainThread())
        editor.beginSelectByFreehandWithEventEventSouece(event, eventSource().get());
}

// Runs the whole gesture inside the press call. Without a canvas it returns false, so the caller
// treats the press as no click and opens no link.
bool ZQSelectionTool::moveLoop(ZQCanvasEditor& editor, const ZQEvent& mouseDown)
{
    const std::shared_ptr<ZQCanvas> page = editor.sharedCanvas();
    if (!page)
        return false;
    ZQToolDrag drag(page.get(), nullptr, {.thumbnailPurging = true});
    // However the loop ends, the page is drawn exactly again.
    struct EndPicture {
        ZQCanvasEditor& editor;
        ~EndPicture() { editor.endDraggedPicture(); }
    } endPicture{editor};
    // Taken before the first step and matched index by index, so that the graphics can be put back
    // if the pointer leaves the canvas.
    const auto ordered = editor.orderedSelectedGraphics();
    std::vector<Point> origins;
    for (const auto& g : ordered)
        origins.push_back(g->frame().origin);
    const bool main = platform::isMainThread();
    // The returned value is kept and handed back after the loop, so the setting does not stay
    // changed by the drag.
    const bool coalescing = main ? ZQSetMouseCoalescingEnabled(true) : false;

    bool moved = false;
    bool dragged = false;
    std::optional<ZQEvent> last;
    ZQEvent latest = mouseDown;
    // The drop is carried out before the up handler runs, so a move undo group opened by earlier
    // steps is still open while a drop performed as a move removes the graphics.
    const auto dragOut = [&](const ZQEvent& e) {
        drag.resumePurging();
        beginDragSelectedGraphicsInViewEvent(editor.orderedSelectedGraphics(), editor, e);
        drag.openGate();
        canvasEditorMouseUp(editor, e);
    };
    for (;;) {
        ZQEventSource* source = eventSource().get();
        std::optional<ZQEvent> e =
            source ? source->nextEventMatchingMaskUntilDateInModeDequeue(ZQAnyEventMask, pollSeconds,
                                                                         ZQRunLoopMode::Default, true)
                   : std::nullopt;
        if (!e) {
            if (!source || !sourceMayWait(source)) {
                // Nothing more will come (no window, a dry source): end as a release there.
                ZQEvent up = ZQEvent::make(ZQEventType::LeftMouseUp, latest.locationInWindow, latest.modifierFlags);
                up.synthetic = true;
                e = up;
            } else {
                if (last)
                    moved = true; // the overlay has no scroll view to follow
                continue;
            }
        }
        // Every event is remembered, even one ignored below, so that a made-up release carries the
        // newest position and modifiers.
        latest = *e;
        if (e->type == ZQEventType::LeftMouseUp) {
            drag.openGate();
            canvasEditorMouseUp(editor, *e);
            break;
        }
        // The request takes events of any type off the queue, so other types arriving during the
        // gesture are consumed here without effect.
        if (e->type != ZQEventType::LeftMouseDragged)
            continue;
        // Measured from the press, not from the previous event, and never reset. With a slop of
        // 10, a wander of (6, 8) is exactly 10 and still a click, while (8, 8) is about 11.3 and a
        // drag. Only the return value depends on it; the graphic follows the pointer within the
        // slop too.
        const QPointF wandered = e->locationInWindow - mouseDown.locationInWindow;
        if (e->hasOption() || std::hypot(wandered.x(), wandered.y()) > clickSlop())
            dragged = true;
        drag.closeGate();
        if (e->hasOption()) {
            // Drag-and-drop belongs to the main thread; elsewhere the event is skipped and the
            // loop goes on.
            if (!main)
                continue;
            dragOut(*e);
            break;
        }
        last = e;
        const Point p = editor.convertPointFromWindow(e->locationInWindow);
        if (platform::containsPoint(editor.canvasFrame(), p)) {
            canvasEditorMouseDragged(editor, *e);
            moved = true;
        } else {
            if (!main)
                continue;
            // The steps already made are taken back first, so graphics that the drop leaves on the
            // page stand where the gesture found them.
            for (std::size_t i = 0; i < ordered.size(); ++i)
                ordered[i]->setFrameOrigin(origins[i]);
            dragged = true;
            dragOut(*e);
            break;
        }
    }
    if (main)
        ZQSetMouseCoalescingEnabled(coalescing);
    // Purging is switched on again first; then the thumbnail is dropped once for the whole move
    // instead of at each step.
    drag.resumePurging();
    if (moved)
        page->purgeThumbnail();
    return !dragged;
}

// Each step works out an absolute target from the pointer and the grab offset, so skipped or
// merged motions leave no accumulated error. Without a live target it does nothing.
void ZQSelectionTool::canvasEditorMouseDragged(ZQCanvasEditor& editor, const ZQEvent& event)
{
    const std::shared_ptr<ZQGraphic> tracking = TrackingGraphic_.lock();
    if (!tracking)
        return;
    // Runs once a gesture, on the first step, so that the up handler restores the options from
    // before the drag and not the reduced ones.
    if (!Tracking_) {
        Tracking_ = true;
        editor.saveRenderingOptions();
        editor.setImageInterpolation(1);
        editor.setShouldAntialias(false);
        // A large selection moves as one picture until the button goes up.
        if (platform::isMainThread() && editor.selectedGraphics().size() >= 2)
            editor.beginDraggedPicture(*tracking);
    }
    const Point q = editor.convertPointToCanvas(editor.convertPointFromWindow(event.locationInWindow));
    Point target{q.x - TrackingOffset_.x, q.y - TrackingOffset_.y};
    // Only the leading graphic's origin is snapped. The others get the same delta, so the spacing
    // within the selection is kept even when they lie off the grid.
    if (editor.snapsToGrid())
        target = editor.snapsPointToGrid(target);
    const Point origin = tracking->drawingFrameInCanvas().origin;
    const platform::Size delta{target.x - origin.x, target.y - origin.y};
    bool firstMove = false;
    // A step that moves nothing opens no group, so a drag without displacement leaves no empty
    // undo step.
    if ((delta.width != 0 || delta.height != 0) && !moveUndoGroupOpen) {
        if (platform::UndoManager* undo = editor.undoManager()) {
            undo->beginUndoGrouping();
            moveUndoGroupOpen = true;
            firstMove = true;
        }
    }
    // The drag's first move records where each graphic was, which is where its undo puts it
    // back; the later moves record nothing, so that a drag costs one record a graphic rather
    // than one a graphic and motion.
    std::optional<platform::UndoRegistrationPause> laterMove;
    // The pause lasts until the function returns and so covers the move below. That is why it is
    // declared outside this condition.
    if (moveUndoGroupOpen && !firstMove)
        laterMove.emplace(editor.undoManager());
    if (platform::isMainThread() && editor.selectedGraphics().size() >= 2)
        editor.moveGraphicsBy(editor.selectedGraphics(), delta);
    else
        editor.moveGraphicsBy({tracking}, delta);
}

void ZQSelectionTool::canvasEditorMouseUp(ZQCanvasEditor& editor, const ZQEvent&)
{
    // Without a move step no options were saved and no undo group was opened, so there is nothing
    // to end.
    if (!Tracking_)
        return;
    TrackingGraphic_.reset();
    Tracking_ = false;
    editor.endDraggedPicture();
    editor.restoreRenderingOptions();
    editor.setNeedsDisplay();
    if (moveUndoGroupOpen) {
        moveUndoGroupOpen = false;
        if (platform::UndoManager* undo = editor.undoManager())
            undo->endUndoGrouping();
    }
}

// Takes the graphics out of their present parents, so a caller that wants the originals to stay
// must pass copies.
std::shared_ptr<ZQGraphic> ZQSelectionTool::groupGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    Rect frame;
    for (const auto& g : graphics)
        frame = platform::unionRect(frame, g->drawingFrameInCanvas());
    if (graphics.empty())
        return nullptr;
    auto container = ZQGraphic::create<ZQGraphic>(frame);
    container->setKeepsAspectRatio(true);
    for (const auto& g : graphics) {
        const std::shared_ptr<ZQGraphic> keep = g;
        const Point o = g->frame().origin;
        g->removeFromSupergraphic();
        // Rebased to the container's origin: with the union at (10, 20), a graphic at (50, 60)
        // lands at (40, 40) inside it.
        g->setFrameOrigin(Point{o.x - frame.origin.x, o.y - frame.origin.y});
        container->addSubgraphic(g);
    }
    return container;
}

// The caller owns the returned object until it passes it on.
QMimeData* ZQSelectionTool::mimeDataForGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    // Every drag gets new ids; they tell the items of one drag apart and mean nothing outside.
    static std::atomic<std::uint32_t> counter{0};
    // One item for each graphic, in the same order. The first drag of three graphics in a process
    // gets ids 1, 2 and 3, the next drag of two gets 4 and 5.
    platform::PropertyList::Array pointers;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const std::uint32_t id = ++counter;
        platform::PropertyList::Data bytes(4);
        std::memcpy(bytes.data(), &id, 4);
        pointers.emplace_back(std::move(bytes));
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(ZQGraphicPboardType), graphicPboardData(graphics));
    const auto written = platform::serializePropertyList(platform::PropertyList(std::move(pointers)));
    mime->setData(QString::fromLatin1(ZQGraphicPointerPboardType), QByteArray::fromStdString(written.text));
    return mime;
}

void ZQSelectionTool::beginDragSelectedGraphicsInViewEvent(const std::vector<std::shared_ptr<ZQGraphic>>& graphics,
                                                           ZQCanvasEditor& editor, const ZQEvent&)
{
    // Stored before anything can fail, because the end handler reads this list on each way out.
    SelectedGraphics_ = graphics;
    QMimeData* mime = nullptr;
    QPixmap image;
    const bool made = platform::runGuarded("drag out", [&] {
        mime = mimeDataForGraphics(graphics);
        std::vector<std::shared_ptr<ZQGraphic>> copies;
        // The thumbnail is made from copies, since grouping the originals would remove them from
        // the page before the drop is decided.
        for (const auto& g : graphics)
            copies.push_back(g->copyWithZone());
        if (auto container = groupGraphics(copies)) {
            const QImage thumbnail = container->graphicThumbnail();
            QImage faded(thumbnail.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter painter(&faded);
            painter.setOpacity(0.6);
            painter.drawImage(0, 0, thumbnail);
            painter.end();
            image = QPixmap::fromImage(faded);
        }
    });
    // The failure may have come before or after the mime data was built; deleting null is
    // harmless. Ending with None clears the stored list and keeps the graphics.
    if (!made) {
        delete mime;
        draggedImageEndedAtOperation(DragOperation::None);
        return;
    }
    // The grab offset is in canvas units, so the scale turns it into view units: (20, 30) at scale
    // 2 becomes (40, 60). Fractions are cut off.
    const QPoint hotSpot(int(TrackingOffset_.x * editor.scale()), int(TrackingOffset_.y * editor.scale()));
    DragOperation result = DragOperation::None;
    {
        // A destination in this process places the drop by the image's bottom-left corner.
        const double imageHeight = image.isNull() ? 0.0 : image.height() / image.devicePixelRatio();
        // For an image 200 pixels high at a device pixel ratio of 2 the height is 100, so a hot
        // spot of (40, 60) gives the offset (-40, 40). It is in force only for the length of this
        // block.
        const ZQDraggedImageOffsetScope offset(mime, QPointF(-hotSpot.x(), imageHeight - hotSpot.y()));
        result = dragPerformer_ ? dragPerformer_(editor, mime, image, hotSpot)
                                : performWithQDrag(editor, mime, image, hotSpot);
    }
    // A custom performer only borrows the mime data, whereas the default one has handed it to the
    // QDrag.
    if (dragPerformer_)
        delete mime;
    draggedImageEndedAtOperation(result);
}

void ZQSelectionTool::draggedImageEndedAtOperation(DragOperation operation)
{
    // The member is emptied before any graphic is touched, whatever the result, so the tool keeps
    // no reference to graphics after the drag.
    const auto graphics = std::move(SelectedGraphics_);
    SelectedGraphics_.clear();
    if (operation != DragOperation::Move)
        return;
    for (const auto& g : graphics)
        g->enableErase();
    for (const auto& g : graphics)
        g->removeFromSupergraphic();
}

void ZQSelectionTool::scheduleOpenURL(const std::shared_ptr<ZQGraphic>& graphic, int delayMs)
{
    if (PendingOpenURL_)
        PendingOpenURL_->stop();
    // Replacing the timer destroys the old one together with its connection, so at most one link
    // is waiting.
    PendingOpenURL_ = std::make_unique<QTimer>();
    PendingOpenURL_->setSingleShot(true);
    // Held weakly: if the graphic is gone when the timer fires, nothing is opened.
    pendingOpenURLGraphic_ = graphic;
    QTimer* timer = PendingOpenURL_.get();
    QObject::connect(timer, &QTimer::timeout, [this, timer] { openURL(timer); });
    timer->start(delayMs);
}

// A single-shot timer that has fired still exists but is no longer active, so the pointer alone
// would not tell.
bool ZQSelectionTool::hasPendingOpenURL() const { return PendingOpenURL_ && PendingOpenURL_->isActive(); }

void ZQSelectionTool::openURL(QTimer* timer)
{
    std::shared_ptr<ZQGraphic> graphic;
    // Only the current timer may use the stored graphic; null or a replaced timer opens nothing.
    if (timer && timer == PendingOpenURL_.get())
        graphic = pendingOpenURLGraphic_.lock();
    if (!graphic)
        return;
    const QUrl url = graphic->URL();
    const QString scheme = url.scheme().toLower();
    // A link with any other scheme, file for example, or with none at all, ends here with a
    // warning and never reaches the desktop.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        platform::log::warning("Not opening a link of scheme \"" + scheme.toStdString() + "\": "
                               + url.toDisplayString().toStdString());
        return;
    }
    platform::Services::get<platform::LinkOpener>().openURL(url);
}

} // namespace quillray
