/*
 * Shows one page scaled and centred in a widget, keeping an image of the page so that painting an
 * unchanged area is a copy rather than a walk over its graphics. A paint event passes its region
 * to updateBacking, which has the image redrawn where needed; that work comes back through
 * drawImagePart to drawPage and drawCanvas. The image is then copied out, and the growing stroke
 * and a subclass's own drawing go on top. drawRect serves other painters, from the image or
 * afresh. The geometry methods rest on transform(), computed anew from scale, page size and widget
 * size, so changing one of those moves the whole page.
 */
#include "annotation/editor/ZQCanvasView.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"

#include <QBuffer>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QPainterPathStroker>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace quillray {

using platform::BezierPath;
using platform::Point;
using platform::Rect;
using platform::Size;

ZQCanvasView::ZQCanvasView(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent reads this attribute to choose its composition mode, so it has to agree with
    // drawsBackground_ from the start; setDrawsBackground changes the two together.
    setAttribute(Qt::WA_OpaquePaintEvent, drawsBackground_);
}

// The observers' callbacks capture this, so they go before any member does. Left to member
// destruction, pageImage_ and the other members declared after canvasObservers_ would be gone
// first.
ZQCanvasView::~ZQCanvasView() { canvasObservers_.clear(); }

// Gives an empty array for a null page or a side that is not above zero. The test is written as a
// negation so that a NaN side fails it too.
QByteArray ZQCanvasView::PDFDataOfCanvas(const std::shared_ptr<ZQCanvas>& canvas)
{
    QByteArray data;
    if (!canvas)
        return data;
    const Size size = canvas->size();
    if (!(size.width > 0 && size.height > 0))
        return data;
    ZQCanvasView view;
    // The fresh view has scale 1, so one canvas unit is one view unit. The size is rounded up
    // because a widget has whole sides: 595.3 x 841.9 gives 596 x 842.
    view.resize(int(std::ceil(size.width)), int(std::ceil(size.height)));
    view.setCanvas(canvas);
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter first and then the writer, so the PDF is complete in
        // data before it is returned. At 72 dots per inch one painter unit is one point, matching
        // the page size set in points.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(size.width, size.height), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // A PDF device is not one that drawsFromBacking accepts, so this goes through drawPage and
        // shapes are not copied from the pixel image.
        view.drawRect(painter, platform::makeRect(0, 0, size.width, size.height));
    }
    return data;
}

// ---- Page and geometry ----------------------------------------------------------------------

void ZQCanvasView::setCanvas(const std::shared_ptr<ZQCanvas>& canvas)
{
    if (canvas == canvas_)
        return;
    // Observers of the old page go before canvas_ changes, so that its notifications no longer
    // reach a view that shows another page.
    canvasObservers_.clear();
    canvas_ = canvas;
    // The grid files the old page's children by place and means nothing for the new page.
    subgraphicGrid_.reset();
    observeCanvas();
    updateScrollViewIfNeeded();
    setNeedsDisplay();
    emit canvasFrameChanged();
    // Sent last, with the view as sender, so that a listener asking the view finds the new page,
    // its frame and the scroll size already in place.
    platform::postNotification(ZQCanvas::DidChangeNotification, this);
}

// Each observer is bound to the address of the current page, which is why setCanvas has to drop
// them and call this again. Without a page nothing is observed.
void ZQCanvasView::observeCanvas()
{
    if (!canvas_)
        return;
    auto& center = platform::Services::get<platform::NotificationCenter>();
    const void* page = canvas_.get();
    canvasObservers_.push_back(center.addObserver(
        ZQCanvas::InvalidateGraphicNotification, page,
        [this](const platform::Notification& n) { invalidateGraphicNotification(n); }));
    canvasObservers_.push_back(center.addObserver(
        ZQCanvas::InvalidateRectNotification, page,
        [this](const platform::Notification& n) { invalidateRectNotification(n); }));
    canvasObservers_.push_back(center.addObserver(
        ZQCanvas::SizeDidChangeNotification, page,
        [this](const platform::Notification& n) { canvasSizeDidChange(n); }));
}

Rect ZQCanvasView::bounds() const
{
    return platform::makeRect(0, 0, float(width()), float(height()));
}

// Scales, then centres the page. A 600 x 800 page at scale 0.5 in a 500 x 400 view measures 300 x
// 400, so the offset is (100, 0). A page larger than the view gets a negative offset: 1200 wide in
// 1000 gives -100.
platform::AffineTransform ZQCanvasView::transform() const
{
    const Size canvasSize = canvas_ ? canvas_->size() : Size{};
    const float sw = canvasSize.width * scale_;
    const float sh = canvasSize.height * scale_;
    const float W = float(width());
    const float H = float(height());
    float ox = 0;
    float oy = 0;
    if (!(sw == W && sh == H)) {
        ox = (W - sw) / 2;
        oy = (H - sh) / 2;
    }
    return platform::AffineTransform(scale_, 0, 0, scale_, ox, oy);
}

Rect ZQCanvasView::canvasFrame() const
{
    if (!canvas_)
        return Rect{};
    return transformRectFromCanvas(Rect{{0, 0}, canvas_->size()});
}

Point ZQCanvasView::convertPointFromCanvas(Point p) const { return transform().transformPoint(p); }

Point ZQCanvasView::convertPointToCanvas(Point p) const
{
    // The inverse exists because the scale is above zero: it starts at 1 and setScale refuses
    // anything else.
    auto t = transform();
    t.invert();
    return t.transformPoint(p);
}

Size ZQCanvasView::convertSizeToCanvas(Size s) const
{
    auto t = transform();
    t.invert();
    return t.transformSize(s);
}

Rect ZQCanvasView::transformRectFromCanvas(const Rect& r) const
{
    return mapRectByScale(transform(), r);
}

// Undoes the transform by hand, which is enough as it holds only a scale and an offset. With scale
// 2 and offset 10, a view rectangle at x 30 and 40 wide becomes x 10 and 20 wide.
Rect ZQCanvasView::transformRectToCanvas(const Rect& r) const
{
    const auto t = transform();
    return platform::makeRect(float((r.origin.x - t.tx) / t.m11), float((r.origin.y - t.ty) / t.m22),
                              float(r.size.width / t.m11), float(r.size.height / t.m22));
}

Point ZQCanvasView::convertPointFromGraphic(Point p, const ZQGraphic* graphic) const
{
    // Without a graphic the point is taken to be in canvas coordinates already.
    const Point canvasPoint = graphic ? graphic->convertPointToGraphic(p, nullptr) : p;
    return convertPointFromCanvas(canvasPoint);
}

BezierPath ZQCanvasView::drawingBoundsOfGraphicInView(const ZQGraphic* graphic) const
{
    if (!graphic)
        return BezierPath();
    return transform().transformPath(graphic->boundingPathInCanvas());
}

Point ZQCanvasView::convertPointFromWindow(QPointF windowPoint) const
{
    const QWidget* top = window();
    // mapFrom and mapTo need an ancestor of the view; when the view is itself the top-level
    // widget, window and view coordinates are the same.
    if (top == this)
        return platform::fromQPointF(windowPoint);
    return platform::fromQPointF(mapFrom(top, windowPoint));
}

QPointF ZQCanvasView::convertPointToWindow(Point viewPoint) const
{
    const QWidget* top = window();
    if (top == this)
        return platform::toQPointF(viewPoint);
    return mapTo(top, platform::toQPointF(viewPoint));
}

QScrollArea* ZQCanvasView::enclosingScrollView() const
{
    // QScrollArea makes its widget a child of the viewport, so the area is the grandparent. Any
    // other parentage, or none, gives null.
    QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

Rect ZQCanvasView::visibleRect() const
{
    const Rect all = bounds();
    QScrollArea* area = enclosingScrollView();
    if (!area)
        return all;
    const QWidget* viewport = area->viewport();
    // The viewport's origin in view coordinates is the scroll position: a view moved up by 200
    // gives y 200. The intersection below cuts off what a viewport larger than the view would add.
    const QRect shown(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return platform::intersection(all, platform::fromQRectF(QRectF(shown)));
}

void ZQCanvasView::updateScrollViewIfNeeded()
{
    QScrollArea* area = enclosingScrollView();
    if (!area)
        return;
    const Rect frame = canvasFrame();
    const QSize content = area->viewport()->size();
    // The view is at least as large as the viewport, so a small page is centred in it, and grows
    // with the page so that the rest can be scrolled to. A viewport of 800 x 600 and a page frame
    // of 400 x 900.2 give 800 x 901.
    const int w = std::max(int(std::ceil(frame.size.width)), content.width());
    const int h = std::max(int(std::ceil(frame.size.height)), content.height());
    if (size() != QSize(w, h))
        resize(w, h);
}

void ZQCanvasView::setFrameSize(Size size)
{
    const QSize newSize(int(std::lround(size.width)), int(std::lround(size.height)));
    if (newSize == this->size())
        return;
    resize(newSize);
    // Inside a scroll area the size asked for may not stand: this sets it again from the page
    // frame and the viewport.
    updateScrollViewIfNeeded();
}

void ZQCanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The centring offset moves with the size: the page's image is made again.
    pageImage_.remake();
    emit canvasFrameChanged();
}

// ---- Scale and zoom -------------------------------------------------------------------------

void ZQCanvasView::setScale(float scale)
{
    // The lock is tested here, so it holds for each zoom command as well, since they all end in
    // this method.
    if (scale == scale_ || lockScale_)
        return;
    // The negated comparison also refuses NaN, and isfinite refuses infinity. Either would spoil
    // transform() and every conversion built on it.
    if (!(scale > 0) || !std::isfinite(scale)) {
        platform::log::warning("ZQCanvasView: refused a scale that is not positive");
        return;
    }
    // Every pixel of the page moves: the page's image changes as a whole, and only the
    // screen is marked here.
    const auto repaint = [this] {
        const Rect frame = canvasFrame();
        recordMark(frame);
        if (!platform::isEmpty(frame))
            update(platform::toQRectF(frame).toAlignedRect());
    };
    // Without the force flag, a pending stroke would make the next paint stop after the stroke and
    // leave the page undrawn at the new scale.
    forceDrawCanvas_ = true;
    // The frame is marked on both sides of the change, as the lambda asks canvasFrame() anew each
    // time. Zooming out from 600 wide to 300 needs the old frame marked, or its outer part would
    // stay on the screen; zooming in needs the new one.
    repaint();
    changeBackingScale(scale);
    repaint();
    // Has to follow the change of scale, because the scroll size comes from the page frame at that
    // scale.
    updateScrollViewIfNeeded();
    emit canvasFrameChanged();
}

void ZQCanvasView::zoomWithRatio(int tag)
{
    if (tag <= 0) {
        platform::log::warning("ZQCanvasView: refused a zoom ratio of 0 or below");
        return;
    }
    setScale(float(tag / 100.0));
}

// The two steps are not inverses of each other: in and then out takes 1.0 to 1.1 and then 0.99.
void ZQCanvasView::zoomIn() { setScale(float(double(scale_) * 1.1)); }
void ZQCanvasView::zoomOut() { setScale(float(double(scale_) * 0.9)); }

Size ZQCanvasView::availableSize(bool verticalScroller, bool horizontalScroller) const
{
    if (QScrollArea* area = enclosingScrollView()) {
        // Starts from the area's outer size less its frame, not from the viewport, whose size
        // depends on the scroll bars shown at the moment. The caller says which bars to allow room
        // for.
        const int frame = area->frameWidth() * 2;
        float w = float(area->width() - frame);
        float h = float(area->height() - frame);
        if (verticalScroller)
            w -= float(area->verticalScrollBar()->sizeHint().width());
        if (horizontalScroller)
            h -= float(area->horizontalScrollBar()->sizeHint().height());
        return Size{w, h};
    }
    // Outside a scroll area the visible part counts; a view that is not shown yet has none, and
    // its whole rectangle is used.
    QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        visible = rect();
    return Size{float(visible.width()), float(visible.height())};
}

void ZQCanvasView::zoomToPageWidth()
{
    const Size page = canvas_ ? canvas_->size() : Size{};
    Size avail = availableSize(false, false);
    float s = page.width == 0 ? 1.0f : avail.width / page.width;
    // Fitting the width may make the page too tall, and the vertical bar then takes some of that
    // width. A 600 x 800 page in 620 x 700 gives 1.033 and a height of 827, so with a bar 20 wide
    // the scale becomes 600 / 600 = 1.
    if (enclosingScrollView() && page.height * s > avail.height) {
        avail = availableSize(true, false);
        s = page.width == 0 ? 1.0f : avail.width / page.width;
    }
    setScale(s);
}

void ZQCanvasView::zoomToPageHeight()
{
    const Size page = canvas_ ? canvas_->size() : Size{};
    Size avail = availableSize(false, false);
    // A page side of zero gives scale 1 instead of a division by zero. An area too small for its
    // frame and bars can give a scale of zero or below, which setScale refuses.
    float s = page.height == 0 ? 1.0f : avail.height / page.height;
    if (enclosingScrollView() && page.width * s > avail.width) {
        avail = availableSize(false, true);
        s = page.height == 0 ? 1.0f : avail.height / page.height;
    }
    setScale(s);
}

void ZQCanvasView::zoomToFit()
{
    const Size page = canvas_ ? canvas_->size() : Size{};
    const Size avail = availableSize(false, false);
    const float sw = page.width == 0 ? 1.0f : avail.width / page.width;
    const float sh = page.height == 0 ? 1.0f : avail.height / page.height;
    // The smaller ratio lets both sides fit, so no room is kept for scroll bars: a 600 x 800 page
    // in 900 x 400 gives 1.5 and 0.5, and 0.5 is used.
    setScale(std::min(sw, sh));
}

bool ZQCanvasView::validateUserInterfaceItem(ZQUserInterfaceAction action) const
{
    if (action == ZQUserInterfaceAction::ZoomIn || action == ZQUserInterfaceAction::ZoomOut)
        return !lockScale_;
    return true;
}

// ---- Grid -----------------------------------------------------------------------------------

void ZQCanvasView::setShowGrid(bool show)
{
    if (show == showGrid_)
        return;
    showGrid_ = show;
    setNeedsDisplay();
}

void ZQCanvasView::setGridSize(Size size)
{
    if (size == gridSize_)
        return;
    // drawCanvas divides by both sides too when it counts its grid lines, so a zero or NaN side
    // must not get past here. The old size stays in force.
    if (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width)
        || !std::isfinite(size.height)) {
        platform::log::warning("ZQCanvasView: refused a grid size that is not positive");
        return;
    }
    gridSize_ = size;
    // A hidden grid leaves no pixel to change; setShowGrid marks the whole view when it is turned
    // on.
    if (showGrid_)
        setNeedsDisplay();
}

void ZQCanvasView::setGridColor(const platform::Color& color)
{
    if (color == gridColor_)
        return;
    gridColor_ = color;
    if (showGrid_)
        setNeedsDisplay();
}

// Halves go away from zero: with a grid 10 wide, 14 snaps to 10, 15 to 20 and -15 to -20.
Point ZQCanvasView::snapsPointToGrid(Point p) const
{
    const float gw = gridSize_.width;
    const float gh = gridSize_.height;
    return Point{gw * std::roundf(p.x / gw), gh * std::roundf(p.y / gh)};
}

// ---- Background and rendering options -------------------------------------------------------

void ZQCanvasView::setDrawsBackground(bool draws)
{
    if (draws == drawsBackground_)
        return;
    drawsBackground_ = draws;
    // Without the surround the widget leaves pixels unpainted, so Qt must no longer take it as
    // opaque.
    setAttribute(Qt::WA_OpaquePaintEvent, draws);
    setNeedsDisplay();
}

void ZQCanvasView::setDrawsCanvasBackground(bool draws)
{
    if (draws == drawsCanvasBackground_)
        return;
    drawsCanvasBackground_ = draws;
    setNeedsDisplay();
}

// While anything is on the stack, drawsFromBacking refuses the image and imageOptionsPassing
// reports the options as temporary. Each save therefore needs its restore, or drawRect keeps
// drawing afresh.
void ZQCanvasView::saveRenderingOptions() { optionsStack_.push_back(options_); }

void ZQCanvasView::restoreRenderingOptions()
{
    if (!platform::isMainThread()) {
        platform::postToMainThreadAndWait([this] { restoreRenderingOptions(); });
        return;
    }
    if (optionsStack_.empty())
        return;
    options_ = optionsStack_.back();
    optionsStack_.pop_back();
}

// ---- Drawing --------------------------------------------------------------------------------

void ZQCanvasView::appendPendingPath(const BezierPath& path, const platform::Color& color)
{
    // Path and colour are added under one lock, since takePendingPaths pairs them by index.
    std::lock_guard lock(pendingLock_);
    pendingPaths_.push_back(path);
    pendingColors_.push_back(color);
}

std::size_t ZQCanvasView::pendingPathCount() const
{
    std::lock_guard lock(pendingLock_);
    return pendingPaths_.size();
}

bool ZQCanvasView::needsToDrawRect(const Rect& viewRect) const
{
    // Outside a drawing pass currentDirtyRect_ is left over from an earlier one, so everything
    // counts as needed.
    if (!drawing_)
        return true;
    return platform::intersects(viewRect, currentDirtyRect_);
}

bool ZQCanvasView::needsToDrawCanvasRect(const Rect& canvasRect) const
{
    if (!drawing_)
        return true;
    // platform::intersects written out: this runs for every child of the page on every redraw.
    const Rect r = mapRectByScale(drawingTransform_, canvasRect);
    const Rect& d = currentDirtyRect_;
    // An empty rectangle on either side meets nothing. The comparisons below are strict, so
    // rectangles that only share an edge do not meet: one ending at x 100 and one starting there
    // give false.
    if (!(r.size.width > 0 && r.size.height > 0) || !(d.size.width > 0 && d.size.height > 0))
        return false;
    return platform::minX(r) < platform::maxX(d) && platform::minX(d) < platform::maxX(r)
        && platform::minY(r) < platform::maxY(d) && platform::minY(d) < platform::maxY(r);
}

std::optional<Rect> ZQCanvasView::visibleRectInCanvas() const
{
    // The result holds a value even without a page; the page rectangle is then empty.
    const Rect page = canvas_ ? Rect{{0, 0}, canvas_->size()} : Rect{};
    return platform::intersection(transformRectToCanvas(bounds()), page);
}

void ZQCanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    platform::runGuarded("drawing the canvas view", [&] {
        // Clipped to the widget, since the image is only as large as the view.
        const QRegion area = event->region() & QRect(QPoint(0, 0), size());
        updateBacking(area);
        // The copy composes as drawing would have: a view that paints its surround is opaque,
        // one that does not lies over what is behind it.
        painter.setCompositionMode(testAttribute(Qt::WA_OpaquePaintEvent)
                                       ? QPainter::CompositionMode_Source
                                       : QPainter::CompositionMode_SourceOver);
        // Goes by the region's rectangles, not its bounding box: two small marks in opposite
        // corners cost two small copies.
        for (const QRect& r : area)
            pageImage_.draw(painter, r);
        // The growing stroke has to blend with the page; under Source its transparent pixels would
        // wipe out what was just copied.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const QRect& r : area)
            drawGrowingStroke(painter, r);
        const QRect box = area.boundingRect();
        // Points at a local region, so the guard clears it on every way out, an exception
        // included.
        paintedRegion_ = &area;
        const auto forget = qScopeGuard([this] { paintedRegion_ = nullptr; });
        drawOverPage(painter, platform::makeRect(float(box.x()), float(box.y()), float(box.width()),
                                                 float(box.height())));
    });
}

void ZQCanvasView::updateBacking(const QRegion& area, bool exact)
{
    // Comes before the pending strokes, which are painted into the tiles of this same image.
    pageImage_.prepare(area, exact);
    // Pending strokes go onto the image as they are; alone they leave the page as it is.
    const std::size_t pending = paintPendingPaths();
    if (pending > 0 && !forceDrawCanvas_)
        return;
    // Zero opens the count that subgraphicsToTest keeps for this redraw. At -1, outside a redraw,
    // that method gives null; the guard puts that back on every exit.
    backingParts_ = 0;
    // The grid of the page's children stays for the next paint, which uses it while nothing
    // has moved (a lasso's or a selection's paints).
    const auto done = qScopeGuard([this] { backingParts_ = -1; });
    if (pageImage_.redraw(area))
        forceDrawCanvas_ = false;
}

// Null means no narrowing: the caller tests all the children. Only the children of the page's
// content graphic are filed, and only while its image is being redrawn.
const std::vector<std::uint32_t>* ZQCanvasView::subgraphicsToTest(const ZQGraphic& parent,
                                                                  const std::vector<std::shared_ptr<ZQGraphic>>& children)
{
    if (backingParts_ < 0 || !drawing_ || !canvas_ || &parent != canvas_->contentGraphic())
        return nullptr;
    // A grid kept from an earlier paint serves from the first part on; one to be made pays
    // from the second part on (one part walks the list as it is).
    const int side = pageImage_.tiles().tileSide();
    const bool fits = subgraphicGrid_ && subgraphicGrid_->fits(parent, children, drawingTransform_, size(), side);
    // With no fitting grid, part one counts to 1 and gives null, part two counts to 2 and builds
    // the grid, and part three finds that it fits. A grid that no longer fits is replaced in the
    // same way.
    if (++backingParts_ < 2 && !fits)
        return nullptr;
    if (!fits)
        subgraphicGrid_.emplace(parent, children, drawingTransform_, size(), side);
    return subgraphicGrid_->near(currentDirtyRect_);
}

TiledImage::Wanted ZQCanvasView::tilesWanted(const QRegion& area) const
{
    // A tile not made yet is made only where the page draws something: the graphics near the
    // area are looked up once, when the first such tile is met.
    auto graphicRects = std::make_shared<std::optional<std::vector<QRectF>>>();
    // The callable may outlive the region, so it keeps a copy of the box. The looked-up rectangles
    // sit behind a shared pointer so that copies of the callable share one lookup.
    const QRect box = area.boundingRect();
    return [this, graphicRects, box](const QRect& tileRect) {
        if (!*graphicRects)
            *graphicRects = graphicRectsNear(box);
        return pageMayShowIn(tileRect, **graphicRects);
    };
}

void ZQCanvasView::drawImagePart(QPainter& painter, const QRect& r)
{
    drawPage(painter, platform::makeRect(float(r.x()), float(r.y()), float(r.width()), float(r.height())));
}

std::size_t ZQCanvasView::paintPendingPaths()
{
    return takePendingPaths([this](const QPen& pen, const QPainterPath& path) {
        // The stroker widens the path to what the pen covers, and the extra pixel on each side
        // leaves room for antialiased edges. Every tile there is wanted, because the stroke itself
        // is something to show.
        const QRect covered =
            QPainterPathStroker(pen).createStroke(path).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        pageImage_.tiles().paint(
            QRegion(covered), [](const QRect&) { return true; },
            [&](QPainter& painter, const QRect&) {
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            });
    });
}

std::vector<QRectF> ZQCanvasView::graphicRectsNear(const QRect& viewArea) const
{
    std::vector<QRectF> rects;
    const ZQGraphic* root = canvas_ ? canvas_->contentGraphic() : nullptr;
    if (!root)
        return rects;
    const platform::AffineTransform t = transform();
    const QRectF area(viewArea);
    for (const std::shared_ptr<ZQGraphic>& child : root->subgraphics()) {
        // Leaves out the growing stroke, which has an image of its own and must not cause page
        // tiles to be made.
        if (!drawsGraphic(child.get()))
            continue;
        // As the drawing walk asks: the child's drawing frame in view coordinates.
        const QRectF r = platform::toQRectF(mapRectByScale(t, child->drawingFrameInCanvas()));
        if (r.intersects(area))
            rects.push_back(r);
    }
    return rects;
}

// In doubt the answer is true: a needless tile costs memory, while a wrong false would leave part
// of the page unpainted. Tests that settle the whole page come before the search through the
// graphics.
bool ZQCanvasView::pageMayShowIn(const QRect& viewRect, const std::vector<QRectF>& graphicRects) const
{
    const QRectF r(viewRect);
    const QRectF frame = platform::toQRectF(canvasFrame());
    // The surround is drawn wherever the page is not.
    if (drawsBackground_ && !frame.contains(r))
        return true;
    if (!canvas_ || !frame.intersects(r))
        return false;
    // Each of these can put pixels anywhere on the page, so the graphics need not be asked.
    if ((drawsCanvasBackground_ && canvas_->backgroundColor().a > 0) || showGrid_
        || !canvas_->backgroundImage().isNull() || !platform::isEmpty(canvas_->shadeRect()))
        return true;
    const ZQGraphic* root = canvas_->contentGraphic();
    if (!root || root->hidden())
        return false;
    // The root graphic's own drawing: a plain one draws a fill, a frame or its corner icons
    // only when it has them; any other kind may draw anything.
    if (typeid(*root) != typeid(ZQGraphic) || (root->drawsBackground() && root->backgroundColor())
        || (root->drawsStroke() && root->strokeColor()) || !root->audioFile().isEmpty()
        || !root->URL().isEmpty())
        return true;
    return std::any_of(graphicRects.begin(), graphicRects.end(),
                       [&](const QRectF& g) { return g.intersects(r); });
}

bool ZQCanvasView::drawsFromBacking(const QPainter& painter, const QRect& area) const
{
    const QPaintDevice* device = painter.device();
    if (!device || !platform::isMainThread() || area.isEmpty() || !QRect(QPoint(0, 0), size()).contains(area))
        return false;
    const int type = device->devType();
    if (type != QInternal::Image && type != QInternal::Pixmap && type != QInternal::Widget)
        return false;
    if (painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // The image is made under the options of the moment; mid-gesture ones are passing.
    if (!optionsStack_.empty() || !pageImage_.madeUnder(options_))
        return false;
    const qreal ratio = devicePixelRatioF();
    const QTransform m = painter.deviceTransform();
    // One view unit must be exactly the view's pixel ratio in device pixels, without rotation and
    // at a whole offset. At ratio 2 an offset of 10 passes; 10.5 would need resampling and is
    // refused, as is a painter scaled further.
    return m.type() <= QTransform::TxScale && m.m11() == ratio && m.m22() == ratio && m.dx() == std::round(m.dx())
        && m.dy() == std::round(m.dy());
}

void ZQCanvasView::drawRect(QPainter& painter, const Rect& dirtyRect)
{
    // Onto pixels of the view's own kind, the area is copied from the page's image, made or
    // brought up to date first; anything else (a PDF, a scaled painter) is drawn afresh.
    const QRect area = platform::toQRectF(dirtyRect).toAlignedRect();
    // Only a rectangle on whole pixels can be copied; one starting at x 0.5 differs from its
    // aligned rectangle and is drawn afresh.
    if (!platform::isEmpty(dirtyRect) && platform::toQRectF(dirtyRect) == QRectF(area)
        && drawsFromBacking(painter, area)) {
        // Exact, so that parts still stretched after a zoom are drawn anew before the copy.
        updateBacking(QRegion(area), true);
        pageImage_.draw(painter, area);
        drawGrowingStroke(painter, area);
        return;
    }
    const std::size_t pending = drawPendingPaths(painter);
    // The strokes went on top of what the painter already holds, so the page is drawn again only
    // when it is forced.
    if (pending > 0 && !forceDrawCanvas_)
        return;
    const ZQLayerRedraw layers;
    drawPage(painter, dirtyRect);
    drawGrowingStroke(painter, platform::toQRectF(dirtyRect).toAlignedRect());
    forceDrawCanvas_ = false;
}

void ZQCanvasView::drawOverPage(QPainter&, const Rect&) {}

std::size_t ZQCanvasView::drawPendingPaths(QPainter& painter)
{
    return takePendingPaths([&painter](const QPen& pen, const QPainterPath& path) {
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
    });
}

std::size_t ZQCanvasView::takePendingPaths(const std::function<void(const QPen&, const QPainterPath&)>& each)
{
    // The lock is held while each runs, so the callback must not call appendPendingPath or
    // pendingPathCount: the mutex is not recursive and the thread would wait for itself.
    std::lock_guard lock(pendingLock_);
    const std::size_t pending = pendingPaths_.size();
    const std::size_t n = std::min(pendingPaths_.size(), pendingColors_.size());
    for (std::size_t i = 0; i < n; ++i)
        each(pendingPaths_[i].strokePen(pendingColors_[i].toQColor()), pendingPaths_[i].toQPainterPath());
    pendingPaths_.clear();
    pendingColors_.clear();
    return pending;
}

void ZQCanvasView::drawPage(QPainter& painter, const Rect& dirtyRect)
{
    painter.save();
    const Rect canvasRect = canvas_ ? Rect{{0, 0}, canvas_->size()} : Rect{};
    if (drawsBackground_) {
        BezierPath path = BezierPath::withRect(dirtyRect);
        if (!platform::isEmpty(canvasRect))
            path.appendPath(transform().transformPath(BezierPath::withRect(canvasRect)).reversed());
        // Inside the dirty rectangle the reversed page outline cancels the winding, so the grey
        // goes around the page and not beneath it, which matters when the page has no background.
        // The path is in view coordinates and must be filled before the canvas transform is
        // applied.
        drawBackground(painter, path);
    }
    // Combined with the painter's own transform, not put in its place, so an offset set by the
    // caller still holds. The clip below is likewise intersected with the caller's, and keeps
    // graphics that reach past the page off the surround.
    painter.setTransform(transform().toQTransform(), true);
    const Rect clip = platform::intersection(transformRectToCanvas(dirtyRect), canvasRect);
    painter.setClipRect(platform::toQRectF(clip), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, options_.antialias != 0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options_.interpolation != 1);
    // needsToDrawRect, needsToDrawCanvasRect and subgraphicsToTest read these during the walk, so
    // they are set before drawCanvas. The transform is taken once because it is asked for with
    // every child.
    currentDirtyRect_ = dirtyRect;
    drawingTransform_ = transform();
    drawing_ = true;
    // Clears the flag on an exception too; if it stayed set, later questions would be answered
    // against an old dirty rectangle.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{drawing_};
    if (canvas_)
        drawCanvas(painter, clip);
    painter.restore();
}

void ZQCanvasView::drawCanvas(QPainter& painter, const Rect& R)
{
    if (!canvas_)
        return;
    if (drawsCanvasBackground_)
        painter.fillRect(platform::toQRectF(R), canvas_->backgroundColor().toQColor());
    if (showGrid_ && !platform::isEmpty(R)) {
        const float gw = gridSize_.width;
        const float gh = gridSize_.height;
        QPainterPath grid;
        // Lines are counted from the canvas origin, so parts drawn separately meet without a
        // shift. For x from 25 to 60 and a width of 10, the index runs from 3 to 6 and the lines
        // fall at 30, 40, 50 and 60.
        for (long i = long(std::ceil(platform::minX(R) / gw));
             i <= long(std::floor(platform::maxX(R) / gw)); ++i) {
            grid.moveTo(double(i * gw), platform::minY(R));
            grid.lineTo(double(i * gw), platform::maxY(R));
        }
        for (long j = long(std::ceil(platform::minY(R) / gh));
             j <= long(std::floor(platform::maxY(R) / gh)); ++j) {
            grid.moveTo(platform::minX(R), double(j * gh));
            grid.lineTo(platform::maxX(R), double(j * gh));
        }
        QPen pen(gridColor_.toQColor());
        // Width 0 and cosmetic keep the lines one device pixel wide at any scale.
        pen.setWidthF(0);
        pen.setCosmetic(true);
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(grid);
        painter.restore();
    }
    // Comes last, so the page's content lies over the background and the grid. The view is passed
    // along so that the walk can ask it which graphics need drawing.
    canvas_->drawInViewClipRectIsThumbnail(painter, this, R, false);
}

void ZQCanvasView::drawBackground(QPainter& painter, const BezierPath& path)
{
    painter.fillPath(path.toQPainterPath(), platform::Color::lightGray().toQColor());
}

} // namespace quillray
