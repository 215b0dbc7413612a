// Grouping, the anchor marker, command validation and the editor's drawing.
#include "tests/annotation/editor/EditorTestSupport.h"

#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQGroupGraphic.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quillray;
using editortest::TestDelegate;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using A = ZQUserInterfaceAction;

namespace {

// Shared set-up for the command tests. Members are built in the order written, so the page exists
// before the editor made for it, and X is added before Y. That order matters: it is the stacking
// order the tests compare against, with X rearmost. The two frames do not overlap.
struct CommandsFixture : ::testing::Test {
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    std::shared_ptr<ZQGraphic> X = p.add(makeRect(10, 10, 20, 20));
    std::shared_ptr<ZQGraphic> Y = p.add(makeRect(50, 10, 20, 20));

    // Lists the children as raw pointers in subgraphic order, so one comparison checks identity,
    // count and stacking together. The pointers own nothing; the graphics must be kept alive by
    // the page or by the test's own shared pointers.
    std::vector<ZQGraphic*> children(const ZQGraphic& parent) const
    {
        std::vector<ZQGraphic*> out;
        for (const auto& g : parent.subgraphics())
            out.push_back(g.get());
        return out;
    }
    ZQGraphic& root() const { return *p.page->contentGraphic(); }
};

using Graphics = std::vector<ZQGraphic*>;

class DrawCountingHandle : public ZQGraphicHandle {
public:
    int drawn = 0;
    Rect handleRectInViewForGraphic(ZQCanvasEditor&, ZQGraphic&) override { return {}; }
    bool hitTestInViewForGraphic(Point, ZQCanvasEditor&, ZQGraphic&) override { return false; }
    void drawInViewForGraphic(QPainter&, ZQCanvasEditor&, ZQGraphic&) override { ++drawn; }
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent&, ZQCanvasEditor&, ZQGraphic&,
                                                   ZQEventSource*) override
    {
    }
    void setNeedsDisplayInViewForGraphic(ZQCanvasEditor&, ZQGraphic&) override {}
    void resetCursorRectsInViewForGraphic(ZQCanvasEditor&, ZQGraphic&) override {}
};

} // namespace

TEST_F(CommandsFixture, GroupIsOneStepAndRedoBringsBackTheSameGroup)
{
    auto back = p.add(makeRect(100, 100, 10, 10)); // stays outside the group
    // Y is named first on purpose. The group must still hold X before Y, so children follow page
    // order and not selection order.
    editor->setSelectedGraphics({Y, X});
    editor->groupSelection();
    ASSERT_EQ(root().subgraphicCount(), 2u);
    // The group goes to the end of the list, which is the front, even though the ungrouped graphic
    // had been in front of both X and Y.
    const auto group = root().subgraphics().back();
    EXPECT_TRUE(dynamic_cast<ZQGroupGraphic*>(group.get()));
    EXPECT_EQ(children(*group), (Graphics{X.get(), Y.get()}));
    EXPECT_TRUE(group->keepsAspectRatio());
    EXPECT_EQ(editor->selectedGraphic(), group.get());
    // The step is counted after the event has ended, so everything grouping did within one event
    // has to add up to a single step.
    p.endEvent();
    EXPECT_EQ(p.undo->undoStepCount(), 1u);
    EXPECT_EQ(p.undo->undoActionName(), "Group");

    p.undo->undo();
    p.endEvent();
    // The page started as X, Y, back. Undo returns X and Y on top of back, so the expected order
    // differs from the one before grouping.
    EXPECT_EQ(children(root()), (Graphics{back.get(), X.get(), Y.get()}));
    EXPECT_EQ(X->frame(), makeRect(10, 10, 20, 20));
    p.undo->redo();
    p.endEvent();
    ASSERT_EQ(root().subgraphicCount(), 2u);
    // Shared pointers are compared, and the test has held the group since before the undo, so an
    // equal pointer means the very same object and not a new one at a reused address.
    EXPECT_EQ(root().subgraphics().back(), group);
    EXPECT_EQ(children(*group), (Graphics{X.get(), Y.get()}));
    EXPECT_EQ(p.undo->undoActionName(), "Group");
}

TEST_F(CommandsFixture, GroupingOneGraphicChangesNothing)
{
    editor->setSelectedGraphics({X});
    editor->groupSelection();
    EXPECT_EQ(children(root()), (Graphics{X.get(), Y.get()}));
    EXPECT_EQ(editor->selectedGraphic(), X.get());
    // Leaving early must not leave undo registration switched off, or later edits could not be
    // undone.
    EXPECT_TRUE(p.undo->isUndoRegistrationEnabled());
    // An empty list yields no group, even when called directly and not through the selection.
    EXPECT_EQ(editor->groupGraphicsWithGraphic({}, nullptr), nullptr);
}

TEST_F(CommandsFixture, UngroupingANestedGroupLiftsChildrenToTheTop)
{
    auto outer = p.add<ZQGroupGraphic>(makeRect(0, 0, 200, 200));
    auto inner = ZQGraphic::create<ZQGroupGraphic>(makeRect(10, 10, 100, 100));
    auto leaf1 = ZQGraphic::create(makeRect(0, 0, 10, 10));
    auto leaf2 = ZQGraphic::create(makeRect(20, 20, 10, 10));
    outer->addSubgraphic(inner);
    inner->addSubgraphic(leaf1);
    inner->addSubgraphic(leaf2);
    p.settle();
    // The selection mixes a nested group with a plain graphic. X has nothing to ungroup and keeps
    // its place, but it is deselected along with the rest.
    editor->setSelectedGraphics({inner, X});
    editor->ungroupSelection();
    // The leaves skip the outer group and are appended to the page's top level, in their old
    // order, in front of the group that contained them. The outer group stays although it is now
    // empty.
    EXPECT_EQ(children(root()), (Graphics{X.get(), Y.get(), outer.get(), leaf1.get(), leaf2.get()}));
    EXPECT_TRUE(outer->subgraphics().empty());
    EXPECT_TRUE(editor->selectedGraphics().empty());
    p.endEvent();
    EXPECT_EQ(p.undo->undoActionName(), "Ungroup");
    p.undo->undo();
    EXPECT_EQ(leaf1->supergraphic(), inner.get());
    EXPECT_EQ(inner->supergraphic(), &root()); // regrouped on the page's top level
}

// The children of a group inside moved groups land where they showed, not where their frames
// in the inner group's parent space would put them on the page.
TEST_F(CommandsFixture, UngroupingANestedGroupKeepsItsChildrenInPlace)
{
    auto outer = p.add<ZQGroupGraphic>(makeRect(40, 30, 300, 300));
    auto middle = ZQGraphic::create<ZQGroupGraphic>(makeRect(5, 7, 200, 200));
    auto inner = ZQGraphic::create<ZQGroupGraphic>(makeRect(10, 10, 100, 100));
    auto leaf1 = ZQGraphic::create(makeRect(0, 0, 10, 10));
    auto leaf2 = ZQGraphic::create(makeRect(20, 20, 10, 10));
    outer->addSubgraphic(middle);
    middle->addSubgraphic(inner);
    inner->addSubgraphic(leaf1);
    inner->addSubgraphic(leaf2);
    p.settle();
    editor->setSelectedGraphics({inner});
    editor->ungroupSelection();
    EXPECT_EQ(leaf1->supergraphic(), &root());
    // Each enclosing origin is added to the leaf's own: x is 0 + 10 + 5 + 40 = 55 and y is 0 + 10
    // + 7 + 30 = 47. The second leaf gets the same offset, so 20, 20 becomes 75, 67.
    EXPECT_EQ(leaf1->frame(), makeRect(55, 47, 10, 10));
    EXPECT_EQ(leaf2->frame(), makeRect(75, 67, 10, 10));
    // Just the selected group is dissolved; the groups around it stay where they were.
    EXPECT_EQ(middle->supergraphic(), outer.get());
    EXPECT_TRUE(middle->subgraphics().empty());
}

TEST_F(CommandsFixture, AnchorMarker)
{
    editor->setRecordsMarkedRects(true);
    editor->clearAnchorPoint(); // no marker shown: nothing marked
    EXPECT_TRUE(editor->takeMarkedRects().empty());
    editor->setAnchorPoint({100, 100});
    // The marker is centred on the anchor: 8 wide gives 100 - 4 = 96, and the inner 5 wide gives
    // 100 - 2.5 = 97.5.
    EXPECT_EQ(editor->anchorMarkerFrame(), makeRect(96, 96, 8, 8));
    EXPECT_EQ(editor->anchorMarkerInnerFrame(), makeRect(97.5f, 97.5f, 5, 5));
    EXPECT_EQ(editor->takeMarkedRects(), std::vector<Rect>{makeRect(96, 96, 8, 8)});
    // Taking the rects emptied the record, so an empty result here means that setting the same
    // point again asks for no redraw.
    editor->setAnchorPoint({100, 100});
    EXPECT_TRUE(editor->takeMarkedRects().empty());
    // Clearing must mark the area the marker used to cover, otherwise it would stay on screen.
    editor->clearAnchorPoint();
    EXPECT_EQ(editor->takeMarkedRects(), std::vector<Rect>{makeRect(96, 96, 8, 8)});
}

TEST_F(CommandsFixture, CommandValidation)
{
    auto group1 = p.add<ZQGroupGraphic>(makeRect(0, 0, 50, 50));
    group1->addSubgraphic(ZQGraphic::create(makeRect(0, 0, 10, 10)));
    auto group2 = p.add<ZQGroupGraphic>(makeRect(0, 0, 50, 50));
    group2->addSubgraphic(ZQGraphic::create(makeRect(0, 0, 10, 10)));
    group2->addSubgraphic(ZQGraphic::create(makeRect(20, 0, 10, 10)));
    // Page order: X, Y, group1, group2.
    struct Case {
        std::vector<std::shared_ptr<ZQGraphic>> selection;
        A action;
        bool enabled;
    };
    // The last graphic in page order is the front one. So group2 can go backward but not forward,
    // X the reverse, and selecting all four leaves nothing to pass in either direction. Grouping
    // needs two graphics, ungrouping a group with more than one child.
    const Case cases[] = {
        {{}, A::Delete, false},
        {{X}, A::Delete, true},
        {{X}, A::Cut, true},
        {{X}, A::SetTransparency, false},
        {{X}, A::GroupSelection, false},
        {{X, Y}, A::GroupSelection, true},
        {{group1}, A::UngroupSelection, false}, // one child
        {{group2}, A::UngroupSelection, true},
        {{X, Y, group1, group2}, A::BringSelectedGraphicsToFront, false},
        {{X, Y, group1, group2}, A::BringSelectedGraphicsForward, false},
        {{X, Y, group1, group2}, A::SendSelectedGraphicsToBack, false},
        {{X, Y, group1, group2}, A::SendSelectedGraphicsBackward, false},
        {{group2}, A::BringSelectedGraphicsToFront, false},
        {{group2}, A::SendSelectedGraphicsBackward, true},
        {{X}, A::SendSelectedGraphicsToBack, false},
        {{X}, A::BringSelectedGraphicsForward, true},
        {{X}, A::StartEditingTextGraphic, false},
        {{X}, A::Paste, false},
        {{X}, A::ZoomIn, true},
    };
    for (const Case& c : cases) {
        editor->setSelectedGraphics(c.selection);
        EXPECT_EQ(editor->validateUserInterfaceItem(c.action), c.enabled)
            << int(c.action) << " with " << c.selection.size() << " selected";
    }
    // X is still selected from the last row, where zooming in was allowed, so the lock is what
    // turns zooming off.
    editor->setLockScale(true);
    EXPECT_FALSE(editor->validateUserInterfaceItem(A::ZoomOut));
}

TEST_F(CommandsFixture, RemovedGraphicLeavesTheSelection)
{
    editor->setSelectedGraphics({X, Y});
    // The graphic is removed directly, not through an editor command, so the editor has to notice
    // the removal and drop it from the selection itself.
    X->removeFromSupergraphic();
    ASSERT_EQ(editor->selectedGraphics().size(), 1u);
    EXPECT_EQ(editor->selectedGraphic(), Y.get());
    p.endEvent();
    p.undo->undo(); // back on the page, but not selected again
    EXPECT_EQ(editor->selectedGraphics().size(), 1u);
}

TEST_F(CommandsFixture, FocusRingsOnlyWhenSwitchedOn)
{
    TestDelegate delegate;
    auto handle = std::make_shared<DrawCountingHandle>();
    delegate.answered = {TestDelegate::Op::GraphicHandlesForGraphic};
    // The same handle is returned whatever graphic is asked about, so its count runs on across
    // both renderings.
    delegate.handles = [&](ZQGraphic*) { return std::vector<std::shared_ptr<ZQGraphicHandle>>{handle}; };
    editor->setDelegate(&delegate);
    editor->setSelectedGraphics({X});
    auto render = [&] {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        editor->drawRect(painter, editor->bounds());
        return image;
    };
    // Counts dark pixels in a strip six wide around the left edge. Rows 9 to 30 stay clear of the
    // top and bottom edges at 8.5 and 31.5, so just the vertical line is sampled.
    auto darkPixelsOnOutline = [&](const QImage& image) {
        // The outline of X's drawing bounds runs along x = 8.5 between y = 8.5 and 31.5.
        int dark = 0;
        for (int y = 9; y < 31; ++y)
            for (int x = 6; x <= 11; ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    ++dark;
        return dark;
    };
    // The strip also covers the first columns of X, which starts at x = 10. Zero here shows that X
    // itself adds no dark pixels, so those found later come from the ring.
    EXPECT_EQ(darkPixelsOnOutline(render()), 0);
    // Handles of a selected graphic are drawn with the ring off as well; each rendering adds one.
    EXPECT_EQ(handle->drawn, 1);
    editor->setDrawFocusRingOnSelectedGraphic(true);
    EXPECT_GT(darkPixelsOnOutline(render()), 0);
    EXPECT_EQ(handle->drawn, 2);
}
