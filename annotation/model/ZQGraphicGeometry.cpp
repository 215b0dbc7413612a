// A graphic's geometry: its transform, bounds and drawing frames, the conversions between its
// space, an ancestor's and the canvas's, and the areas a redraw of it covers.
#include "annotation/model/ZQGraphic.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace quillray {

using platform::AffineTransform;
using platform::BezierPath;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The corners of a rectangle in the order a rectangle path takes them. Mapping the corners
// and taking their box gives, bit for bit, the bounds of the mapped rectangle path, without
// building a path for it.
using Corners = std::array<Point, 4>;

Corners cornersOf(const Rect& r)
{
    using platform::maxX, platform::maxY, platform::minX, platform::minY;
    return {Point{minX(r), minY(r)}, Point{maxX(r), minY(r)}, Point{maxX(r), maxY(r)}, Point{minX(r), maxY(r)}};
}

void mapCorners(Corners& corners, const AffineTransform& t)
{
    for (Point& p : corners)
        p = t.transformPoint(p);
}

// The box as a path's bounds compute it: extremes in double, the size taken in float.
Rect boundsOfCorners(const Corners& corners)
{
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        x0 = std::min(x0, double(corners[i].x));
        x1 = std::max(x1, double(corners[i].x));
        y0 = std::min(y0, double(corners[i].y));
        y1 = std::max(y1, double(corners[i].y));
    }
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    return platform::makeRect(fx0, fy0, static_cast<float>(x1) - fx0, static_cast<float>(y1) - fy0);
}

// From the graphic's space up to the target (an ancestor, or the canvas for none); false when
// the target is not an ancestor.
bool mapCornersToGraphic(const ZQGraphic& graphic, const ZQGraphic* target, Corners& corners)
{
    for (const ZQGraphic* g = &graphic;; g = g->supergraphic()) {
        mapCorners(corners, g->transform());
        if (g->supergraphic() == target)
            return true;
        if (!g->supergraphic())
            return false;
    }
}

// From the target's space down to the graphic's; false when the target is not an ancestor.
bool mapCornersFromGraphic(const ZQGraphic& graphic, const ZQGraphic* target, Corners& corners)
{
    if (graphic.supergraphic() != target) {
        if (!graphic.supergraphic() || !mapCornersFromGraphic(*graphic.supergraphic(), target, corners))
            return false;
    }
    AffineTransform inverse = graphic.transform();
    inverse.invert();
    mapCorners(corners, inverse);
    return true;
}

} // namespace

AffineTransform ZQGraphic::transform() const
{
    const float x = m_Frame.origin.x, y = m_Frame.origin.y;
    const float w = m_Frame.size.width, h = m_Frame.size.height;
    const bool fh = flippedHorizontally(), fv = flippedVertically();
    const double tx = fh ? double(x) + w : x;
    const double ty = fv ? double(y) + h : y;
    AffineTransform t;
    if (m_Angle != 0) {
        // c + R(a) * ((sx px, sy py) + t - c)
        const double cx = double(x) + w / 2.0, cy = double(y) + h / 2.0;
        t.translate(cx, cy);
        t.rotate(m_Angle);
        t.translate(tx - cx, ty - cy);
    } else {
        t.translate(tx, ty);
    }
    t.scale(fh ? -1 : 1, fv ? -1 : 1);
    return t;
}

Rect ZQGraphic::bounds() const { return Rect{{0, 0}, m_Frame.size}; }

Rect ZQGraphic::drawingBounds() const
{
    const float s = strokeWidth();
    return platform::insetBy(bounds(), -s / 2, -s / 2);
}

BezierPath ZQGraphic::boundingPath() const
{
    if (!CachedBoundingPath_)
        CachedBoundingPath_ = transform().transformPath(BezierPath::withRect(drawingBounds()));
    return *CachedBoundingPath_;
}

Rect ZQGraphic::drawingFrame() const
{
    // Asked for every graphic of a page on each step of a lasso or a paint: kept with the path.
    if (CachedDrawingFrame_)
        return *CachedDrawingFrame_;
    if (!CachedBoundingPath_)
        CachedBoundingPath_ = transform().transformPath(BezierPath::withRect(drawingBounds()));
    CachedDrawingFrame_ = CachedBoundingPath_->isEmpty() ? Rect{} : CachedBoundingPath_->bounds();
    return *CachedDrawingFrame_;
}

BezierPath ZQGraphic::boundingPathInCanvas() const
{
    const Rect r = platform::insetBy(drawingBounds(), -1, -1);
    return convertPathToGraphic(BezierPath::withRect(r), nullptr).value_or(BezierPath());
}

Rect ZQGraphic::drawingFrameInCanvas() const
{
    if (CachedDrawingFrameInCanvas_ == Rect{}) {
        Corners corners = cornersOf(platform::insetBy(drawingBounds(), -1, -1));
        CachedDrawingFrameInCanvas_ = mapCornersToGraphic(*this, nullptr, corners) ? boundsOfCorners(corners) : Rect{};
    }
    return CachedDrawingFrameInCanvas_;
}

std::optional<BezierPath> ZQGraphic::convertPathToGraphicImpl(const BezierPath& path,
                                                              const ZQGraphic* target) const
{
    BezierPath mapped = transform().transformPath(path);
    if (m_Supergraphic == target)
        return mapped;
    if (!m_Supergraphic)
        return std::nullopt; // ran past the root: the target is not an ancestor
    return m_Supergraphic->convertPathToGraphicImpl(mapped, target);
}

std::optional<BezierPath> ZQGraphic::convertPathToGraphic(const BezierPath& path,
                                                          const ZQGraphic* target) const
{
    return convertPathToGraphicImpl(path, target);
}

std::optional<BezierPath> ZQGraphic::convertPathFromGraphic(const BezierPath& path,
                                                            const ZQGraphic* target) const
{
    std::optional<BezierPath> inParent;
    if (m_Supergraphic == target)
        inParent = path;
    else if (m_Supergraphic)
        inParent = m_Supergraphic->convertPathFromGraphic(path, target);
    if (!inParent)
        return std::nullopt;
    AffineTransform inverse = transform();
    inverse.invert();
    return inverse.transformPath(*inParent);
}

Rect ZQGraphic::convertRectToGraphic(const Rect& rect, const ZQGraphic* target) const
{
    Corners corners = cornersOf(rect);
    return mapCornersToGraphic(*this, target, corners) ? boundsOfCorners(corners) : Rect{};
}

Rect ZQGraphic::convertRectFromGraphic(const Rect& rect, const ZQGraphic* target) const
{
    Corners corners = cornersOf(rect);
    return mapCornersFromGraphic(*this, target, corners) ? boundsOfCorners(corners) : Rect{};
}

Point ZQGraphic::convertPointToGraphic(Point point, const ZQGraphic* target) const
{
    const ZQGraphic* g = this;
    Point p = point;
    while (true) {
        p = g->transform().transformPoint(p);
        if (g->m_Supergraphic == target)
            return p;
        if (!g->m_Supergraphic)
            return Point{};
        g = g->m_Supergraphic;
    }
}

Point ZQGraphic::convertPointFromGraphic(Point point, const ZQGraphic* target) const
{
    Point inParent = point;
    if (m_Supergraphic != target) {
        if (!m_Supergraphic)
            return Point{};
        inParent = m_Supergraphic->convertPointFromGraphic(point, target);
    }
    AffineTransform inverse = transform();
    inverse.invert();
    return inverse.transformPoint(inParent);
}

Size ZQGraphic::convertSizeFromGraphic(Size size, const ZQGraphic* target) const
{
    Size inParent = size;
    if (m_Supergraphic != target) {
        if (!m_Supergraphic)
            return Size{};
        inParent = m_Supergraphic->convertSizeFromGraphic(size, target);
    }
    AffineTransform inverse = transform();
    inverse.invert();
    return inverse.transformSize(inParent);
}

namespace {
std::atomic<std::uint64_t> arrangementChanges{0};
} // namespace

std::uint64_t ZQGraphic::arrangementSerial() { return arrangementChanges.load(std::memory_order_acquire); }

void ZQGraphic::noteArrangementChanged() { arrangementChanges.fetch_add(1, std::memory_order_acq_rel); }

void ZQGraphic::purgeCachedDrawingFrameInCanvasRecursively(bool recursively)
{
    noteArrangementChanged();
    CachedDrawingFrameInCanvas_ = Rect{};
    CachedBoundingPath_.reset();
    CachedDrawingFrame_.reset();
    if (recursively)
        for (const auto& child : subgraphics())
            child->purgeCachedDrawingFrameInCanvasRecursively(true);
}

Rect ZQGraphic::invalidRect() const { return drawingFrame(); }

Rect ZQGraphic::invalidRectToGraphic(const Rect& rect, const ZQGraphic* target) const
{
    Corners corners = cornersOf(rect);
    mapCorners(corners, transform());
    Rect mapped = boundsOfCorners(corners);
    if (m_Supergraphic)
        mapped = platform::intersection(mapped, m_Supergraphic->bounds());
    if (m_Supergraphic == target)
        return mapped;
    if (!m_Supergraphic)
        return Rect{};
    return m_Supergraphic->invalidRectToGraphic(mapped, target);
}

Rect ZQGraphic::invalidRectInCanvas() const { return invalidRectToGraphic(drawingBounds(), nullptr); }

} // namespace quillray
