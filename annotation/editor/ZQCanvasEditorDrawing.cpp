// Drawing over the page, the editor's invalidation, cursor rectangles and command validation.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"

#include "platform/foundation/MainThread.h"

#include <QPainter>
#include <QPalette>
#include <QPointer>

#include <cmath>
#include <optional>

namespace quillray {

using platform::BezierPath;
using platform::Rect;

namespace {
// Room a focus ring's redraw leaves around the outline.
constexpr float focusRingMargin = 4;
} // namespace

void ZQCanvasEditor::drawRect(QPainter& painter, const Rect& dirtyRect)
{
    ZQCanvasView::drawRect(painter, dirtyRect);
    drawOverPage(painter, dirtyRect);
}

void ZQCanvasEditor::drawOverlayOfGraphic(QPainter& painter, ZQGraphic& g, HighlightClip& clip,
                                          const std::function<bool(const Rect&)>& shows, const OverlayReach* reach)
{
    if (m_DrawFocusRingOnSelectedGraphic
        && shows(reach ? reach->frame : viewRectOfGraphic(g))
        && shouldDrawFocusRingOnGraphic(&g))
        drawSelectionHighlightForGraphic(painter, &g, clip);
    std::size_t kept = 0; // the next kept square
    for (const auto& handle : handlesForGraphic(&g)) {
        if (!handle)
            continue;
        // The kept square of the same handle.
        if (reach && kept < reach->squares.size() && reach->squares[kept].first == handle) {
            const auto& [box, square] = reach->squares[kept++];
            if (shows(square))
                box->drawInSquare(painter, square);
            continue;
        }
        // A box handle draws in its square; any other may draw where it likes.
        if (auto* box = dynamic_cast<ZQBoxGraphicHandle*>(handle.get())) {
            const Rect square = box->handleRectInViewForGraphic(*this, g);
            if (shows(square))
                box->drawInSquare(painter, square);
            continue;
        }
        handle->drawInViewForGraphic(painter, *this, g);
    }
}

void ZQCanvasEditor::drawOverPage(QPainter& painter, const Rect& dirtyRect)
{
    if (dragged_)
        drawDraggedPicture(painter, dirtyRect);
    painter.save();
    painter.setClipRect(platform::toQRectF(canvasFrame()), Qt::IntersectClip);
    const auto& selection = selectedGraphics();
    // What lies outside the area painted is passed over: a large selection costs the outlines
    // and handles that are painted, not all of them. A paint of scattered parts (a change to
    // some graphics of a large selection) is told apart from one of their bounding box.
    const Rect area = platform::insetBy(dirtyRect, -2, -2);
    const QRegion* parts = paintedRegion();
    if (parts && parts->rectCount() <= 1)
        parts = nullptr;
    const auto shows = [&](const Rect& r) {
        if (!platform::intersects(r, area))
            return false;
        return !parts || parts->intersects(platform::toQRectF(platform::insetBy(r, -2, -2)).toAlignedRect());
    };
    const platform::AffineTransform t = transform();
    if (!(overlayReachTransform_ == t) || overlayReach_.size() > selection.size()) {
        overlayReach_.clear();
        overlayReachTransform_ = t;
    }
    // A dragged picture holds the selection's outlines and handles.
    const std::size_t drawn = dragged_ ? 0 : selection.size();
    for (std::size_t i = overlayReach_.size(); i < drawn; ++i)
        overlayReach_.push_back(overlayReachOfGraphic(*selection[i]));
    HighlightClip clip;
    const std::function<bool(const Rect&)> showsHere = shows;
    // A graphic whose outline and handles reach into a painted part has its pieces tested
    // against the area alone: the paint is clipped to the parts anyway.
    const std::function<bool(const Rect&)> inArea = [&area](const Rect& r) { return platform::intersects(r, area); };
    for (std::size_t i = 0; i < drawn; ++i) {
        const bool anywhere = overlayReach_[i].anywhere;
        if (!anywhere && !shows(overlayReach_[i].rect))
            continue;
        drawOverlayOfGraphic(painter, *selection[i], clip, anywhere ? showsHere : inArea, &overlayReach_[i]);
    }
    painter.restore();

    if (!platform::isEmpty(MarqueeRect_) && platform::intersects(MarqueeRect_, dirtyRect)) {
        const Rect band = platform::insetBy(MarqueeRect_, 2, 2);
        if (!platform::isEmpty(band)) {
            QColor color = palette().color(QPalette::Highlight);
            painter.save();
            QColor fill = color;
            fill.setAlphaF(0.3f);
            painter.fillRect(platform::toQRectF(band), fill);
            painter.setPen(QPen(color, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(platform::toQRectF(band));
            painter.restore();
        }
    }
    if (lassoPath_ && !lassoPath_->isEmpty()) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(lassoPath_->strokePen(platform::Color::orange().toQColor()));
        painter.drawPath(lassoPath_->toQPainterPath());
        painter.restore();
    }
    drawAnchorMarker(painter);
}

ZQCanvasEditor::OverlayReach ZQCanvasEditor::overlayReachOfGraphic(ZQGraphic& graphic)
{
    // As the paint asks: the outline's drawing frame and each box handle's square.
    const Rect frame = viewRectOfGraphic(graphic);
    OverlayReach reach{frame, false, {}, frame};
    for (const auto& handle : handlesForGraphic(&graphic)) {
        if (!handle)
            continue;
        auto box = std::dynamic_pointer_cast<ZQBoxGraphicHandle>(handle);
        if (!box) {
            reach.anywhere = true;
            reach.squares.clear();
            break;
        }
        const Rect square = box->handleRectInViewForGraphic(*this, graphic);
        reach.squares.emplace_back(std::move(box), square);
        reach.rect = platform::unionRect(reach.rect, square);
    }
    return reach;
}

void ZQCanvasEditor::drawSelectionHighlightForGraphic(QPainter& painter, ZQGraphic* graphic)
{
    HighlightClip clip;
    drawSelectionHighlightForGraphic(painter, graphic, clip);
}

namespace {

// The rectangle, in device pixels, that a closed path of straight lines traces when the
// painter only shifts it and it runs along the axes.
std::optional<QRectF> deviceAxisRect(const QPainter& painter, const QPainterPath& path)
{
    const QTransform m = painter.deviceTransform();
    if (m.type() > QTransform::TxTranslate || path.elementCount() < 4 || path.elementCount() > 5)
        return std::nullopt;
    const QRectF box = path.boundingRect();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo() || (e.x != box.left() && e.x != box.right()) || (e.y != box.top() && e.y != box.bottom()))
            return std::nullopt;
    }
    // Four corners in turn: every side runs along one axis.
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element a = path.elementAt(i - 1), b = path.elementAt(i);
        if (a.x != b.x && a.y != b.y)
            return std::nullopt;
    }
    return box.translated(m.dx(), m.dy());
}

// The same rectangle when its sides lie on whole device pixels (clipping to it then leaves
// the same pixels as clipping to the path), in the painter's coordinates.
std::optional<QRect> wholePixelRect(const QPainter& painter, const QRectF& device)
{
    if (device.left() != std::round(device.left()) || device.top() != std::round(device.top())
        || device.width() != std::round(device.width()) || device.height() != std::round(device.height()))
        return std::nullopt;
    const QTransform m = painter.deviceTransform();
    return device.translated(-m.dx(), -m.dy()).toRect();
}

// The outline of a graphic that nothing turns or flips, it and its parents alike: the view
// rectangle of its drawing frame; none for any other, whose outline is mapped as a path.
std::optional<Rect> upright(const ZQCanvasEditor& editor, const ZQGraphic& graphic)
{
    for (const ZQGraphic* g = &graphic; g; g = g->supergraphic())
        if (g->angle() != 0 || g->flippedHorizontally() || g->flippedVertically())
            return std::nullopt;
    return editor.viewRectOfGraphic(graphic);
}

// That rectangle traced as a rectangle path is (from the top-left corner along the top).
QPainterPath rectanglePath(const Rect& r)
{
    QPainterPath path;
    path.moveTo(platform::minX(r), platform::minY(r));
    path.lineTo(platform::maxX(r), platform::minY(r));
    path.lineTo(platform::maxX(r), platform::maxY(r));
    path.lineTo(platform::minX(r), platform::maxY(r));
    path.closeSubpath();
    return path;
}

// Strokes the outline: a rectangle of a pixel or more each way, on a painter that only shifts,
// as a rectangle (the same pixels as its path, without making one); any other as its path
// (path() gives it).
template <typename Path>
void strokeOutline(QPainter& painter, const std::optional<Rect>& rectangle, const Path& path)
{
    if (rectangle && rectangle->size.width >= 1 && rectangle->size.height >= 1
        && painter.deviceTransform().type() <= QTransform::TxTranslate)
        painter.drawRect(QRectF(QPointF(platform::minX(*rectangle), platform::minY(*rectangle)),
                                QPointF(platform::maxX(*rectangle), platform::maxY(*rectangle))));
    else
        painter.drawPath(path());
}

// The outline's pen: black, one pixel, dashed five on, five off.
const QPen& ringPen()
{
    static const QPen pen = [] {
        BezierPath outline;
        outline.setLineWidth(1);
        outline.setLineDash({5, 5}, 0);
        return outline.strokePen(Qt::black);
    }();
    return pen;
}

} // namespace

void ZQCanvasEditor::drawSelectionHighlightForGraphic(QPainter& painter, ZQGraphic* graphic, HighlightClip& clip)
{
    if (!graphic)
        return;
    const std::optional<Rect> rectangle = upright(*this, *graphic);
    // The path is made only when it is drawn as one.
    std::optional<QPainterPath> path;
    const auto outline = [&]() -> const QPainterPath& {
        if (!path)
            path = rectangle ? rectanglePath(*rectangle) : drawingBoundsOfGraphicInView(graphic).toQPainterPath();
        return *path;
    };
    bool clipped = false;
    if (ZQGraphic* parent = graphic->supergraphic()) {
        // The graphics of one parent share its clip, worked out once.
        if (clip.parent != parent) {
            clip.parent = parent;
            clip.path = drawingBoundsOfGraphicInView(parent).toQPainterPath();
            clip.device = deviceAxisRect(painter, clip.path);
            clip.rect = clip.device ? wholePixelRect(painter, *clip.device) : std::nullopt;
        }
        // An outline well inside its parent's rectangle (a graphic on the page, away from its
        // edge) loses nothing to the clip, which is then left out.
        const QTransform m = painter.deviceTransform();
        const QRectF bounds = rectangle
            ? QRectF(QPointF(platform::minX(*rectangle), platform::minY(*rectangle)),
                     QPointF(platform::maxX(*rectangle), platform::maxY(*rectangle)))
            : outline().boundingRect();
        const QRectF stroked = bounds.translated(m.dx(), m.dy()).adjusted(-2, -2, 2, 2);
        const bool inside = clip.device && m.type() <= QTransform::TxTranslate
            && clip.device->adjusted(2, 2, -2, -2).contains(stroked);
        clipped = !inside;
    }
    if (!clipped) {
        const QPen pen = painter.pen();
        const QBrush brush = painter.brush();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(ringPen());
        strokeOutline(painter, rectangle, outline);
        painter.setPen(pen);
        painter.setBrush(brush);
        return;
    }
    painter.save();
    if (clip.rect)
        painter.setClipRect(*clip.rect, Qt::IntersectClip);
    else
        painter.setClipPath(clip.path, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ringPen());
    strokeOutline(painter, rectangle, outline);
    painter.restore();
}

void ZQCanvasEditor::drawSelectionHighlightForAllSelectedGraphics(QPainter& painter)
{
    BezierPath outline = BezierPath::withRect(unionRectOfSelection());
    outline.setLineWidth(2);
    outline.setLineDash({5, 5}, 0);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outline.strokePen(palette().color(QPalette::Highlight)));
    painter.drawPath(outline.toQPainterPath());
    painter.restore();
}

void ZQCanvasEditor::invalidateGraphicNotification(const platform::Notification& n)
{
    ZQGraphic* const* graphic = n.get<ZQGraphic*>(ZQCanvas::GraphicKey);
    ZQGraphic* g = graphic ? *graphic : nullptr;
    if (g && !g->supergraphic())
        unselectGraphic(g);
    if (g && g == m_EditingGraphic.get()) {
        if (g->supergraphic())
            updateEditorSize();
        else
            endEditing();
    }
    ZQCanvasView::invalidateGraphicNotification(n);
}

void ZQCanvasEditor::invalidateGraphic(ZQGraphic* graphic)
{
    if (!platform::isMainThread()) {
        QPointer<ZQCanvasEditor> guard(this);
        auto keep = graphic ? graphic->sharedSelf() : nullptr;
        platform::postToMainThread([guard, keep] {
            if (guard)
                guard->invalidateGraphic(keep.get());
        });
        return;
    }
    // A graphic the dragged picture shows is not in the page's image; the picture's moves
    // are marked as a whole.
    if (dragged_ && graphic && dragged_->graphics.count(graphic))
        return;
    if (m_DrawFocusRingOnSelectedGraphic) {
        Rect r = transformRectFromCanvas(graphic ? graphic->invalidRectInCanvas() : Rect{});
        r = platform::intersection(r, canvasFrame());
        r = platform::intersection(r, bounds());
        if (!platform::isEmpty(r)) {
            setForceDrawCanvas(true);
            setNeedsDisplayInRect(platform::insetBy(r, -focusRingMargin, -focusRingMargin));
        }
    } else {
        ZQCanvasView::invalidateGraphic(graphic);
    }
    if (graphic && isGraphicSelected(graphic) && m_Delegate
        && m_Delegate->answers(ZQCanvasEditorDelegate::Operation::GraphicHandlesForGraphic)) {
        for (const auto& handle : handlesForGraphic(graphic))
            if (handle)
                handle->setNeedsDisplayInViewForGraphic(*this, *graphic);
        cursorRectsChanged();
    }
    // A selected graphic, or a group that may hold one, may have moved or changed its shape.
    if (graphic && (isGraphicSelected(graphic) || graphic->subgraphicCount() > 0))
        overlayReach_.clear();
}

void ZQCanvasEditor::invalidateSelectedGraphicsHighlight()
{
    if (!m_DrawFocusRingOnSelectedGraphic)
        return;
    const CoalescedMarks marks(*this);
    const auto selection = selectedGraphics();
    for (const auto& g : selection)
        invalidateGraphic(g.get());
}

void ZQCanvasEditor::invalidateHighlight(ZQGraphic* graphic)
{
    if (m_DrawFocusRingOnSelectedGraphic)
        invalidateGraphic(graphic);
}

void ZQCanvasEditor::setScale(float scale)
{
    if (scale == this->scale())
        return;
    ZQCanvasView::setScale(scale);
    endEditing();
}

void ZQCanvasEditor::setFrameSize(platform::Size size)
{
    if (QSize(int(std::lround(size.width)), int(std::lround(size.height))) == this->size())
        return;
    ZQCanvasView::setFrameSize(size);
    endEditing();
}

void ZQCanvasEditor::resetCursorRects()
{
    // Told from outside (a new tool, a new colour): the handles may be others now.
    overlayReach_.clear();
    cursorRectsChanged();
}

void ZQCanvasEditor::cursorRectsChanged()
{
    cursorRects_.clear();
    cursorRectsStale_ = true;
}

const std::vector<ZQCanvasEditor::CursorRect>& ZQCanvasEditor::cursorRects() const
{
    if (!cursorRectsStale_)
        return cursorRects_;
    auto* self = const_cast<ZQCanvasEditor*>(this);
    self->cursorRectsStale_ = false;
    self->cursorRects_.clear();
    const auto selection = selectedGraphics();
    for (const auto& g : selection)
        for (const auto& handle : self->handlesForGraphic(g.get()))
            if (handle)
                handle->resetCursorRectsInViewForGraphic(*self, *g);
    return cursorRects_;
}

void ZQCanvasEditor::addCursorRect(const Rect& viewRect, const QCursor& cursor)
{
    cursorRects_.push_back(CursorRect{viewRect, cursor});
}

void ZQCanvasEditor::focusInEvent(QFocusEvent* event)
{
    invalidateSelectedGraphicsHighlight();
    updateSelectFontWithGraphic(nullptr);
    ZQCanvasView::focusInEvent(event);
}

void ZQCanvasEditor::focusOutEvent(QFocusEvent* event)
{
    invalidateSelectedGraphicsHighlight();
    ZQCanvasView::focusOutEvent(event);
}

bool ZQCanvasEditor::validateUserInterfaceItem(ZQUserInterfaceAction action) const
{
    using A = ZQUserInterfaceAction;
    const std::size_t selected = selectedGraphics().size();
    ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
    const std::size_t topLevel = root ? root->subgraphicCount() : 0;
    // Whether a selected top-level graphic stands at an index that passes the test: one pass
    // over the page's children.
    auto anyIndex = [&](auto test) {
        if (!root || selected == 0)
            return false;
        const auto children = root->subgraphics();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (isGraphicSelected(children[i].get()) && test(i))
                return true;
        return false;
    };
    switch (action) {
    case A::Paste:
        return pasteboardHasGraphic();
    case A::Cut:
    case A::Copy:
    case A::Delete:
    case A::Duplicate:
    case A::FlippedHorizontally:
    case A::FlippedVertically:
    case A::RotateBy90DegreesClockwise:
    case A::RotateBy90DegreesCounterClockwise:
    case A::RotateBy45DegreesClockwise:
    case A::RotateBy45DegreesCounterClockwise:
        return !m_EditingGraphic && selected > 0;
    case A::SetTransparency:
        return false;
    case A::GroupSelection:
        return selected > 1;
    case A::UngroupSelection:
        for (const auto& g : selectedGraphics())
            if (dynamic_cast<const ZQGroupGraphic*>(g.get()) && !g->clonerState()
                && g->subgraphicCount() >= 2)
                return true;
        return false;
    case A::StartEditingTextGraphic:
        return selected == 1 && selectedGraphics().front()->isEditable();
    case A::BringSelectedGraphicsToFront:
    case A::BringSelectedGraphicsForward:
        return topLevel >= selected
            && anyIndex([&](std::size_t i) { return i < topLevel - selected; });
    case A::SendSelectedGraphicsToBack:
    case A::SendSelectedGraphicsBackward:
        return anyIndex([&](std::size_t i) { return i >= selected; });
    default:
        return ZQCanvasView::validateUserInterfaceItem(action);
    }
}

} // namespace quillray
