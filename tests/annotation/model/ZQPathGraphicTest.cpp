/*
 * Checks how a path graphic fits a stored outline into its frame, and what is then drawn, hit,
 * archived, copied and undone. The outline given to setPath is kept as it is, while path() answers
 * a version stretched to the current size in the graphic's own coordinates, so most expected
 * points start at zero wherever the frame lies. Tests that need undo or the line style table work
 * on a test page, where endEvent closes the current undo step. Archive tests go through a coder in
 * memory, whose values can be altered before they are decoded.
 */
#include "annotation/model/ZQPathGraphic.h"
#include "annotation/model/ZQPenGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillray;
using modeltest::expectPointNear;
using modeltest::expectRectNear;
using platform::BezierPath;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The first point opens the path and the rest become lines; an empty list gives an empty path.
// Closing adds a further element, which endPoints would list as well.
BezierPath polyline(std::initializer_list<Point> points, bool close = false)
{
    BezierPath path;
    bool first = true;
    for (Point p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    if (close)
        path.closePath();
    return path;
}

std::vector<Point> endPoints(const BezierPath& path)
{
    std::vector<Point> points;
    for (const auto& e : path.elements())
        points.push_back(e.endPoint());
    return points;
}

} // namespace

TEST(ZQPathGraphic, OutlineIsStretchedIntoTheBounds)
{
    // Each axis is scaled on its own. The first outline's box is 10 x 20 and the frame 100 x 40,
    // so x grows by 10 and y by 2: (15, 10) is (10, 5) from the corner and lands at (100, 10). An
    // axis without extent cannot be scaled, so its points go to the middle, such as x 40 in a
    // width of 80.
    const struct {
        const char* name;
        BezierPath outline;
        Size frame;
        std::vector<Point> expected;
    } cases[] = {
        {"fills its own box", polyline({{5, 5}, {15, 10}, {10, 25}}), {100, 40},
         {{0, 0}, {100, 10}, {50, 40}}},
        {"vertical stays on the centre line", polyline({{3, 0}, {3, 10}}), {80, 20},
         {{40, 0}, {40, 20}}},
        {"horizontal stays on the centre line", polyline({{0, 7}, {10, 7}}), {30, 60},
         {{0, 30}, {30, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = ZQGraphic::create<ZQPathGraphic>(Rect{{50, 50}, c.frame});
        g->setPath(c.outline);
        const auto stretched = g->path();
        ASSERT_TRUE(stretched);
        const auto points = endPoints(*stretched);
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            expectPointNear(points[i], c.expected[i]);
        EXPECT_EQ(stretched->lineCapStyle(), platform::LineCapStyle::Round);
    }
}

TEST(ZQPathGraphic, ResizingRestretchesThePenOutlineButKeepsTheStoredOne)
{
    modeltest::TestPage t;
    auto pen = t.add<ZQPenGraphic>(makeRect(0, 0, 100, 50));
    const BezierPath stroke = polyline({{0, 0}, {100, 50}, {100, 0}});
    pen->setPath(stroke);
    const auto before = pen->path();
    pen->setFrameSize(Size{200, 25});
    const auto after = pen->path();
    EXPECT_NE(before, after); // the cache was dropped
    const auto points = endPoints(*after);
    expectPointNear(points[1], Point{200, 25});
    expectPointNear(points[2], Point{200, 0});
    // The stretch must start from the stored outline each time; stretching the last result again
    // would let errors build up over many resizes.
    EXPECT_EQ(endPoints(*pen->originalPath()), endPoints(stroke));
    // A move keeps the stretched outline.
    pen->setFrameOrigin(Point{30, 30});
    EXPECT_EQ(pen->path(), after);
}

TEST(ZQPathGraphic, UpdateWithPathCoversTheCanvasPath)
{
    modeltest::TestPage t;
    auto pen = t.add<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->updateWithPath(polyline({{20, 40}, {120, 40}}));
    // The path has no height, so the frame gets a height of 1 and the line sits at the local y
    // 0.5.
    expectRectNear(pen->frame(), makeRect(20, 40, 100, 1));
    const auto points = endPoints(*pen->path());
    expectPointNear(points[0], Point{0, 0.5f});
    expectPointNear(points[1], Point{100, 0.5f});
}

TEST(ZQPathGraphic, EndingsPointFromTheRightElements)
{
    // An ending needs a tip, `end`, and a second point, `from`, that gives its direction. With
    // four elements, n-3 is index 1, so the head comes from (5, 5). Where that point equals the
    // tip there is no direction, and (8, 8) at index 2 is used instead.
    const struct {
        const char* name;
        BezierPath outline;
        bool head;
        std::optional<Point> end, from;
    } cases[] = {
        {"one element has no head", polyline({{1, 1}}), true, std::nullopt, std::nullopt},
        {"two elements: head from the first point", polyline({{0, 0}, {10, 0}}), true, Point{10, 0},
         Point{0, 0}},
        {"head from three elements before the last", polyline({{0, 0}, {5, 5}, {8, 8}, {10, 0}}), true,
         Point{10, 0}, Point{5, 5}},
        {"n-3 equal to the last: from the second-to-last", polyline({{0, 0}, {10, 0}, {8, 8}, {10, 0}}),
         true, Point{10, 0}, Point{8, 8}},
        {"tail from element 2", polyline({{0, 0}, {5, 5}, {8, 8}}), false, Point{0, 0}, Point{8, 8}},
        {"tail from element 1 when element 2 is the start", polyline({{0, 0}, {5, 5}, {0, 0}}), false,
         Point{0, 0}, Point{5, 5}},
        {"coinciding points draw nothing", polyline({{3, 3}, {3, 3}}), false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = c.head ? ZQPathGraphic::headEndingPoints(c.outline)
                                   : ZQPathGraphic::tailEndingPoints(c.outline);
        ASSERT_EQ(points.has_value(), c.end.has_value());
        if (points) {
            EXPECT_EQ(points->end, *c.end);
            EXPECT_EQ(points->from, *c.from);
        }
    }
}

TEST(ZQPathGraphic, EndingShapesAreSizedByTheStrokeWidth)
{
    const Point e{10, 10}, f{0, 10}; // the stroke arrives from the left
    const auto circle = ZQPathGraphic::endingShape(e, f, 5, ZQPathGraphic::EndingCircle);
    ASSERT_TRUE(circle);
    expectRectNear(circle->bounds(), makeRect(6, 6, 8, 8)); // radius 4
    const auto arrow = ZQPathGraphic::endingShape(e, f, 6, ZQPathGraphic::EndingArrow);
    ASSERT_TRUE(arrow);
    const Rect a = arrow->bounds();
    EXPECT_NEAR(platform::maxX(a), 16, 1e-4); // the apex lies one width beyond the end
    // The back of the arrow lies half a width behind the end: 10 - 3 = 7.
    EXPECT_NEAR(a.origin.x, 7, 1e-4);
    const auto square = ZQPathGraphic::endingShape(e, f, 2, ZQPathGraphic::EndingSquare);
    expectRectNear(square->bounds(), makeRect(10 - std::sqrt(2.0f), 10 - std::sqrt(2.0f),
                                              2 * std::sqrt(2.0f), 2 * std::sqrt(2.0f)));
    // Equal points give no direction, and 9 is no known style; in both cases there is no shape to
    // draw.
    EXPECT_FALSE(ZQPathGraphic::endingShape(e, e, 5, ZQPathGraphic::EndingCircle));
    EXPECT_FALSE(ZQPathGraphic::endingShape(e, f, 5, 9));
}

TEST(ZQPathGraphic, OutOfRangeEndingStylesDrawAsNone)
{
    modeltest::TestPage t;
    auto pen = t.add<ZQPenGraphic>(makeRect(0, 0, 50, 50), 3);
    pen->setPath(polyline({{0, 0}, {50, 50}}));
    pen->setHeadStyle(4);
    pen->setTailStyle(2);
    t.endEvent();
    // Both setters ran in the same event, and the step carries the name of the later one.
    EXPECT_EQ(t.undo->undoActionName(), "Set Tail Style");
    for (int bad : {5, -1, 1000}) {
        pen->setHeadStyle(bad);
        EXPECT_EQ(pen->headStyle(), 0);
    }
    modeltest::MemoryCoder coder;
    pen->encodeWithCoder(coder);
    // Decoded values do not have to pass the range check of a call to setHeadStyle made here, so
    // reading is tested separately with one value above and one below the range.
    coder.values["head_style"] = 77;
    coder.values["tail_style"] = -3;
    auto read = std::dynamic_pointer_cast<ZQPenGraphic>(modeltest::MemoryCoder::decode({"pen_graphic",
        std::make_shared<modeltest::MemoryCoder>(coder)}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->headStyle(), 0);
    EXPECT_EQ(read->tailStyle(), 0);
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EXPECT_NO_THROW(read->draw(painter, read->drawingBounds()));
    // The style 12 is handed over directly, so the drawing code has to cope with it without help
    // from the stored, already corrected style.
    EXPECT_NO_THROW(read->drawGraphicEnding(painter, {10, 10}, {0, 0}, read->drawingBounds(), 12));
}

TEST(ZQPathGraphic, DashPatternsComeFromTheLineStyleTableInStrokeWidths)
{
    modeltest::TestPage t; // the program's own resources
    EXPECT_EQ(ZQPathGraphic::patternDerivedFromLineStyleID(1), (std::vector<float>{1, 3}));
    EXPECT_EQ(ZQPathGraphic::patternDerivedFromLineStyleID(3), (std::vector<float>{3, 1, 1, 1}));
    EXPECT_TRUE(ZQPathGraphic::patternDerivedFromLineStyleID(0).empty());
    EXPECT_TRUE(ZQPathGraphic::patternDerivedFromLineStyleID(99).empty());

    // The stroke width is 4. Gaps and longer dashes are multiplied by it, but a dash of 1 stays
    // one unit long and becomes a dot: (3, 1, 1, 1) gives 12, 4, 1, 4, where the third entry is a
    // dash and the two other 1s are gaps.
    const struct {
        std::vector<float> pattern;
        std::vector<float> lengths;
    } cases[] = {
        {{1, 3}, {1, 12}},
        {{2, 1}, {8, 4}},
        {{3, 1, 1, 1}, {12, 4, 1, 4}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZQPathGraphic::dashLengths(c.pattern, 4), c.lengths);

    auto pen = t.add<ZQPenGraphic>(makeRect(0, 0, 50, 50), 4);
    pen->setLineStyleID(2);
    EXPECT_EQ(pen->dashLineStyle(), (std::vector<float>{2, 1}));
    // An id missing from the table gives an empty pattern, not the one set before.
    pen->setLineStyleID(42);
    EXPECT_TRUE(pen->dashLineStyle().empty());
}

TEST(ZQPathGraphic, WritingInsetsTheFrameByTheWholeStrokeAndReadingGrowsItBack)
{
    modeltest::TestPage t;
    auto pen = t.add<ZQPenGraphic>(makeRect(10, 10, 100, 50), 4);
    pen->setPath(polyline({{5, 5}, {50, 30}, {20, 60}}));
    pen->setHeadStyle(ZQPathGraphic::EndingArrow);
    pen->setLineStyleID(1);
    pen->setMovable(false);
    pen->setResizable(false);
    modeltest::MemoryCoder coder;
    pen->encodeWithCoder(coder);
    // The stroke width of 4 comes off all four sides: the origin moves from 10 to 14, and the size
    // drops by 8 to 92 x 42. Reading must add the same amount, or the graphic would shrink with
    // each save.
    EXPECT_EQ(*coder.get<std::string>("zqi_frame"), platform::toString(makeRect(14, 14, 92, 42)));
    EXPECT_EQ(coder.get<BezierPath>("zqi_path")->bounds().origin, (Point{0, 0}));
    EXPECT_EQ(*coder.get<int>("head_style"), 4);

    auto read = modeltest::roundTrip<ZQPenGraphic>(*pen);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->xmlClassName(), "pen_graphic");
    expectRectNear(read->frame(), makeRect(10, 10, 100, 50));
    EXPECT_FALSE(read->movable());
    EXPECT_FALSE(read->resizable());
    EXPECT_EQ(read->headStyle(), 4);
    EXPECT_EQ(read->dashLineStyle(), (std::vector<float>{1, 3}));
    EXPECT_TRUE(read->wantsLayer());
    // The stretched outlines are compared, since the stored one is written with its box moved to
    // the origin and so differs from the (5, 5) start given above.
    const auto a = endPoints(*pen->path()), b = endPoints(*read->path());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        expectPointNear(b[i], a[i]);
}

TEST(ZQPathGraphic, HitTestFollowsTheStrokeAndAVisibleFill)
{
    modeltest::TestPage t;
    auto g = t.add<ZQPathGraphic>(makeRect(100, 100, 100, 100), 4);
    g->setPath(polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true));
    // The unit square is stretched over 100 to 200 on both axes. With a width of 4 the left edge's
    // stroke reaches 2 units to either side, so x 101 is on it, while y 90 is 10 units above the
    // top edge.
    const Point inside{150, 150}, onStroke{101, 150}, outside{150, 90};
    EXPECT_FALSE(g->hitTest(inside));
    EXPECT_TRUE(g->hitTest(onStroke));
    EXPECT_FALSE(g->hitTest(outside));
    // The inside counts as hit once filling is on and the colour is set and not fully transparent;
    // the next checks add these conditions one at a time.
    g->setDrawsFill(true);
    EXPECT_FALSE(g->hitTest(inside)); // no fill colour
    g->setFillColor(platform::Color::red().withAlpha(0));
    EXPECT_FALSE(g->hitTest(inside));
    g->setFillColor(platform::Color::red());
    EXPECT_TRUE(g->hitTest(inside));
    EXPECT_TRUE(g->hitTestWithBoundingPath(Point{103, 103}, true));
    g->setHidden(true);
    EXPECT_FALSE(g->hitTest(onStroke));
}

TEST(ZQPathGraphic, StrokeWidthKeepsTheFrameAndIsRefusedOnAFlatFrame)
{
    modeltest::TestPage t;
    auto g = t.add<ZQPathGraphic>(makeRect(10, 10, 100, 50), 2);
    g->setStrokeWidth(6);
    EXPECT_EQ(g->strokeWidth(), 6);
    EXPECT_EQ(g->frame(), makeRect(10, 10, 100, 50));

    auto flat = t.add<ZQPathGraphic>(makeRect(10, 10, 100, 1), 2);
    // The height has to be 0 for the new width to be refused. The 1 x 1 graphic below is tiny but
    // not flat, so it takes the width 8.
    flat->setFrameSize(Size{100, 0});
    flat->setStrokeWidth(8);
    EXPECT_EQ(flat->strokeWidth(), 2);
    auto dot = t.add<ZQPathGraphic>(makeRect(10, 10, 1, 1), 2);
    dot->setStrokeWidth(8);
    EXPECT_EQ(dot->strokeWidth(), 8);
    EXPECT_EQ(dot->frame(), makeRect(10, 10, 1, 1));

    // Undo goes through even on a flat frame.
    auto flattened = t.add<ZQPathGraphic>(makeRect(0, 0, 50, 50), 2);
    // The width and the size change end in separate events and so form two undo steps, which is
    // why undo is called twice before the width is 2 again.
    flattened->setStrokeWidth(5);
    t.endEvent();
    flattened->setFrameSize(Size{50, 0});
    t.endEvent();
    t.undo->undo();
    t.undo->undo();
    EXPECT_EQ(flattened->strokeWidth(), 2);
}

TEST(ZQPathGraphic, CopyTakesOutlineAndEndingsButNotTheHighlight)
{
    auto g = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 40, 40));
    g->setPath(polyline({{0, 0}, {40, 40}}));
    g->setTailStyle(ZQPathGraphic::EndingDiamond);
    g->setDrawHighlightPath(true);
    auto copy = std::dynamic_pointer_cast<ZQPenGraphic>(g->copyWithZone());
    ASSERT_TRUE(copy);
    // Checking the source as well shows that the flag was really set and that copying did not
    // clear it there.
    EXPECT_TRUE(g->drawHighlightPath());
    EXPECT_FALSE(copy->drawHighlightPath());
    EXPECT_EQ(copy->tailStyle(), ZQPathGraphic::EndingDiamond);
    EXPECT_EQ(endPoints(*copy->path()), endPoints(*g->path()));
}
