/*
 * Makes several graphics behave as one: style changes are handed to the children, and style
 * queries are answered by a child, since the group keeps no such values itself. Size works in both
 * directions: a resize scales the children, while sizeToFit fits the frame around them, and
 * SizingToFit_ tells the two apart. Adding and removing grouped children converts their placement
 * between the group's local space and the space around it. The last part lifts a graphic out of
 * nested groups to the top level as an undoable move and drops groups left empty.
 */
#include "annotation/model/ZQGroupGraphic.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQLocalizedString.h"
#include "annotation/model/ZQShapeGraphic.h"

#include "platform/foundation/FlagScope.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/UndoManager.h"

#include <algorithm>
#include <cmath>

namespace quillray {

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Runs during static initialisation and uses the same name that xmlClassName returns.
const ZQClassRegistration<ZQGroupGraphic> registration("group_graphic");

Point centreOf(const Rect& r)
{
    return Point{platform::midX(r), platform::midY(r)};
}

// The scale of one axis of a resize; 1 when the old side gives no usable ratio.
float axisScale(float newSide, float oldSide)
{
    // A zero or non-finite side would put infinity or NaN into the frames of the children, so that
    // axis is left unscaled.
    if (oldSide == 0 || !std::isfinite(oldSide) || !std::isfinite(newSide))
        return 1;
    return newSide / oldSide;
}

using platform::FlagScope;

// Stops at the first match. It lets removeAllSubgraphicsMatching find out beforehand whether
// anything will change.
bool anyMatches(const ZQGraphic& parent, const std::function<bool(const ZQGraphic&)>& isKind,
                bool recursively)
{
    for (const auto& child : parent.subgraphics()) {
        if (isKind(*child))
            return true;
        if (recursively && anyMatches(*child, isKind, true))
            return true;
    }
    return false;
}

} // namespace

void ZQGroupGraphic::initWithCoder(KeyedDecoder& coder)
{
    // While this is set the style setters return at once, so a style applied to the group during
    // decoding does not overwrite the children's own.
    FlagScope decoding(IsDecoding_);
    ZQGraphic::initWithCoder(coder);
}

// The child at the back, or null in an empty group. The style getters take its value for the whole
// group, even when the children differ.
std::shared_ptr<ZQGraphic> ZQGroupGraphic::firstChild() const
{
    const auto children = subgraphics();
    return children.empty() ? nullptr : children.front();
}

// ---- Pass-through styles ---------------------------------------------------------------

void ZQGroupGraphic::setStrokeColor(const std::optional<platform::Color>& color)
{
    if (IsDecoding_)
        return;
    forEachChild([&](ZQGraphic& child) { child.setStrokeColor(color); });
}

void ZQGroupGraphic::setFillColor(const std::optional<platform::Color>& color)
{
    if (IsDecoding_)
        return;
    forEachChild([&](ZQGraphic& child) { child.setFillColor(color); });
}

void ZQGroupGraphic::setOpacity(float opacity)
{
    if (IsDecoding_)
        return;
    forEachChild([&](ZQGraphic& child) { child.setOpacity(opacity); });
}

void ZQGroupGraphic::setLineStyleID(int lineStyleID)
{
    if (IsDecoding_)
        return;
    forEachChild([&](ZQGraphic& child) { child.setLineStyleID(lineStyleID); });
}

void ZQGroupGraphic::setStrokeWidth(float width)
{
    if (IsDecoding_)
        return;
    forEachChild([&](ZQGraphic& child) { child.setStrokeWidth(width); });
    // The fit is made from the children's drawing frames, so it is repeated after the widths have
    // changed.
    sizeToFit();
}

// Only shapes take this style, so the type is tested. Nested groups pass it on and other children
// are left alone.
void ZQGroupGraphic::setShapeStyle(int shapeStyle)
{
    if (IsDecoding_)
        return;
    forEachChild([&](ZQGraphic& child) {
        if (auto* shape = dynamic_cast<ZQShapeGraphic*>(&child))
            shape->setShapeStyle(shapeStyle);
        else if (auto* group = dynamic_cast<ZQGroupGraphic*>(&child))
            group->setShapeStyle(shapeStyle);
    });
}

std::optional<platform::Color> ZQGroupGraphic::strokeColor() const
{
    const auto first = firstChild();
    return first ? first->strokeColor() : std::nullopt;
}

std::optional<platform::Color> ZQGroupGraphic::fillColor() const
{
    const auto first = firstChild();
    return first ? first->fillColor() : std::nullopt;
}

float ZQGroupGraphic::strokeWidth() const
{
    const auto first = firstChild();
    return first ? first->strokeWidth() : 0.0f;
}

// An empty group reports 0, not full opacity.
float ZQGroupGraphic::opacity() const
{
    const auto first = firstChild();
    return first ? first->opacity() : 0.0f;
}

int ZQGroupGraphic::lineStyleID() const
{
    const auto first = firstChild();
    return first ? first->lineStyleID() : 0;
}

// The first child that is a shape or a group decides. A nested group ends the search even if it
// holds no shape and answers 0.
int ZQGroupGraphic::shapeStyle() const
{
    for (const auto& child : subgraphics()) {
        if (const auto* shape = dynamic_cast<const ZQShapeGraphic*>(child.get()))
            return shape->shapeStyle();
        if (const auto* group = dynamic_cast<const ZQGroupGraphic*>(child.get()))
            return group->shapeStyle();
    }
    return 0;
}

void ZQGroupGraphic::toggleTextStorageUnderline(bool underline)
{
    forEachChild([&](ZQGraphic& child) { child.toggleTextStorageUnderline(underline); });
}

void ZQGroupGraphic::toggleTextStorageUnderline()
{
    forEachChild([](ZQGraphic& child) { child.toggleTextStorageUnderline(); });
}

void ZQGroupGraphic::changeAttributes(const ZQAttributeConverter& converter)
{
    forEachChild([&](ZQGraphic& child) { child.changeAttributes(converter); });
}

void ZQGroupGraphic::changeFont(const ZQFontConverter& fontManager)
{
    platform::UndoManager* manager = undoManager();
    {
        // Gathers the children's font changes and the frame adjustment into one undo group, so a
        // single undo takes back both.
        platform::UndoGroupScope group(manager);
        forEachChild([&](ZQGraphic& child) { child.changeFont(fontManager); });
        adjustFrameAfterFontChange();
    }
    // Set after the group has closed, so it follows any name given by the steps inside.
    if (manager)
        manager->setActionName(ZQLocalizedString("Change Text"));
}

void ZQGroupGraphic::adjustFrameAfterFontChange()
{
    const platform::UndoGroupScope group(undoManager());
    const Size before = m_Frame.size;
    // Registered before the frame grows. Undo runs backwards, so the starting size is put back
    // after the later steps have been reversed.
    registerUndo([this, before] { setFrameSizeConstrainResizeSubgraphics(before, false, false); });
    // An inner group is adjusted first, so its final frame is what gets measured here. The group
    // is only enlarged, and m_Frame is read anew for each child, so one growth builds on the last.
    for (const auto& child : subgraphics()) {
        if (auto* inner = dynamic_cast<ZQGroupGraphic*>(child.get()))
            inner->adjustFrameAfterFontChange();
        const Rect r = convertRectToGraphic(child->frame(), nullptr);
        if (!platform::containsRect(m_Frame, r))
            setFrameSizeConstrainResizeSubgraphics(platform::unionRect(m_Frame, r).size, false, false);
    }
}

// ---- Geometry and the tree -------------------------------------------------------------

ZQGraphic* ZQGroupGraphic::graphicUnderPointWithBoundingPath(Point point, bool withBoundingPath)
{
    ZQGraphic* hit = ZQGraphic::graphicUnderPointWithBoundingPath(point, withBoundingPath);
    if (!hit)
        return nullptr;
    // Without withBoundingPath, a result of this means that the point lies in the group's area but
    // on no child. Such a gap does not count as a hit, unless one of the corner icons below is
    // there, so graphics behind the group can be reached.
    if (withBoundingPath || hit != this)
        return this;
    const Point local = convertPointFromGraphic(point, supergraphic());
    if (!audioFile().isEmpty() && platform::containsPoint(audioCornerIconRect(), local))
        return this;
    if (!URL().isEmpty() && platform::containsPoint(URLCornerIconRect(), local))
        return this;
    return nullptr;
}

// Runs after m_Frame has its new size. Widening a group from 100 by 50 to 200 by 50 gives scales 2
// and 1, so a child at (10, 10) sized 20 by 20 moves to (20, 10) and becomes 40 by 20.
void ZQGroupGraphic::resizeSubgraphicsWithOldSize(Size oldSize)
{
    // During sizeToFit the frame follows the children, so scaling them to the frame would distort
    // what is being measured.
    if (SizingToFit_) {
        ZQGraphic::resizeSubgraphicsWithOldSize(oldSize);
        return;
    }
    const float sx = axisScale(m_Frame.size.width, oldSize.width);
    const float sy = axisScale(m_Frame.size.height, oldSize.height);
    forEachChild([&](ZQGraphic& child) {
        const Rect f = child.frame();
        child.setFrame(platform::makeRect(f.origin.x * sx, f.origin.y * sy, f.size.width * sx,
                                          f.size.height * sy));
    });
}

void ZQGroupGraphic::removeAllSubgraphicsMatching(
    const std::function<bool(const ZQGraphic&)>& isKind, bool recursively)
{
    // Without a match the group is neither refitted nor, if empty, removed.
    if (!anyMatches(*this, isKind, recursively))
        return;
    // Leaving the parent below may release the last other reference to this group while the method
    // is still running.
    const auto keepAlive = sharedSelf();
    ZQGraphic::removeAllSubgraphicsMatching(isKind, recursively);
    if (subgraphicCount() > 0)
        sizeToFit();
    else
        removeFromSupergraphic();
}

// The flag itself is undoable. sizeToFit records on, changes, off; undone in reverse this becomes
// on, changes reversed, off, so the children are not scaled while the old frame returns.
void ZQGroupGraphic::setSizingToFit(bool sizing)
{
    if (sizing == SizingToFit_)
        return;
    const bool old = SizingToFit_;
    registerUndo([this, old] { setSizingToFit(old); });
    SizingToFit_ = sizing;
}

// Closes the frame around the drawing frames of the children. An empty group keeps its frame.
void ZQGroupGraphic::sizeToFit()
{
    const auto children = subgraphics();
    if (children.empty())
        return;
    setSizingToFit(true);
    try {
        Rect u;
        for (const auto& child : children)
            u = platform::unionRect(u, child->drawingFrame());
        // Shifts the children so that their union starts at the local origin: with a union at (10,
        // -5), a child at (12, 0) goes to (2, 5). The union passed on below still has the old
        // origin, which tells how far the frame has to move to make up for the shift.
        if (!(u.origin == Point{0, 0})) {
            for (const auto& child : children) {
                const Point o = child->frame().origin;
                child->setFrameOrigin(Point{o.x - u.origin.x, o.y - u.origin.y});
            }
        }
        updateFrameFromBounds(u);
    } catch (...) {
        // The flag must not stay on after a failure, or later resizes would no longer scale the
        // children.
        setSizingToFit(false);
        throw;
    }
    setSizingToFit(false);
}

// Turn and mirroring only, with no translation, so callers apply it to a child's offset from the
// centre of the bounds, not to a position.
AffineTransform ZQGroupGraphic::GroupingTransform() const
{
    AffineTransform t;
    if (m_Angle != 0)
        t.rotate(m_Angle);
    t.scale(flippedHorizontally() ? -1 : 1, flippedVertically() ? -1 : 1);
    return t;
}

// Brings a graphic from the space around the group into local space and adds it at the front. Work
// from another thread is repeated on the main thread while the caller waits.
void ZQGroupGraphic::addGroupedSubgraphic(const std::shared_ptr<ZQGraphic>& graphic)
{
    if (!platform::isMainThread()) {
        auto self = std::static_pointer_cast<ZQGroupGraphic>(sharedSelf());
        platform::postToMainThreadAndWait([self, graphic] { self->addGroupedSubgraphic(graphic); });
        return;
    }
    PLATFORM_ASSERT(graphic != nullptr, "graphic is nil");
    ZQGraphic& k = *graphic;
    const Point groupOrigin = m_Frame.origin;
    const auto moveBy = [&k](float dx, float dy) {
        const Point o = k.frame().origin;
        k.setFrameOrigin(Point{o.x + dx, o.y + dy});
    };

    platform::UndoManager* manager = undoManager();
    if (manager && manager->isUndoing()) {
        // Reverses removeGroupedSubgraphic.
        moveBy(-groupOrigin.x, -groupOrigin.y);
        const bool oneFlip = flippedHorizontally() != flippedVertically();
        // Solves the angle rule of removeGroupedSubgraphic for the child: with group angle 90, a
        // child that left mirrored at 60 returns to 90 - 60 = 30, and one that left unmirrored at
        // 120 returns to 120 - 90 = 30.
        k.setAngle(oneFlip ? m_Angle - k.angle() : k.angle() - m_Angle);
        if (flippedHorizontally())
            k.setFlippedHorizontally(!k.flippedHorizontally());
        if (flippedVertically())
            k.setFlippedVertically(!k.flippedVertically());
        // Turns the child's offset from the group's centre back, then moves the child by the
        // difference, which leaves its size alone.
        const Point c = centreOf(k.frame()), b = centreOf(bounds());
        const Point d{c.x - b.x, c.y - b.y};
        AffineTransform inverse = GroupingTransform();
        inverse.invert();
        const Point p = inverse.transformPoint(d);
        moveBy(p.x - d.x, p.y - d.y);
        const Point o = k.frame().origin;
        if (o.x < 0 || o.y < 0)
            k.setFrameOrigin(Point{std::fmax(o.x, 0.0f), std::fmax(o.y, 0.0f)});
    } else {
        // Outside an undo only the origin is converted; the group's angle and flips are not taken
        // out of the child.
        moveBy(-groupOrigin.x, -groupOrigin.y);
    }
    insertSubgraphicAtIndex(graphic, subgraphicCount());
}

// Takes a child out and gives it the placement outside that shows it where it was inside. It uses
// removeSubgraphic, so the child's removal guard is not asked.
void ZQGroupGraphic::removeGroupedSubgraphic(const std::shared_ptr<ZQGraphic>& graphic)
{
    if (!graphic)
        return;
    const std::shared_ptr<ZQGraphic> keepAlive = graphic;
    ZQGraphic& k = *graphic;
    removeSubgraphic(&k);

    // Works on centres, because the group turns and mirrors about its own. In a 100 by 100 group
    // turned by half, a child centred at (80, 50) has offset (30, 0), which becomes (-30, 0), so
    // its centre moves to (20, 50).
    const Point c = centreOf(k.frame()), b = centreOf(bounds());
    const Point d{c.x - b.x, c.y - b.y};
    const Point p = GroupingTransform().transformPoint(d);
    {
        const Point o = k.frame().origin;
        k.setFrameOrigin(Point{o.x + p.x - d.x, o.y + p.y - d.y});
    }

    // A group mirrored on one axis shows its child's rotation reversed.
    const bool oneFlip = flippedHorizontally() != flippedVertically();
    // With group angle 90 and child angle 30, one flip gives 60; no flip or two give 120.
    if (oneFlip)
        k.setAngle(m_Angle - k.angle());
    else if (m_Angle != 0)
        k.setAngle(k.angle() + m_Angle);
    if (flippedHorizontally())
        k.setFlippedHorizontally(!k.flippedHorizontally());
    if (flippedVertically())
        k.setFlippedVertically(!k.flippedVertically());

    // The group's origin comes last, since the steps above work in local coordinates. The undo in
    // addGroupedSubgraphic therefore subtracts it first.
    const Point o = k.frame().origin;
    k.setFrameOrigin(Point{o.x + m_Frame.origin.x, o.y + m_Frame.origin.y});
}

std::string ZQGroupGraphic::xmlClassName() const
{
    return "group_graphic";
}

// ---- Lifting to the top level ---------------------------------------------------------------

namespace {

// What a lift changes in a graphic, kept so that undo can restore the values exactly instead of
// computing them back.
struct Placement {
    Rect frame;
    float angle = 0;
    bool flippedHorizontally = false;
    bool flippedVertically = false;
};

Placement placementOf(const ZQGraphic& g)
{
    return Placement{g.frame(), g.angle(), g.flippedHorizontally(), g.flippedVertically()};
}

void restorePlacement(ZQGraphic& g, const Placement& p)
{
    g.setFrame(p.frame);
    g.setAngle(p.angle);
    g.setFlippedHorizontally(p.flippedHorizontally);
    g.setFlippedVertically(p.flippedVertically);
}

// Gives a graphic whose frame is in the container's local space the frame, angle and flips
// in the container's parent space under which it shows where it did: its centre goes through
// the container's transform, and the container's turn and mirroring add to its own.
void placeInSpaceAbove(ZQGraphic& g, const ZQGraphic& container)
{
    const Rect f = g.frame();
    // The centre is used because the graphic's own turn and flips leave it in place, so it can be
    // mapped apart from them.
    const Point c = container.transform().transformPoint(centreOf(f));
    const bool oneFlip = container.flippedHorizontally() != container.flippedVertically();
    if (oneFlip)
        g.setAngle(container.angle() - g.angle());
    else if (container.angle() != 0)
        g.setAngle(g.angle() + container.angle());
    if (container.flippedHorizontally())
        g.setFlippedHorizontally(!g.flippedHorizontally());
    if (container.flippedVertically())
        g.setFlippedVertically(!g.flippedVertically());
    // The size has not changed, so the origin follows from the centre: (100, 60) with a size of 40
    // by 20 gives (80, 50).
    g.setFrameOrigin(Point{c.x - f.size.width / 2, c.y - f.size.height / 2});
}

// The page's content graphic if there is one, otherwise the outermost ancestor; null for a graphic
// with neither.
ZQGraphic* topLevelOf(const ZQGraphic& g)
{
    if (ZQCanvas* page = g.canvas())
        if (ZQGraphic* content = page->contentGraphic())
            return content;
    ZQGraphic* root = g.supergraphic();
    while (root && root->supergraphic())
        root = root->supergraphic();
    return root;
}

// The move itself, one undo step whose undo puts the graphic back and whose redo moves it again.
void liftGraphic(const std::shared_ptr<ZQGraphic>& graphic)
{
    ZQGraphic* parent = graphic->supergraphic();
    ZQGraphic* root = topLevelOf(*graphic);
    if (!parent || !root || parent == root)
        return;
    // The undo step needs the parent even if it has been removed as an empty group, so it holds a
    // shared reference.
    const std::shared_ptr<ZQGraphic> formerParent = parent->sharedSelf();
    if (!formerParent)
        return;
    platform::UndoManager* undo = graphic->undoManager();
    const std::size_t index = parent->indexOfSubgraphic(graphic.get()).value_or(parent->subgraphicCount());
    const Placement before = placementOf(*graphic);
    {
        // Nothing inside is recorded on its own; the one step registered below stands for the
        // whole move.
        platform::UndoRegistrationPause pause(undo);
        std::vector<const ZQGraphic*> ancestors;
        // Collected before the removal cuts the link to the parent. Innermost first, since each
        // placement step leads one level up; root is left out because the graphic ends in its
        // local space.
        for (const ZQGraphic* a = parent; a && a != root; a = a->supergraphic())
            ancestors.push_back(a);
        graphic->removeFromSupergraphic();
        for (const ZQGraphic* a : ancestors)
            placeInSpaceAbove(*graphic, *a);
        root->addSubgraphic(graphic);
    }
    if (!undo)
        return;
    undo->registerUndo(graphic.get(), [graphic, formerParent, index, before] {
        platform::UndoManager* manager = graphic->undoManager();
        {
            platform::UndoRegistrationPause pause(manager);
            graphic->removeFromSupergraphic();
            restorePlacement(*graphic, before);
            // The list may have become shorter since the lift, so the old index is limited to its
            // end.
            formerParent->insertSubgraphicAtIndex(graphic, std::min(index, formerParent->subgraphicCount()));
        }
        // Registered during an undo, this becomes the redo step. It comes after the pause has
        // ended, which would otherwise swallow it.
        if (manager)
            manager->registerUndo(graphic.get(), [graphic] { liftGraphic(graphic); });
    });
}

} // namespace

void ZQLiftGraphicToTopLevel(const std::shared_ptr<ZQGraphic>& graphic)
{
    if (!graphic)
        return;
    // Read before the lift, after which the graphic's parent is the root and the emptied group
    // could no longer be found from it.
    ZQGraphic* parent = graphic->supergraphic();
    ZQGraphic* root = topLevelOf(*graphic);
    if (!parent || parent == root)
        return;
    liftGraphic(graphic);
    // Groups left empty go with it; their removal is undone by the tree itself.
    while (parent && parent != root && parent->subgraphicCount() == 0
           && dynamic_cast<ZQGroupGraphic*>(parent)) {
        // Read before the removal clears the link. Removing one group may empty the next, so the
        // loop climbs; a group that stays in place keeps its parent non-empty and so ends it.
        ZQGraphic* above = parent->supergraphic();
        const std::shared_ptr<ZQGraphic> keep = parent->sharedSelf();
        parent->removeFromSupergraphic();
        parent = above;
    }
}

} // namespace quillray
