// Drawing a graphic and its subtree, through its layer on screen or faded as a whole, and the
// redraw requests it sends its page from any thread.
#include "annotation/model/ZQGraphic.h"

#include "annotation/model/DrawView.h"
#include "annotation/model/ZQCanvas.h"

#include "platform/foundation/MainThread.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillray {

using platform::AffineTransform;
using platform::BezierPath;
using platform::Rect;

// ============================================================================================
// Drawing
// ============================================================================================

void ZQGraphic::setWantsLayer(bool wants)
{
    auto scope = announce("wantsLayer");
    WantsLayer_ = wants;
}

void ZQGraphic::invalidateLayer()
{
    std::lock_guard lock(LayerMutex_);
    CGLayer_.reset();
}

bool ZQGraphic::hasLayer() const
{
    std::lock_guard lock(LayerMutex_);
    return !CGLayer_.isNull();
}

QSize ZQGraphic::layerPixelSize() const
{
    std::lock_guard lock(LayerMutex_);
    return CGLayer_.isNull() ? QSize() : CGLayer_.rect().size();
}

QTransform ZQGraphic::transformToCanvasQ() const
{
    QTransform m;
    for (const ZQGraphic* g = this; g; g = g->m_Supergraphic)
        m = m * g->transform().toQTransform();
    return m;
}

namespace {

// The painter's device in device pixels (a picture's size is in pixels, a widget's in
// logical units).
QRect deviceRectOf(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return QRect();
    const int type = device->devType();
    const double ratio = (type == QInternal::Image || type == QInternal::Pixmap) ? 1.0 : device->devicePixelRatio();
    return QRect(0, 0, int(std::ceil(device->width() * ratio)), int(std::ceil(device->height() * ratio)));
}

// The whole pixels a device rectangle touches, cut to what int coordinates hold (far past any
// device); none for a rectangle that is not a number.
QRect pixelsTouched(const QRectF& rect)
{
    constexpr double limit = 1 << 29;
    const QRectF r = rect & QRectF(-limit, -limit, 2 * limit, 2 * limit);
    if (!(r.width() > 0 && r.height() > 0))
        return QRect();
    const int x0 = int(std::floor(r.left())), y0 = int(std::floor(r.top()));
    const int x1 = int(std::ceil(r.right())), y1 = int(std::ceil(r.bottom()));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// The most device pixels of one picture a faded graphic is drawn through (a 4K screen's).
constexpr std::int64_t fadedBandPixels = 8LL * 1024 * 1024;

std::int64_t area(const QRect& r) { return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height(); }

bool sameMapping(const QTransform& a, const QTransform& b)
{
    constexpr double e = 1e-9;
    return std::abs(a.m11() - b.m11()) < e && std::abs(a.m12() - b.m12()) < e && std::abs(a.m21() - b.m21()) < e
        && std::abs(a.m22() - b.m22()) < e && std::abs(a.dx() - b.dx()) < e && std::abs(a.dy() - b.dy()) < e;
}

// A picture of device pixels for drawing meant for the painter's device: text is measured at
// the device's resolution.
QImage devicePixelsFor(const QPainter& painter, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    if (const QPaintDevice* device = painter.device()) {
        image.setDotsPerMeterX(int(std::lround(device->logicalDpiX() / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(device->logicalDpiY() / 0.0254)));
    }
    image.fill(Qt::transparent);
    return image;
}

// Composes a picture of device pixels onto the painter at a device position, pixel for pixel,
// under the painter's clip and opacity.
void drawDevicePixels(QPainter& painter, const QImage& image, QPoint devicePosition)
{
    const QTransform device = painter.deviceTransform();
    // The three settings changed are put back by hand: a saved state per graphic costs more
    // than the copy of a short stroke's pixels.
    const QTransform world = painter.worldTransform();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setWorldTransform(QTransform::fromTranslate(devicePosition.x(), devicePosition.y()) * device.inverted()
                              * world);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(0, 0), image);
    painter.setCompositionMode(mode);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setWorldTransform(world);
}

// How far a layer made at another scale is drawn stretched rather than made anew: a zoom
// draws the layers it finds, and only a zoom past this factor from where a layer was made
// draws that graphic anew into a new one.
constexpr double layerStretchLimit = 1.25;

// The mapping of a layer's own pixel space (that of frame, the mapping it was made for) into
// the space of another mapping, when that is a scale within the limit and a move; none else.
std::optional<QTransform> stretchBetween(const QTransform& frame, const QTransform& other)
{
    if (!frame.isInvertible())
        return std::nullopt;
    const QTransform m = frame.inverted() * other;
    constexpr double e = 1e-9;
    if (std::abs(m.m12()) > e || std::abs(m.m21()) > e || m.type() == QTransform::TxProject)
        return std::nullopt;
    for (const double f : {m.m11(), m.m22()})
        if (!(f >= 1 / layerStretchLimit && f <= layerStretchLimit))
            return std::nullopt;
    return QTransform(m.m11(), 0, 0, m.m22(), m.dx(), m.dy());
}

// Whether a layer's pixels, mapped, cover the device pixels needed, up to the outermost ring
// of them (the rounding of both to whole pixels).
bool covers(const QRectF& mapped, const QRect& needed)
{
    const QRect inner = needed.adjusted(1, 1, -1, -1);
    return inner.isEmpty() ? mapped.contains(QRectF(needed).center()) : mapped.contains(QRectF(inner));
}

// The bounds of the rectangle's outline under t, as those of the mapped path of the rectangle
// are (its four corners in float, their box), without making the path.
Rect mappedRectBounds(const AffineTransform& t, const Rect& r)
{
    const float xs[4] = {platform::minX(r), platform::maxX(r), platform::maxX(r), platform::minX(r)};
    const float ys[4] = {platform::minY(r), platform::minY(r), platform::maxY(r), platform::maxY(r)};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = static_cast<float>(t.m11 * xs[i] + t.m21 * ys[i] + t.tx);
        const double y = static_cast<float>(t.m12 * xs[i] + t.m22 * ys[i] + t.ty);
        if (i == 0) {
            x0 = x1 = x;
            y0 = y1 = y;
            continue;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    return platform::makeRect(fx0, fy0, static_cast<float>(x1) - fx0, static_cast<float>(y1) - fy0);
}

} // namespace

bool ZQGraphic::drawOwnContentThroughLayer(QPainter& painter, DrawView* view, const Rect& localBounds,
                                           const Rect& localClip)
{
    const QTransform mapping = painter.deviceTransform();
    if (mapping.type() == QTransform::TxProject || !mapping.isInvertible())
        return false;
    // The layer's pixels are the device's up to a whole-pixel shift.
    const QPoint shift(int(std::round(mapping.dx())), int(std::round(mapping.dy())));
    if (std::abs(mapping.dx()) > (1 << 30) || std::abs(mapping.dy()) > (1 << 30))
        return false;
    const QTransform frame(mapping.m11(), mapping.m12(), mapping.m21(), mapping.m22(), mapping.dx() - shift.x(),
                           mapping.dy() - shift.y());
    const QRect device = deviceRectOf(painter);
    const QRect needed
        = (pixelsTouched(mapping.mapRect(platform::toQRectF(localClip))) & device).translated(-shift);
    if (needed.isEmpty())
        return true; // nothing of it shows here

    // This redraw's budget is the target's size: the part of the page the view shows, else the
    // painter's device. Worked out when the budget is still to be set or a layer is made.
    std::optional<QRect> targetRect;
    const auto target = [&]() -> const QRect& {
        if (!targetRect) {
            targetRect = device;
            if (view) {
                if (const std::optional<Rect> visible = view->visibleRectInCanvas()) {
                    const QTransform canvasToDevice = transformToCanvasQ().inverted() * mapping;
                    targetRect = pixelsTouched(canvasToDevice.mapRect(platform::toQRectF(*visible)));
                }
            }
        }
        return *targetRect;
    };
    ZQLayerRedraw& redraw = *ZQLayerRedraw::current(); // drawInViewClipRect opened one
    if (redraw.budget() == 0)
        redraw.setBudgetIfUnset(area(target()));

    std::lock_guard layerLock(LayerMutex_);
    const auto counted = [&] {
        if (CGLayer_.countedIn == redraw.serial())
            return true;
        if (!redraw.take(area(CGLayer_.rect()))) {
            CGLayer_.reset(); // past this redraw's budget: drawn without it from now on
            return false;
        }
        CGLayer_.countedIn = redraw.serial();
        return true;
    };
    if (!CGLayer_.isNull() && sameMapping(CGLayer_.frame(), frame) && CGLayer_.rect().contains(needed)) {
        if (!counted())
            return false;
    } else if (const std::optional<QTransform> stretch
               = CGLayer_.isNull() ? std::nullopt : stretchBetween(CGLayer_.frame(), frame);
               stretch && covers(stretch->mapRect(QRectF(CGLayer_.rect())), needed)) {
        // Made at a scale near this one: drawn stretched, as the layer it is.
        if (!counted())
            return false;
        const QTransform device = painter.deviceTransform();
        const QTransform world = painter.worldTransform();
        const QPainter::CompositionMode mode = painter.compositionMode();
        painter.setWorldTransform(QTransform::fromTranslate(CGLayer_.rect().x(), CGLayer_.rect().y()) * *stretch
                                  * QTransform::fromTranslate(shift.x(), shift.y()) * device.inverted() * world);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(0, 0), CGLayer_.image());
        painter.setCompositionMode(mode);
        painter.setWorldTransform(world);
        return true;
    } else {
        CGLayer_.reset();
        const QRect covered
            = ((pixelsTouched(mapping.mapRect(platform::toQRectF(localBounds))) & target()).translated(-shift))
                  .united(needed);
        const std::int64_t pixels = area(covered);
        if (!ZQGraphicLayer::reserve(pixels))
            return false;
        if (!redraw.take(pixels)) {
            ZQGraphicLayer::release(pixels);
            return false;
        }
        QImage image = devicePixelsFor(painter, covered.size());
        if (image.isNull()) {
            ZQGraphicLayer::release(pixels);
            return false; // tried again at the next draw
        }
        {
            QPainter layerPainter(&image);
            layerPainter.setRenderHints(painter.renderHints());
            layerPainter.setTransform(frame * QTransform::fromTranslate(-covered.x(), -covered.y()));
            draw(layerPainter, localBounds);
        }
        CGLayer_.set(std::move(image), frame, covered);
        CGLayer_.countedIn = redraw.serial();
    }
    drawDevicePixels(painter, CGLayer_.image(), CGLayer_.rect().topLeft() + shift);
    return true;
}

void ZQGraphic::drawOwnContentFaded(QPainter& painter, const Rect& localClip)
{
    const double alpha = painter.opacity();
    if (alpha >= 1) {
        draw(painter, localClip);
        return;
    }
    if (alpha <= 0)
        return;
    // Fill, stroke and the rest are drawn at full strength into a picture of the device pixels
    // they may touch, which is then faded once: parts over each other do not show through.
    // A large area (a page printed at a high resolution) is drawn band by band, each band the
    // whole drawing over its rows, so that every pixel is still faded once.
    const QTransform mapping = painter.deviceTransform();
    const QRect part = mapping.isInvertible()
        ? pixelsTouched(mapping.mapRect(platform::toQRectF(localClip))) & deviceRectOf(painter)
        : QRect();
    if (part.isEmpty())
        return;
    const int rows = int(std::clamp<std::int64_t>(fadedBandPixels / part.width(), 1, part.height()));
    for (int top = part.top(); top <= part.bottom(); top += rows) {
        const QRect band(part.left(), top, part.width(), std::min(rows, part.bottom() + 1 - top));
        QImage image = devicePixelsFor(painter, band.size());
        if (image.isNull()) {
            // No room for the picture: this band is faded part by part.
            QPainterPath bandPath;
            bandPath.addRect(QRectF(band));
            painter.save();
            painter.setClipPath(mapping.inverted().map(bandPath), Qt::IntersectClip);
            draw(painter, localClip);
            painter.restore();
            continue;
        }
        {
            QPainter partPainter(&image);
            partPainter.setRenderHints(painter.renderHints());
            partPainter.setTransform(mapping * QTransform::fromTranslate(-band.x(), -band.y()));
            partPainter.setClipRect(platform::toQRectF(localClip));
            draw(partPainter, localClip);
        }
        drawDevicePixels(painter, image, band.topLeft());
    }
}

void ZQGraphic::drawInViewClipRect(QPainter& painter, DrawView* view, const Rect& clipRect)
{
    std::lock_guard lock(ThreadSafeLock_);
    if (hidden())
        return;

    struct SavedState {
        QPainter& p;
        explicit SavedState(QPainter& painter) : p(painter) { p.save(); }
        ~SavedState() { p.restore(); }
    };
    SavedState outer(painter);
    // The layers of this graphic's subtree share one budget, unless a larger redraw holds it.
    std::optional<ZQLayerRedraw> redraw;
    if (!ZQLayerRedraw::current())
        redraw.emplace();

    const Rect localBounds = drawingBounds();
    // A layer serves the screen only: it is made and drawn there, and nowhere else.
    const bool layered = wantsLayer() && view && view->drawsToScreen();

    const AffineTransform t = transform();
    painter.setTransform(t.toQTransform(), true);
    AffineTransform inverse = t;
    inverse.invert();
    const Rect localClip = platform::intersection(mappedRectBounds(inverse, clipRect), localBounds);
    painter.setClipRect(platform::toQRectF(localClip), Qt::IntersectClip);

    {
        // Drawing through the layer changes nothing but the opacity, which is put back by hand
        // (a page draws thousands of such graphics); any other drawing runs in a saved state.
        const qreal outerOpacity = painter.opacity();
        painter.setOpacity(std::clamp(opacity(), 0.0f, 1.0f));
        if (!(layered && drawOwnContentThroughLayer(painter, view, localBounds, localClip))) {
            SavedState own(painter);
            drawOwnContentFaded(painter, localClip);
        }
        drawOverOwnContent(painter, localClip);
        painter.setOpacity(outerOpacity);
    }

    if (!(m_Supergraphic && m_Supergraphic->isGroupGraphic()))
        drawCornerIcons(painter, clipRect);

    // The children are walked in place under the tree's lock (a page holds thousands and most
    // lie outside a small dirty area); one that is drawn is held while it draws, and the count
    // is read again each step, should a child's drawing change the list.
    // The view may name the few children near the part it draws.
    const bool canvasView = view && view->isCanvasView();
    const std::vector<std::uint32_t>* near = canvasView ? view->subgraphicsToTest(*this, m_Subgraphics) : nullptr;
    for (std::size_t k = 0; k < (near ? near->size() : m_Subgraphics.size()); ++k) {
        const std::size_t i = near ? (*near)[k] : k;
        if (i >= m_Subgraphics.size())
            break; // the list changed while it was drawn
        const ZQGraphic& candidate = *m_Subgraphics[i];
        const bool needed = canvasView
            ? view->needsToDrawCanvasRect(candidate.drawingFrameInCanvas())
                && view->drawsGraphic(&candidate)
            : platform::intersects(localClip, candidate.drawingFrame());
        if (needed) {
            const std::shared_ptr<ZQGraphic> child = m_Subgraphics[i];
            child->drawInViewClipRect(painter, view, localClip);
        }
    }

    // What postDraw leaves is undone by the outer state's restore.
    postDraw(painter, clipRect);
}

void ZQGraphic::draw(QPainter& painter, const Rect&)
{
    const Rect r = bounds();
    if (drawsBackground() && m_BackgroundColor)
        painter.fillRect(platform::toQRectF(r), m_BackgroundColor->toQColor());
    if (drawsStroke()) {
        if (const auto color = strokeColor()) {
            QPen pen(color->toQColor());
            pen.setWidthF(strokeWidth());
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setCapStyle(Qt::FlatCap);
            painter.save();
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(platform::toQRectF(r));
            painter.restore();
        }
    }
}

void ZQGraphic::drawCornerIcons(QPainter& painter, const Rect&)
{
    if (AudioFile_.isEmpty() && URL_.isEmpty())
        return; // no icon to draw
    painter.save();
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage audio = audioCornerIcon();
    if (!audio.isNull())
        painter.drawImage(platform::toQPointF(audioCornerIconRect().origin), audio);
    const QImage link = URLCornerIcon();
    if (!link.isNull())
        painter.drawImage(platform::toQPointF(URLCornerIconRect().origin), link);
    painter.restore();
}

void ZQGraphic::postDraw(QPainter&, const Rect&) {}

void ZQGraphic::drawOverOwnContent(QPainter&, const Rect&) {}

// ============================================================================================
// Redraw requests
// ============================================================================================

void ZQGraphic::invalidateNow()
{
    if (m_Canvas)
        m_Canvas->invalidateGraphic(this);
}

void ZQGraphic::invalidate()
{
    if (!m_Canvas)
        return;
    if (platform::isMainThread()) {
        invalidateNow();
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThread([self] { self->invalidateNow(); });
}

void ZQGraphic::setNeedsDisplayInRectNow(const Rect& rect)
{
    if (m_Canvas)
        m_Canvas->invalidateGraphicWithRect(this, convertRectToGraphic(rect, nullptr));
}

void ZQGraphic::setNeedsDisplayInRect(const Rect& rect)
{
    if (platform::isEmpty(rect))
        return;
    if (platform::isMainThread()) {
        setNeedsDisplayInRectNow(rect);
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThread([self, rect] { self->setNeedsDisplayInRectFromThread(rect); });
}

void ZQGraphic::setNeedsDisplayInRectFromThread(const Rect& rect)
{
    ZQCanvas* page = m_Canvas;
    const bool wasEnabled = page && page->isUpdateEnabled();
    if (page)
        page->enableUpdate();
    setNeedsDisplayInRectNow(rect);
    if (page && !wasEnabled && m_Canvas == page)
        page->disableUpdate();
}

} // namespace quillray
