/*
 * Files a graphic's children by the view cells they reach, so that a search looks at a few cells
 * rather than the whole list. The constructor copies each filed child's index and view rectangle
 * into the cells, and near answers from those copies. It cannot notice a later change, so fits has
 * to be asked before a grid is used again. The answers share one buffer, which the next call to
 * near overwrites.
 */
#include "annotation/editor/SubgraphicGrid.h"

#include "annotation/editor/PageImage.h"
#include "annotation/model/ZQGraphic.h"

#include <algorithm>
#include <cmath>

namespace quillray {

namespace {

// The cells [first, last] along one axis that hold a point of the open span (low, high),
// within count cells; false when none does. Two open spans that overlap share a point, and so
// a cell.
bool cellSpan(float low, float high, int side, int count, int& first, int& last)
{
    // The comparisons are written negated so that a NaN bound also counts as no overlap.
    if (!(high > low) || !(high > 0) || !(low < float(side) * float(count)))
        return false;
    const float end = float(side) * float(count);
    first = int(std::floor(std::max(low, 0.0f) / float(side)));
    // The span is open at its end: with side 100, a span from 50 to 200 gives ceil(2) - 1 = 1, so
    // cell 2, which it only touches, is left out.
    last = std::min(count - 1, int(std::ceil(std::min(high, end) / float(side))) - 1);
    return first <= last;
}

} // namespace

// The columns and rows are computed from side_, and cells_ from both, so these members must stay
// declared in this order. A width of 250 with side 100 gives (250 + 99) / 100 = 3 columns.
SubgraphicGrid::SubgraphicGrid(const ZQGraphic& parent, const std::vector<std::shared_ptr<ZQGraphic>>& children,
                               const platform::AffineTransform& t, QSize area, int side)
    : parent_(&parent)
    , count_(children.size())
    , serial_(ZQGraphic::arrangementSerial())
    , transform_(t)
    , area_(area)
    , side_(std::max(1, side))
    , columns_(std::max(0, (area.width() + side_ - 1) / side_))
    , rows_(std::max(0, (area.height() + side_ - 1) / side_))
    , cells_(std::size_t(columns_) * std::size_t(rows_))
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        // As the drawing walk tests it: the child's drawing frame mapped into the view.
        const platform::Rect r = mapRectByScale(t, children[i]->drawingFrameInCanvas());
        if (!(r.size.width > 0 && r.size.height > 0))
            continue;
        int c0, c1, r0, r1;
        if (!cellSpan(platform::minX(r), platform::maxX(r), side_, columns_, c0, c1)
            || !cellSpan(platform::minY(r), platform::maxY(r), side_, rows_, r0, r1))
            continue;
        const Filed filed{std::uint32_t(i), platform::minX(r), platform::minY(r), platform::maxX(r), platform::maxY(r)};
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)].push_back(filed);
    }
}

bool SubgraphicGrid::fits(const ZQGraphic& parent, const std::vector<std::shared_ptr<ZQGraphic>>& children,
                          const platform::AffineTransform& t, QSize area, int side) const
{
    // The parent is compared by address and not read. The side is limited as in the constructor;
    // otherwise a grid asked for with side 0 would never fit.
    return &parent == parent_ && children.size() == count_ && serial_ == ZQGraphic::arrangementSerial()
        && t == transform_ && area == area_ && std::max(1, side) == side_;
}

const std::vector<std::uint32_t>* SubgraphicGrid::near(const platform::Rect& viewRect)
{
    // Null means that the grid cannot answer, as children outside the area were not filed; an
    // empty list means that no child meets the rectangle.
    if (!(platform::minX(viewRect) >= 0 && platform::minY(viewRect) >= 0
          && platform::maxX(viewRect) <= float(area_.width()) && platform::maxY(viewRect) <= float(area_.height())))
        return nullptr;
    near_.clear();
    int c0, c1, r0, r1;
    if (!cellSpan(platform::minX(viewRect), platform::maxX(viewRect), side_, columns_, c0, c1)
        || !cellSpan(platform::minY(viewRect), platform::maxY(viewRect), side_, rows_, r0, r1))
        return &near_;
    // Filed children have a rectangle that is not empty; the part must not be either.
    if (!(viewRect.size.width > 0 && viewRect.size.height > 0))
        return &near_;
    const float x0 = platform::minX(viewRect), y0 = platform::minY(viewRect);
    const float x1 = platform::maxX(viewRect), y1 = platform::maxY(viewRect);
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
            for (const Filed& f : cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)])
                if (f.x0 < x1 && x0 < f.x1 && f.y0 < y1 && y0 < f.y1)
                    near_.push_back(f.index);
    // Within one cell children stand once and in list order. Over several cells one can repeat: 4,
    // 7, 4 is sorted and thinned to 4, 7.
    if (c1 > c0 || r1 > r0) {
        std::sort(near_.begin(), near_.end());
        near_.erase(std::unique(near_.begin(), near_.end()), near_.end());
    }
    return &near_;
}

} // namespace quillray
