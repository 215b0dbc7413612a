// The graphic tree: insertion, removal with its guard, z-order, hit testing, identifiers.
#include "ModelTestSupport.h"

#include "platform/foundation/ProgrammingError.h"

#include <gtest/gtest.h>

using platform::makeRect;
using platform::Point;
using platform::Rect;
using quillray::ZQCanvas;
using quillray::ZQGraphic;
using namespace coretest;

namespace {

// Strips the shared pointers so that a child list can be compared by identity and order with a
// braced list of get() results. The result owns nothing, so its pointers are good only while the
// graphics live.
std::vector<ZQGraphic*> raw(const std::vector<std::shared_ptr<ZQGraphic>>& list)
{
    std::vector<ZQGraphic*> result;
    for (const auto& g : list)
        result.push_back(g.get());
    return result;
}

} // namespace

TEST(ZQGraphicTree, InsertingAnExistingChildAgainChangesNothing)
{
    PageFixture f;
    auto a = f.add(makeRect(0, 0, 10, 10));
    auto b = f.add(makeRect(0, 0, 10, 10));
    // The child a sits at index 0 and index 1 is asked for. Insertion does not reorder a child
    // that is already in the list; z-order has its own methods, checked in ZOrderMovesAndItsEdges.
    f.root().insertSubgraphicAtIndex(a, 1);
    f.endEvent();
    EXPECT_EQ(raw(f.root().subgraphics()), (std::vector<ZQGraphic*>{a.get(), b.get()}));
    // This also shows that the fixture's own add calls leave no undo step, so a step found in
    // these tests comes from the call being tested.
    EXPECT_FALSE(f.undo->canUndo());
}

TEST(ZQGraphicTree, IndexIsClampedAndInsertionIsOneNamedStep)
{
    PageFixture f;
    for (int i = 0; i < 3; ++i)
        f.add(makeRect(0, 0, 10, 10));
    auto g = ZQGraphic::create(makeRect(0, 0, 5, 5));
    // With three children the valid positions run from 0 to 3, so 100 is clamped to 3 and the
    // graphic ends up frontmost.
    f.root().insertSubgraphicAtIndex(g, 100);
    EXPECT_EQ(f.root().indexOfSubgraphic(g.get()), 3u);
    EXPECT_EQ(g->canvas(), f.page.get());
    EXPECT_EQ(g->supergraphic(), &f.root());
    f.endEvent();
    EXPECT_EQ(f.undo->undoActionName(), "Insert Object");
    f.undo->undo();
    // Undo has to clear both links, to the parent and to the page. Redo then uses the clamped
    // position 3.
    EXPECT_FALSE(g->supergraphic());
    EXPECT_FALSE(g->canvas());
    f.undo->redo();
    EXPECT_EQ(f.root().indexOfSubgraphic(g.get()), 3u);
}

TEST(ZQGraphicTree, NilAndCyclesAreRefused)
{
    PageFixture f;
    auto parent = f.add(makeRect(0, 0, 100, 100));
    auto child = f.add(makeRect(0, 0, 10, 10), parent.get());
    // A null graphic is a caller's mistake and throws, while the cycles further down are turned
    // away without an error. FAIL is reached only if the call returns normally.
    try {
        parent->insertSubgraphicAtIndex(nullptr, 0);
        FAIL() << "no error";
    } catch (const platform::ProgrammingError& e) {
        EXPECT_EQ(e.message(), "graphic is nil");
        EXPECT_EQ(e.sourceFile(), "ZQGraphic.cpp");
    }
    // Taking parent out of the root before noticing the cycle would cut the whole branch off the
    // page, so the checks below look at the parent link as well as at the counts.
    child->addSubgraphic(parent);  // a graphic into its own descendant
    parent->addSubgraphic(parent); // into itself
    f.endEvent();
    EXPECT_EQ(parent->supergraphic(), &f.root());
    EXPECT_EQ(child->subgraphicCount(), 0u);
    EXPECT_EQ(parent->subgraphicCount(), 1u);
    EXPECT_FALSE(f.undo->canUndo());
}

TEST(ZQGraphicTree, MovingToAnotherParentUndoesToTheOldIndex)
{
    PageFixture f;
    auto first = f.add(makeRect(0, 0, 100, 100));
    auto second = f.add(makeRect(200, 0, 100, 100));
    auto a = f.add(makeRect(0, 0, 5, 5), first.get());
    auto g = f.add(makeRect(0, 0, 5, 5), first.get());
    auto c = f.add(makeRect(0, 0, 5, 5), first.get());
    // g leaves index 1 of the first parent as part of the insertion; the caller does not remove it
    // beforehand. Both halves belong to one undo step.
    second->insertSubgraphicAtIndex(g, 0);
    EXPECT_EQ(raw(first->subgraphics()), (std::vector<ZQGraphic*>{a.get(), c.get()}));
    EXPECT_EQ(g->supergraphic(), second.get());
    f.endEvent();
    EXPECT_EQ(f.undo->undoStepCount(), 1u);
    EXPECT_EQ(f.undo->undoActionName(), "Insert Object");
    f.undo->undo();
    // g must come back between a and c. Putting it at the end would give a, c, g and change what
    // is drawn on top.
    EXPECT_EQ(raw(first->subgraphics()), (std::vector<ZQGraphic*>{a.get(), g.get(), c.get()}));
    EXPECT_EQ(second->subgraphicCount(), 0u);
}

TEST(ZQGraphicTree, ALockedGraphicIsNotTakenFromItsParent)
{
    PageFixture f;
    auto first = f.add(makeRect(0, 0, 100, 100));
    auto second = f.add(makeRect(200, 0, 100, 100));
    auto g = f.add(makeRect(0, 0, 5, 5), first.get());
    // With these four flags off and the aspect ratio not kept, removal is refused, as in the first
    // row of RemovalGuard.
    g->setMovable(false);
    g->setResizable(false);
    g->setRotatable(false);
    g->setErasable(false);
    // Ends the set-up here, so that canUndo at the end of the test speaks for the refused move
    // alone.
    f.settle();
    // Insertion depends on the old parent letting go. If it went on after the refusal, the graphic
    // would stand in two child lists while having only one parent link.
    second->addSubgraphic(g);
    f.endEvent();
    EXPECT_EQ(g->supergraphic(), first.get());
    EXPECT_EQ(first->subgraphicCount(), 1u);
    EXPECT_EQ(second->subgraphicCount(), 0u) << "in exactly one child list";
    EXPECT_FALSE(f.undo->canUndo());
}

TEST(ZQGraphicTree, UndoingTheInsertionOfALockedGraphicStillRemovesIt)
{
    PageFixture f;
    auto g = ZQGraphic::create(makeRect(0, 0, 5, 5));
    g->setMovable(false);
    g->setResizable(false);
    g->setRotatable(false);
    g->setErasable(false);
    f.root().addSubgraphic(g);
    f.endEvent();
    // The same flags make removeFromSupergraphic refuse, but undo must get past that guard, or the
    // step would leave the graphic on the page.
    f.undo->undo();
    EXPECT_FALSE(g->supergraphic());
    // Erasable was switched off before the insertion, yet after this single undo it is on again.
    EXPECT_TRUE(g->erasable());
}

// In these rows an erasable graphic goes whatever the other flags say. One that is not erasable
// stays in two rows: when moving, resizing, rotating and keeping the aspect ratio are all off, and
// when all four are on. A mixture lets it go, as with {true, false, true, false, true}, where only
// resizing is off besides erasable.
TEST(ZQGraphicTree, RemovalGuard)
{
    struct Case {
        bool movable, resizable, rotatable, erasable, keepsAspect;
        bool leaves;
    };
    const Case cases[] = {
        {false, false, false, false, false, false}, {false, false, false, true, false, true},
        {true, true, true, false, true, false},     {true, true, true, true, true, true},
        {true, true, true, false, false, true},     {true, false, true, false, true, true},
        {false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        // A new page for each row keeps one row's flags and undo steps out of the next.
        PageFixture f;
        auto g = f.add(makeRect(0, 0, 5, 5));
        g->setMovable(c.movable);
        g->setResizable(c.resizable);
        g->setRotatable(c.rotatable);
        g->setErasable(c.erasable);
        g->setKeepsAspectRatio(c.keepsAspect);
        // Created after the setters, so that it holds only what the removal posts. A refused
        // removal must not even announce itself.
        NotificationLog log;
        EXPECT_EQ(g->removeFromSupergraphic(), c.leaves);
        EXPECT_EQ(g->supergraphic() == nullptr, c.leaves);
        EXPECT_EQ(log.namesStartingWith("ZQGraphicWillRemove").size(), c.leaves ? 1u : 0u);
    }
}

TEST(ZQGraphicTree, RemovalNotificationsAndRedrawOfTheOldArea)
{
    PageFixture f;
    auto g = f.add(makeRect(10, 10, 20, 20));
    // Without a stroke the area to redraw is the bare frame, which allows the exact comparison
    // below.
    g->setStrokeWidth(0);
    NotificationLog log;
    EXPECT_TRUE(g->removeFromSupergraphic());
    const auto tree = log.namesStartingWith("ZQGraphic");
    // Other notifications with this prefix may come in between, so only the first and the last are
    // pinned: the removal is announced before anything else and reported after everything else.
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree.front(), ZQGraphic::WillRemoveFromSupergraphicNotification);
    EXPECT_EQ(tree.back(), ZQGraphic::DidRemoveFromSupergraphicNotification);
    // Ends up at the last invalidation in the log. It points into log.seen, so it is read before
    // endEvent and undo can add entries.
    const platform::Notification* redraw = nullptr;
    for (const auto& n : log.seen)
        if (n.name == ZQCanvas::InvalidateRectNotification)
            redraw = &n;
    ASSERT_TRUE(redraw);
    EXPECT_EQ(*redraw->get<Rect>(ZQCanvas::InvalidRectKey), makeRect(10, 10, 20, 20));
    f.endEvent();
    EXPECT_EQ(f.undo->undoActionName(), "Remove Object");
    f.undo->undo();
    EXPECT_EQ(g->supergraphic(), &f.root());
}

// Several children taken out at once, in an order that is not the list's: each leaves as
// removeFromSupergraphic would take it, and one undo step brings back the old order.
TEST(ZQGraphicTree, RemovingSeveralInOrderUndoesToTheOldOrder)
{
    PageFixture f;
    auto a = f.add(makeRect(0, 0, 5, 5));
    auto b = f.add(makeRect(10, 0, 5, 5));
    auto locked = f.add(makeRect(20, 0, 5, 5));
    auto c = f.add(makeRect(30, 0, 5, 5));
    auto d = f.add(makeRect(40, 0, 5, 5));
    auto e = f.add(makeRect(50, 0, 5, 5));
    auto stranger = ZQGraphic::create(makeRect(0, 0, 5, 5));
    locked->setMovable(false), locked->setResizable(false), locked->setRotatable(false),
        locked->setErasable(false);
    // No stroke on the three that will leave, so that each redraw rectangle equals the graphic's
    // frame.
    for (const auto& g : {b, d, e})
        g->setStrokeWidth(0);
    f.settle();
    const auto before = raw(f.root().subgraphics());

    NotificationLog log;
    // Three entries have no effect: the locked child, the stranger that is not a child of the
    // root, and the second d, which has already left by then. The others go in the order given: d,
    // b, e.
    f.root().removeSubgraphicsInOrder({d, b, locked, stranger, e, d});
    EXPECT_EQ(raw(f.root().subgraphics()), (std::vector<ZQGraphic*>{a.get(), locked.get(), c.get()}));
    for (const auto& gone : {b, d, e}) {
        EXPECT_EQ(gone->supergraphic(), nullptr);
        EXPECT_EQ(gone->canvas(), nullptr);
    }
    // One pair of notifications for each graphic that really left, none for the three skipped
    // entries.
    EXPECT_EQ(log.namesStartingWith("ZQGraphicWillRemove").size(), 3u);
    EXPECT_EQ(log.namesStartingWith("ZQGraphicDidRemove").size(), 3u);
    std::vector<Rect> redrawn;
    for (const auto& n : log.seen)
        if (n.name == ZQCanvas::InvalidateRectNotification)
            redrawn.push_back(*n.get<Rect>(ZQCanvas::InvalidRectKey));
    // The rectangles show the order of removal: x is 40, 10, 50 as in the argument, not 10, 40, 50
    // as in the child list.
    EXPECT_EQ(redrawn, (std::vector<Rect>{d->frame(), b->frame(), e->frame()}));

    f.endEvent();
    EXPECT_EQ(f.undo->undoStepCount(), 1u);
    EXPECT_EQ(f.undo->undoActionName(), "Remove Object");
    f.undo->undo();
    // At the time of removal d was at index 4, b at 1, and e at 3 because two had already gone.
    // Only putting them back in reverse, e at 3, b at 1, d at 4, rebuilds the old list; the same
    // indices in forward order would not fit.
    EXPECT_EQ(raw(f.root().subgraphics()), before);
    f.undo->redo();
    EXPECT_EQ(raw(f.root().subgraphics()), (std::vector<ZQGraphic*>{a.get(), locked.get(), c.get()}));
}

TEST(ZQGraphicTree, RemoveAllLeavesLockedChildren)
{
    PageFixture f;
    auto a = f.add(makeRect(0, 0, 5, 5));
    auto locked = f.add(makeRect(0, 0, 5, 5));
    auto c = f.add(makeRect(0, 0, 5, 5));
    // The locked child stands between two free ones, so a loop that stopped at the refusal would
    // leave a or c behind, whichever way it ran.
    locked->setMovable(false), locked->setResizable(false), locked->setRotatable(false),
        locked->setErasable(false);
    f.root().removeAllSubgraphics();
    EXPECT_EQ(raw(f.root().subgraphics()), (std::vector<ZQGraphic*>{locked.get()}));
}

TEST(ZQGraphicTree, ZOrderMovesAndItsEdges)
{
    PageFixture f;
    auto a = f.add(makeRect(0, 0, 5, 5));
    auto b = f.add(makeRect(0, 0, 5, 5));
    auto c = f.add(makeRect(0, 0, 5, 5));
    NotificationLog log;
    // c is already in front and a already at the back, so neither call has anywhere to go.
    f.root().bringSubgraphicForward(c.get());
    f.root().sendSubgraphicBackward(a.get());
    // Index 3 is one past the last of three children. Unlike insertion, which clamps, a move to an
    // index out of range is ignored.
    f.root().moveSubgraphicToIndex(a.get(), 3);
    EXPECT_TRUE(log.namesStartingWith("ZQGraphicSubgraphic").empty());
    f.endEvent();
    EXPECT_FALSE(f.undo->canUndo());

    // One step forward swaps a with its neighbour b, from index 0 to 1, and does not take it past
    // c.
    f.root().bringSubgraphicForward(a.get());
    EXPECT_EQ(raw(f.root().subgraphics()), (std::vector<ZQGraphic*>{b.get(), a.get(), c.get()}));
    ASSERT_EQ(log.namesStartingWith("ZQGraphicSubgraphic").size(), 1u);
    f.endEvent();
    EXPECT_EQ(f.undo->undoActionName(), "Change Order");
    f.undo->undo();
    EXPECT_EQ(raw(f.root().subgraphics()), (std::vector<ZQGraphic*>{a.get(), b.get(), c.get()}));
}

TEST(ZQGraphicTree, HitTestingFrontToBack)
{
    PageFixture f;
    auto back = f.add(makeRect(0, 0, 100, 100));
    auto front = f.add(makeRect(50, 50, 100, 100));
    auto inner = f.add(makeRect(10, 10, 20, 20), back.get());
    // On the page but over no child, so the root itself answers. Outside the page, at (-50, -50)
    // below, there is no answer at all.
    EXPECT_EQ(f.page->graphicUnderPoint(Point{500, 500}), &f.root());
    // Both children cover this point; the later one in the list lies on top and wins.
    EXPECT_EQ(f.page->graphicUnderPoint(Point{75, 75}), front.get());
    // The inner graphic covers 10 to 30 in the coordinates of its parent, and a child is found
    // before the parent it lies in.
    EXPECT_EQ(f.page->graphicUnderPoint(Point{20, 20}), inner.get());
    EXPECT_EQ(f.page->graphicUnderPoint(Point{5, 5}), back.get());
    // A hidden graphic lets the point through to what lies behind it.
    front->setHidden(true);
    EXPECT_EQ(f.page->graphicUnderPoint(Point{75, 75}), back.get());
    EXPECT_FALSE(front->hitTest(Point{75, 75}));
    EXPECT_EQ(f.page->graphicUnderPoint(Point{-50, -50}), nullptr);
}

TEST(ZQGraphicTree, RectangleQueries)
{
    PageFixture f;
    auto a = f.add(makeRect(10, 10, 10, 10));
    auto b = f.add(makeRect(30, 10, 10, 10));
    a->setStrokeWidth(0);
    b->setStrokeWidth(0);
    // Inside: drawing frames within, edges may touch; front to back.
    EXPECT_EQ(raw(f.page->graphicsInsideRect(makeRect(10, 10, 30, 10))),
              (std::vector<ZQGraphic*>{b.get(), a.get()}));
    // The area now runs from x 11 to 41. It cuts one unit off a, which starts at 10, and still
    // holds b from 30 to 40.
    EXPECT_EQ(raw(f.page->graphicsInsideRect(makeRect(11, 10, 30, 10))), (std::vector<ZQGraphic*>{b.get()}));
    // Intersect: frames overlap, touching does not count.
    EXPECT_TRUE(f.page->graphicsIntersectWithRect(makeRect(20, 0, 10, 50)).empty());
    // From x 19 to 31 the area overlaps each graphic by one unit, where 20 to 30 above only
    // touched their edges.
    EXPECT_EQ(raw(f.page->graphicsIntersectWithRect(makeRect(19, 0, 12, 50))),
              (std::vector<ZQGraphic*>{b.get(), a.get()}));
    // An empty rectangle meets nothing.
    EXPECT_TRUE(f.page->graphicsIntersectWithRect(Rect{}).empty());
}

// Between two queries a child moves in, another grows out, the order changes, one goes and
// one comes: each answer is that of the page as it is then. The filter is asked of each
// graphic inside and of nothing else.
TEST(ZQGraphicTree, AnInsideQueryFollowsThePageBetweenQueries)
{
    PageFixture f;
    auto a = f.add(makeRect(10, 10, 10, 10));
    auto b = f.add(makeRect(30, 10, 10, 10));
    auto c = f.add(makeRect(200, 200, 10, 10));
    for (const auto& g : {a, b, c})
        g->setStrokeWidth(0);
    const Rect area = makeRect(0, 0, 100, 100);
    EXPECT_EQ(raw(f.page->graphicsInsideRect(area)), (std::vector<ZQGraphic*>{b.get(), a.get()}));
    // Only the frame changes here, not the child list, and the next query must still find c.
    c->setFrame(makeRect(50, 50, 10, 10));
    EXPECT_EQ(raw(f.page->graphicsInsideRect(area)), (std::vector<ZQGraphic*>{c.get(), b.get(), a.get()}));
    // b now runs from x 30 to 130, past the area's edge at 100, so it is no longer inside although
    // it still overlaps.
    b->setFrame(makeRect(30, 10, 100, 10));
    EXPECT_EQ(raw(f.page->graphicsInsideRect(area)), (std::vector<ZQGraphic*>{c.get(), a.get()}));
    // Index 2 is the front of three children, so a now comes first in the answer.
    f.root().moveSubgraphicToIndex(a.get(), 2);
    EXPECT_EQ(raw(f.page->graphicsInsideRect(area)), (std::vector<ZQGraphic*>{a.get(), c.get()}));
    c->removeFromSupergraphic();
    auto d = f.add(makeRect(70, 70, 5, 5));
    d->setStrokeWidth(0);
    EXPECT_EQ(raw(f.page->graphicsInsideRect(area)), (std::vector<ZQGraphic*>{d.get(), a.get()}));

    std::vector<const ZQGraphic*> asked;
    // Records each call as well as deciding, which shows the order of asking. b sticks out of the
    // area and must not turn up in the record; a is asked and then left out.
    const auto notA = [&](const ZQGraphic* g) {
        asked.push_back(g);
        return g != a.get();
    };
    EXPECT_EQ(raw(f.page->graphicsInsideRect(area, notA)), (std::vector<ZQGraphic*>{d.get()}));
    EXPECT_EQ(asked, (std::vector<const ZQGraphic*>{d.get(), a.get()}));
}

TEST(ZQGraphicTree, IdentifiersAreFoundDepthFirst)
{
    PageFixture f;
    auto a = f.add(makeRect(0, 0, 50, 50));
    auto deep = f.add(makeRect(0, 0, 5, 5), a.get());
    auto b = f.add(makeRect(0, 0, 5, 5));
    deep->setIdentifier(std::string("x"));
    b->setIdentifier(std::string("x"));
    // Both deep and b carry this identifier. The search finishes the subtree of a before it goes
    // on to b; a search level by level would return b.
    EXPECT_EQ(f.root().graphicWithIdentifier("x"), deep.get());
    EXPECT_EQ(f.root().graphicWithIdentifier("none"), nullptr);
    f.endEvent();
    EXPECT_FALSE(f.undo->canUndo()) << "identifiers change without undo";
}

TEST(ZQGraphicTree, MoveNotificationsAndPageLinksOfASubtree)
{
    PageFixture f;
    auto group = ZQGraphic::create(makeRect(0, 0, 50, 50));
    auto child = ZQGraphic::create(makeRect(0, 0, 5, 5));
    // A subtree can be put together off the page, where no graphic in it has a canvas. The log
    // starts afterwards, so this step is not in it.
    group->addSubgraphic(child);
    EXPECT_FALSE(child->canvas());
    NotificationLog log;
    f.root().addSubgraphic(group);
    // Only the group was added; the page link has to be passed down to its descendants.
    EXPECT_EQ(child->canvas(), f.page.get());
    // The comparison is exact, so one more or one fewer redraw request fails it. The names of the
    // canvas's graphic invalidations share the prefix and therefore appear here too.
    EXPECT_EQ(log.namesStartingWith("ZQGraphic") ,
              (std::vector<std::string>{ZQGraphic::WillMoveToSupergraphicNotification,
                                        ZQCanvas::GraphicInvalidateNotification,
                                        ZQCanvas::GraphicInvalidateNotification,
                                        ZQGraphic::DidMoveToSupergraphicNotification,
                                        ZQCanvas::GraphicInvalidateNotification}));
}

TEST(ZQGraphicTree, ARemovedGraphicKeptByUndoOutlivesItsPage)
{
    // Declared outside the block so that the graphic outlives the fixture. It is still in the
    // page's tree when the page goes, and its child lives on through it.
    std::shared_ptr<ZQGraphic> g;
    {
        PageFixture f;
        g = f.add(makeRect(0, 0, 5, 5));
        auto child = f.add(makeRect(0, 0, 1, 1), g.get());
    }
    // Page and manager are gone; the graphic kept here must not point at them.
    EXPECT_FALSE(g->canvas());
    EXPECT_FALSE(g->subgraphics()[0]->canvas());
    // There is no expectation to check: the setter simply has to work with no page and no undo
    // manager left to tell.
    g->setOpacity(0.5f);
}

TEST(ZQGraphicTree, AGraphicHeldOnlyByTheUndoStackIsFreedWithThePageAndItsManager)
{
    // Weak pointers watch both objects without keeping them alive, so expired below means that the
    // last owner has gone.
    std::weak_ptr<ZQGraphic> removed;
    std::weak_ptr<platform::UndoManager> manager;
    {
        PageFixture f;
        auto g = f.add(makeRect(0, 0, 5, 5));
        f.add(makeRect(0, 0, 1, 1), g.get());
        g->removeFromSupergraphic();
        f.endEvent();
        // Makes sure that there is a recorded removal holding the graphic; without one the checks
        // at the end would prove little.
        ASSERT_TRUE(f.undo->canUndo());
        removed = g;
        manager = f.undo;
    }
    // The undo stack held the graphic and the graphic remembered the manager: neither may keep
    // the other alive once the page has let go of both.
    EXPECT_TRUE(manager.expired());
    EXPECT_TRUE(removed.expired());
}
