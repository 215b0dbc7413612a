// The growing stroke: drawn from an image of its own while it grows, out of the page's image.
#include "annotation/editor/ZQCanvasView.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQPathGraphic.h"

#include <QPainter>

namespace quillray {

using platform::BezierPath;
using platform::Rect;

bool ZQCanvasView::beginGrowingStroke(const ZQGraphic& graphic)
{
    endGrowingStroke();
    const auto* path = dynamic_cast<const ZQPathGraphic*>(&graphic);
    // A shade lies over the page's graphics: a stroke drawn apart would lie over it.
    if (!path || !path->drawsAsPlainStroke() || width() <= 0 || height() <= 0
        || (canvas_ && !platform::isEmpty(canvas_->shadeRect())))
        return false;
    growingImage_.setGeometry(size(), devicePixelRatioF());
    growingImage_.clear();
    BezierPath attributes;
    attributes.setLineWidth(path->strokeWidth());
    attributes.setLineCapStyle(platform::LineCapStyle::Round);
    attributes.setLineJoinStyle(platform::LineJoinStyle::Round);
    growingPen_ = attributes.strokePen(path->strokeColor()->toQColor());
    growing_ = &graphic;
    growingArea_ = QRect();
    return true;
}

void ZQCanvasView::growStroke(const BezierPath& canvasSegment)
{
    if (!growing_ || canvasSegment.elementCount() < 2)
        return;
    const float margin = float(growingPen_.widthF() / 2 + 1);
    const Rect dirty = platform::intersection(
        transformRectFromCanvas(platform::insetBy(canvasSegment.bounds(), -margin, -margin)),
        platform::intersection(bounds(), canvasFrame()));
    recordMark(dirty);
    if (platform::isEmpty(dirty))
        return;
    const QRect area = platform::toQRectF(dirty).toAlignedRect();
    const QRectF frame = platform::toQRectF(canvasFrame());
    const QTransform toView = transform().toQTransform();
    const QPainterPath piece = canvasSegment.toQPainterPath();
    growingImage_.paint(
        QRegion(area), [](const QRect&) { return true; },
        [&](QPainter& painter, const QRect&) {
            painter.setClipRect(frame, Qt::IntersectClip);
            painter.setTransform(toView, true);
            painter.setRenderHint(QPainter::Antialiasing, options_.antialias != 0);
            // Pieces overlap at their joins: a pixel covered twice keeps the colour, so a
            // translucent stroke is as even as one stroked whole.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.strokePath(piece, growingPen_);
        },
        true);
    growingArea_ |= area;
    update(area);
}

void ZQCanvasView::endGrowingStroke()
{
    if (!growing_)
        return;
    growing_ = nullptr;
    growingImage_.clear();
    if (!growingArea_.isEmpty()) {
        const QRect area = growingArea_;
        growingArea_ = QRect();
        setNeedsDisplayInRect(platform::fromQRectF(QRectF(area)));
    }
}

void ZQCanvasView::drawGrowingStroke(QPainter& painter, const QRect& area)
{
    if (!growing_)
        return;
    const QRect r = area & growingArea_;
    if (!r.isEmpty())
        growingImage_.draw(painter, r);
}

} // namespace quillray
