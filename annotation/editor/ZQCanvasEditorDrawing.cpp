// Drawing over the page, the editor's invalidation, cursor rectangles and command validation.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"

#include "platform/foundation/MainThread.h"

#include <QPainter>
#include <QPalette>
#include <QPointer>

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

void ZQCanvasEditor::drawOverPage(QPainter& painter, const Rect& dirtyRect)
{
    painter.save();
    painter.setClipRect(platform::toQRectF(canvasFrame()), Qt::IntersectClip);
    const auto selection = m_SelectedGraphics;
    for (const auto& g : selection) {
        if (m_DrawFocusRingOnSelectedGraphic && shouldDrawFocusRingOnGraphic(g.get()))
            drawSelectionHighlightForGraphic(painter, g.get());
        for (const auto& handle : handlesForGraphic(g.get()))
            if (handle)
                handle->drawInViewForGraphic(painter, *this, *g);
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

void ZQCanvasEditor::drawSelectionHighlightForGraphic(QPainter& painter, ZQGraphic* graphic)
{
    if (!graphic)
        return;
    BezierPath outline = drawingBoundsOfGraphicInView(graphic);
    outline.setLineWidth(1);
    outline.setLineDash({5, 5}, 0);
    painter.save();
    if (ZQGraphic* parent = graphic->supergraphic())
        painter.setClipPath(drawingBoundsOfGraphicInView(parent).toQPainterPath(), Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outline.strokePen(Qt::black));
    painter.drawPath(outline.toQPainterPath());
    painter.restore();
}

void ZQCanvasEditor::drawSelectionHighlightForAllSelectedGraphics(QPainter& painter)
{
    BezierPath outline = BezierPath::withRect(unionRectForGraphics(m_SelectedGraphics));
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
        resetCursorRects();
    }
}

void ZQCanvasEditor::invalidateSelectedGraphicsHighlight()
{
    if (!m_DrawFocusRingOnSelectedGraphic)
        return;
    const auto selection = m_SelectedGraphics;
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
    cursorRects_.clear();
    const auto selection = m_SelectedGraphics;
    for (const auto& g : selection)
        for (const auto& handle : handlesForGraphic(g.get()))
            if (handle)
                handle->resetCursorRectsInViewForGraphic(*this, *g);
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
    const std::size_t selected = m_SelectedGraphics.size();
    ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
    const std::size_t topLevel = root ? root->subgraphicCount() : 0;
    auto anyIndex = [&](auto test) {
        if (!root)
            return false;
        for (const auto& g : m_SelectedGraphics)
            if (g->supergraphic() == root)
                if (auto index = root->indexOfSubgraphic(g.get()); index && test(*index))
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
        for (const auto& g : m_SelectedGraphics)
            if (dynamic_cast<const ZQGroupGraphic*>(g.get()) && !g->clonerState()
                && g->subgraphicCount() >= 2)
                return true;
        return false;
    case A::StartEditingTextGraphic:
        return selected == 1 && m_SelectedGraphics.front()->isEditable();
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
