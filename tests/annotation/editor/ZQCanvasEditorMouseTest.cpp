/*
 * Checks how presses, drags and releases turn into selections, moves and handle gestures in the
 * editor. Gestures arrive in two ways: queued beforehand in a scripted source that is read during
 * the press, or sent to mouseDragged and mouseUp after the press has returned. The fixture's
 * source is shared by the gestures of a test, so events one gesture leaves behind are still queued
 * for the next. View points and page points coincide here, which is why clicks can be given in the
 * graphics' own coordinates.
 */
#include "tests/annotation/editor/EditorTestSupport.h"

#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQGroupGraphic.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillray;
using editortest::press;
using editortest::TestDelegate;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

// A handle over a fixed view square that drains its own gesture from the source.
class SquareHandle : public ZQGraphicHandle {
public:
    // The square is in view coordinates and does not depend on the graphic, so two handles can be
    // laid exactly over each other.
    explicit SquareHandle(Rect square)
        : square_(square)
    {
    }
    // Counts whole gestures, not the events in them.
    int tracked = 0;
    int drawn = 0;
    Rect handleRectInViewForGraphic(ZQCanvasEditor&, ZQGraphic&) override { return square_; }
    bool hitTestInViewForGraphic(Point p, ZQCanvasEditor&, ZQGraphic&) override
    {
        return platform::containsPoint(square_, p);
    }
    void drawInViewForGraphic(QPainter&, ZQCanvasEditor&, ZQGraphic&) override { ++drawn; }
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent& down, ZQCanvasEditor&, ZQGraphic&,
                                                   ZQEventSource* source) override
    {
        ++tracked;
        ZQEvent e = down;
        // Reads up to and including the first release and no further, so a gesture queued behind
        // it stays in the source. The press itself is not examined; each event is passed back as
        // the previous one for the next request.
        do
            e = source->nextTrackingEvent(ZQTrackingEventMask, e);
        while (e.type != ZQEventType::LeftMouseUp);
    }
    void setNeedsDisplayInViewForGraphic(ZQCanvasEditor& v, ZQGraphic&) override
    {
        v.setNeedsDisplayInRect(square_);
    }
    void resetCursorRectsInViewForGraphic(ZQCanvasEditor& v, ZQGraphic&) override
    {
        v.addCursorRect(square_, Qt::CrossCursor);
    }

private:
    Rect square_;
};

// Records the presses that get past the handles and ignores the rest of the gesture.
class CountingTool : public ZQCanvasEditorTool {
public:
    int downs = 0;
    void canvasEditorMouseDown(ZQCanvasEditor&, const ZQEvent&) override { ++downs; }
    void canvasEditorMouseDragged(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseUp(ZQCanvasEditor&, const ZQEvent&) override {}
};

struct MouseFixture : ::testing::Test {
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    TestDelegate delegate;
    ZQScriptedEventSource source;
    // A covers (10, 10) to (30, 30) and B covers (50, 10) to (70, 30). They do not overlap, so a
    // click at (15, 15) or (55, 15) has one possible target.
    std::shared_ptr<ZQGraphic> A = p.add(makeRect(10, 10, 20, 20));
    std::shared_ptr<ZQGraphic> B = p.add(makeRect(50, 10, 20, 20));

    MouseFixture() { editor->setDelegate(&delegate); }
    void click(double x, double y, std::uint32_t modifiers = 0)
    {
        // The release is queued before the press is sent, because the editor reads the source
        // during that call. The null tool leaves the press to the editor's own selecting and
        // moving.
        source.up(x, y, modifiers);
        editor->mouseDownEventSourceTool(press(x, y, modifiers), &source, nullptr);
    }
    // Keeps the order of the selection, so comparisons check the order as well as the members.
    std::vector<ZQGraphic*> selection() const
    {
        std::vector<ZQGraphic*> out;
        for (const auto& g : editor->selectedGraphics())
            out.push_back(g.get());
        return out;
    }
};

using Graphics = std::vector<ZQGraphic*>;

} // namespace

TEST_F(MouseFixture, HandleTakesThePressBeforeTheTool)
{
    // Both squares span (25, 25) to (37, 37), so the press at (30, 30) hits both, and only the
    // handle of A, the first selected, may track it.
    auto first = std::make_shared<SquareHandle>(makeRect(25, 25, 12, 12));
    auto second = std::make_shared<SquareHandle>(makeRect(25, 25, 12, 12));
    delegate.answered = {TestDelegate::Op::GraphicHandlesForGraphic, TestDelegate::Op::GraphicToolForEvent};
    delegate.handles = [&](ZQGraphic* g) {
        return std::vector<std::shared_ptr<ZQGraphicHandle>>{g == A.get() ? first : second};
    };
    auto tool = std::make_shared<CountingTool>();
    delegate.tool = tool;
    editor->setSelectedGraphics({A, B});
    EXPECT_EQ(editor->cursorRects().size(), 2u);
    source.drag(30, 30);
    source.up(30, 30);
    // The user's next gesture, which no handle of this press may consume.
    source.drag(31, 31);
    source.up(31, 31);
    editor->mouseDownEventSourceTool(press(30, 30), &source, tool);
    EXPECT_EQ(first->tracked, 1);
    EXPECT_EQ(second->tracked, 0);
    EXPECT_EQ(tool->downs, 0);
    // Four events were queued and the handle took two; the drag and release at (31, 31) must still
    // be there.
    EXPECT_EQ(source.remaining().size(), 2u);
    // Away from the handles the tool gets the press.
    editor->mouseDownEventSourceTool(press(200, 200), &source, tool);
    EXPECT_EQ(tool->downs, 1);
}

TEST_F(MouseFixture, ClicksSelectExtendAndToggle)
{
    click(15, 15);
    EXPECT_EQ(selection(), (Graphics{A.get()}));
    EXPECT_EQ(editor->trackingGraphic(), A.get());
    click(55, 15, ZQShiftKeyMask);
    EXPECT_EQ(selection(), (Graphics{A.get(), B.get()}));
    click(15, 15, ZQCommandKeyMask);
    // Command on a selected graphic takes it out and leaves the others alone.
    EXPECT_EQ(selection(), (Graphics{B.get()}));
    EXPECT_EQ(editor->trackingGraphic(), nullptr); // no move starts
    click(300, 200); // nothing there
    EXPECT_TRUE(selection().empty());
    delegate.answered.insert(TestDelegate::Op::GraphicDoubleClicked);
    // The last argument of press below is the click count, 2, which makes this a double click.
    source.up(15, 15);
    editor->mouseDownEventSourceTool(press(15, 15, 0, 2), &source, nullptr);
    EXPECT_EQ(delegate.doubleClicked, (Graphics{A.get()}));
}

TEST_F(MouseFixture, DragMovesSelectionWithTrackingGraphicOnTheGrid)
{
    editor->setSnapsToGrid(true);
    // B is selected first and A added with Shift, so A, pressed last, is the graphic that follows
    // the pointer.
    click(55, 15, 0);
    click(15, 15, ZQShiftKeyMask); // A tracks, offset (5, 5)
    p.settle();
    // Follow-up drags reach the editor after the press returned.
    editor->mouseDragged(ZQEvent::make(ZQEventType::LeftMouseDragged, QPointF(27, 34)));
    EXPECT_TRUE(editor->isTracking());
    // Antialiasing is off for the length of the drag and must come back with the release.
    EXPECT_FALSE(editor->shouldAntialias());
    // A's drawing frame (its frame grown by the stroke and the outline margin) lands on the
    // grid crossing nearest to where the pointer takes it; B moves by the same distance.
    const Point startA = {10, 10};
    EXPECT_EQ(A->drawingFrameInCanvas().origin, (Point{20, 30}));
    // The distance is read from A after snapping, since the grid and not the pointer decides it,
    // and B has to match it exactly.
    const float dx = A->frame().origin.x - startA.x;
    const float dy = A->frame().origin.y - startA.y;
    EXPECT_EQ(B->frame().origin, (Point{50 + dx, 10 + dy}));
    editor->mouseUp(ZQEvent::make(ZQEventType::LeftMouseUp, QPointF(27, 34)));
    EXPECT_FALSE(editor->isTracking());
    EXPECT_TRUE(editor->shouldAntialias());
    p.endEvent();
    EXPECT_EQ(p.undo->undoStepCount(), 1u);
}

// A drag of many motions is one undo step: undo puts every dragged graphic back where the drag
// found it, redo where it left it, however many motions came between.
TEST_F(MouseFixture, UndoOfADragOfManyMotionsPutsItsGraphicsBackWhereItBegan)
{
    click(55, 15, 0);
    click(15, 15, ZQShiftKeyMask);
    p.settle();
    // The pointer goes from (24, 19) to (69, 39) in six motions, and the release below repeats the
    // last point.
    for (int i = 1; i <= 6; ++i)
        editor->mouseDragged(ZQEvent::make(ZQEventType::LeftMouseDragged, QPointF(15 + 9 * i, 15 + 4 * i)));
    editor->mouseUp(ZQEvent::make(ZQEventType::LeftMouseUp, QPointF(69, 39)));
    p.endEvent();
    const Point endA = A->frame().origin, endB = B->frame().origin;
    // Without this, a drag that moved nothing would pass the round trips below.
    EXPECT_NE(endA, (Point{10, 10}));
    ASSERT_EQ(p.undo->undoStepCount(), 1u);
    // The second round shows that undo and redo can be repeated without the positions drifting.
    for (int round = 0; round < 2; ++round) {
        p.undo->undo();
        EXPECT_EQ(A->frame().origin, (Point{10, 10}));
        EXPECT_EQ(B->frame().origin, (Point{50, 10}));
        p.undo->redo();
        EXPECT_EQ(A->frame().origin, endA);
        EXPECT_EQ(B->frame().origin, endB);
    }
}

TEST_F(MouseFixture, RefusedGraphicsStayWhileOthersMove)
{
    delegate.answered = {TestDelegate::Op::ShouldMoveGraphic};
    delegate.shouldMove = [&](ZQGraphic* g) { return g != B.get(); };
    // The refusal counts for one graphic, not for the whole move: A still goes by (5, 7), from
    // (10, 10) to (15, 17).
    editor->moveGraphicsBy({A, B}, {5, 7});
    EXPECT_EQ(A->frame().origin, (Point{15, 17}));
    EXPECT_EQ(B->frame().origin, (Point{50, 10}));
}

TEST_F(MouseFixture, MovingInsideARotatedGroupConvertsTheDistance)
{
    auto group = p.add<ZQGroupGraphic>(makeRect(100, 100, 100, 100));
    auto child = ZQGraphic::create(makeRect(10, 10, 20, 20));
    group->addSubgraphic(child);
    group->setAngle(90);
    p.settle();
    const Point before = child->center();
    // After the quarter turn, 10 to the right lies along the other axis of the group. Adding the
    // distance unconverted to the child's frame would move its centre up or down instead.
    editor->moveGraphicsBy({child}, {10, 0});
    const Point after = child->center();
    EXPECT_NEAR(after.x - before.x, 10, 1e-3);
    EXPECT_NEAR(after.y - before.y, 0, 1e-3);
}

TEST_F(MouseFixture, LassoSelectsByPathBoundsAndOnlyGrows)
{
    editor->setSelectedGraphics({B});
    // No drags: nothing selected, but the selection was emptied.
    source.up(5, 5);
    // A lone release still starts from an empty selection, so B is let go.
    editor->beginSelectByFreehandWithEventEventSouece(press(5, 5), &source);
    EXPECT_TRUE(selection().empty());
    EXPECT_FALSE(editor->lassoPath());

    auto D = p.add(makeRect(20, 20, 10, 10));
    editor->setRecordsMarkedRects(true);
    // Drops the rectangles recorded so far, leaving only those of the gesture below.
    editor->takeMarkedRects();
    source.drag(10, 10);
    source.drag(10, 70); // L (10, 10) to m (10, 40): a vertical strip
    source.drag(120, 120);
    source.up(120, 120);
    editor->beginSelectByFreehandWithEventEventSouece(press(10, 10), &source);
    const auto marked = editor->takeMarkedRects();
    // The strip from (10, 10) to (10, 40) is marked with 14 to spare at the sides and 4 at the
    // ends: x from -4 to 24, y from 6 to 44.
    EXPECT_NE(std::find(marked.begin(), marked.end(), makeRect(-4, 6, 28, 38)), marked.end());
    // The path's box (10, 10)-(65, 95) holds D's drawing frame only.
    EXPECT_EQ(selection(), (Graphics{D.get()}));
}

// Once the line's bounds stop growing the page is not asked again, unless it changed: a graphic
// placed inside them while the line is drawn is taken at the next motion.
TEST_F(MouseFixture, ALassoTakesAGraphicPlacedInsideItsBoundsWhileItIsDrawn)
{
    source.drag(0, 0);
    source.drag(100, 100);
    source.drag(100, 100);
    source.drag(90, 100);
    source.drag(100, 90);
    source.up(100, 90);
    std::shared_ptr<ZQGraphic> E;
    int answers = 0;
    // Runs before each event is handed out, so the fourth call comes just before the drag to (90,
    // 100). By then the line's bounds have reached (0, 0) to (100, 100) and grow no more.
    source.beforeEachAnswer = [&] {
        if (++answers == 4)
            E = p.add(makeRect(30, 60, 5, 5));
    };
    editor->beginSelectByFreehandWithEventEventSouece(press(0, 0), &source);
    ASSERT_TRUE(E);
    // The order is that of joining: A at the bounds of (50, 50), B when they reach (100, 100), E
    // last.
    EXPECT_EQ(selection(), (Graphics{A.get(), B.get(), E.get()}));
}

TEST_F(MouseFixture, ADrySourceEndsTheLasso)
{
    // No release is queued; the gesture must end by itself when the source has nothing left,
    // keeping what it had selected.
    source.drag(0, 0);
    source.drag(100, 100);
    editor->beginSelectByFreehandWithEventEventSouece(press(0, 0), &source);
    EXPECT_FALSE(editor->lassoPath());
    EXPECT_EQ(selection(), (Graphics{A.get()})); // the box (0, 0)-(50, 50)
}

TEST_F(MouseFixture, RubberBandWithShiftKeepsEarlierSelection)
{
    auto C = p.add(makeRect(200, 200, 10, 10));
    editor->setSelectedGraphics({C});
    // The band from (5, 5) to (60, 20) only cuts across A and B, which both reach down to y = 30.
    // Touching is enough here, whereas the lasso wants a graphic wholly inside.
    source.drag(60, 20, ZQShiftKeyMask);
    source.up(60, 20, ZQShiftKeyMask);
    editor->beginSelectByRectWithEventEventSource(press(5, 5, ZQShiftKeyMask), &source);
    // C keeps its place at the front, and the new ones follow in reverse page order, B before A.
    EXPECT_EQ(selection(), (Graphics{C.get(), B.get(), A.get()}));
    // The band is gone once the gesture is over.
    EXPECT_EQ(editor->marqueeRect(), Rect{});
}
