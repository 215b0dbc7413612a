// The picture of a large selection that follows a drag of it.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQGraphicLayer.h"

#include "platform/foundation/MainThread.h"

#include <QPainter>

#include <cmath>
#include <typeinfo>

namespace quillray {

using platform::Point;
using platform::Rect;

bool ZQCanvasEditor::drawsGraphic(const ZQGraphic* graphic) const
{
    return ZQCanvasView::drawsGraphic(graphic) && !(dragged_ && dragged_->graphics.count(graphic));
}

bool ZQCanvasEditor::beginDraggedPicture(ZQGraphic& tracking)
{
    if (dragged_ || !platform::isMainThread() || !canvas() || growingStroke() || !isVisible())
        return false;
    const auto& selection = selectedGraphics();
    if (selection.size() < draggedPictureMinimum || !isGraphicSelected(&tracking))
        return false;
    // The page draws nothing of its own over its graphics (a plain root graphic, no shade).
    ZQGraphic* root = canvas()->contentGraphic();
    if (!root || typeid(*root) != typeid(ZQGraphic) || !platform::isEmpty(canvas()->shadeRect()))
        return false;
    // Drawn over the rest, the selection must lie above it: from the lowest selected graphic
    // up, every one is selected, and every selected one is on the top level and moves.
    const auto children = root->subgraphics();
    std::size_t above = 0;
    bool reached = false;
    for (const auto& child : children) {
        const bool selected = isGraphicSelected(child.get());
        if (reached && !selected)
            return false;
        reached = reached || selected;
        above += selected ? 1 : 0;
    }
    if (above != selection.size())
        return false;
    Rect reach;
    Rect pageArea;
    for (const auto& g : selection) {
        if (!shouldMoveGraphic(g.get()))
            return false;
        const OverlayReach r = overlayReachOfGraphic(*g);
        if (r.anywhere)
            return false;
        reach = platform::unionRect(reach, r.rect);
        pageArea = platform::unionRect(pageArea, g->invalidRectInCanvas());
    }

    auto picture = std::make_unique<DraggedPicture>();
    const qreal ratio = devicePixelRatioF();
    picture->image = QImage(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
                            QImage::Format_ARGB32_Premultiplied);
    if (picture->image.isNull())
        return false;
    picture->image.setDevicePixelRatio(ratio);
    picture->image.fill(Qt::transparent);
    {
        QPainter painter(&picture->image);
        // The graphics, as the page draws them now.
        painter.save();
        const Rect page{{0, 0}, canvas()->size()};
        const Rect shown = platform::intersection(transformRectToCanvas(bounds()), page);
        painter.setTransform(transform().toQTransform(), true);
        painter.setClipRect(platform::toQRectF(shown), Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing, renderingOptions().antialias != 0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, renderingOptions().interpolation != 1);
        {
            const ZQLayerRedraw layers;
            for (const auto& child : children)
                if (isGraphicSelected(child.get()))
                    child->drawInViewClipRect(painter, this, shown);
        }
        painter.restore();
        // Their outlines and handles, as a paint of the whole view draws them.
        painter.setClipRect(platform::toQRectF(canvasFrame()), Qt::IntersectClip);
        HighlightClip clip;
        const std::function<bool(const Rect&)> everywhere = [](const Rect& r) { return !platform::isEmpty(r); };
        for (const auto& g : selection)
            drawOverlayOfGraphic(painter, *g, clip, everywhere);
    }
    for (const auto& g : selection)
        picture->graphics.insert(g.get());
    picture->tracking = tracking.sharedSelf();
    picture->start = convertPointFromCanvas(tracking.drawingFrameInCanvas().origin);
    picture->reach = platform::insetBy(reach, -1, -1);
    dragged_ = std::move(picture);
    // The page's image is drawn again there without them.
    markCanvasRect(pageArea);
    return true;
}

Rect ZQCanvasEditor::draggedPictureArea() const
{
    if (!dragged_)
        return Rect{};
    const auto tracking = dragged_->tracking.lock();
    if (!tracking)
        return dragged_->reach;
    const Point now = convertPointFromCanvas(tracking->drawingFrameInCanvas().origin);
    Rect r = dragged_->reach;
    r.origin = Point{r.origin.x + std::round(now.x - dragged_->start.x), r.origin.y + std::round(now.y - dragged_->start.y)};
    return r;
}

void ZQCanvasEditor::drawDraggedPicture(QPainter& painter, const Rect& dirtyRect)
{
    const Rect area = draggedPictureArea();
    if (!platform::intersects(area, dirtyRect))
        return;
    const QPointF offset(area.origin.x - dragged_->reach.origin.x, area.origin.y - dragged_->reach.origin.y);
    painter.save();
    painter.setClipRect(platform::toQRectF(canvasFrame()), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(offset, dragged_->image);
    painter.restore();
}

void ZQCanvasEditor::endDraggedPicture()
{
    if (!dragged_)
        return;
    const CoalescedMarks marks(*this);
    // The page's observers hear where the graphics moved quietly were and are (this view draws
    // them anew below).
    if (ZQCanvas* page = canvas(); page && page->isUpdateEnabled())
        for (const auto& [graphic, before] : dragged_->movedQuietly)
            if (graphic->canvas() == page) {
                page->invalidateGraphicWithRect(graphic.get(), before);
                page->invalidateGraphic(graphic.get());
            }
    const Rect shownAt = draggedPictureArea();
    Rect pageArea;
    for (const auto& g : selectedGraphics())
        if (dragged_->graphics.count(g.get()))
            pageArea = platform::unionRect(pageArea, g->invalidRectInCanvas());
    for (const auto& [graphic, before] : dragged_->movedQuietly)
        pageArea = platform::unionRect(pageArea, before);
    dragged_.reset();
    overlayReach_.clear();
    cursorRectsChanged();
    // The graphics, their outlines and handles drawn exactly where they are now.
    setNeedsDisplayOverPageInRect(shownAt);
    setNeedsDisplayOverPageInRect(drawingFrameOfUnionrect(unionRectOfSelectionInView()));
    markCanvasRect(pageArea);
}

} // namespace quillray
