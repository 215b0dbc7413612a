// The eraser's cut of outlines and its placement of the pieces on the page.
#include "annotation/editor/ZQPathEraserTool.h"

#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"

#include "tests/annotation/editor/ToolTestSupport.h"
#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillray;
using platform::BezierPath;
using platform::makeRect;
using platform::Point;

namespace {

// Builds an open path: the first point becomes a move and each later one a line, so the element
// count equals the number of points. An empty list gives an empty path.
BezierPath polyline(std::initializer_list<Point> points)
{
    BezierPath p;
    bool first = true;
    for (Point q : points) {
        if (first)
            p.moveTo(q);
        else
            p.lineTo(q);
        first = false;
    }
    return p;
}

// A two-point segment that carries its reach in the line width. In the tests that use the stroke
// mode, the reach to either side is this whole width, not half of it as in ordinary stroking.
BezierPath dab(Point a, Point b, float width)
{
    BezierPath d = polyline({a, b});
    d.setLineWidth(width);
    return d;
}

// Takes the end point of each element, so for the straight pieces compared here the result is the
// list of vertices, including the point of the opening move.
std::vector<Point> pointsOf(const BezierPath& p)
{
    std::vector<Point> out;
    for (const auto& e : p.elements())
        out.push_back(e.endPoint());
    return out;
}

// A pen stroke through page points (frame = their bounds).
std::shared_ptr<ZQPenGraphic> stroke(ZQGraphic& parent, std::initializer_list<Point> pagePoints)
{
    // The 1 by 1 frame is only a placeholder; updateWithPath sets the real one from the points.
    // The points hold as page points because groups passed as parent still sit at the origin at
    // that moment, so move or turn a group only after its strokes are in.
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->setStrokeWidth(2);
    parent.addSubgraphic(pen);
    pen->updateWithPath(polyline(pagePoints));
    return pen;
}

// The graphic's outline in page space, as the end points of its elements.
std::vector<Point> pagePoints(const ZQPathGraphic& g)
{
    // A null target means page space, so the transforms of the enclosing groups are included. If
    // the conversion yields nothing, the empty list makes the callers' size checks fail instead of
    // dereferencing nothing.
    auto p = g.convertPathToGraphic(*g.path(), nullptr);
    return p ? pointsOf(*p) : std::vector<Point>{};
}

// The size check comes first because the loop indexes both vectors. A failed ASSERT here leaves
// only this helper, and the calling test carries on with its next statement.
void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        modeltest::expectPointNear(actual[i], expected[i], 1e-3f);
}

} // namespace

TEST(ZQPathEraserCut, OutlineCutTable)
{
    // A piece before a cut ends at the first sample inside the dab, while the piece after it
    // starts at the first sample outside. At height 7 with reach 10, the sample at x = 42 is
    // sqrt(49 + 49) = 9.9 from the dab and ends the left piece. The sample at 56 is 9.2 away and
    // goes, and 58, at 10.6, starts the right piece.
    const struct {
        const char* name;
        BezierPath outline;
        BezierPath dab;
        int mode;
        bool cut;
        // Listed in order along the outline. Empty pieces have two meanings that only the cut flag
        // tells apart: with true the whole outline was erased, with false it was not touched.
        std::vector<std::vector<Point>> pieces;
    } cases[] = {
        // Samples every 2 units: x = 40..58 lie within 9.5 of the dab, 38 and 60 do not.
        {"middle cut leaves two pieces", polyline({{0, 0}, {100, 0}}), dab({49, 0}, {50, 0}, 9.5f), 2,
         true, {{{0, 0}, {40, 0}}, {{60, 0}, {100, 0}}}},
        {"dab over the whole outline", polyline({{0, 0}, {10, 0}}), dab({0, 0}, {10, 0}, 30), 2, true, {}},
        {"dab on the first point trims the start", polyline({{0, 0}, {100, 0}}), dab({-1, 0}, {0, 0}, 5),
         2, true, {{{6, 0}, {100, 0}}}},
        {"dab away from the outline", polyline({{0, 0}, {100, 0}}), dab({50, 40}, {51, 40}, 5), 2, false, {}},
        // 7 from the dab: inside the stroke test (10), outside the fill and stroke one (5).
        {"stroke mode reaches the whole width", polyline({{0, 7}, {100, 7}}), dab({49, 0}, {50, 0}, 10), 2,
         true, {{{0, 7}, {42, 7}}, {{58, 7}, {100, 7}}}},
        {"fill and stroke mode reaches half the width", polyline({{0, 7}, {100, 7}}),
         dab({49, 0}, {50, 0}, 10), 3, false, {}},
        // The jump between the two subpaths crosses the dab; it is not drawn, so it is not cut.
        {"a jump between subpaths is not sampled",
         [] { BezierPath p = polyline({{0, 0}, {10, 0}}); p.moveTo({90, 0}); p.lineTo({100, 0}); return p; }(),
         dab({50, -1}, {50, 1}, 3), 2, false, {}},
        // The second subpath starts inside the dab: the first piece ends at its own end.
        {"a subpath that starts inside the dab",
         [] { BezierPath p = polyline({{0, 0}, {10, 0}}); p.moveTo({50, 0}); p.lineTo({100, 0}); return p; }(),
         dab({49, 0}, {50, 0}, 3.5f), 2, true, {{{0, 0}, {10, 0}}, {{54, 0}, {100, 0}}}},
    };
    // The outline, dab and mode go straight to the cutting function, so a failure here concerns
    // the geometry alone and not the placing on a page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZQOutlineCut result = cutOutlineWithDab(c.outline, c.dab, c.mode);
        EXPECT_EQ(result.cut, c.cut);
        // Must stop the test on a mismatch, since the loop below indexes result.pieces by the
        // expected count.
        ASSERT_EQ(result.pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            expectPoints(pointsOf(result.pieces[i]), c.pieces[i]);
            EXPECT_EQ(result.pieces[i].lineJoinStyle(), platform::LineJoinStyle::Round);
        }
    }
}

TEST(ZQPathEraserCut, ElementPointsAndCurves)
{
    // The curve is appended after the close, so one path serves to check a line, a close and a
    // refused curve.
    BezierPath p = polyline({{1, 2}, {3, 4}});
    p.closePath();
    p.curveTo({9, 9}, {5, 5}, {7, 7});
    Point pt;
    EXPECT_EQ(pathElementInPathAtIndexAssociatedPoint(p, 1, &pt), platform::PathElementType::LineTo);
    EXPECT_EQ(pt, (Point{3, 4}));
    EXPECT_EQ(pathElementInPathAtIndexAssociatedPoint(p, 2, &pt), platform::PathElementType::ClosePath);
    // A close element reports the point where its subpath began, (1, 2), and not the last vertex
    // (3, 4).
    EXPECT_EQ(pt, (Point{1, 2}));
    // Counted from the end, so that the index stays right even if closing the path adds a move
    // element of its own.
    const std::size_t curve = p.elementCount() - 1;
    // Caught by hand rather than with EXPECT_THROW because the message and the source file name
    // are checked too. FAIL records a failure and returns; it throws nothing that the handler
    // below could swallow.
    try {
        pathElementInPathAtIndexAssociatedPoint(p, curve, &pt);
        FAIL() << "a curve must be refused";
    } catch (const platform::ProgrammingError& e) {
        EXPECT_EQ(e.message(), "Doesn't support curve");
        EXPECT_EQ(e.sourceFile(), "ZQPathEraserTool.cpp");
    }
}

TEST(ZQPathEraser, MiddleCutPlacesTwoTopLevelCopiesAsOneUndoStep)
{
    modeltest::TestPage t;
    ZQGraphic& root = *t.page->contentGraphic();
    auto pen = stroke(root, {{0, 0}, {100, 0}});
    pen->setOwnerID(7);
    pen->setStrokeColor(platform::Color{1, 0, 0, 1});
    // The setup must be finished before the gesture opens: the test later expects exactly one undo
    // step, so creating and colouring the pen may not count as another.
    t.settle();

    // Removing the pen and inserting two copies are separate changes to the page; the gesture
    // bracket joins them into one undo step.
    t.undo->beginGesture();
    // The leading 0 is the eraser's owner ID, which matches a stroke of any owner, here 7. The dab
    // lies at y = 0.5 because that is where the flat stroke is drawn.
    EXPECT_TRUE(separateWithPath(root, ZQEraserDab{0, dab({49, 0.5f}, {50, 0.5f}, 9.5f), nullptr}));
    t.undo->endGesture();

    const auto top = root.subgraphics();
    ASSERT_EQ(top.size(), 2u);
    // The local pointer keeps the detached pen alive, so its colour can still be compared with the
    // pieces and its identity checked after the undo.
    EXPECT_EQ(pen->supergraphic(), nullptr);
    const std::vector<std::vector<Point>> expected = {{{0, 0.5f}, {40, 0.5f}}, {{60, 0.5f}, {100, 0.5f}}};
    for (std::size_t i = 0; i < 2; ++i) {
        auto piece = std::dynamic_pointer_cast<ZQPenGraphic>(top[i]);
        ASSERT_TRUE(piece);
        expectPoints(pagePoints(*piece), expected[i]);
        EXPECT_EQ(piece->angle(), 0);
        // A piece must inherit the owner, or a later eraser limited to owner 7 would pass over
        // what is left of the stroke.
        EXPECT_EQ(piece->ownerID(), 7);
        EXPECT_EQ(piece->strokeColor(), pen->strokeColor());
        EXPECT_FALSE(piece->clonerState());
    }

    EXPECT_EQ(t.undo->undoStepCount(), 1u);
    t.undo->undo();
    ASSERT_EQ(root.subgraphicCount(), 1u);
    // Compares pointers: undo has to put back the original object, not an equal copy.
    EXPECT_EQ(root.subgraphics()[0], pen);
    // All points had y = 0, yet the frame is 1 high, and the line runs through its middle. That is
    // why a flat stroke given at height h shows up at h + 0.5 in these tests.
    modeltest::expectRectNear(pen->frame(), makeRect(0, 0, 100, 1));
}

// One dab across a group's stroke and two top-level strokes, with uncut strokes between: the
// uncut ones keep their order, the pieces go on top in the order the cuts came, and one undo
// step brings back every graphic where it was; redo places the same pieces again.
TEST(ZQPathEraser, PiecesGoOnTopInCutOrderAndUndoRestoresTheOrder)
{
    modeltest::TestPage t;
    ZQGraphic& root = *t.page->contentGraphic();
    auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 10, 10));
    root.addSubgraphic(group);
    auto inGroup = stroke(*group, {{0, 10}, {100, 10}});
    // Fits the 10 by 10 group to its 100 wide stroke before anything is cut.
    group->sizeToFit();
    auto first = stroke(root, {{0, 30}, {100, 30}});
    auto keep1 = stroke(root, {{200, 40}, {300, 40}});
    auto second = stroke(root, {{0, 50}, {100, 50}});
    auto keep2 = stroke(root, {{200, 60}, {300, 60}});
    t.settle();
    // Taken before the gesture as the reference for both identity and order after the undo.
    const auto before = root.subgraphics();

    t.undo->beginGesture();
    // The dab runs down x = 50 and crosses the three strokes that span 0 to 100. The two kept
    // strokes start at x = 200, far outside its reach of 4.
    EXPECT_TRUE(separateWithPath(root, ZQEraserDab{0, dab({50, 0}, {50, 100}, 4), nullptr}));
    t.undo->endGesture();

    const auto after = root.subgraphics();
    // Two kept strokes plus two pieces for each of the three cut ones. The group lost its only
    // child and does not count.
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after[0], keep1);
    EXPECT_EQ(after[1], keep2);
    // Two pieces per cut stroke, left then right, at the cut strokes' heights in cut order.
    const float heights[] = {10.5f, 10.5f, 30.5f, 30.5f, 50.5f, 50.5f};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto pts = pagePoints(*std::dynamic_pointer_cast<ZQPathGraphic>(after[2 + i]));
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_NEAR(pts[0].y, heights[i], 1e-3f);
        // Even entries are left pieces, which begin at x = 0; odd ones are right pieces, which
        // begin past the dab.
        EXPECT_EQ(pts[0].x < 50, i % 2 == 0);
    }
    EXPECT_EQ(group->supergraphic(), nullptr);

    EXPECT_EQ(t.undo->undoStepCount(), 1u);
    t.undo->undo();
    EXPECT_EQ(root.subgraphics(), before);
    EXPECT_EQ(group->subgraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{inGroup}));
    t.undo->redo();
    EXPECT_EQ(root.subgraphics(), after);
}

// The view repaints what the page announces: everything the cut stroke covered.
TEST(ZQPathEraser, ACutAnnouncesTheWholeAreaTheStrokeCovered)
{
    modeltest::TestPage t;
    ZQGraphic& root = *t.page->contentGraphic();
    // A slanted stroke covers an area with real width and height, so an announcement missing part
    // of it in either direction is noticed.
    auto pen = stroke(root, {{10, 10}, {200, 80}});
    t.settle();
    // Must be read before the cut, while the pen is still on the page.
    const platform::Rect covered = pen->invalidRectInCanvas();

    auto& centre = platform::Services::get<platform::NotificationCenter>();
    // Starts empty, and the handler replaces an empty rectangle instead of uniting with it;
    // otherwise the origin could be drawn into the result and make the final check too easy to
    // pass.
    platform::Rect announced{};
    // Accepts both forms of announcement: a rectangle is used as given, while a graphic is asked
    // for its area during the notification, before later steps of the cut can change it.
    const auto add = [&](const platform::Notification& n) {
        if (const auto* rect = n.get<platform::Rect>(ZQCanvas::InvalidRectKey))
            announced = platform::isEmpty(announced) ? *rect : platform::unionRect(announced, *rect);
        else if (ZQGraphic* const* g = n.get<ZQGraphic*>(ZQCanvas::GraphicKey); g && *g)
            announced = platform::isEmpty(announced) ? (*g)->invalidRectInCanvas()
                                                     : platform::unionRect(announced, (*g)->invalidRectInCanvas());
    };
    const auto graphics = centre.addObserver(ZQCanvas::InvalidateGraphicNotification, t.page.get(), add);
    const auto rects = centre.addObserver(ZQCanvas::InvalidateRectNotification, t.page.get(), add);
    EXPECT_TRUE(separateWithPath(root, ZQEraserDab{0, dab({100, 0}, {100, 100}, 9.5f), nullptr}));
    EXPECT_EQ(root.subgraphicCount(), 2u);
    // Tests containment, not equality. Announcing more only costs repainting, while announcing
    // less would leave parts of the erased stroke on screen.
    EXPECT_TRUE(platform::containsRect(announced, covered));
}

TEST(ZQPathEraser, WholeStrokeInAGroupTakesTheGroupAlong)
{
    modeltest::TestPage t;
    ZQGraphic& root = *t.page->contentGraphic();
    auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 100, 100));
    root.addSubgraphic(group);
    stroke(*group, {{10, 10}, {20, 10}});
    t.settle();

    // With a reach of 20 around x = 0 to 30, the whole stroke from 10 to 20 is covered. No piece
    // remains, so the group ends up empty and has to leave the page as well.
    EXPECT_TRUE(separateWithPath(root, ZQEraserDab{0, dab({0, 10}, {30, 10}, 20), nullptr}));
    EXPECT_EQ(root.subgraphicCount(), 0u);
    EXPECT_EQ(group->supergraphic(), nullptr);
}

TEST(ZQPathEraser, ErasableFlagsAndOwnerIds)
{
    const struct {
        const char* name;
        bool groupErasable;
        int ownerID;
        // 0 acts as a wildcard; any other value in the table cuts only when it equals the stroke's
        // owner.
        int eraserID;
        bool cut;
    } cases[] = {
        {"eraser 0 cuts every owner", true, 5, 0, true},
        {"eraser 5 cuts owner 5", true, 5, 5, true},
        {"eraser 3 leaves owner 5", true, 5, 3, false},
        {"a non-erasable group keeps its subtree", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::TestPage t;
        ZQGraphic& root = *t.page->contentGraphic();
        auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 200, 100));
        root.addSubgraphic(group);
        auto pen = stroke(*group, {{0, 50}, {100, 50}});
        pen->setOwnerID(c.ownerID);
        // The flag is set on the group while the stroke itself is left alone, so the last row
        // shows that a refusal at the group also holds for what lies beneath it.
        group->setErasable(c.groupErasable);
        t.settle();

        EXPECT_EQ(separateWithPath(root, ZQEraserDab{c.eraserID, dab({49, 50}, {50, 50}, 5), nullptr}),
                  c.cut);
        // A cut stroke is replaced by its pieces and loses its parent; a spared one is still in
        // the group.
        EXPECT_EQ(pen->supergraphic() != nullptr, !c.cut);
    }
}

TEST(ZQPathEraser, CutInsideAMovedGroupCutsEverySiblingWhereTheDabIs)
{
    modeltest::TestPage t;
    ZQGraphic& root = *t.page->contentGraphic();
    auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 10, 10));
    root.addSubgraphic(group);
    // Set to true beforehand so that the test can see the cut clear it.
    group->setClonerState(true);
    // Two horizontal strokes crossed by one vertical dab at x = 150.
    auto a = stroke(*group, {{0, 20}, {100, 20}});
    auto b = stroke(*group, {{0, 60}, {100, 60}});
    group->sizeToFit();
    // Moved only now, after both strokes are in and the group fits them, so the strokes' page
    // positions differ from the coordinates they were built with.
    group->setFrameOrigin(Point{100, 100});
    t.settle();
    const auto aPage = pagePoints(*a);
    ASSERT_EQ(aPage.size(), 2u);
    const float x = (aPage[0].x + aPage[1].x) / 2;
    // Starts 10 above the first stroke and runs 60 down. The second stroke lies 40 below the
    // first, so the dab passes it by 10.
    const float y0 = aPage[0].y - 10;

    // Whichever stroke is cut second must still be hit at the same page position, although the
    // first cut has already changed the group.
    EXPECT_TRUE(separateWithPath(root, ZQEraserDab{0, dab({x, y0}, {x, y0 + 60}, 3), nullptr}));
    EXPECT_FALSE(group->clonerState());
    // The group is dissolved: four top-level pieces, two per stroke, each ending near the dab.
    EXPECT_EQ(group->supergraphic(), nullptr);
    const auto top = root.subgraphics();
    ASSERT_EQ(top.size(), 4u);
    int leftOfDab = 0, rightOfDab = 0;
    for (const auto& g : top) {
        const auto pts = pagePoints(*std::dynamic_pointer_cast<ZQPathGraphic>(g));
        ASSERT_EQ(pts.size(), 2u);
        // Distance from the dab to the nearer end of the piece. With samples every 2 units from x
        // = 100 and a dab at 150 with reach 3, a left piece ends at 148, 2 away, and a right one
        // starts at 154, 4 away. Both fall within the bounds of 1.9 and 5.
        const float near = std::min(std::fabs(pts[0].x - x), std::fabs(pts[1].x - x));
        EXPECT_LE(near, 5.0f);
        EXPECT_GE(near, 1.9f);
        (pts[0].x < x ? leftOfDab : rightOfDab)++;
    }
    EXPECT_EQ(leftOfDab, 2);
    EXPECT_EQ(rightOfDab, 2);
}

TEST(ZQPathEraser, CurvedOutlineIsLeftWholeAndTheRestErased)
{
    modeltest::TestPage t;
    ZQGraphic& root = *t.page->contentGraphic();
    auto curved = ZQGraphic::create<ZQPathGraphic>(makeRect(0, 0, 1, 1));
    root.addSubgraphic(curved);
    BezierPath c;
    c.moveTo({0, 10});
    c.curveTo({100, 10}, {30, 0}, {60, 20});
    curved->updateWithPath(c);
    auto pen = stroke(root, {{0, 50}, {100, 50}});
    t.settle();

    // The dab crosses both graphics. The true result comes from the pen alone: the curve cannot be
    // sampled, and that must not stop the walk from reaching the rest.
    EXPECT_TRUE(separateWithPath(root, ZQEraserDab{0, dab({50, 0}, {50, 60}, 4), nullptr}));
    EXPECT_EQ(curved->supergraphic(), &root);
    EXPECT_EQ(pen->supergraphic(), nullptr);
    // The untouched curve and the two pieces of the pen.
    EXPECT_EQ(root.subgraphicCount(), 3u);
}

// ---- The tool, through the editor ----------------------------------------------------------

TEST(ZQPathEraserTool, DragErasesWithTheCurrentWidthAsOneUndoStep)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    tooltest::RecordingApplication app;
    ZQGraphic& root = *page.page->contentGraphic();
    auto top = stroke(root, {{0, 20}, {200, 20}});
    auto bottom = stroke(root, {{0, 80}, {200, 80}});
    page.settle();

    // The first dab (at the press, width 2) misses both strokes; the drag segment down x = 100
    // is made with the width asked for then (4) and cuts both.
    app.widths = {2, 4};
    auto tool = std::make_shared<ZQPathEraserTool>();
    tool->setSize(25);
    auto source = std::make_shared<ZQScriptedEventSource>();
    source->drag(100, 100);
    source->drag(100, 100); // no motion: no dab
    source->up(100, 100);
    // Remembered so that the check after the gesture can tell that the page's setting ends as it
    // began.
    const bool purge = page.page->purgeThumbnailOnInvalidate();
    // The press at (100, 0) comes before the scripted events, so the first drag makes a segment
    // from there to (100, 100). That segment crosses the strokes at y = 20.5 and 80.5.
    tooltest::runGesture(*editor, tool, source, editortest::press(100, 0));

    // One request for the press and one for the drag that moved; the repeated drag to the same
    // point asks for no width.
    EXPECT_EQ(app.widthRequests, 2);
    EXPECT_EQ(top->supergraphic(), nullptr);
    EXPECT_EQ(bottom->supergraphic(), nullptr);
    EXPECT_EQ(root.subgraphicCount(), 4u);
    EXPECT_EQ(page.page->purgeThumbnailOnInvalidate(), purge);
    // The last recorded state has to be true, so the gate is not left shut once the tool is done.
    EXPECT_EQ(app.gates.back(), true);
    EXPECT_EQ(std::count(app.gates.begin(), app.gates.end(), false), 3);

    // This test opens no gesture on the undo manager itself; the step is counted only after the
    // event has ended.
    page.endEvent();
    EXPECT_EQ(page.undo->undoStepCount(), 1u);
    page.undo->undo();
    const auto restored = root.subgraphics();
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0], top);
    EXPECT_EQ(restored[1], bottom);
}

// The same distances as the two width rows of OutlineCutTable, but selected through a property of
// the graphic instead of a mode number.
TEST(ZQPathEraser, GraphicsThatDrawTheirBackgroundAreTestedWithHalfTheWidth)
{
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "draws background" : "stroke only");
        modeltest::TestPage t;
        ZQGraphic& root = *t.page->contentGraphic();
        auto pen = stroke(root, {{0, 0}, {100, 0}}); // drawn at y = 0.5
        pen->setDrawsBackground(background);
        t.settle();
        // 7 units from the outline: within the width 10, beyond half of it.
        EXPECT_EQ(separateWithPath(root, ZQEraserDab{0, dab({49, 7.5f}, {50, 7.5f}, 10), nullptr}), !background);
    }
}

// A stroke cut inside a group nested two deep: its pieces land on the page's top level where
// the stroke was, the uncut sibling keeps its place, the outer group left empty is gone, and
// one undo step gives back the page as it was.
TEST(ZQPathEraserTool, CutInsideNestedGroupsMovesNothingOnScreen)
{
    struct Case {
        const char* name;
        float outerAngle;
        bool outerFlipV;
        float innerAngle;
        bool innerFlipH;
    };
    const Case cases[] = {
        {"moved only", 0, false, 0, false},
        {"outer turned, inner mirrored", 30, false, 0, true},
        {"outer mirrored, inner turned", 0, true, 90, false},
    };
    // Compares each component with a tolerance of 0.05, since turning and mirroring through two
    // groups leaves rounding errors.
    const auto near = [](const platform::Rect& a, const platform::Rect& b) {
        return std::fabs(a.origin.x - b.origin.x) < 0.05f && std::fabs(a.origin.y - b.origin.y) < 0.05f
            && std::fabs(a.size.width - b.size.width) < 0.05f && std::fabs(a.size.height - b.size.height) < 0.05f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editortest::TestPage page;
        auto editor = editortest::makeEditor(page);
        tooltest::RecordingApplication app;
        ZQGraphic& root = *page.page->contentGraphic();
        auto outer = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 10, 10));
        root.addSubgraphic(outer);
        auto inner = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 10, 10));
        outer->addSubgraphic(inner);
        auto cut = stroke(*inner, {{0, 20}, {100, 20}});
        auto sibling = stroke(*inner, {{0, 60}, {100, 60}});
        // Fitted from the inside out, because the outer group's size depends on the frame of the
        // inner one.
        inner->sizeToFit();
        outer->sizeToFit();
        inner->setFrameOrigin(Point{20, 30});
        inner->setAngle(c.innerAngle);
        inner->setFlippedHorizontally(c.innerFlipH);
        outer->setFrameOrigin(Point{200, 150});
        outer->setAngle(c.outerAngle);
        outer->setFlippedVertically(c.outerFlipV);
        page.settle();
        // Frames and line are recorded after all moves, turns and flips, as they are the reference
        // for what may not shift on screen.
        const platform::Rect cutFrame = cut->drawingFrameInCanvas();
        const platform::Rect siblingFrame = sibling->drawingFrameInCanvas();
        const auto line = pagePoints(*cut);
        ASSERT_EQ(line.size(), 2u);

        // A short drag across the middle of the stroke, square to it.
        const Point m{(line[0].x + line[1].x) / 2, (line[0].y + line[1].y) / 2};
        const float len = std::hypot(line[1].x - line[0].x, line[1].y - line[0].y);
        // The unit normal of the stroke, its direction turned by a quarter: a stroke along (1, 0)
        // gives (0, 1). It keeps the drag square to the stroke at whatever angle the groups
        // produce.
        const Point n{-(line[1].y - line[0].y) / len, (line[1].x - line[0].x) / len};
        app.widths = {3, 3};
        auto tool = std::make_shared<ZQPathEraserTool>();
        auto source = std::make_shared<ZQScriptedEventSource>();
        source->drag(m.x + 8 * n.x, m.y + 8 * n.y);
        source->up(m.x + 8 * n.x, m.y + 8 * n.y);
        // The press lies 8 units off the line, beyond the width of 3, so the first dab misses and
        // only the segment to the opposite side cuts.
        tooltest::runGesture(*editor, tool, source, editortest::press(m.x - 8 * n.x, m.y - 8 * n.y));

        EXPECT_EQ(cut->supergraphic(), nullptr);
        EXPECT_EQ(outer->supergraphic(), nullptr) << "the emptied outer group is gone";
        const auto top = root.subgraphics();
        // The sibling is counted at the top level too: both groups are dissolved, and it moves out
        // to the page itself.
        ASSERT_EQ(top.size(), 3u); // two pieces and the sibling
        int pieces = 0;
        for (const auto& g : top) {
            if (g == sibling) {
                // The sibling has lost the transforms of two parents, so its own frame, angle and
                // flips must now make up for them.
                EXPECT_TRUE(near(g->drawingFrameInCanvas(), siblingFrame)) << "the sibling stays";
                continue;
            }
            ++pieces;
            for (const Point p : pagePoints(*std::dynamic_pointer_cast<ZQPathGraphic>(g))) {
                // On the stroke's line, within its length.
                const float across = (p.x - line[0].x) * n.x + (p.y - line[0].y) * n.y;
                EXPECT_NEAR(across, 0, 0.05f);
                // The negative inset widens the frame by 0.05 on each side to allow for rounding.
                EXPECT_TRUE(platform::containsPoint(platform::insetBy(cutFrame, -0.05f, -0.05f), p));
            }
        }
        EXPECT_EQ(pieces, 2);

        page.endEvent();
        EXPECT_EQ(page.undo->undoStepCount(), 1u);
        page.undo->undo();
        // Checked level by level from the outside in, by identity and order, so both nested groups
        // must return as the same objects with the same children.
        ASSERT_EQ(root.subgraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{outer}));
        ASSERT_EQ(outer->subgraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{inner}));
        EXPECT_EQ(inner->subgraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{cut, sibling}));
        EXPECT_TRUE(near(cut->drawingFrameInCanvas(), cutFrame));
        EXPECT_TRUE(near(sibling->drawingFrameInCanvas(), siblingFrame));
    }
}
