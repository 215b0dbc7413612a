#pragma once
// TiledImage: a transparent picture of a view's area (view coordinates, logical pixels) held
// as square tiles of about 256 device pixels. A tile is made when something is painted into
// it and dropped when it holds no visible pixel again, so a view that shows little holds
// little: an empty picture owns no pixels at all.
//
// Tiles sit on whole device pixels, so that a picture painted tile by tile has the pixels of
// one painted whole; at a ratio where no tile side in logical pixels is a whole number of
// device pixels the picture is one tile.
#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstddef>
#include <functional>
#include <vector>

class QPainter;

namespace quillray {

class TiledImage {
public:
    // The side aimed at, in device pixels.
    static constexpr int preferredTileSide = 256;

    // Sets the area and the device pixel ratio; a change drops every tile.
    void setGeometry(QSize size, qreal ratio);
    QSize size() const { return size_; }
    qreal devicePixelRatio() const { return ratio_; }
    bool matches(QSize size, qreal ratio) const { return size == size_ && ratio == ratio_; }
    // The side of a tile in logical pixels (the last row and column may be cut).
    int tileSide() const { return side_; }

    // Drops every tile.
    void clear();
    std::size_t tileCount() const { return count_; }
    // Whether a tile covering the point exists (tests).
    bool hasTileAt(QPoint p) const;

    // Whether a tile that does not exist yet should be made for its rectangle.
    using Wanted = std::function<bool(const QRect& tileRect)>;
    // Paints one rectangle: the painter is in view coordinates and clipped to it.
    using Painter = std::function<void(QPainter& painter, const QRect& rect)>;
    // Paints the region into every tile it meets, one call per rectangle of the region within
    // a tile. A missing tile is made (transparent) only when wanted says so; afterwards a
    // tile with no visible pixel left is dropped unless keepEmpty.
    void paint(const QRegion& region, const Wanted& wanted, const Painter& paint,
               bool keepEmpty = false);

    // Draws the area of the picture at the same place in the painter's space (view
    // coordinates). Where there is no tile nothing is drawn, or, when the painter composes
    // with CompositionMode_Source, transparent pixels, as a transparent tile would give.
    void draw(QPainter& painter, const QRect& area) const;

private:
    struct Slot {
        int column;
        int row;
    };
    int indexOf(int column, int row) const { return row * columns_ + column; }
    QRect slotRect(int column, int row) const;
    // The columns and rows of slots meeting the rectangle (clipped to the area); false when none.
    bool slotRange(const QRect& rect, int& c0, int& r0, int& c1, int& r1) const;
    // Whether the tile has no visible pixel: the painted rectangles are looked at first.
    bool isEmpty(const QImage& tile, const QRect& tileRect, const QRegion& painted,
                 bool wasNew) const;

    QSize size_;
    qreal ratio_ = 1;
    int side_ = preferredTileSide;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<QImage> tiles_;
    std::size_t count_ = 0;
};

} // namespace quillray
