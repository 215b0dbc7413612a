/*
 * Checks that a line graphic derives its frame from its two end points and can give those points
 * back in page and in local coordinates. The helper puts a line on a test page, sets both ends and
 * settles the page, so that the undo checks start from an empty history. From there the tests move
 * one end, undo and redo the move, and cover a line whose points were never set.
 */
#include "annotation/model/ZQLineGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <gtest/gtest.h>

using namespace quillray;
using modeltest::expectPointNear;
using modeltest::expectRectNear;
using platform::makeRect;
using platform::Point;

namespace {

std::shared_ptr<ZQLineGraphic> lineOnPage(modeltest::TestPage& t, Point start, Point end)
{
    auto line = t.add<ZQLineGraphic>(makeRect(0, 0, 1, 1), 2);
    line->setStartPoint(start);
    line->setEndPoint(end);
    t.settle();
    return line;
}

} // namespace

TEST(ZQLineGraphic, FrameIsTheBoxOfBothPoints)
{
    // A box with no width or height is given 1 unit, and the line runs along its middle: from (10,
    // 10) to (10, 60) the frame is 1 wide and the local x is 0.5. The page point then reads 10.5,
    // hence the tolerance of 0.51 below.
    const struct {
        Point start, end;
        platform::Rect frame;
        Point localStart, localEnd;
    } cases[] = {
        {{10, 10}, {110, 60}, makeRect(10, 10, 100, 50), {0, 0}, {100, 50}},
        {{110, 60}, {10, 10}, makeRect(10, 10, 100, 50), {100, 50}, {0, 0}},
        {{10, 10}, {10, 60}, makeRect(10, 10, 1, 50), {0.5f, 0}, {0.5f, 50}},
        {{30, 20}, {90, 20}, makeRect(30, 20, 60, 1), {0, 0.5f}, {60, 0.5f}},
    };
    for (const auto& c : cases) {
        modeltest::TestPage t;
        auto line = lineOnPage(t, c.start, c.end);
        expectRectNear(line->frame(), c.frame);
        expectPointNear(line->localStartPoint(), c.localStart);
        expectPointNear(line->localEndPoint(), c.localEnd);
        expectPointNear(line->startPoint(), c.start, 0.51f);
        expectPointNear(line->endPoint(), c.end, 0.51f);
    }
}

TEST(ZQLineGraphic, APointMoveIsOneResizeStep)
{
    modeltest::TestPage t;
    auto line = lineOnPage(t, Point{10, 10}, Point{110, 60});
    line->setStartPoint(line->startPoint());
    t.endEvent();
    EXPECT_FALSE(t.undo->canUndo()); // the same point records nothing

    line->setStartPoint(Point{60, 100});
    // The end stays at (110, 60), so the new box spans x 60 to 110 and y 60 to 100.
    expectRectNear(line->frame(), makeRect(60, 60, 50, 40));
    expectPointNear(line->startPoint(), Point{60, 100});
    expectPointNear(line->endPoint(), Point{110, 60});
    t.endEvent();
    EXPECT_EQ(t.undo->undoStepCount(), 1u);
    EXPECT_EQ(t.undo->undoActionName(), "Resize");
    t.undo->undo();
    expectRectNear(line->frame(), makeRect(10, 10, 100, 50));
    expectPointNear(line->startPoint(), Point{10, 10});
    expectPointNear(line->endPoint(), Point{110, 60});
    expectPointNear(line->localEndPoint(), Point{100, 50});
    EXPECT_EQ(t.undo->redoActionName(), "Resize");
    t.undo->redo();
    expectPointNear(line->startPoint(), Point{60, 100});
}

TEST(ZQLineGraphic, LineWithoutOutlineReportsTheOrigin)
{
    auto line = ZQGraphic::create<ZQLineGraphic>(makeRect(0, 0, 1, 1));
    EXPECT_EQ(line->localStartPoint(), (Point{0, 0}));
    EXPECT_EQ(line->localEndPoint(), (Point{0, 0}));
    auto read = modeltest::roundTrip<ZQLineGraphic>(*line);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->xmlClassName(), "line_graphic");
}
