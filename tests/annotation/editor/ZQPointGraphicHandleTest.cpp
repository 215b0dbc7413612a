// Point handles of line graphics and the lollipop rotation handle.
#include "annotation/editor/ZQPointGraphicHandle.h"
#include "annotation/editor/ZQRotationGraphicHandle.h"

#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQRectGraphic.h"

#include "tests/annotation/editor/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillray;
using platform::makeRect;
using platform::Point;
using platform::Rect;

// The quarter turn makes the group's axes differ from the canvas axes, so snapping in the group's
// own coordinates could not be mistaken for snapping on the canvas.
TEST(ZQPointGraphicHandle, StartPointDragLandsOnTheCanvasGridInsideATurnedGroup)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    editor->setSnapsToGrid(true);
    auto group = page.add<ZQGroupGraphic>(makeRect(100, 100, 100, 100));
    auto line = ZQGraphic::create<ZQLineGraphic>(makeRect(0, 0, 10, 10));
    group->addSubgraphic(line);
    line->setStartPoint(Point{10, 20});
    line->setEndPoint(Point{60, 70});
    group->setAngle(90);
    page.settle();

    auto& handle = *ZQStartPointGraphicHandle::sharedStartPointGraphicHandle();
    const Rect square = handle.handleRectInViewForGraphic(*editor, *line);
    const Point s0 = handle.pointInCanvas(*line);
    const Point at = editor->convertPointFromCanvas(s0);
    // The handle is a 12 by 12 square centred on the point, hence the offset of 6.
    EXPECT_EQ(square, makeRect(at.x - 6, at.y - 6, 12, 12));

    ZQScriptedEventSource source;
    source.drag(at.x + 23, at.y - 17);
    source.up(at.x + 23, at.y - 17);
    const Point endBefore = line->endPoint();
    handle.trackMouseInViewForGraphicWithEventSource(editortest::press(at.x, at.y), *editor, *line, &source);

    const Point s = handle.pointInCanvas(*line);
    // The drag distance is added to the canvas position before rounding to the grid of 10. A start
    // at x = 120, for example, would go to 143 and land on 140.
    EXPECT_NEAR(s.x, std::round((s0.x + 23) / 10) * 10, 1e-3);
    EXPECT_NEAR(s.y, std::round((s0.y - 17) / 10) * 10, 1e-3);
    EXPECT_NEAR(std::fmod(s.x, 10.0f), 0, 1e-3);
    // Moving the start must leave the other end where it was.
    EXPECT_NEAR(line->endPoint().x, endBefore.x, 1e-3);
}

TEST(ZQPointGraphicHandle, NonLineGraphicShowsTheParentsOriginAndDoesNotChange)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    auto group = page.add<ZQGroupGraphic>(makeRect(50, 40, 100, 100));
    auto rect = ZQGraphic::create<ZQRectGraphic>(makeRect(10, 10, 20, 20));
    group->addSubgraphic(rect);
    page.settle();
    auto& handle = *ZQEndPointGraphicHandle::sharedEndPointGraphicHandle();
    // Without a line point to show, the handle falls back to (0, 0) in the parent's coordinates,
    // and the expected square is computed from the group accordingly.
    const Point origin = editor->convertPointFromCanvas(group->convertPointToGraphic(Point{0, 0}, nullptr));
    EXPECT_EQ(handle.handleRectInViewForGraphic(*editor, *rect), makeRect(origin.x - 6, origin.y - 6, 12, 12));
    ZQScriptedEventSource source;
    source.drag(200, 200);
    source.up(200, 200);
    const Rect before = rect->frame();
    handle.trackMouseInViewForGraphicWithEventSource(editortest::press(origin.x, origin.y), *editor, *rect, &source);
    // The drag runs through the same tracking call as for a line, but has no point to move.
    EXPECT_EQ(rect->frame(), before);
}

TEST(ZQRotationGraphicHandle, LollipopKeepsItsScreenLengthAndStandsAboveTheGraphic)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    auto g = page.add<ZQRectGraphic>(makeRect(100, 100, 60, 40));
    auto& handle = *ZQRotationGraphicHandle::sharedRotationGraphicHandle();

    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        editor->setScale(scale);
        const Rect r = handle.handleRectInViewForGraphic(*editor, *g);
        EXPECT_NEAR(r.size.height, 30, 1e-3);
        EXPECT_NEAR(r.size.width, 12, 1e-3);
        // The geometry is divided by the scale so that the drawn size stays constant: at scale 2
        // it is 15 high and appears as 30.
        EXPECT_NEAR(handle.geometryInViewForGraphic(*editor, *g).rect.size.height, 30 / scale, 1e-3);
        const Rect hot = handle.hotSpotInViewForGraphic(*editor, *g);
        EXPECT_EQ(hot.size, (platform::Size{12, 12}));
        // The knob's centre 24 view units above the top edge.
        const Point top = editor->convertPointFromCanvas(Point{130, 100});
        // The knob takes the last 12 of the 30 units, from 18 to 30 above the edge, so its centre
        // is at 24. The edge's middle is x = 100 + 60 / 2 = 130.
        EXPECT_NEAR(platform::midY(hot), top.y - 24, 1e-3);
        EXPECT_TRUE(handle.hitTestInViewForGraphic(Point{platform::midX(hot), platform::midY(hot)}, *editor, *g));
    }
    // Back to scale 1, because the limits below compare view positions directly with the graphic's
    // canvas edges at 100 and 140.
    editor->setScale(1);

    // Asks the handle afresh on every call, so each check sees the current flip and angle.
    const auto knobY = [&] { return platform::midY(handle.hotSpotInViewForGraphic(*editor, *g)); };
    g->setFlippedVertically(true);
    EXPECT_LT(knobY(), 100.0f); // still above on screen
    g->setFlippedVertically(false);
    g->setAngle(180);
    EXPECT_GT(knobY(), 140.0f); // turned over: below
}
