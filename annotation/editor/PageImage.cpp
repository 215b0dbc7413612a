/*
 * Keeps a tiled picture of the page and redraws only what is marked, with a second picture from
 * another scale held aside for zooming. Marks collect in a dirty region; prepare brings the tiles
 * into line with the page's size and scale, and redraw then draws the dirty part. Areas stretched
 * from the other scale are held in an inexact region instead, and move to the dirty one when they
 * are due to be drawn properly, by the timer or on request.
 */
#include "annotation/editor/PageImage.h"

#include "annotation/model/ZQGraphicLayer.h"

#include "platform/foundation/ProgrammingError.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillray {

using platform::Rect;

// Reads only the scale and the move of t. With m11 2 and tx 10, an x of 5 and a width of 3 become
// 20 and 6.
Rect mapRectByScale(const platform::AffineTransform& t, const Rect& r)
{
    return platform::makeRect(float(r.origin.x * t.m11 + t.tx), float(r.origin.y * t.m22 + t.ty),
                              float(r.size.width * t.m11), float(r.size.height * t.m22));
}

PageImage::PageImage(Page& page) : page_(page) {}

PageImage::~PageImage() = default;

void PageImage::remake()
{
    backing_.clear();
    backingStale_ = true;
    dropKept();
}

void PageImage::mark(const QRect& viewRect)
{
    const QRect view(QPoint(0, 0), page_.imageSize());
    // A stale picture is marked whole by the next prepare, so single marks are not needed until
    // then.
    if (!backingStale_) {
        // Old content in a stretched part spills past its true place, so redrawing only the marked
        // rectangle would leave remains around it.
        const QRect wider = backingInexact_.intersects(viewRect)
            ? viewRect.adjusted(-stretchReach_, -stretchReach_, stretchReach_, stretchReach_)
            : viewRect;
        backingDirty_ += wider & view;
    }
    // The kept picture has its own scale, so the mark goes to it by way of canvas coordinates.
    // This happens even while the main picture is stale, as the kept one may still be shown.
    if (hasKeptBacking_ && !viewRect.isEmpty())
        markKept(page_.imageRectToCanvas(platform::makeRect(
            float(viewRect.x()), float(viewRect.y()), float(viewRect.width()), float(viewRect.height()))));
}

void PageImage::markKept(const Rect& canvasRect)
{
    if (!hasKeptBacking_ || platform::isEmpty(canvasRect))
        return;
    // The area in the kept picture's coordinates, a pixel wider for rounding.
    const QRect view(QPoint(0, 0), page_.imageSize());
    const QRect kept =
        platform::toQRectF(mapRectByScale(keptTransform_, canvasRect)).toAlignedRect().adjusted(-1, -1, 1, 1) & view;
    if (kept.isEmpty())
        return;
    keptDirty_ += kept;
    // Marks add up while the picture waits: past a few rectangles their box stands for them.
    if (keptDirty_.rectCount() > 32)
        keptDirty_ = keptDirty_.boundingRect();
    if ((QRegion(view) - keptDirty_).isEmpty())
        dropKept(); // nothing of it is left to show
}

void PageImage::changeTransform(const platform::AffineTransform& leaving)
{
    // Both facts describe the picture being left, so they are read before anything is swapped or
    // moved.
    const bool leavingShown = !backingStale_;
    const bool leavingExact = backingInexact_.isEmpty();
    const qreal ratio = page_.imageDevicePixelRatio();
    // The page already answers with its new transform here. Going from scale 1 to 2 and back to 1
    // finds the picture of scale 1 kept, and the two change places with their regions and options.
    if (hasKeptBacking_ && keptTransform_ == page_.imageTransform() && keptBacking_.matches(page_.imageSize(), ratio)) {
        std::swap(backing_, keptBacking_);
        std::swap(backingDirty_, keptDirty_);
        std::swap(backingInexact_, keptInexact_);
        std::swap(backingOptions_, keptOptions_);
        backingStale_ = false;
        stretchFromKept_ = false;
        keptTransform_ = leaving;
        // The swap has put the picture just left aside; if it was stale it shows nothing worth
        // going back to.
        if (!leavingShown)
            dropKept();
        // The picture taken back may have been left before its stretched parts were all redrawn,
        // so that work is taken up again.
        if (showsStretchedPage())
            scheduleRefinement(zoomRestMilliseconds);
        return;
    }
    // A zoom that goes on from a stretched picture stretches the last picture drawn whole at
    // its scale, which is also the one worth zooming back to.
    const bool keepsOlder = !leavingExact && hasKeptBacking_ && keptInexact_.isEmpty();
    // For example, going from an exact scale 1 to 2 and on to 3 before the redraw is done keeps
    // the picture of scale 1 and lets the stretched one of scale 2 go.
    if (leavingShown && !keepsOlder) {
        keptBacking_ = std::exchange(backing_, TiledImage());
        keptDirty_ = std::exchange(backingDirty_, QRegion());
        keptInexact_ = std::exchange(backingInexact_, QRegion());
        keptOptions_ = backingOptions_;
        keptTransform_ = leaving;
        hasKeptBacking_ = true;
    }
    backing_.clear();
    backingInexact_ = QRegion();
    // The dirty region can stay as it is, since prepare sets it to the whole view while this flag
    // is up.
    backingStale_ = true;
    stretchFromKept_ = hasKeptBacking_;
}

void PageImage::dropKept()
{
    keptBacking_ = TiledImage();
    keptDirty_ = QRegion();
    keptInexact_ = QRegion();
    hasKeptBacking_ = false;
    stretchFromKept_ = false;
}

void PageImage::prepare(const QRegion& area, bool exact)
{
    const qreal ratio = page_.imageDevicePixelRatio();
    const QSize size = page_.imageSize();
    // The comparison also catches a change of size or pixel ratio that nobody announced through
    // remake.
    if (backingStale_ || !backing_.matches(size, ratio)) {
        backing_.setGeometry(size, ratio);
        backing_.clear();
        backingStale_ = false;
        backingDirty_ = QRect(QPoint(0, 0), size);
        backingInexact_ = QRegion();
        backingOptions_ = page_.imageOptions();
        // The flag is cleared even when exact rules the stretching out, so a kept picture is tried
        // once per change of scale.
        if (std::exchange(stretchFromKept_, false) && !exact)
            stretchKeptBacking();
    }
    if (exact && backingInexact_.intersects(area)) {
        backingDirty_ += backingInexact_ & area;
        backingInexact_ -= area;
    }
}

bool PageImage::redraw(const QRegion& area)
{
    const QRegion redraw = backingDirty_ & area;
    if (redraw.isEmpty())
        return false;
    // Taken off before drawing, so that a mark made while the page draws is not wiped out
    // afterwards.
    backingDirty_ -= redraw;
    backingInexact_ -= redraw;
    // The tiles of one update are one redraw: their graphics' layers share one budget.
    const ZQLayerRedraw layers;
    backing_.paint(redraw, page_.tilesWanted(redraw), [this](QPainter& painter, const QRect& r) {
        // Source mode replaces the old pixels with transparent ones; filling in SourceOver would
        // leave them, and the page would blend with its former self.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        page_.drawImagePart(painter, r);
    });
    return true;
}

void PageImage::stretchKeptBacking()
{
    const QSize size = page_.imageSize();
    // Leaving early here or below keeps the whole view dirty, so the page is simply drawn in full.
    if (!hasKeptBacking_ || !keptBacking_.matches(size, page_.imageDevicePixelRatio())
        || !(keptOptions_ == page_.imageOptions()) || page_.imageOptionsPassing())
        return;
    // Goes from the kept view back to the canvas and on to the new view; from scale 1 to scale 2
    // without a move, 10 becomes 20.
    const QTransform toNew = keptTransform_.toQTransform().inverted() * page_.imageTransform().toQTransform();
    if (toNew.type() > QTransform::TxScale || !(toNew.m11() > 0) || !(toNew.m22() > 0))
        return;
    // The whole pixels of the new picture that the up-to-date part of the kept one covers.
    const QRect view(QPoint(0, 0), size);
    QRegion covered;
    for (const QRect& r : QRegion(view) - keptDirty_) {
        const QRectF to = toNew.mapRect(QRectF(r));
        // Rounds inwards, so that pixels covered only in part are drawn from the page. At a factor
        // of 1.5, a span from 1 to 4 maps to 1.5 to 6 and gives pixels 2 to 5.
        const int x0 = int(std::ceil(to.left())), y0 = int(std::ceil(to.top()));
        const int x1 = int(std::floor(to.right())), y1 = int(std::floor(to.bottom()));
        if (x1 > x0 && y1 > y0)
            covered += QRect(x0, y0, x1 - x0, y1 - y0) & view;
    }
    if (covered.isEmpty())
        return;
    const QTransform toKept = toNew.inverted();
    const QRect keptView = view;
    // A tile is made where the kept picture holds one: where it had nothing the page drew
    // nothing at that scale either.
    const auto wanted = [&](const QRect& tileRect) {
        const QRect from = toKept.mapRect(QRectF(tileRect)).toAlignedRect() & keptView;
        const int side = keptBacking_.tileSide();
        for (int row = from.top() / side; row <= from.bottom() / side; ++row)
            for (int column = from.left() / side; column <= from.right() / side; ++column)
                if (keptBacking_.hasTileAt(QPoint(column * side, row * side)))
                    return true;
        return false;
    };
    backing_.paint(covered, wanted, [&](QPainter& painter, const QRect& r) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setTransform(toNew, true);
        // The source is taken a pixel wider to make up for rounding; the clip set by
        // TiledImage::paint keeps the result within r.
        keptBacking_.draw(painter, toKept.mapRect(QRectF(r)).toAlignedRect().adjusted(-1, -1, 1, 1) & keptView);
        painter.restore();
    });
    backingDirty_ -= covered;
    backingInexact_ = covered;
    // A factor of 2 gives a reach of 3.
    stretchReach_ = int(std::ceil(std::max(toNew.m11(), toNew.m22()))) + 1;
    scheduleRefinement(zoomRestMilliseconds);
}

void PageImage::scheduleRefinement(int delayMilliseconds)
{
    if (!refineTimer_) {
        // The timer belongs to this object and goes with it, so the captured pointer cannot
        // outlive the picture.
        refineTimer_ = std::make_unique<QTimer>();
        refineTimer_->setSingleShot(true);
        QObject::connect(refineTimer_.get(), &QTimer::timeout, refineTimer_.get(), [this] {
            platform::runGuarded("drawing the zoomed page anew", [this] { refineStretchedParts(); });
        });
    }
    // Starting a running timer begins its wait again, so a zoom that goes on keeps putting the
    // redraw off.
    refineTimer_->start(delayMilliseconds);
}

void PageImage::refineStretchedParts()
{
    // Bands of a few rows of pixels, as many as fit in one turn of the event loop.
    constexpr int band = 64;
    QElapsedTimer clock;
    clock.start();
    while (showsStretchedPage() && clock.elapsed() < refineSliceMilliseconds) {
        const QRect box = backingInexact_.boundingRect();
        // The band starts at the top of what is left, so it holds some of the region and the loop
        // gets smaller work each time. A box 150 high goes in bands of 64, 64 and 22.
        const QRegion part = backingInexact_ & QRect(box.left(), box.top(), box.width(), std::min(band, box.height()));
        backingInexact_ -= part;
        backingDirty_ += part;
        page_.updateImage(part);
        page_.imageChanged(part.boundingRect());
    }
    if (showsStretchedPage())
        scheduleRefinement(0);
}

void PageImage::drawStretchedPartsAnew()
{
    if (!showsStretchedPage())
        return;
    // The box is taken before the region is emptied, since the notice at the end needs it.
    const QRect box = backingInexact_.boundingRect();
    backingDirty_ += backingInexact_;
    backingInexact_ = QRegion();
    if (refineTimer_)
        refineTimer_->stop();
    page_.imageChanged(box);
}

} // namespace quillray
