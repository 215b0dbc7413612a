/*
 * Checks how a graphic's frame follows when one of its anchors is dragged. A size rule first sets
 * the minimum and, if asked, the current aspect ratio; the frame is then placed so that the side
 * or corner opposite the anchor stays where it was. The same must hold on screen for rotated and
 * mirrored graphics, and one drag must be undone as one step. Anchors are read on the outer edge
 * of the stroke but set on the bounds.
 */
#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <gtest/gtest.h>

using namespace quillray;
using modeltest::expectPointNear;
using modeltest::expectRectNear;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

TEST(ZQGraphicResizing, SizeRuleKeepsAMinimumAndTheCurrentRatio)
{
    auto g = ZQGraphic::create(makeRect(0, 0, 200, 100));
    // Each side is raised to at least 1 on its own, so negative input gives 1 too.
    EXPECT_EQ(g->constrainSize(Size{0.5f, -3}), (Size{1, 1}));
    EXPECT_EQ(g->constrainSize(Size{30, 40}), (Size{30, 40}));
    g->setKeepsAspectRatio(true);
    // The ratio is 200 / 100 = 2. Option 0 enlarges the side that is too short: 50 x 50 becomes
    // 100 x 50, and 300 x 50 becomes 300 x 150. Option 1 derives the height from the width, option
    // 2 the width from the height.
    EXPECT_EQ(g->constrainSizeWithOption(Size{50, 50}, 0), (Size{100, 50}));
    EXPECT_EQ(g->constrainSizeWithOption(Size{300, 50}, 0), (Size{300, 150}));
    EXPECT_EQ(g->constrainSizeWithOption(Size{50, 80}, 1), (Size{50, 25}));
    EXPECT_EQ(g->constrainSizeWithOption(Size{50, 80}, 2), (Size{160, 80}));
}

// A 100 x 50 graphic at (10, 20) without stroke, each anchor dragged, with and without the
// aspect rule (ratio 2).
TEST(ZQGraphicResizing, EachAnchorSetterKeepsTheOppositeSide)
{
    using Setter = void (ZQGraphic::*)(Point);
    // The far corner for topLeft is (110, 70). Dragging to (30, 60) leaves 80 x 10; with the ratio
    // the height becomes 40 and the top moves up to 70 - 40 = 30. Side anchors ignore the other
    // coordinate and, with the ratio, grow evenly around the middle: centerLeft gives height 40
    // around y = 45, so y = 25.
    const struct {
        const char* name;
        Setter setter;
        Point to;
        Rect free;
        Rect keepingRatio;
    } cases[] = {
        {"topLeft", &ZQGraphic::setTopLeft, {30, 60}, makeRect(30, 60, 80, 10), makeRect(30, 30, 80, 40)},
        {"topLeft past the far corner", &ZQGraphic::setTopLeft, {200, 200}, makeRect(109, 69, 1, 1),
         makeRect(108, 69, 2, 1)},
        {"topRight", &ZQGraphic::setTopRight, {150, 30}, makeRect(10, 30, 140, 40), makeRect(10, 0, 140, 70)},
        {"bottomLeft", &ZQGraphic::setBottomLeft, {30, 100}, makeRect(30, 20, 80, 80), makeRect(-50, 20, 160, 80)},
        {"bottomRight", &ZQGraphic::setBottomRight, {150, 100}, makeRect(10, 20, 140, 80),
         makeRect(10, 20, 160, 80)},
        {"bottomRight past the far corner", &ZQGraphic::setBottomRight, {0, 0}, makeRect(10, 20, 1, 1),
         makeRect(10, 20, 2, 1)},
        {"centerLeft", &ZQGraphic::setCenterLeft, {30, 0}, makeRect(30, 20, 80, 50), makeRect(30, 25, 80, 40)},
        {"centerRight", &ZQGraphic::setCenterRight, {60, 0}, makeRect(10, 20, 50, 50),
         makeRect(10, 32.5f, 50, 25)},
        {"centerTop", &ZQGraphic::setCenterTop, {0, 30}, makeRect(10, 30, 100, 40), makeRect(20, 30, 80, 40)},
        {"centerBottom", &ZQGraphic::setCenterBottom, {0, 100}, makeRect(10, 20, 100, 80),
         makeRect(-20, 20, 160, 80)},
    };
    for (const auto& c : cases) {
        for (bool keep : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (keep ? " keeping the ratio" : ""));
            modeltest::TestPage t;
            auto g = t.add<ZQGraphic>(makeRect(10, 20, 100, 50));
            g->setKeepsAspectRatio(keep);
            // Puts the aspect flag's own step behind, so that the single undo below takes back the
            // resize.
            t.settle();
            (g.get()->*c.setter)(c.to);
            expectRectNear(g->frame(), keep ? c.keepingRatio : c.free);
            t.endEvent();
            EXPECT_EQ(t.undo->undoActionName(), "Resize");
            t.undo->undo();
            expectRectNear(g->frame(), makeRect(10, 20, 100, 50));
        }
    }
}

TEST(ZQGraphicResizing, CornerAnchorsLieOnTheStrokeButSettersMoveTheBounds)
{
    modeltest::TestPage t;
    auto g = t.add<ZQGraphic>(makeRect(10, 20, 100, 50), 4);
    // Half of the stroke of 4 lies outside the bounds, hence 10 - 2 = 8 and 110 + 2 = 112.
    expectPointNear(g->topLeft(), Point{8, 18});
    expectPointNear(g->bottomRight(), Point{112, 72});
    expectPointNear(g->center(), Point{60, 45});
    // Writing back the point just read is therefore not neutral: the bounds grow by 2 to the left
    // and upwards, to 102 x 52.
    g->setTopLeft(Point{8, 18});
    expectRectNear(g->frame(), makeRect(8, 18, 102, 52));
}

TEST(ZQGraphicResizing, RotatedAndMirroredGraphicsKeepTheFixedCornerOnScreen)
{
    modeltest::TestPage t;
    auto turned = t.add<ZQGraphic>(makeRect(10, 20, 100, 50));
    turned->setAngle(90);
    // A resize moves the centre that the graphic turns around, so the frame has to be shifted to
    // hold this corner. The drags build on one another, and a small drift would add up.
    const Point fixed = turned->bottomRight();
    for (Point drag : {Point{40, -20}, Point{0, 0}, Point{90, 60}}) {
        turned->setTopLeft(drag);
        expectPointNear(turned->bottomRight(), fixed);
    }
    EXPECT_EQ(turned->angle(), 90);

    auto mirrored = t.add<ZQGraphic>(makeRect(10, 20, 100, 50));
    mirrored->setFlippedHorizontally(true);
    expectPointNear(mirrored->topLeft(), Point{110, 20}); // the right end on screen
    // On screen the left end at x = 10 is the fixed one: the width becomes 130 - 10 = 120 and the
    // height 70 - 30 = 40.
    mirrored->setTopLeft(Point{130, 30});
    expectRectNear(mirrored->frame(), makeRect(10, 30, 120, 40));
    expectPointNear(mirrored->topLeft(), Point{130, 30});
}

TEST(ZQGraphicResizing, OtherGraphicsHaveNoEndPoints)
{
    auto g = ZQGraphic::create(makeRect(10, 20, 100, 50));
    // A plain graphic takes the call without effect: its end points read as zero and the frame
    // stays.
    g->setEndPoint(Point{5, 5});
    EXPECT_EQ(g->startPoint(), (Point{0, 0}));
    EXPECT_EQ(g->endPoint(), (Point{0, 0}));
    EXPECT_EQ(g->frame(), makeRect(10, 20, 100, 50));
}
