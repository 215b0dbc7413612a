/*
 * Holds a picture as a grid of tiles that are made when painted and dropped when they turn out
 * blank, so empty areas take no pixel memory. setGeometry lays out the slots, paint fills them
 * through a callback working in picture coordinates, and draw copies them out, treating an empty
 * slot as transparent. The count of tiles held is kept in step wherever a tile is made or dropped.
 */
#include "annotation/editor/TiledImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillray {

namespace {

// The logical side nearest the preferred device side that is a whole number of device
// pixels, or 0 when none is near.
int wholeTileSide(qreal ratio)
{
    const int wanted = int(std::lround(TiledImage::preferredTileSide / ratio));
    const int least = std::max(1, int(std::lround(TiledImage::preferredTileSide / 2 / ratio)));
    // Searches downwards to about half the preferred size. At a ratio of 1.25, a side of 204 is
    // 255 device pixels and will do, while 205 is 256.25 and will not.
    for (int side = std::max(1, wanted); side >= least; --side) {
        const qreal pixels = side * ratio;
        if (std::abs(pixels - std::round(pixels)) < 1e-9)
            return side;
    }
    return 0;
}

// Whether any pixel of the device rectangle is not fully transparent (premultiplied: all
// zero bits).
bool anyPixel(const QImage& image, const QRect& pixels)
{
    // Callers round outwards, so the rectangle may reach past the image; the cut keeps the row
    // reads within it.
    const QRect r = pixels & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // Reads a pixel as one 32-bit value, which holds for the format that paint gives its
        // tiles.
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        quint32 seen = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            seen |= line[x];
        if (seen != 0)
            return true;
    }
    return false;
}

} // namespace

void TiledImage::setGeometry(QSize size, qreal ratio)
{
    // Written negated so that NaN is replaced too, along with zero and negative ratios.
    if (!(ratio > 0))
        ratio = 1;
    // With nothing changed the tiles keep their content; past this point they are all dropped.
    if (matches(size, ratio) && columns_ * rows_ == int(tiles_.size()))
        return;
    size_ = size.isValid() ? size : QSize();
    ratio_ = ratio;
    side_ = wholeTileSide(ratio);
    // Without a whole side a single tile takes the entire picture, so no tile edge falls inside a
    // device pixel. A size of 300 x 200 gives side 300, one column and one row.
    if (side_ == 0)
        side_ = std::max({1, size_.width(), size_.height()});
    columns_ = size_.isEmpty() ? 0 : (size_.width() + side_ - 1) / side_;
    rows_ = size_.isEmpty() ? 0 : (size_.height() + side_ - 1) / side_;
    tiles_.assign(std::size_t(columns_) * std::size_t(rows_), QImage());
    count_ = 0;
}

void TiledImage::clear()
{
    for (QImage& tile : tiles_)
        tile = QImage();
    count_ = 0;
}

bool TiledImage::hasTileAt(QPoint p) const
{
    if (!QRect(QPoint(0, 0), size_).contains(p))
        return false;
    return !tiles_[std::size_t(indexOf(p.x() / side_, p.y() / side_))].isNull();
}

QRect TiledImage::slotRect(int column, int row) const
{
    // Slots at the right and bottom are cut to the picture: with width 250 and side 100, column 2
    // is 50 wide.
    return QRect(column * side_, row * side_, side_, side_) & QRect(QPoint(0, 0), size_);
}

bool TiledImage::slotRange(const QRect& rect, int& c0, int& r0, int& c1, int& r1) const
{
    const QRect r = rect & QRect(QPoint(0, 0), size_);
    if (r.isEmpty())
        return false;
    c0 = r.left() / side_;
    r0 = r.top() / side_;
    // QRect's right edge is its last pixel, so a rectangle from 0 of width 100 ends at 99 and
    // stays in column 0 of side 100.
    c1 = r.right() / side_;
    r1 = r.bottom() / side_;
    return true;
}

bool TiledImage::isEmpty(const QImage& tile, const QRect& tileRect, const QRegion& painted,
                         bool wasNew) const
{
    for (const QRect& r : painted) {
        const QRectF local = QRectF(r.translated(-tileRect.topLeft()));
        // Rounds outwards to take in device pixels covered in part: at a ratio of 1.5, 1 to 3
        // becomes 1.5 to 4.5 and so 1 to 5.
        const int x0 = int(std::floor(local.left() * ratio_));
        const int y0 = int(std::floor(local.top() * ratio_));
        const int x1 = int(std::ceil(local.right() * ratio_));
        const int y1 = int(std::ceil(local.bottom() * ratio_));
        const QRect pixels(x0, y0, x1 - x0, y1 - y0);
        if (anyPixel(tile, pixels))
            return false;
    }
    // A new tile holds only what was just painted; an old one may hold pixels elsewhere.
    return wasNew || !anyPixel(tile, tile.rect());
}

void TiledImage::paint(const QRegion& region, const Wanted& wanted, const Painter& paintRect,
                       bool keepEmpty)
{
    const QRegion clipped = region & QRect(QPoint(0, 0), size_);
    int c0, r0, c1, r1;
    if (clipped.isEmpty() || !slotRange(clipped.boundingRect(), c0, r0, c1, r1))
        return;
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column) {
            const QRect tileRect = slotRect(column, row);
            const QRegion part = clipped & tileRect;
            if (part.isEmpty())
                continue;
            QImage& tile = tiles_[std::size_t(indexOf(column, row))];
            const bool wasNew = tile.isNull();
            if (wasNew) {
                // Asked only where no tile exists; a refused slot stays empty and the callback is
                // not run for it.
                if (!wanted(tileRect))
                    continue;
                // The small amount taken off stops a product a hair above a whole number from
                // adding a pixel; a true fraction such as 62.5 still becomes 63.
                const QSize pixels(int(std::ceil(tileRect.width() * ratio_ - 1e-9)),
                                   int(std::ceil(tileRect.height() * ratio_ - 1e-9)));
                tile = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                if (tile.isNull())
                    continue; // out of memory: the area stays blank
                tile.setDevicePixelRatio(ratio_);
                tile.fill(Qt::transparent);
                ++count_;
            }
            {
                // The inner block ends the painter before the tile is examined and perhaps
                // replaced, as an image must not go away while it is being painted on.
                QPainter painter(&tile);
                painter.translate(-tileRect.topLeft());
                for (const QRect& r : part) {
                    painter.save();
                    // The clip keeps a callback that draws too wide from touching neighbouring
                    // pixels that are up to date.
                    painter.setClipRect(r);
                    paintRect(painter, r);
                    painter.restore();
                }
            }
            // With keepEmpty the scan is skipped and blank tiles stay, new ones included.
            if (!keepEmpty && isEmpty(tile, tileRect, part, wasNew)) {
                tile = QImage();
                --count_;
            }
        }
}

void TiledImage::draw(QPainter& painter, const QRect& area) const
{
    const QRect clipped = area & QRect(QPoint(0, 0), size_);
    int c0, r0, c1, r1;
    if (!slotRange(clipped, c0, r0, c1, r1))
        return;
    // In Source mode transparent pixels replace what is there, so an empty slot has to be written
    // out as well.
    const bool replaces = painter.compositionMode() == QPainter::CompositionMode_Source;
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column) {
            const QRect tileRect = slotRect(column, row);
            const QRect part = clipped & tileRect;
            const QImage& tile = tiles_[std::size_t(indexOf(column, row))];
            if (!tile.isNull()) {
                // The source rectangle is in the tile's device pixels: at a ratio of 2, a part
                // starting 10 into the tile is read from 20.
                const QPointF from = QPointF(part.topLeft() - tileRect.topLeft()) * ratio_;
                painter.drawImage(QRectF(part), tile, QRectF(from, QSizeF(part.size()) * ratio_));
            } else if (replaces) {
                painter.fillRect(part, Qt::transparent);
            }
        }
}

} // namespace quillray
