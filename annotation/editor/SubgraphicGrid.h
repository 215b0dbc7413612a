#pragma once
// SubgraphicGrid: the children of one graphic filed by the cells of a grid over the view that
// their drawing frames cover, in view coordinates under one transform. A redraw made of many
// parts (the tiles of the page's image) then tests, for each part, only the children filed near
// it rather than every child of the page: the page's list is walked once per redraw instead of
// once per tile.
//
// A grid is made again when any graphic's list of children or place changes.
//
// A child is filed under every cell its frame's view rectangle reaches into (a rectangle that is
// empty or lies outside the area under none, as no part of the area can need it), so that any
// child whose rectangle meets a part of the area is filed under a cell of that part. The
// rectangle is filed with it: a part is answered with the children whose rectangle meets it,
// tested as the drawing walk tests them, without reading the children themselves.
#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/Geometry.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace quillray {

class ZQGraphic;

class SubgraphicGrid {
public:
    // Files the children (the list of parent) under t over an area of the given size, in
    // square cells of side view pixels.
    SubgraphicGrid(const ZQGraphic& parent, const std::vector<std::shared_ptr<ZQGraphic>>& children,
                   const platform::AffineTransform& t, QSize area, int side);

    // Whether it was made for this list as it is now, under the same transform and area: no
    // list or frame of any graphic has changed since (ZQGraphic::arrangementSerial), so that
    // one grid serves the paints that follow until something moves.
    bool fits(const ZQGraphic& parent, const std::vector<std::shared_ptr<ZQGraphic>>& children,
              const platform::AffineTransform& t, QSize area, int side) const;
    // The positions in the list of the children whose view rectangle meets the given one (the
    // drawing walk's test: both not empty, and overlapping), in increasing order; none when the
    // rectangle is not within the area.
    const std::vector<std::uint32_t>* near(const platform::Rect& viewRect);

private:
    const ZQGraphic* parent_;
    std::size_t count_;
    std::uint64_t serial_;
    platform::AffineTransform transform_;
    QSize area_;
    int side_;
    int columns_;
    int rows_;
    struct Filed {
        std::uint32_t index;
        float x0, y0, x1, y1; // the child's view rectangle
    };
    std::vector<std::vector<Filed>> cells_;
    std::vector<std::uint32_t> near_;
};

} // namespace quillray
