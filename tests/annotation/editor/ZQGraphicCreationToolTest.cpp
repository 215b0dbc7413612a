// The shape and line creation tools, driven through the editor with a scripted source.
#include "annotation/editor/ZQGraphicCreationTool.h"
#include "annotation/editor/ZQLineCreationTool.h"

#include "annotation/model/ZQEllipseGraphic.h"
#include "annotation/model/ZQIsoscelesGraphic.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQRectGraphic.h"
#include "annotation/model/ZQRightTriangleGraphic.h"

#include "tests/annotation/editor/ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace quillray;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

// One delegate serves the four shape tools: each prototype callback returns the same graphic and
// each notice raises the same counter, so a test sets a shape once whichever tool it runs.
class ShapeDelegate : public ZQGraphicCreationToolDelegate {
public:
    using Op = ZQGraphicCreationToolDelegate::Operation;
    std::shared_ptr<ZQGraphic> prototype;
    // While false, the proposal callbacks count as not implemented and the frame comes from the
    // drag.
    bool proposes = false;
    int notices = 0;

    bool answers(Op op) const override
    {
        // Tells the tool which callbacks it may use. Without an undo manager from here, the undo
        // step has to come from the model's records grouped by the editor's gesture. The default
        // branch says yes to the prototype and notice callbacks.
        switch (op) {
        case Op::ProposeRect:
        case Op::CircleProposeRect:
        case Op::IsoscelesProposeRect:
        case Op::RightTriangleProposeRect:
            return proposes;
        case Op::UndoManagerForCreationTool:
            return false;
        default:
            return true;
        }
    }
    std::shared_ptr<ZQGraphic> creationToolGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&,
                                                                            ZQCanvasEditor&) override
    {
        return prototype;
    }
    std::shared_ptr<ZQGraphic> creationToolCircleGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&,
                                                                                  const ZQEvent&,
                                                                                  ZQCanvasEditor&) override
    {
        return prototype;
    }
    std::shared_ptr<ZQGraphic> creationToolIsoscelesGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&,
                                                                                     const ZQEvent&,
                                                                                     ZQCanvasEditor&) override
    {
        return prototype;
    }
    std::shared_ptr<ZQGraphic> creationToolRightTriangleGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&,
                                                                                         const ZQEvent&,
                                                                                         ZQCanvasEditor&) override
    {
        return prototype;
    }
    Rect creationToolProposeRectAnchorForGraphicWithEvent(ZQCanvasEditorTool&, const Rect&, Point, ZQGraphic&,
                                                          const ZQEvent&) override
    {
        // A fixed answer that ignores the drag: a graphic with this frame can have got it only
        // from the proposal.
        return makeRect(1, 2, 3, 4);
    }
    void creationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) override
    {
        ++notices;
    }
    void circleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) override
    {
        ++notices;
    }
    void isoscelesCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) override
    {
        ++notices;
    }
    void rightTriangleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                           ZQCanvasEditor&) override
    {
        ++notices;
    }
};

struct Drag {
    std::vector<Point> points; // drag events, then the release
};

// Makes one shape with a fresh tool and source and returns it, or null unless exactly one graphic
// was added. The delegate is the caller's and outlives the tool, and its prototype is replaced on
// each call, so one page can serve several shapes in a row.
template <class Tool, class Shape>
std::shared_ptr<ZQGraphic> dragOut(editortest::TestPage& page, ZQCanvasEditor& editor, ShapeDelegate& delegate,
                                   Point down, const std::vector<Point>& drags)
{
    // The prototype's size of 30 by 20 matters for a click, where no drag gives the new shape its
    // size.
    delegate.prototype = ZQGraphic::create<Shape>(makeRect(0, 0, 30, 20));
    auto tool = std::make_shared<Tool>();
    tool->setDelegate(&delegate);
    auto source = std::make_shared<ZQScriptedEventSource>();
    for (Point p : drags)
        source->drag(p.x, p.y);
    // The release repeats the last drag's position, or the press position when there were no
    // drags, so it never adds a new point of its own.
    source->up(drags.empty() ? down.x : drags.back().x, drags.empty() ? down.y : drags.back().y);
    // Counted before the gesture because the page may already hold shapes from earlier calls.
    const std::size_t before = page.page->contentGraphic()->subgraphicCount();
    tooltest::runGesture(editor, tool, source, editortest::press(down.x, down.y));
    const auto children = page.page->contentGraphic()->subgraphics();
    if (children.size() != before + 1)
        return nullptr;
    return children.back();
}

// Compares with a tolerance of a few float steps, since frames are computed from differences of
// coordinates.
void expectRect(const Rect& a, const Rect& b)
{
    EXPECT_FLOAT_EQ(a.origin.x, b.origin.x);
    EXPECT_FLOAT_EQ(a.origin.y, b.origin.y);
    EXPECT_FLOAT_EQ(a.size.width, b.size.width);
    EXPECT_FLOAT_EQ(a.size.height, b.size.height);
}

} // namespace

TEST(ZQGraphicCreationTool, FramesAndFlipsByDragDirection)
{
    enum Kind { Generic, Circle, Isosceles, RightTriangle };
    // The anchor is (10, 10) and y grows downwards. Dragging to (4, 30) spans 6 by 20, so the
    // generic frame starts at (4, 10). The circle takes the anchor as its centre and doubles both:
    // 12 by 40 from (4, -10). Level with the anchor, the triangle's height of 0 is raised to 1 and
    // it counts as flipped, so only a drag below the anchor leaves it upright. Going left flips
    // the right triangle horizontally, while the generic tool sets no flip.
    const struct {
        const char* name;
        Kind kind;
        Point to;
        Rect frame;
        bool flippedV, flippedH;
    } cases[] = {
        {"generic, down-left", Generic, {4, 30}, makeRect(4, 10, 6, 20), false, false},
        {"circle from its centre", Circle, {4, 30}, makeRect(4, -10, 12, 40), false, false},
        {"isosceles above the anchor", Isosceles, {30, 4}, makeRect(10, 4, 20, 6), true, false},
        {"isosceles level with the anchor", Isosceles, {30, 10}, makeRect(10, 10, 20, 1), true, false},
        {"isosceles below the anchor", Isosceles, {30, 40}, makeRect(10, 10, 20, 30), false, false},
        {"right triangle down-left", RightTriangle, {4, 30}, makeRect(4, 10, 6, 20), false, true},
        {"right triangle up-right", RightTriangle, {30, 4}, makeRect(10, 4, 20, 6), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editortest::TestPage page;
        auto editor = editortest::makeEditor(page);
        // Has to exist while the drag runs, as it records the gate values that the tool sets.
        tooltest::RecordingApplication app;
        ShapeDelegate delegate;
        std::shared_ptr<ZQGraphic> g;
        // These two drags and the release added by dragOut are three events, which with the
        // closing value make the four gate entries checked below.
        const std::vector<Point> drags = {{10, 10}, c.to}; // the first one, at the anchor, is ignored
        switch (c.kind) {
        case Generic: g = dragOut<ZQGraphicCreationTool, ZQRectGraphic>(page, *editor, delegate, {10, 10}, drags); break;
        case Circle: g = dragOut<ZQCircleCreationTool, ZQEllipseGraphic>(page, *editor, delegate, {10, 10}, drags); break;
        case Isosceles: g = dragOut<ZQIsoscelesCreationTool, ZQIsoscelesGraphic>(page, *editor, delegate, {10, 10}, drags); break;
        case RightTriangle:
            g = dragOut<ZQRightTriangleCreationTool, ZQRightTriangleGraphic>(page, *editor, delegate, {10, 10}, drags);
            break;
        }
        ASSERT_TRUE(g);
        expectRect(g->frame(), c.frame);
        EXPECT_EQ(g->flippedVertically(), c.flippedV);
        EXPECT_EQ(g->flippedHorizontally(), c.flippedH);
        EXPECT_EQ(delegate.notices, 1);
        // NO after each event taken, YES at the end.
        ASSERT_EQ(app.gates.size(), 4u);
        EXPECT_EQ(app.gates.back(), true);
        EXPECT_EQ(app.gates.front(), false);
        // One gesture, one undo step that takes the shape away.
        page.endEvent();
        EXPECT_EQ(page.undo->undoStepCount(), 1u);
        // Undoing once must empty the page, so that no half-made shape or separate resize step is
        // left.
        page.undo->undo();
        EXPECT_EQ(page.page->contentGraphic()->subgraphicCount(), 0u);
    }
}

TEST(ZQGraphicCreationTool, ClickProposalAndPressOutsideThePage)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    tooltest::RecordingApplication app;
    ShapeDelegate delegate;

    // A click, or drags that only ever return to the anchor: a prototype-sized copy there.
    auto g = dragOut<ZQIsoscelesCreationTool, ZQIsoscelesGraphic>(page, *editor, delegate, {50, 60}, {{50, 60}});
    ASSERT_TRUE(g);
    expectRect(g->frame(), makeRect(50, 60, 30, 20));
    // A click isn't treated like a drag level with the anchor, which would flip the triangle.
    EXPECT_FALSE(g->flippedVertically());

    delegate.proposes = true;
    // By the drag alone the frame would be (10, 10, 30, 30), so the small rectangle below shows
    // that the proposal wins.
    g = dragOut<ZQGraphicCreationTool, ZQRectGraphic>(page, *editor, delegate, {10, 10}, {{40, 40}});
    ASSERT_TRUE(g);
    expectRect(g->frame(), makeRect(1, 2, 3, 4));

    // Outside the page: nothing is made and the purge flag is left alone.
    const bool purge = page.page->purgeThumbnailOnInvalidate();
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_FALSE((dragOut<ZQGraphicCreationTool, ZQRectGraphic>(page, *editor, delegate, {-20, 10}, {{40, 40}})));
    EXPECT_EQ(page.page->purgeThumbnailOnInvalidate(), purge);
}

namespace {

// Stands in for the line tool's owner: it hands out one prototype and notes each finished line. As
// it offers no undo manager, the single undo step has to come from the gesture.
class LineDelegate : public ZQLineCreationToolDelegate {
public:
    std::shared_ptr<ZQGraphic> prototype = ZQGraphic::create<ZQLineGraphic>(makeRect(0, 0, 10, 10));
    // Raw pointers, used for identity checks while the page still owns the graphics.
    std::vector<ZQGraphic*> created;
    bool answers(Operation op) const override { return op != Operation::UndoManagerForCreationTool; }
    std::shared_ptr<ZQGraphic> creationToolLineGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&,
                                                                                const ZQEvent&,
                                                                                ZQCanvasEditor&) override
    {
        return prototype;
    }
    void lineToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic& g, ZQCanvasEditor&) override
    {
        created.push_back(&g);
    }
};

} // namespace

TEST(ZQLineCreationTool, EndPointsOfClicksAndDrags)
{
    // The press is at (10, 10). A click ends 20 right of it and 20 down, at (30, 30), which isn't
    // the prototype's size of 10 by 10. The second row passes through the anchor first, and that
    // drag must not be mistaken for a click.
    const struct {
        const char* name;
        std::vector<Point> drags;
        Point end;
    } cases[] = {
        {"a click gives the short diagonal", {}, {30, 30}},
        {"a drag ends where the pointer does", {{10, 10}, {50, 10}, {50, 40}}, {50, 40}},
        {"a drag left and up", {{2, 3}}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editortest::TestPage page;
        auto editor = editortest::makeEditor(page);
        tooltest::RecordingApplication app;
        LineDelegate delegate;
        auto tool = std::make_shared<ZQLineCreationTool>();
        // The tool is declared after the delegate and so goes before it, which matters because it
        // keeps a raw pointer to it.
        tool->setDelegate(&delegate);
        auto source = std::make_shared<ZQScriptedEventSource>();
        for (Point p : c.drags)
            source->drag(p.x, p.y);
        // The release is deliberately elsewhere, at (0, 0): the expected ends show that the line
        // follows the last drag and not the release position.
        source->up(0, 0);
        tooltest::runGesture(*editor, tool, source, editortest::press(10, 10));

        ASSERT_EQ(page.page->contentGraphic()->subgraphicCount(), 1u);
        auto line = page.page->contentGraphic()->subgraphics()[0];
        // Start and end are compared within a thousandth, leaving room for float error if they are
        // worked out from other values.
        EXPECT_NEAR(line->startPoint().x, 10, 1e-3);
        EXPECT_NEAR(line->startPoint().y, 10, 1e-3);
        EXPECT_NEAR(line->endPoint().x, c.end.x, 1e-3);
        EXPECT_NEAR(line->endPoint().y, c.end.y, 1e-3);
        EXPECT_TRUE(line->wantsLayer());
        ASSERT_EQ(delegate.created.size(), 1u);
        EXPECT_EQ(delegate.created[0], line.get());
        // The last value must be true again, or the application would stay in the state the
        // gesture needed.
        EXPECT_EQ(app.gates.back(), true);
        page.endEvent();
        EXPECT_EQ(page.undo->undoStepCount(), 1u);
    }
}
