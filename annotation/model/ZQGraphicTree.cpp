// The tree of graphics: the children a graphic owns, inserting, removing and reordering them
// with undo and notifications, the links to parent and page, hit tests and look-ups.
#include "annotation/model/ZQGraphic.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphicInternal.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <algorithm>

namespace quillray {

using platform::AffineTransform;
using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

// Observers may run inside the post and call back into the tree, so the methods below call this
// with the tree's lock released.
void postTree(const char* name, const void* sender)
{
    auto& center = platform::Services::get<platform::NotificationCenter>();
    if (center.hasObserver(name, sender))   // no name text is built for nobody
        center.post(name, sender);
}

} // namespace

// Returns a copy of the list, back to front, taken under the lock. A loop over the copy may remove
// children or change the tree in other ways while it runs, and the copy keeps each child alive
// until the loop ends.
std::vector<std::shared_ptr<ZQGraphic>> ZQGraphic::subgraphics() const
{
    std::lock_guard lock(ThreadSafeLock_);
    return m_Subgraphics;
}

std::size_t ZQGraphic::subgraphicCount() const
{
    std::lock_guard lock(ThreadSafeLock_);
    return m_Subgraphics.size();
}

// Index 0 is the back and the last index is the front. The result is a snapshot: once the lock is
// released, an insert or a removal can make it stale.
std::optional<std::size_t> ZQGraphic::indexOfSubgraphic(const ZQGraphic* graphic) const
{
    std::lock_guard lock(ThreadSafeLock_);
    // From the front: the graphics the user works on (the newest, the ones a deletion takes
    // first) stand there.
    for (std::size_t i = m_Subgraphics.size(); i-- > 0;)
        if (m_Subgraphics[i].get() == graphic)
            return i;
    return std::nullopt;
}

// The walk starts at this graphic, so a graphic counts as its own descendant.
// insertSubgraphicAtIndex relies on that to refuse a graphic inserted into itself with the same
// test.
bool ZQGraphic::isDescendantOf(const ZQGraphic* ancestor) const
{
    for (const ZQGraphic* g = this; g; g = g->m_Supergraphic)
        if (g == ancestor)
            return true;
    return false;
}

// Two patterns hold a graphic in its parent: movable, resizable, rotatable and erasable all off,
// or erasable alone off while the aspect ratio is kept. A graphic that is not erasable but has a
// free aspect ratio can still leave. Both patterns need erasable off, so setting it on is enough
// to let a removal pass.
bool ZQGraphic::removalGuardRefuses() const
{
    const bool m = movable(), r = resizable(), t = rotatable(), e = erasable();
    if (!m && !r && !t && !e)
        return true;
    return m && r && t && !e && keepsAspectRatio();
}

// Takes the graphic out of its former parent before listing it here, so that it stands in one list
// at a time. A graphic that is already a child keeps its place whatever index is given;
// moveSubgraphicToIndex does the reordering.
void ZQGraphic::insertSubgraphicAtIndex(const std::shared_ptr<ZQGraphic>& graphic, std::size_t index)
{
    graphic_internal::requireGraphic(graphic.get());
    ZQGraphic* g = graphic.get();
    if (g->m_Supergraphic == this)
        return;
    // A graphic inside itself would make a cycle.
    if (isDescendantOf(g)) {
        platform::log::warning("ZQGraphic: refused to insert a graphic into itself or a descendant");
        return;
    }
    ZQGraphic* oldParent = g->m_Supergraphic;
    if (oldParent) {
        // Decide before anything is recorded: a graphic its removal guard keeps in place stays
        // in its one parent (an undo first makes it erasable, so an undo always passes).
        platform::UndoManager* oldManager = g->undoManager();
        const bool undoing = oldManager && oldManager->isUndoing();
        if (!undoing && g->removalGuardRefuses())
            return;
    }

    // Registered before the removal, while the old parent and index can still be read. A moved
    // graphic goes back to that parent and index, a new one is just removed. If the graphic is
    // already back in oldParent when the step runs, the early return at the top makes it do
    // nothing.
    if (m_Canvas && m_Canvas->sharedUndoManager()) {
        const std::shared_ptr<platform::UndoManager> manager = m_Canvas->sharedUndoManager();
        if (oldParent) {
            const std::size_t oldIndex = oldParent->indexOfSubgraphic(g).value_or(0);
            oldParent->rememberUndoManager(manager);
            manager->registerUndo(oldParent, [oldParent, graphic, oldIndex] {
                oldParent->insertSubgraphicAtIndex(graphic, oldIndex);
            });
        } else {
            g->rememberUndoManager(manager);
            manager->registerUndo(g, [g] { g->removeFromSupergraphic(); });
        }
    }

    if (oldParent && !g->removeFromSupergraphic())
        return; // cannot happen after the check above; never leave g in two lists
    // Named after the removal inside, so the step reads "Insert Object".
    if (platform::UndoManager* manager = undoManager())
        if (!manager->isUndoing() && !manager->isRedoing())
            manager->setActionName(ZQLocalizedString("Insert Object"));

    {
        std::lock_guard lock(ThreadSafeLock_);
        // An index past the end means the front: 5 in a list of 3 inserts at 3. An undo step whose
        // recorded index no longer exists still finds a place this way.
        index = std::min(index, m_Subgraphics.size());
        m_Subgraphics.insert(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(index), graphic);
    }
    noteArrangementChanged();
    // The links follow once the list holds the graphic and the lock is free, so an observer of the
    // move notifications already finds it among the children.
    g->setSupergraphic(this);
    g->invalidate();
}

// Adds at the front. Off the main thread the call is repeated there while this thread waits, so
// the graphic is in the tree on return. The waiting thread must not hold the tree's lock, which
// the insert needs.
void ZQGraphic::addSubgraphic(const std::shared_ptr<ZQGraphic>& graphic)
{
    if (platform::isMainThread()) {
        insertSubgraphicAtIndex(graphic, subgraphicCount());
        return;
    }
    // The posted call owns this graphic until it has run, which takes a shared owner to begin
    // with.
    auto self = sharedSelf();
    if (!self)
        PLATFORM_FAIL_AS("ZQGraphic.cpp", "graphic is not shared");
    platform::postToMainThreadAndWait([self, graphic] { self->addSubgraphic(graphic); });
}

// The bare removal: it does not ask the child's removal guard and posts no remove notifications;
// removeFromSupergraphic adds both. A graphic that is not in this list is ignored.
void ZQGraphic::removeSubgraphic(ZQGraphic* graphic)
{
    const auto index = indexOfSubgraphic(graphic);
    if (!index)
        return;
    // Holds the child past the erase below. The undo step captures the same pointer, so the very
    // same object comes back.
    std::shared_ptr<ZQGraphic> kept;
    {
        std::lock_guard lock(ThreadSafeLock_);
        kept = m_Subgraphics[*index];
    }
    // Measured while the child is still linked to its parent and page, because the redraw is asked
    // for only after both links are gone.
    const Rect area = kept->invalidRectInCanvas();
    const std::size_t oldIndex = *index;
    recordUndo("Remove Object", [this, kept, oldIndex] { insertSubgraphicAtIndex(kept, oldIndex); });
    ZQCanvas* page = m_Canvas;
    {
        std::lock_guard lock(ThreadSafeLock_);
        m_Subgraphics.erase(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(oldIndex));
        kept->setSupergraphic(nullptr);
        // Usually done already by setSupergraphic(nullptr). That call returns early for a child
        // without a parent link, and then this line clears the page.
        kept->setCanvas(nullptr);
    }
    noteArrangementChanged();
    if (page)
        page->setNeedsDisplayInRect(area);
}

// True only if the graphic has really left its parent; false when it has none or its guard
// refuses. Callers such as insertSubgraphicAtIndex depend on the result to avoid listing it twice.
bool ZQGraphic::removeFromSupergraphic()
{
    const auto keep = sharedSelf(); // the parent may hold the last reference
    if (platform::UndoManager* manager = undoManager())
        if (manager->isUndoing())
            setErasable(true);
    ZQGraphic* parent = m_Supergraphic;
    if (!parent || removalGuardRefuses())
        return false;
    postTree(WillRemoveFromSupergraphicNotification, this);
    parent->removeSubgraphic(this);
    postTree(DidRemoveFromSupergraphicNotification, this);
    return m_Supergraphic != parent;
}

// Does for many children what removeFromSupergraphic does for one, with the same guard,
// notifications and undo step for each, but searches and closes up the list only once. Null
// entries, graphics with another parent and repeated entries are skipped.
void ZQGraphic::removeSubgraphicsInOrder(const std::vector<std::shared_ptr<ZQGraphic>>& children)
{
    // Where each child stands in the list now, found in one pass over it.
    struct Child {
        const ZQGraphic* graphic;
        std::size_t index;
        bool leaves;
        bool operator<(const Child& other) const { return graphic < other.graphic; }
    };
    std::vector<Child> found;
    found.reserve(children.size());
    for (const auto& child : children)
        if (child && child->m_Supergraphic == this)
            found.push_back({child.get(), 0, false});
    if (found.empty())
        return;
    std::sort(found.begin(), found.end());
    // Binary search by address; null for a graphic that is not in found. A repeated graphic has
    // several entries, but the search lands on the first of them each time, so its index and
    // leaves flag are kept in one place.
    const auto entry = [&found](const ZQGraphic* g) {
        const auto at = std::lower_bound(found.begin(), found.end(), Child{g, 0, false});
        return at != found.end() && at->graphic == g ? &*at : nullptr;
    };
    {
        std::lock_guard lock(ThreadSafeLock_);
        for (std::size_t i = 0; i < m_Subgraphics.size(); ++i)
            if (Child* c = entry(m_Subgraphics[i].get()))
                c->index = i;
    }

    // Each leaving child is announced and recorded with the index it has once the ones before
    // it in the order have left.
    struct Leaving {
        std::shared_ptr<ZQGraphic> graphic;
        Rect area;
    };
    std::vector<Leaving> leaving;
    std::vector<std::size_t> leftBefore;   // the original indices of those, sorted
    leaving.reserve(found.size());
    leftBefore.reserve(found.size());
    for (const auto& child : children) {
        Child* c = child && child->m_Supergraphic == this ? entry(child.get()) : nullptr;
        if (!c || c->leaves)
            continue;
        if (platform::UndoManager* manager = child->undoManager())
            if (manager->isUndoing())
                child->setErasable(true);
        if (child->removalGuardRefuses())
            continue;
        postTree(WillRemoveFromSupergraphicNotification, child.get());
        // Children at 2, 5 and 3 leaving in that order are recorded as 2, 4 and 2: one lower index
        // had gone before 5, and one before 3. Undone in reverse, the inserts at 2, 4 and 2
        // rebuild the old order exactly.
        const auto at = std::lower_bound(leftBefore.begin(), leftBefore.end(), c->index);
        const std::size_t index = c->index - static_cast<std::size_t>(at - leftBefore.begin());
        leftBefore.insert(at, c->index);
        c->leaves = true;
        const Rect area = child->invalidRectInCanvas();
        recordUndo("Remove Object", [this, kept = child, index] { insertSubgraphicAtIndex(kept, index); });
        leaving.push_back({child, area});
    }
    if (leaving.empty())
        return;

    ZQCanvas* page = m_Canvas;
    {
        std::lock_guard lock(ThreadSafeLock_);
        // Drops the leaving children in one pass and keeps the rest in order. The leaving list
        // still owns the dropped ones for the unlinking and the notification below.
        std::erase_if(m_Subgraphics, [&entry](const std::shared_ptr<ZQGraphic>& g) {
            const Child* c = entry(g.get());
            return c && c->leaves;
        });
    }
    noteArrangementChanged();
    for (const Leaving& l : leaving) {
        {
            std::lock_guard lock(ThreadSafeLock_);
            l.graphic->setSupergraphic(nullptr);
            l.graphic->setCanvas(nullptr);
        }
        if (page)
            page->setNeedsDisplayInRect(l.area);
        postTree(DidRemoveFromSupergraphicNotification, l.graphic.get());
    }
}

// Each child goes through the guarded removal, so one whose guard refuses stays in the list.
void ZQGraphic::removeAllSubgraphics()
{
    for (const auto& child : subgraphics())
        child->removeFromSupergraphic();
}

// A matching child leaves with its whole subtree, so the search continues only below children that
// do not match.
void ZQGraphic::removeAllSubgraphicsMatching(const std::function<bool(const ZQGraphic&)>& isKind,
                                             bool recursively)
{
    for (const auto& child : subgraphics()) {
        if (isKind(*child))
            child->removeFromSupergraphic();
        else if (recursively)
            child->removeAllSubgraphicsMatching(isKind, true);
    }
}

// Depth first, with a match listed before the matches beneath it and siblings from back to front.
// Unlike the removal above, it also looks inside children that match.
std::vector<std::shared_ptr<ZQGraphic>>
ZQGraphic::subgraphicsMatching(const std::function<bool(const ZQGraphic&)>& isKind,
                               bool recursively) const
{
    std::vector<std::shared_ptr<ZQGraphic>> result;
    for (const auto& child : subgraphics()) {
        if (isKind(*child))
            result.push_back(child);
        if (recursively) {
            auto below = child->subgraphicsMatching(isKind, true);
            result.insert(result.end(), below.begin(), below.end());
        }
    }
    return result;
}

// Teardown without undo steps or move notifications: the parent links are written directly instead
// of through setSupergraphic. The children go to the caller, which thereby decides when they may
// be destroyed.
std::vector<std::shared_ptr<ZQGraphic>> ZQGraphic::removeSubgraphicsOnDealloc()
{
    std::vector<std::shared_ptr<ZQGraphic>> children;
    children.swap(m_Subgraphics);
    noteArrangementChanged();
    for (const auto& child : children) {
        child->stopPlayAudio();
        child->m_Supergraphic = nullptr;
        // A child kept alive elsewhere (an undo step) must not point at a page it left.
        child->clearCanvasLinkOnDealloc();
    }
    return children;
}

void ZQGraphic::clearCanvasLinkOnDealloc()
{
    m_Canvas = nullptr;
    for (const auto& child : subgraphics())
        child->clearCanvasLinkOnDealloc();
}

// The index is the one the graphic has afterwards. Moving a in [a, b, c, d] to 2 first leaves [b,
// c, d], then gives [b, c, a, d]. An index outside the list or equal to the current one changes
// nothing and records nothing.
void ZQGraphic::moveSubgraphicToIndex(ZQGraphic* graphic, std::size_t index)
{
    const auto current = indexOfSubgraphic(graphic);
    if (!current || index >= subgraphicCount() || *current == index)
        return;
    const std::size_t oldIndex = *current;
    // The undo step does not keep the graphic alive; if it is gone by then, there is nothing to
    // reorder.
    std::weak_ptr<ZQGraphic> weak = graphic->sharedSelf();
    recordUndo("Change Order", [this, weak, oldIndex] {
        if (auto g = weak.lock())
            moveSubgraphicToIndex(g.get(), oldIndex);
    });
    {
        std::lock_guard lock(ThreadSafeLock_);
        auto moved = m_Subgraphics[oldIndex];
        m_Subgraphics.erase(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(oldIndex));
        m_Subgraphics.insert(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(index), moved);
    }
    noteArrangementChanged();
    postTree(SubgraphicDidChangeZOrderNotification, this);
    graphic->invalidate();
}

// Forward is towards the end of the list; the last child is already in front and stays.
void ZQGraphic::bringSubgraphicForward(ZQGraphic* graphic)
{
    const auto index = indexOfSubgraphic(graphic);
    if (index && *index + 1 < subgraphicCount())
        moveSubgraphicToIndex(graphic, *index + 1);
}

void ZQGraphic::sendSubgraphicBackward(ZQGraphic* graphic)
{
    const auto index = indexOfSubgraphic(graphic);
    if (index && *index > 0)
        moveSubgraphicToIndex(graphic, *index - 1);
}

// Changes only the links, never the parent's list, so it has to go together with an insert or
// erase there. The parent is set before the page, and audio stops whenever the graphic ends up
// without a parent.
void ZQGraphic::setSupergraphic(ZQGraphic* parent)
{
    if (parent == m_Supergraphic) {
        if (!parent)
            stopPlayAudio();
        return;
    }
    if (parent) {
        postTree(WillMoveToSupergraphicNotification, this);
        m_Supergraphic = parent;
        setCanvas(parent->canvas());
        postTree(DidMoveToSupergraphicNotification, this);
    } else {
        m_Supergraphic = nullptr;
        setCanvas(nullptr);
        stopPlayAudio();
    }
}

// Carries the page down the whole subtree. A graphic already on that page ends the walk, which
// works because descendants share the page of their parent.
void ZQGraphic::setCanvas(ZQCanvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // Called on both sides of the change, since the first call still sees the old page and the
    // second the new one.
    invalidate();
    m_Canvas = canvas;
    for (const auto& child : subgraphics())
        child->setCanvas(canvas);
    invalidate();
    if (canvas)
        rememberUndoManager(canvas->sharedUndoManager());
}

// The point is in the parent's space, like the bounding path. The path is built on first use and
// read from the cache after that; the flag plays no part here.
bool ZQGraphic::hitTestWithBoundingPath(Point point, bool) const
{
    if (hidden())
        return false;
    if (!CachedBoundingPath_)
        boundingPath();
    const BezierPath& path = *CachedBoundingPath_;
    // The box first: most graphics are far from the point.
    const Rect box = path.bounds();
    // Edges count as inside. The negated form also turns away a NaN coordinate, for which each
    // comparison is false.
    if (!(point.x >= platform::minX(box) && point.x <= platform::maxX(box) &&
          point.y >= platform::minY(box) && point.y <= platform::maxY(box)))
        return false;
    return path.containsPoint(point);
}

// Children are asked only when the point lies within this graphic's own bounding path. The deepest
// hit wins, and this graphic answers when no child does.
ZQGraphic* ZQGraphic::graphicUnderPointWithBoundingPath(Point point, bool withBoundingPath)
{
    if (!hitTestWithBoundingPath(point, withBoundingPath))
        return nullptr;
    // The transform leads from local to parent space, so its inverse brings the point to the space
    // in which the children lie.
    AffineTransform inverse = transform();
    inverse.invert();
    const Point local = inverse.transformPoint(point);
    const auto children = subgraphics();
    // From the front, so that of overlapping children the one on top is found.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (ZQGraphic* hit = (*it)->graphicUnderPointWithBoundingPath(local, withBoundingPath))
            return hit;
    return this;
}

std::vector<std::shared_ptr<ZQGraphic>> ZQGraphic::subgraphicsInsideRect(const Rect& rect) const
{
    return subgraphicsInsideRect(rect, [](const ZQGraphic*) { return true; });
}

std::vector<std::shared_ptr<ZQGraphic>>
ZQGraphic::subgraphicsInsideRect(const Rect& rect, const std::function<bool(const ZQGraphic*)>& wanted) const
{
    // Walked in place under the tree's lock: a page holds thousands of children, and a lasso
    // asks once per motion.
    std::vector<std::shared_ptr<ZQGraphic>> result;
    std::lock_guard lock(ThreadSafeLock_);
    // The frames are read once per arrangement into one list, walked without visiting each
    // child.
    SubgraphicFrames& kept = SubgraphicFrames_;
    const std::uint64_t serial = arrangementSerial();
    // The frames are read again when the arrangement serial has moved on. The made flag covers the
    // first call, when the serial could match by chance, and the size check keeps frames[k] paired
    // with child k.
    if (!kept.made || kept.serial != serial || kept.frames.size() != m_Subgraphics.size()) {
        kept.frames.clear();
        kept.frames.reserve(m_Subgraphics.size());
        for (const auto& child : m_Subgraphics)
            kept.frames.push_back(child->drawingFrame());
        kept.serial = serial;
        kept.made = true;
    }
    // Results are front first. The cheap rectangle test comes before the caller's predicate, which
    // runs under the lock and only for children wholly inside.
    for (std::size_t k = m_Subgraphics.size(); k-- > 0;)
        if (platform::containsRect(rect, kept.frames[k]) && wanted(m_Subgraphics[k].get()))
            result.push_back(m_Subgraphics[k]);
    return result;
}

// Unlike subgraphicsInsideRect, an overlap is enough, and it is frame() that is compared, not
// drawingFrame().
std::vector<std::shared_ptr<ZQGraphic>>
ZQGraphic::subgraphicsIntersectWithRect(const Rect& rect) const
{
    std::vector<std::shared_ptr<ZQGraphic>> result;
    std::lock_guard lock(ThreadSafeLock_);
    for (auto it = m_Subgraphics.rbegin(); it != m_Subgraphics.rend(); ++it)
        if (platform::intersects((*it)->frame(), rect))
            result.push_back(*it);
    return result;
}

void ZQGraphic::setIdentifier(const std::optional<std::string>& identifier)
{
    auto scope = announce("identifier");
    if (identifier && m_Identifier && *identifier == *m_Identifier)
        return;
    m_Identifier = identifier;
    invalidate();
}

// Looks at this graphic, then depth first through the children from the back; if an identifier
// occurs twice, the first in that order is returned. The tree keeps ownership of the result.
ZQGraphic* ZQGraphic::graphicWithIdentifier(const std::string& identifier)
{
    if (m_Identifier && *m_Identifier == identifier)
        return this;
    for (const auto& child : subgraphics())
        if (ZQGraphic* found = child->graphicWithIdentifier(identifier))
            return found;
    return nullptr;
}

} // namespace quillray
