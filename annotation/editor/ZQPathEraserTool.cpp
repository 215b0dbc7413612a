#include "annotation/editor/ZQPathEraserTool.h"
#include "annotation/editor/ZQToolDrag.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/model/NSBezierPathAddition.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQLocalizedString.h"
#include "annotation/model/ZQPathGraphic.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/UndoManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillray {

using platform::BezierPath;
using platform::PathElementType;
using platform::Point;
using platform::Rect;

namespace {

Rect grownBy(const Rect& r, float d)
{
    return platform::insetBy(r, -d, -d);
}

double distanceToSegment(Point p, Point a, Point b)
{
    const double vx = double(b.x) - a.x, vy = double(b.y) - a.y;
    const double wx = double(p.x) - a.x, wy = double(p.y) - a.y;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

// The dab mapped from page space down into the graphic's own space, in place: the inverse of
// every transform from the root down, as the model's path conversion takes them.
void mapFromPage(const ZQGraphic& graphic, BezierPath& path)
{
    if (const ZQGraphic* parent = graphic.supergraphic())
        mapFromPage(*parent, path);
    platform::AffineTransform inverse = graphic.transform();
    inverse.invert();
    path.transform(inverse);
}

// One walk of the dab down the tree: the dab in page space, and the groups that received
// pieces, to be dissolved when the walk is over. The walk's buffers keep their storage from one
// graphic to the next, so a graphic the dab misses costs no allocation and a cut one only the
// pieces it keeps.
//
// What the walk leaves for its end, in the order the cuts came: a group that received pieces,
// to be dissolved, or the pieces of a graphic cut on the page's top level, to go on top of the
// page, with the area the graphic covered.
struct Placement {
    std::shared_ptr<ZQGroupGraphic> holder;
    std::size_t firstPiece = 0, pieceCount = 0;
    std::optional<Rect> area;   // announced once the pieces are placed
};

struct EraseWalk {
    int eraserID = 0;
    ZQCanvasEditor* editor = nullptr;
    BezierPath pagePath;
    std::vector<Placement> placements;
    std::vector<std::shared_ptr<ZQGraphic>> pieces;   // of the top-level placements
    std::vector<std::shared_ptr<ZQGraphic>> cutOnTop;  // graphics cut on the top level, to leave
    ZQCanvas* page = nullptr;                          // the page whose top level they are on
    BezierPath dab;        // the dab of the graphic being cut
    BezierPath piece;      // the piece being traced
    ZQOutlineCut cut;

};

// The dab in the space of one graphic's children, and the area it reaches there (its bounds
// grown by its width), which every child is tested against.
struct DabInSpace {
    BezierPath path;
    Rect area;

    // Mapped from the page into the graphic's own space now; none maps into page space.
    void mapFor(const ZQGraphic* graphic, const BezierPath& pagePath)
    {
        path = pagePath;
        if (graphic)
            mapFromPage(*graphic, path);
        area = grownBy(path.bounds(), path.lineWidth());
    }
};

// The cut, tracing each piece in the walk's buffer and keeping a copy of just its size.
void cutOutlineInto(const BezierPath& outline, const BezierPath& dab, int mode, ZQOutlineCut& result,
                    BezierPath& piece);

bool separateNode(ZQGraphic& graphic, EraseWalk& walk, const DabInSpace& dab);

// The page's redraw requests held back for a while, when it makes any.
class HeldUpdates {
public:
    explicit HeldUpdates(ZQCanvas* page) : page_(page && page->isUpdateEnabled() ? page : nullptr)
    {
        if (page_)
            page_->disableUpdate();
    }
    ~HeldUpdates() { release(); }
    HeldUpdates(const HeldUpdates&) = delete;
    HeldUpdates& operator=(const HeldUpdates&) = delete;

    // The page makes requests again; true when it made them before.
    bool release()
    {
        if (!page_)
            return false;
        page_->enableUpdate();
        page_ = nullptr;
        return true;
    }

private:
    ZQCanvas* page_;
};

// While one graphic is cut, its page announces no invalidation for each property the cut
// changes; when the cut is done the page invalidates the area the graphic covered once (the
// pieces lie inside it).
class OneInvalidation {
public:
    explicit OneInvalidation(ZQGraphic& graphic)
        : page_(graphic.canvas()),
          area_(page_ && page_->isUpdateEnabled() ? graphic.invalidRectInCanvas() : Rect{}),
          held_(page_)
    {
    }

    void invalidate(ZQGraphic* in)
    {
        if (held_.release())
            page_->invalidateGraphicWithRect(in, area_);
    }

    // Updates resume without the announcement; the area to announce later, when there was one.
    std::optional<Rect> defer()
    {
        if (!held_.release())
            return std::nullopt;
        return area_;
    }

private:
    ZQCanvas* page_;
    Rect area_;
    HeldUpdates held_;
};

// The base behaviour: the dab goes to every child, back to front, over a copy of the list.
// It is mapped into the graphic's space once, and again after each cut below it, which may
// have moved the graphic (a group sized to fit its pieces).
bool separateChildren(ZQGraphic& graphic, EraseWalk& walk)
{
    DabInSpace dab;
    dab.mapFor(&graphic, walk.pagePath);
    bool any = false;
    for (const auto& child : graphic.subgraphics()) {
        // A child an earlier cut took out of this graphic is no longer below it.
        if (child->supergraphic() != &graphic)
            continue;
        if (separateNode(*child, walk, dab)) {
            any = true;
            dab.mapFor(&graphic, walk.pagePath);
        }
    }
    return any;
}

// The bounds of a piece (lines only) mapped by a transform that neither turns nor shears.
Rect mappedBounds(const BezierPath& piece, const platform::AffineTransform& t)
{
    const auto& elements = piece.elements();
    if (elements.empty())
        return Rect{};
    Point lo = elements.front().points[0], hi = lo;
    for (const platform::PathElement& e : elements) {
        if (e.type == PathElementType::ClosePath)
            continue;
        lo = Point{std::min(lo.x, e.points[0].x), std::min(lo.y, e.points[0].y)};
        hi = Point{std::max(hi.x, e.points[0].x), std::max(hi.y, e.points[0].y)};
    }
    BezierPath corners;
    corners.moveTo(t.transformPoint(lo));
    corners.lineTo(t.transformPoint(hi));
    return corners.bounds();
}

// A graphic cut on the page's top level needs no holder: each piece becomes a copy set up off
// the page. When the walk is over, the graphics cut there leave the page together, then the
// copies go on top of the page in the order the cuts came, and the area each graphic covered
// is announced.
bool cutOnTopLevel(ZQPathGraphic& g, EraseWalk& walk, OneInvalidation& invalidation)
{
    const std::size_t first = walk.pieces.size();
    const platform::AffineTransform toParent = g.transform();
    // Not turned, the graphic maps each axis on its own and in order (at most mirrored), so a
    // piece's box in the parent is its own box's corners mapped, and the piece goes into its
    // copy's space in one mapping.
    const bool upright = g.angle() == 0;
    for (BezierPath& piece : walk.cut.pieces) {
        auto copy = g.copyWithoutPath();
        if (!copy)
            continue;
        copy->setClonerState(false);
        if (upright) {
            copy->setFrame(mappedBounds(piece, toParent));
        } else {
            piece.transform(toParent);
            copy->setFrame(piece.bounds());
        }
        copy->setAngle(0);
        platform::AffineTransform toCopy = copy->transform();
        toCopy.invert();
        if (upright) {
            platform::AffineTransform both = toParent;
            both.append(toCopy);
            piece.transform(both);
        } else {
            piece.transform(toCopy);
        }
        copy->setPath(std::move(piece));
        walk.pieces.push_back(std::move(copy));
    }
    walk.cutOnTop.push_back(g.sharedSelf());
    walk.page = g.canvas();
    Placement placed{nullptr, first, walk.pieces.size() - first, invalidation.defer()};
    walk.placements.push_back(std::move(placed));
    return true;
}

// Whether the graphic, not turned, draws so far from the area that its frame grown by more
// than its stroke reaches does not meet it: told from the frame alone, without mapping the
// drawing bounds (most graphics of a page are far from the dab).
bool clearlyMissed(const ZQGraphic& g, const Rect& area)
{
    if (g.angle() != 0)
        return false;
    const Rect& f = g.frame();
    const float reach = std::fabs(g.strokeWidth()) + 2 +
                        1e-5f * (std::fabs(f.origin.x) + std::fabs(f.origin.y) + f.size.width + f.size.height);
    if (!std::isfinite(reach) || !(f.size.width >= 0) || !(f.size.height >= 0))
        return false;
    return !platform::intersects(area, grownBy(f, reach));
}

// The dab arrives in the space of the graphic's parent.
bool separatePathGraphic(ZQPathGraphic& g, EraseWalk& walk, const DabInSpace& inParent)
{
    if (!g.erasable() || !g.canBeEraseBy(walk.eraserID))
        return false;
    if (clearlyMissed(g, inParent.area))
        return false;
    const Rect drawn = g.convertRectToGraphic(g.drawingBounds(), g.supergraphic());
    if (!platform::intersects(inParent.area, drawn))
        return false;

    g.flattenPathIfNeeded();
    bool r0 = false;
    if (g.subgraphicCount() > 0)
        r0 = separateChildren(g, walk);

    // The dab in the graphic's own space.
    BezierPath& dab = walk.dab;
    dab = inParent.path;
    platform::AffineTransform inverse = g.transform();
    inverse.invert();
    dab.transform(inverse);
    const int mode = g.drawsBackground() ? ZQPathFillStroke : ZQPathStroke;
    const std::shared_ptr<const BezierPath> outline = g.path();
    if (!outline)
        return r0;

    ZQOutlineCut& cut = walk.cut;
    try {
        cutOutlineInto(*outline, dab, mode, cut, walk.piece);
    } catch (const platform::ProgrammingError& error) {
        // An outline the eraser cannot walk (a curve from an archive) stays whole; the rest of
        // the page is still erased.
        platform::log::error("ZQPathEraserTool: " + error.message() + " (" + error.sourceFile() +
                             "); the graphic is left whole");
        return r0;
    }
    if (!cut.cut)
        return r0;

    ZQGraphic* parent = g.supergraphic();
    if (!parent)
        return r0;
    const std::shared_ptr<ZQGraphic> self = g.sharedSelf();
    if (!self)
        return r0;
    platform::UndoManager* undo = g.undoManager();
    auto* parentGroup = dynamic_cast<ZQGroupGraphic*>(parent);
    OneInvalidation invalidation(g);

    // Where the pieces go.
    std::shared_ptr<ZQGroupGraphic> holder;
    const bool hasPieces = !cut.pieces.empty();
    if (!parentGroup && g.canvas() && parent == g.canvas()->contentGraphic())
        return cutOnTopLevel(g, walk, invalidation);
    if (hasPieces && parentGroup) {
        holder = std::static_pointer_cast<ZQGroupGraphic>(parentGroup->sharedSelf());
    } else if (hasPieces) {
        const std::size_t idx = parent->indexOfSubgraphic(&g).value_or(parent->subgraphicCount());
        holder = ZQGraphic::create<ZQGroupGraphic>(g.frame());
        holder->setKeepsAspectRatio(true);
        parent->insertSubgraphicAtIndex(holder, idx);
        holder->addSubgraphic(self);
        g.setFrameOrigin(Point{0, 0});
    } else if (parentGroup) {
        holder = std::static_pointer_cast<ZQGroupGraphic>(parentGroup->sharedSelf());
    }

    // Each piece is mapped in place, into the holder's space and then into its copy's, and the
    // copy takes it over.
    for (BezierPath& piece : cut.pieces) {
        auto copy = g.copyWithoutPath();
        if (!copy)
            continue;
        copy->setClonerState(false);
        if (g.supergraphic() == holder.get()) {
            piece.transform(g.transform());
        } else if (auto inHolder = g.convertPathToGraphic(piece, holder.get())) {
            piece = std::move(*inHolder);
        } else {
            continue;
        }
        copy->setFrame(piece.bounds());
        copy->setAngle(0);
        holder->addSubgraphic(copy);
        if (copy->supergraphic() == holder.get()) {
            platform::AffineTransform toCopy = copy->transform();
            toCopy.invert();
            piece.transform(toCopy);
            copy->setPath(std::move(piece));
        } else {
            copy->setPath(copy->convertPathFromGraphic(piece, holder.get()));
        }
    }

    ZQGraphic* oldParent = g.supergraphic();
    g.removeFromSupergraphic();
    if (holder)
        holder->sizeToFit();
    if (!hasPieces && oldParent) {
        if (auto* emptied = dynamic_cast<ZQGroupGraphic*>(oldParent);
            emptied && emptied->subgraphicCount() == 0)
            emptied->removeFromSupergraphic();
    }
    if (undo && !undo->isUndoing() && !undo->isRedoing())
        undo->setActionName(ZQLocalizedString("Remove Object"));
    g.setClonerState(false);
    invalidation.invalidate(holder && holder->supergraphic() ? static_cast<ZQGraphic*>(holder.get()) : oldParent);

    if (holder && std::none_of(walk.placements.begin(), walk.placements.end(),
                               [&holder](const Placement& p) { return p.holder == holder; }))
        walk.placements.push_back({holder, 0, 0, std::nullopt});
    return true;
}

bool separateNode(ZQGraphic& graphic, EraseWalk& walk, const DabInSpace& dab)
{
    if (auto* path = dynamic_cast<ZQPathGraphic*>(&graphic))
        return separatePathGraphic(*path, walk, dab);
    if (!graphic.erasable())
        return false;
    const bool any = separateChildren(graphic, walk);
    if (any)
        if (auto* group = dynamic_cast<ZQGroupGraphic*>(&graphic))
            group->setClonerState(false);
    return any;
}

// The pieces of one top-level cut go on top of the page, each an insertion of its own (one
// undo step of the gesture with the rest of the cut), with the page's redraw requests held
// until the last one is in; then the area the cut graphic covered is announced once. The step
// is named as the dissolving of a holder names it, so it reads the same whichever way the
// pieces came.
void placeOnTop(EraseWalk& walk, const Placement& placement, bool editorNamesStep)
{
    ZQCanvas* page = walk.page;
    if (!page)
        return;
    ZQGraphic* top = page->contentGraphic();
    HeldUpdates held(page);
    for (std::size_t i = 0; i < placement.pieceCount; ++i)
        top->insertSubgraphicAtIndex(walk.pieces[placement.firstPiece + i], top->subgraphicCount());
    if (held.release() && placement.area)
        page->invalidateGraphicWithRect(top, *placement.area);
    if (platform::UndoManager* undo = page->undoManager())
        if (editorNamesStep && placement.pieceCount > 0 && !undo->isUndoing() && !undo->isRedoing())
            undo->setActionName(ZQLocalizedString("Ungroup"));
}

} // namespace

bool separateWithPath(ZQGraphic& graphic, const ZQEraserDab& dab, const ZQUngroupFunction& ungroup)
{
    EraseWalk walk;
    walk.eraserID = dab.eraserID;
    walk.editor = dab.canvasEditor;
    walk.pagePath = dab.path;
    if (const ZQGraphic* parent = graphic.supergraphic())
        if (auto inPage = parent->convertPathToGraphic(dab.path, nullptr))
            walk.pagePath = *inPage;
    walk.pagePath.setLineWidth(dab.path.lineWidth());

    DabInSpace inParent;
    inParent.mapFor(graphic.supergraphic(), walk.pagePath);
    const bool cut = separateNode(graphic, walk, inParent);
    if (!walk.cutOnTop.empty()) {
        // They leave together; each one's area is announced with its pieces.
        ZQGraphic* top = walk.page->contentGraphic();
        HeldUpdates held(walk.page);
        top->removeSubgraphicsInOrder(walk.cutOnTop);
        if (platform::UndoManager* undo = top->undoManager())
            if (!undo->isUndoing() && !undo->isRedoing())
                undo->setActionName(ZQLocalizedString("Remove Object"));
        for (const auto& g : walk.cutOnTop)
            g->setClonerState(false);
    }
    for (Placement& placement : walk.placements) {
        if (!placement.holder) {
            placeOnTop(walk, placement, ungroup != nullptr);
            continue;
        }
        const std::shared_ptr<ZQGroupGraphic>& holder = placement.holder;
        // A holder emptied or taken off the tree by a later cut has nothing left to release.
        if (holder->subgraphicCount() == 0 || !holder->supergraphic())
            continue;
        // The pieces land on the page's top level: a nested holder goes there first, in place,
        // and the groups it leaves empty go.
        ZQLiftGraphicToTopLevel(holder);
        if (ungroup)
            ungroup(holder);
        else
            ungroupGraphicOnPage(holder);
    }
    return cut;
}

void ungroupGraphicOnPage(const std::shared_ptr<ZQGroupGraphic>& group)
{
    if (!group)
        return;
    ZQGraphic* root = group->supergraphic();
    if (!root)
        return;
    while (root->supergraphic())
        root = root->supergraphic();
    if (ZQCanvas* page = group->canvas())
        root = page->contentGraphic();
    const std::shared_ptr<ZQGroupGraphic> keep = group;
    group->removeFromSupergraphic();
    for (const auto& child : group->subgraphics()) {
        group->removeGroupedSubgraphic(child);
        root->addSubgraphic(child);
    }
}

BezierPath eraserPathInLocal(const ZQGraphic& graphic, const ZQEraserDab& dab)
{
    platform::AffineTransform inverse = graphic.transform();
    inverse.invert();
    BezierPath local = dab.path.transformed(inverse);
    local.setLineWidth(dab.path.lineWidth());
    return local;
}

PathElementType pathElementInPathAtIndexAssociatedPoint(const BezierPath& path, std::size_t index,
                                                        Point* point)
{
    const platform::PathElement& element = path.element(index);
    switch (element.type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        if (point)
            *point = element.points[0];
        break;
    case PathElementType::ClosePath:
        if (point) {
            *point = Point{};
            for (std::size_t i = index + 1; i-- > 0;)
                if (path.element(i).type == PathElementType::MoveTo) {
                    *point = path.element(i).points[0];
                    break;
                }
        }
        break;
    case PathElementType::CurveTo:
        PLATFORM_FAIL("Doesn't support curve");
    default:
        PLATFORM_FAIL("unhandled NSBezierPathElement");
    }
    return element.type;
}

bool eraserDabContainsPoint(const BezierPath& dab, Point point, int mode, float width)
{
    const auto& e = dab.elements();
    const bool segment = e.size() == 2 && e[0].type == PathElementType::MoveTo &&
                         e[1].type == PathElementType::LineTo;
    if (!segment)
        return pathContainsPointForModeStrokeWidth(dab, point, mode, width);
    const double d = distanceToSegment(point, e[0].points[0], e[1].points[0]);
    switch (mode) {
    case ZQPathStroke:
        return d <= width;
    case ZQPathFillStroke:
    case ZQPathEOFillStroke:
        return d <= width * 0.5;
    default:
        return pathContainsPointForModeStrokeWidth(dab, point, mode, width);
    }
}

ZQOutlineCut cutOutlineWithDab(const BezierPath& outline, const BezierPath& dab, int mode)
{
    ZQOutlineCut result;
    BezierPath piece;
    cutOutlineInto(outline, dab, mode, result, piece);
    return result;
}

namespace {

// Whether a sample lies on the dab, as eraserDabContainsPoint answers, with the dab's shape
// looked at once for a whole outline instead of once per sample.
class DabTest {
public:
    DabTest(const BezierPath& dab, int mode, float width) : dab_(dab), mode_(mode), width_(width)
    {
        const auto& e = dab.elements();
        segment_ = e.size() == 2 && e[0].type == PathElementType::MoveTo &&
                   e[1].type == PathElementType::LineTo &&
                   (mode == ZQPathStroke || mode == ZQPathFillStroke || mode == ZQPathEOFillStroke);
        if (segment_) {
            a_ = e[0].points[0];
            b_ = e[1].points[0];
            limit_ = mode == ZQPathStroke ? double(width) : width * 0.5;
        }
    }

    bool contains(Point p) const
    {
        return segment_ ? distanceToSegment(p, a_, b_) <= limit_
                        : eraserDabContainsPoint(dab_, p, mode_, width_);
    }

private:
    const BezierPath& dab_;
    int mode_;
    float width_;
    bool segment_ = false;
    Point a_, b_;
    double limit_ = 0;
};

void cutOutlineInto(const BezierPath& outline, const BezierPath& dab, int mode, ZQOutlineCut& result,
                    BezierPath& piece)
{
    result.pieces.clear();
    result.cut = false;
    const std::size_t n = outline.elementCount();
    if (n < 2)
        return;
    // The elements are read in place below; a curve is refused first, as reading it would.
    const std::vector<platform::PathElement>& elements = outline.elements();
    for (std::size_t i = 0; i < n; ++i)
        if (elements[i].type == PathElementType::CurveTo)
            pathElementInPathAtIndexAssociatedPoint(outline, i, nullptr);
    // Read in order, a close's point is the start of the subpath last moved to.
    Point subpathStart{};
    const auto read = [&](std::size_t i, Point& point) {
        const platform::PathElement& e = elements[i];
        if (e.type == PathElementType::ClosePath) {
            point = subpathStart;
        } else {
            point = e.points[0];
            if (e.type == PathElementType::MoveTo)
                subpathStart = point;
        }
        return e.type;
    };
    const float w = dab.lineWidth();
    const DabTest onDab(dab, mode, w);
    const Rect dabArea = grownBy(dab.bounds(), w);
    // Whether the segment's box grown by 1 meets the dab's area (the rectangle test of the
    // geometry, written out: it runs for every segment of every outline near the dab).
    const bool dabHasArea = !platform::isEmpty(dabArea);
    const float dabX0 = platform::minX(dabArea), dabX1 = platform::maxX(dabArea);
    const float dabY0 = platform::minY(dabArea), dabY1 = platform::maxY(dabArea);
    const auto segmentNearDab = [&](Point a, Point b) {
        const float x = std::min(a.x, b.x) - 1.0f, y = std::min(a.y, b.y) - 1.0f;
        const float width = std::fabs(b.x - a.x) + 2.0f, height = std::fabs(b.y - a.y) + 2.0f;
        if (!dabHasArea || !(width > 0 && height > 0))
            return false;
        return dabX0 < x + width && x < dabX1 && dabY0 < y + height && y < dabY1;
    };

    // The piece being traced lives in the buffer (round joins, every other attribute at its
    // default, as a new path has them); a finished piece is copied out at its own size.
    piece.removeAllPoints();
    piece.setLineJoinStyle(platform::LineJoinStyle::Round);
    bool open = true;   // a piece is being traced
    const auto startPiece = [&] {
        piece.removeAllPoints();
        open = true;
    };
    const auto keepPiece = [&] {
        result.pieces.push_back(piece);
        open = false;
    };
    bool inside = false;
    const auto finishPiece = [&](Point end) {
        piece.lineTo(end);
        keepPiece();
    };

    Point prev;
    PathElementType prevType = read(0, prev);
    Point last;   // the point of the last element
    for (std::size_t i = 1; i < n; ++i) {
        Point pt;
        const PathElementType type = read(i, pt);
        last = pt;
        if (i < n - 1 && pt == prev) {
            prevType = type;
            continue;
        }

        if (open) {
            if (prevType == PathElementType::MoveTo)
                piece.moveTo(prev);
            else if (prevType == PathElementType::LineTo) {
                if (piece.isEmpty())
                    piece.moveTo(prev);
                else
                    piece.lineTo(prev);
            }
        }

        if (type == PathElementType::MoveTo) {
            // A jump between subpaths is not drawn: nothing is sampled on it. The new subpath
            // starts inside or outside the dab as its first point lies.
            const bool c = onDab.contains(pt);
            if (c != inside) {
                result.cut = true;
                if (c) {
                    if (open && piece.elementCount() >= 2)
                        keepPiece();
                    open = false;
                } else {
                    startPiece();
                }
                inside = c;
            }
            prev = pt;
            prevType = type;
            continue;
        }

        if (inside || segmentNearDab(prev, pt)) {
            const float dx = pt.x - prev.x, dy = pt.y - prev.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            const float len2 = len * len;
            const Point step = len > 0 ? Point{dx / (len * 0.5f), dy / (len * 0.5f)} : Point{};
            for (int k = 0;; ++k) {
                const Point s{prev.x + step.x * float(k), prev.y + step.y * float(k)};
                const float ox = s.x - prev.x, oy = s.y - prev.y;
                if (k > 0 && (len == 0 || ox * ox + oy * oy > len2))
                    break;
                const bool c = onDab.contains(s);
                if (c == inside)
                    continue;
                if (!open) {
                    startPiece();
                    piece.moveTo(s);
                    result.cut = true;
                    inside = c;
                    break;
                }
                if (s == prev && piece.elementCount() < 2) {
                    open = false;
                } else {
                    finishPiece(s);
                }
                result.cut = true;
                inside = c;
            }
        }
        prev = pt;
        prevType = type;
    }

    if (open && piece.elementCount() >= 1) {
        if (prevType != PathElementType::MoveTo)
            piece.lineTo(last);
        if (piece.elementCount() >= 2)
            keepPiece();
    }
    // Untouched, the outline stays as it is: there are no pieces to place.
    if (!result.cut)
        result.pieces.clear();
}

} // namespace

// ---- The tool ------------------------------------------------------------------------------

namespace {

Point pagePoint(const ZQCanvasEditor& editor, QPointF windowPoint)
{
    return editor.convertPointToCanvas(editor.convertPointFromWindow(windowPoint));
}

} // namespace

void ZQPathEraserTool::applyDab(ZQCanvasEditor& editor, ZQGraphic& content, Point from, Point to)
{
    const ZQApplicationDelegate* app = ZQApplicationDelegate::shared();
    ZQEraserDab dab;
    dab.eraserID = EraserID_;
    dab.canvasEditor = &editor;
    dab.path.moveTo(from);
    dab.path.lineTo(to);
    dab.path.setLineWidth(app ? app->currentEraserWidth() : 0.0f);
    platform::runGuarded("erase", [&] {
        separateWithPath(content, dab,
                         [&editor](const std::shared_ptr<ZQGroupGraphic>& holder) { editor.ungroupGraphic(holder); });
    });
}

void ZQPathEraserTool::canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event)
{
    const std::shared_ptr<ZQCanvas> page = editor.sharedCanvas();
    if (!page || !page->contentGraphic())
        return;
    const std::shared_ptr<ZQGraphic> content = page->sharedContentGraphic();
    {
        ZQToolDrag drag(page.get(), nullptr, {.thumbnailPurging = true});
        const Point p = pagePoint(editor, event.locationInWindow);
        applyDab(editor, *content, Point{p.x - 1, p.y}, p);
        Point last = p;
        ZQEvent lastEvent = event;
        while (ZQEventSource* source = eventSource().get()) {
            drag.closeGate();
            const ZQEvent e = source->nextTrackingEvent(ZQTrackingEventMask, lastEvent);
            lastEvent = e;
            if (e.type == ZQEventType::LeftMouseUp)
                break;
            if (e.type != ZQEventType::LeftMouseDragged)
                continue;
            const Point q = pagePoint(editor, e.locationInWindow);
            if (q != last) {
                applyDab(editor, *content, last, q);
                last = q;
            }
        }
        drag.openGate();
    }
    page->purgeThumbnail();
}

} // namespace quillray
