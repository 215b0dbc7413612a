/*
 * Checks that a group behaves as one graphic while its children keep their own styles and their
 * places on the page. The tests build a group, usually on a TestPage, fill it, and compare frames
 * in the parent's coordinates with points converted to the page. Where undo matters, settle closes
 * the set-up first and endEvent completes the step before it is counted or undone. Style setters
 * pass through to the children, while geometry runs both ways: resizing the group scales them, and
 * a change in a child can resize the group.
 */
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <cmath>

using namespace quillray;
using modeltest::expectPointNear;
using modeltest::expectRectNear;
using platform::Color;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Makes a pen graphic that belongs to no parent yet; the caller inserts it. Tests tell such
// children apart by colour and by class.
std::shared_ptr<ZQPenGraphic> stroke(const Rect& frame, Color color)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(frame);
    pen->setStrokeWidth(2);
    pen->setStrokeColor(color);
    platform::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({1, 1});
    pen->setPath(path);
    return pen;
}

// The centre of a graphic on the page, through its own and every ancestor's transform.
Point centreOnPage(const ZQGraphic& g)
{
    // Turning or mirroring a graphic about its centre leaves this point alone, so it shows a shift
    // but not a wrong angle or flip. Tests that care about those compare further points.
    const Rect b = g.bounds();
    return g.convertPointToGraphic(Point{platform::midX(b), platform::midY(b)}, nullptr);
}

} // namespace

TEST(ZQGroupGraphic, StylesPassThroughToTheChildrenAndComeFromTheFirst)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(0, 0, 100, 100));
    // With no first child to ask, the colour is empty and the width is 0.
    EXPECT_FALSE(group->strokeColor()); // empty
    EXPECT_EQ(group->strokeWidth(), 0);
    group->insertSubgraphicAtIndex(stroke(makeRect(0, 0, 40, 40), Color::red()), 0);
    group->insertSubgraphicAtIndex(stroke(makeRect(50, 50, 40, 40), Color::blue()), 1);
    t.settle();
    EXPECT_EQ(group->strokeColor(), Color::red());

    // The qualified call goes round the group's override and reads the value stored in the group
    // itself, which the setter below must leave alone.
    const auto ownBefore = group->ZQGraphic::strokeColor();
    group->setStrokeColor(Color::green());
    for (const auto& child : group->subgraphics())
        EXPECT_EQ(child->strokeColor(), Color::green());
    EXPECT_EQ(group->ZQGraphic::strokeColor(), ownBefore);
    t.endEvent();
    EXPECT_EQ(t.undo->undoActionName(), "Set Stroke Color");
    // One undo gives each child its own former colour back, so the old values have to be
    // remembered child by child.
    t.undo->undo();
    EXPECT_EQ(group->subgraphics()[0]->strokeColor(), Color::red());
    EXPECT_EQ(group->subgraphics()[1]->strokeColor(), Color::blue());

    // The children do the drawing; the group adds no stroke or fill of its own.
    EXPECT_FALSE(group->drawsStroke());
    EXPECT_FALSE(group->drawsFill());
    EXPECT_FALSE(group->wantsLayer());
}

TEST(ZQGroupGraphic, StrokeWidthSizesTheGroupToItsChildren)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(100, 100, 100, 100));
    group->insertSubgraphicAtIndex(stroke(makeRect(10, 10, 40, 40), Color::red()), 0);
    // On the page the child covers 110 to 150 on both axes. Half of the width of 10 lies outside
    // that, so the group becomes 105 to 155, a side of 50. Its origin moved by 5, so the child
    // goes from 10 to 5 within it and stays put on the page.
    group->setStrokeWidth(10);
    EXPECT_EQ(group->strokeWidth(), 10);
    expectRectNear(group->frame(), makeRect(105, 105, 50, 50));
    expectRectNear(group->subgraphics()[0]->frame(), makeRect(5, 5, 40, 40));
}

TEST(ZQGroupGraphic, EmptySpaceOfTheGroupIsNoHit)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(0, 0, 100, 100));
    auto left = ZQGraphic::create(makeRect(0, 0, 30, 100));
    auto right = ZQGraphic::create(makeRect(70, 0, 30, 100));
    group->insertSubgraphicAtIndex(left, 0);
    group->insertSubgraphicAtIndex(right, 1);
    ZQGraphic* root = t.page->contentGraphic();
    // The children cover x 0 to 30 and 70 to 100, so the point at 50 falls through the group to
    // the root. A hit on a child is answered with the group, not with the child.
    EXPECT_EQ(root->graphicUnderPoint(Point{50, 50}), root); // between the children
    EXPECT_EQ(root->graphicUnderPoint(Point{10, 50}), group.get());
    // With the flag set, the gap counts as part of the group as well.
    EXPECT_EQ(root->graphicUnderPointWithBoundingPath(Point{50, 50}, true), group.get());
    EXPECT_EQ(root->graphicUnderPointWithBoundingPath(Point{10, 50}, true), group.get());
}

TEST(ZQGroupGraphic, ResizingScalesTheChildren)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(100, 100, 50, 50));
    auto child = ZQGraphic::create(makeRect(0, 0, 50, 50));
    group->insertSubgraphicAtIndex(child, 0);
    // The side goes from 50 to 100, a factor of 2 that applies to the child's frame on both axes.
    group->setBottomRight(Point{200, 200});
    expectRectNear(group->frame(), makeRect(100, 100, 100, 100));
    expectRectNear(child->frame(), makeRect(0, 0, 100, 100));

    // From a side of 0 the axis is not scaled: no infinite or NaN frames.
    auto flat = t.add<ZQGroupGraphic>(makeRect(0, 0, 50, 0));
    auto inside = ZQGraphic::create(makeRect(5, 0, 10, 10));
    flat->insertSubgraphicAtIndex(inside, 0);
    // The width doubles, so x goes from 5 to 10 and the child's width from 10 to 20. The old
    // height is 0 and gives no factor, so the child's height stays 10.
    flat->setFrameSize(Size{100, 20});
    expectRectNear(inside->frame(), makeRect(10, 0, 20, 10));
    EXPECT_TRUE(std::isfinite(inside->frame().size.height));
}

TEST(ZQGroupGraphic, SizeToFitMovesNothingOnScreen)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(0, 0, 200, 200));
    auto a = ZQGraphic::create(makeRect(10, 20, 10, 10));
    auto b = ZQGraphic::create(makeRect(30, 50, 10, 10));
    // Without strokes the fit goes by the bare frames, which keeps the expected numbers exact.
    for (auto& g : {a, b})
        g->setStrokeWidth(0);
    group->insertSubgraphicAtIndex(a, 0);
    group->insertSubgraphicAtIndex(b, 1);
    const Point aOnPage = centreOnPage(*a), bOnPage = centreOnPage(*b);
    // The children span x 10 to 40 and y 20 to 60, which becomes the group's frame. Its origin
    // moves by (10, 20), so each child is shifted back by the same amount: b goes from (30, 50) to
    // (20, 30).
    group->sizeToFit();
    expectRectNear(group->frame(), makeRect(10, 20, 30, 40));
    expectRectNear(a->frame(), makeRect(0, 0, 10, 10));
    expectRectNear(b->frame(), makeRect(20, 30, 10, 10));
    expectPointNear(centreOnPage(*a), aOnPage);
    expectPointNear(centreOnPage(*b), bOnPage);
    EXPECT_FALSE(group->sizingToFit());
}

// Taking a child out and putting it back while undoing, for turned and mirrored groups.
TEST(ZQGroupGraphic, UngroupingKeepsTheChildsPlaceAndUndoPutsItBack)
{
    // Without mirroring the angles add up: 90 + 30 = 120. One mirrored side reverses the child's
    // turn, so 40 - 30 = 10 and 0 - 30 becomes 330. A mirrored child in a mirrored group comes out
    // unmirrored. Two flips of the group keep the sense of rotation, so 40 + 30 = 70. In the first
    // row the child's centre lies (-30, -10) from the group's centre (150, 80); a quarter turn
    // makes that (10, -30), hence the frame around (160, 50).
    const struct {
        const char* name;
        float groupAngle;
        bool flipH, flipV;
        float childAngle;
        bool childFlipH;
        Rect outFrame; // empty: only the place on screen is checked
        float outAngle;
        bool outFlipH;
    } cases[] = {
        {"turned by 90", 90, false, false, 0, false, makeRect(150, 40, 20, 20), 90, false},
        {"turned child in a turned group", 90, false, false, 30, false, Rect{}, 120, false},
        {"mirrored group, turned child", 0, true, false, 30, false, Rect{}, 330, true},
        {"mirrored and turned group", 40, true, false, 30, false, Rect{}, 10, true},
        {"mirrored and turned group, mirrored child", 40, true, false, 30, true, Rect{}, 10, false},
        {"both flips", 40, true, true, 30, false, Rect{}, 70, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::TestPage t;
        auto group = t.add<ZQGroupGraphic>(makeRect(100, 50, 100, 60));
        auto child = ZQGraphic::create(makeRect(10, 10, 20, 20));
        child->setStrokeWidth(0);
        child->setAngle(c.childAngle);
        child->setFlippedHorizontally(c.childFlipH);
        group->insertSubgraphicAtIndex(child, 0);
        group->setAngle(c.groupAngle);
        group->setFlippedHorizontally(c.flipH);
        group->setFlippedVertically(c.flipV);
        t.settle();
        const Point centre = centreOnPage(*child);
        // Two points off the centre, taken before ungrouping. Together with the centre they show
        // any wrong turn or flip that the centre alone would hide.
        const Point corner = child->convertPointToGraphic(Point{0, 0}, nullptr);
        const Point other = child->convertPointToGraphic(Point{20, 5}, nullptr);

        // Takes the child out with its frame, angle and flips restated for the space outside the
        // group, so a plain addSubgraphic on the page can follow.
        group->removeGroupedSubgraphic(child);
        t.page->contentGraphic()->addSubgraphic(child);
        if (!platform::isEmpty(c.outFrame))
            expectRectNear(child->frame(), c.outFrame);
        EXPECT_NEAR(child->angle(), c.outAngle, 1e-3);
        EXPECT_EQ(child->flippedHorizontally(), c.outFlipH);
        expectPointNear(centreOnPage(*child), centre);
        // Not turned or mirrored: every local point stays where it was.
        expectPointNear(child->convertPointToGraphic(Point{0, 0}, nullptr), corner);
        expectPointNear(child->convertPointToGraphic(Point{20, 5}, nullptr), other);

        // The editor's undo of an ungrouping puts the child back through addGroupedSubgraphic.
        t.settle();
        // Registered after settle, so that the undo below runs this call and not a reversal of the
        // steps above. The captured shared pointers keep both graphics alive until then.
        t.undo->registerUndo(group.get(), [group, child] { group->addGroupedSubgraphic(child); });
        t.endEvent();
        t.undo->undo();
        ASSERT_EQ(child->supergraphic(), group.get());
        expectRectNear(child->frame(), makeRect(10, 10, 20, 20));
        EXPECT_NEAR(child->angle(), c.childAngle, 1e-3);
        EXPECT_EQ(child->flippedHorizontally(), c.childFlipH);
        // A horizontal flip looks the same as a vertical one plus half a turn. The way back must
        // arrive at the values the child started with, not at an equivalent set.
        EXPECT_FALSE(child->flippedVertically());
    }
}

TEST(ZQGroupGraphic, GroupingKeepsTheGraphicInPlace)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(100, 50, 100, 60));
    auto g = t.add<ZQGraphic>(makeRect(120, 70, 20, 20));
    const Point centre = centreOnPage(*g);
    // The group stands at (100, 50) without a turn, so (120, 70) on the page becomes (20, 20)
    // inside it. No removal from the page is needed first.
    group->addGroupedSubgraphic(g);
    EXPECT_EQ(g->supergraphic(), group.get());
    expectRectNear(g->frame(), makeRect(20, 20, 20, 20));
    expectPointNear(centreOnPage(*g), centre);
}

TEST(ZQGroupGraphic, ReadingKeepsEachChildsOwnStyle)
{
    modeltest::TestPage t;
    auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 100, 100));
    auto first = stroke(makeRect(0, 0, 40, 40), Color::red());
    auto second = stroke(makeRect(50, 50, 40, 40), Color::blue());
    // The children differ in line style, and only the second has a fill. Group setters write to
    // every child, so reading the group's own attributes through them would make the children
    // alike.
    first->setLineStyleID(1);
    second->setLineStyleID(2);
    second->setFillColor(Color::green());
    group->insertSubgraphicAtIndex(first, 0);
    group->insertSubgraphicAtIndex(second, 1);

    auto read = modeltest::roundTrip<ZQGroupGraphic>(*group);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->subgraphicCount(), 2u);
    const auto children = read->subgraphics();
    EXPECT_EQ(children[0]->lineStyleID(), 1);
    EXPECT_EQ(children[1]->lineStyleID(), 2);
    // A missing fill has to stay missing and not pick up the other child's green.
    EXPECT_FALSE(children[0]->fillColor());
    EXPECT_EQ(children[1]->fillColor(), Color::green());
    EXPECT_EQ(read->xmlClassName(), "group_graphic");
}

TEST(ZQGroupGraphic, RemovingTheLastMatchingChildRemovesTheGroup)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(0, 0, 100, 100));
    group->insertSubgraphicAtIndex(stroke(makeRect(0, 0, 40, 40), Color::red()), 0);
    // The only child is a pen graphic, so asking for shapes finds nothing and the group stays.
    group->removeAllSubgraphicsWhichIsKindOfClass<ZQShapeGraphic>(true);
    EXPECT_EQ(group->subgraphicCount(), 1u); // no match: nothing happens
    group->removeAllSubgraphicsWhichIsKindOfClass<ZQPenGraphic>(true);
    EXPECT_EQ(group->subgraphicCount(), 0u);
    // A group emptied this way leaves its parent too. The local pointer keeps it alive for this
    // check.
    EXPECT_EQ(group->supergraphic(), nullptr);
}

namespace {

// A child whose font change makes it grow, as a text graphic does.
class GrowingGraphic : public ZQGraphic {
public:
    // Ignores the converter and doubles both sides, so the growth does not depend on the fonts
    // installed.
    void changeFont(const ZQFontConverter&) override
    {
        setFrameSize(Size{frame().size.width * 2, frame().size.height * 2});
    }
};

// The least that satisfies the interface: it hands each font back unchanged, as the child above
// never looks at it.
class AnyFont : public ZQFontConverter {
public:
    QFont selectedFont() const override { return QFont(); }
    QFont convertFont(const QFont& font) const override { return font; }
};

} // namespace

TEST(ZQGroupGraphic, FontChangeGrowsTheGroupInOneChangeTextStep)
{
    modeltest::TestPage t;
    auto group = t.add<ZQGroupGraphic>(makeRect(0, 0, 100, 100));
    auto child = ZQGraphic::create<GrowingGraphic>(makeRect(50, 50, 40, 40));
    group->insertSubgraphicAtIndex(child, 0);
    t.settle();
    group->changeFont(AnyFont());
    expectRectNear(child->frame(), makeRect(50, 50, 80, 80));
    // The child starts at 50 and is now 80 wide, so it reaches 130 and the group grows from 100 to
    // 130. Its origin stays at 0: it is extended, not fitted tightly, which would have moved it to
    // 50.
    expectRectNear(group->frame(), makeRect(0, 0, 130, 130));
    t.endEvent();
    // The child's new size and the group's belong to the same step, so one undo brings back both
    // frames.
    EXPECT_EQ(t.undo->undoStepCount(), 1u);
    EXPECT_EQ(t.undo->undoActionName(), "Change Text");
    t.undo->undo();
    expectRectNear(group->frame(), makeRect(0, 0, 100, 100));
    expectRectNear(child->frame(), makeRect(50, 50, 40, 40));
}

// A linked graphic shows its link icon at the top level of the page, and none inside a group.
TEST(ZQGroupGraphic, ChildrenDrawNoCornerIcons)
{
    modeltest::TestPage t;
    EXPECT_TRUE(ZQGraphic::create<ZQGroupGraphic>()->isGroupGraphic());
    const auto linked = [] {
        auto g = ZQGraphic::create(makeRect(0, 0, 100, 50));
        g->setURL(QUrl("https://example.org/"));
        return g;
    };
    auto top = linked();
    top->setFrame(makeRect(100, 100, 100, 50));
    t.page->contentGraphic()->addSubgraphic(top);
    auto group = t.add<ZQGroupGraphic>(makeRect(300, 300, 200, 100));
    auto inner = linked();
    // The inner graphic has the same size and link as the top-level one and lies elsewhere on the
    // page, so being in a group is the difference that counts.
    group->addSubgraphic(inner);

    const QImage page = t.page->imageRepresentation();
    ASSERT_FALSE(page.isNull());
    // How many pixels of the icon's square on the page are not the white of the page.
    const auto inked = [&page](const ZQGraphic& g) {
        const Rect icon = g.URLCornerIconRect();
        // The icon rectangle is in the graphic's own coordinates. The loop then counts one image
        // pixel per page unit, and neither graphic is turned, so stepping along x and y covers the
        // square.
        const Point at = g.convertPointToGraphic(icon.origin, nullptr);
        int count = 0;
        for (int y = 0; y < int(icon.size.height); ++y)
            for (int x = 0; x < int(icon.size.width); ++x)
                count += page.pixel(int(at.x) + x, int(at.y) + y) != qRgb(255, 255, 255);
        return count;
    };
    // A loose lower bound shows that an icon is there without tying the test to its exact look.
    // The check for 0 works because the graphic itself paints nothing in that square.
    EXPECT_GT(inked(*top), 20) << "the top-level graphic shows its link icon";
    EXPECT_EQ(inked(*inner), 0) << "the grouped graphic shows none";
}
