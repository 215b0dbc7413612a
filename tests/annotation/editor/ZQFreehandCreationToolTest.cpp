/*
 * Runs freehand strokes from scripted events through the editor and checks the graphic, the undo
 * steps, the marked rectangles and the editor state left behind. The fixture queues the events
 * first and then sends the press; the stroke is complete when that call returns, so results can be
 * read at once. Page, editor, delegate, tool and source are shared by the strokes within one test,
 * and leftovers of one stroke can reach the next. The plain tests at the end call the tool's
 * static helpers for paths, warping and drawing directly.
 */
#include "annotation/editor/ZQFreehandCreationTool.h"

#include "tests/annotation/editor/EditorTestSupport.h"

#include "annotation/editor/ZQMouseCoalescing.h"
#include "annotation/model/ZQPenGraphic.h"
#include "tests/annotation/editor/PenTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quillray;
using platform::BezierPath;
using platform::makeRect;
using platform::PathElementType;
using platform::Point;


namespace {

using editortest::PenDelegate;
using Points = std::vector<Point>;

// Members are destroyed in reverse order, so the tool goes before the delegate and the editor it
// was given, and the page goes last.
struct FreehandFixture : ::testing::Test {
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    PenDelegate delegate;
    ZQFreehandCreationTool tool;
    std::shared_ptr<ZQScriptedEventSource> source = std::make_shared<ZQScriptedEventSource>();

    FreehandFixture()
    {
        tool.setDelegate(&delegate);
        tool.setEventSource(source);
    }
    // Runs a stroke through the editor's routing (one gesture) with the tool.
    ZQGraphic* stroke(Point press, const std::vector<std::pair<char, Point>>& events)
    {
        // The kind 'd' queues a drag and any other letter a release, so a test that needs a queued
        // press must put it in the source itself.
        for (const auto& [kind, pt] : events)
            kind == 'd' ? source->drag(pt.x, pt.y) : source->up(pt.x, pt.y);
        const auto before = p.page->contentGraphic()->subgraphicCount();
        // The tool is a fixture member, so the shared pointer gets a deleter that does nothing; a
        // normal one would delete a member.
        auto shared = std::shared_ptr<ZQCanvasEditorTool>(&tool, [](ZQCanvasEditorTool*) {});
        editor->mouseDownEventSourceTool(editortest::press(press.x, press.y), source.get(), shared);
        const auto children = p.page->contentGraphic()->subgraphics();
        // Null means that the stroke added no graphic. Otherwise the newest child is returned,
        // still owned by the page.
        return children.size() > before ? children.back().get() : nullptr;
    }
};

} // namespace

TEST_F(FreehandFixture, SmoothingFollowsMidpoints)
{
    struct Case {
        const char* name;
        Point press;
        std::vector<std::pair<char, Point>> events;
        Points expected;
    };
    // In the worked example the stroke runs through the midpoints (2, 0) of the first two points
    // and (6, 2) of the next two. Between them lies a curve with control point (4, 0), whose
    // middle is 2/4 + 4/2 + 6/4 = 4 in x and 0/4 + 0/2 + 2/4 = 0.5 in y. The repeated point (8, 4)
    // adds nothing, so the stroke ends at (6, 2). A dot gets a length of one unit, and half-unit
    // moves are passed over in favour of a straight line to the release.
    const Case cases[] = {
        {"worked example", {0, 0}, {{'d', {4, 0}}, {'d', {8, 4}}, {'u', {8, 4}}},
         {{0, 0}, {2, 0}, {4, 0.5f}, {6, 2}}},
        {"press and release: a dot", {20, 30}, {{'u', {20, 30}}}, {{20, 30}, {21, 30}}},
        {"sub-unit moves: a straight end", {0, 0}, {{'d', {0.5f, 0.5f}}, {'u', {1, 1}}},
         {{0, 0}, {1, 1}}},
        {"release at a new accepted point ends at the midpoint", {0, 0},
         {{'d', {4, 0}}, {'u', {8, 4}}}, {{0, 0}, {2, 0}, {4, 0.5f}, {6, 2}}},
        {"a dry source ends the stroke where it was", {0, 0}, {{'d', {4, 0}}, {'d', {8, 4}}},
         {{0, 0}, {2, 0}, {4, 0.5f}, {6, 2}}},
    };
    for (const Case& c : cases) {
        ZQGraphic* g = stroke(c.press, c.events);
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(editortest::strokePoints(*g), c.expected) << c.name;
        EXPECT_TRUE(g->erasable()) << c.name;
        EXPECT_TRUE(g->wantsLayer()) << c.name;
        EXPECT_EQ(delegate.created.back(), g) << c.name;
    }
    // What a stroke changes for its duration must be back after it: page updates on, no saved
    // rendering options left on the stack, antialiasing on.
    EXPECT_TRUE(p.page->isUpdateEnabled());
    EXPECT_EQ(editor->savedRenderingOptionsCount(), 0u);
    EXPECT_TRUE(editor->shouldAntialias());
}

TEST_F(FreehandFixture, TailPeeksForTheNextPressWithoutTakingIt)
{
    source->drag(10, 0);
    source->up(10, 0);
    // This press is queued behind the release, so the tail finds it at once and must leave it for
    // the next gesture.
    source->down(50, 50);
    stroke({0, 0}, {});
    ASSERT_FALSE(source->requests().empty());
    const auto& tail = source->requests().back();
    EXPECT_EQ(tail.mask, ZQLeftMouseDownMask);
    EXPECT_EQ(tail.secondsFromNow, 0.75);
    EXPECT_FALSE(tail.dequeue);
    EXPECT_TRUE(tail.answered);
    ASSERT_EQ(source->remaining().size(), 1u);
    EXPECT_EQ(source->remaining().front().type, ZQEventType::LeftMouseDown);
    // Requests before the tail share one mask. The bound i + 1 < size leaves out the last request,
    // which is the tail's peek.
    for (std::size_t i = 0; i + 1 < source->requests().size(); ++i)
        EXPECT_EQ(source->requests()[i].mask, 68u);
}

TEST_F(FreehandFixture, PressOutsideThePageChangesNothing)
{
    const bool coalescing = ZQIsMouseCoalescingEnabled();
    p.undo->beginUndoGrouping(); // a group the tool must leave alone
    const int level = p.undo->groupingLevel();
    editortest::TestPage other;
    // The delegate offers a second undo manager, so a group opened by mistake would show in either
    // manager: the page's level would change or the other's would leave 0.
    delegate.undo = other.undo.get();
    EXPECT_EQ(stroke({-20, 10}, {{'u', {-20, 10}}}), nullptr);
    EXPECT_EQ(p.undo->groupingLevel(), level);
    EXPECT_EQ(other.undo->groupingLevel(), 0);
    EXPECT_EQ(ZQIsMouseCoalescingEnabled(), coalescing);
    EXPECT_EQ(editor->savedRenderingOptionsCount(), 0u);
    // No request at all: the press is refused before the tool asks for input, and the queued
    // release stays in the source.
    EXPECT_TRUE(source->requests().empty());
    p.undo->endUndoGrouping();
    delegate.undo = nullptr; // the other page's manager goes first
}

TEST_F(FreehandFixture, OneStrokeIsOneUndoStep)
{
    // Without an undo manager from the delegate (the shell's case) the model's own records,
    // grouped by the editor's gesture, make the step.
    ZQGraphic* g = stroke({10, 10}, {{'d', {20, 10}}, {'d', {30, 15}}, {'d', {40, 30}}, {'u', {40, 30}}});
    ASSERT_NE(g, nullptr);
    p.endEvent();
    EXPECT_EQ(p.undo->undoStepCount(), 1u);
    // A single undo has to remove the whole stroke, however many drags it took, and a single redo
    // has to bring it back.
    p.undo->undo();
    EXPECT_EQ(p.page->contentGraphic()->subgraphicCount(), 0u);
    p.undo->redo();
    EXPECT_EQ(p.page->contentGraphic()->subgraphicCount(), 1u);

    // With a manager of its own the tool names the step.
    delegate.undo = p.undo.get();
    p.settle();
    stroke({10, 10}, {{'d', {20, 10}}, {'u', {20, 10}}});
    p.endEvent();
    // The count is 1 again although a stroke was made earlier in the test, so the history has to
    // be empty when the second stroke starts.
    EXPECT_EQ(p.undo->undoStepCount(), 1u);
    EXPECT_EQ(p.undo->undoActionName(), "Create Pen");
}

TEST_F(FreehandFixture, NoPrototypeNoStroke)
{
    delegate.prototype = nullptr;
    EXPECT_EQ(stroke({10, 10}, {{'u', {10, 10}}}), nullptr);
    // The prototype is looked up before tracking begins, so without one no event is requested.
    EXPECT_TRUE(source->requests().empty());
}

TEST_F(FreehandFixture, StrokeMarksOnlyWhatGrew)
{
    editor->setRecordsMarkedRects(true);
    // Empties the record, so that the indexes below count from the stroke's own first rectangle.
    editor->takeMarkedRects();
    stroke({0, 0}, {{'d', {4, 0}}, {'d', {8, 4}}, {'d', {200, 200}}, {'u', {200, 200}}});
    const auto marked = editor->takeMarkedRects();
    ASSERT_GE(marked.size(), 2u);
    // The second segment pair (2,0)-(6,2) grown by the pen's width 2, inside the view.
    EXPECT_EQ(marked[1], makeRect(0, 0, 8, 4));
}

TEST(ZQFreehandCreationTool, AppendSkipsFirstElementAndCloses)
{
    BezierPath one;
    one.moveTo({1, 1});
    BezierPath dst;
    dst.moveTo({0, 0});
    // A source path with just its starting move adds nothing, as the first element is skipped and
    // the target carries on from its own point.
    ZQFreehandCreationTool::appendPathToPath(one, dst);
    EXPECT_EQ(dst.elementCount(), 1u);
    BezierPath src;
    src.moveTo({1, 1});
    src.lineTo({2, 2});
    src.curveTo({5, 5}, {3, 3}, {4, 4});
    src.closePath();
    src.lineTo({6, 6});
    ZQFreehandCreationTool::appendPathToPath(src, dst);
    // The source holds move, line, curve, close, move, line. Dropping the first move and the close
    // leaves four, which with the target's own move makes five.
    ASSERT_EQ(dst.elementCount(), 5u);
    EXPECT_EQ(dst.element(1).type, PathElementType::LineTo);
    EXPECT_EQ(dst.element(2).type, PathElementType::CurveTo);
    // curveTo takes the end point first, but the element stores it last, after the two control
    // points.
    EXPECT_EQ(dst.element(2).points[2], (Point{5, 5}));
    EXPECT_EQ(dst.element(2).points[0], (Point{3, 3}));
    EXPECT_EQ(dst.element(3).type, PathElementType::MoveTo); // the move a close leaves behind
    EXPECT_EQ(dst.element(4).endPoint(), (Point{6, 6}));
}

TEST(ZQFreehandCreationTool, UpdatedGraphicHasAtLeastUnitSides)
{
    editortest::TestPage p;
    auto pen = p.add<ZQPenGraphic>(makeRect(0, 0, 10, 10));
    BezierPath line;
    line.moveTo({5, 0});
    line.lineTo({5, 10});
    ZQFreehandCreationTool::updatesTheGraphicWithPathInView(*pen, line);
    // The vertical line has bounds 0 wide and 10 high; the width is raised to 1 while the height
    // stays as it is.
    EXPECT_EQ(pen->frame(), makeRect(5, 0, 1, 10));
}

TEST(ZQFreehandCreationTool, WarpIsIdentityOutsideAScrollView)
{
    editortest::TestPage p;
    auto editor = editortest::makeEditor(p);
    ZQScriptedEventSource source;
    EXPECT_EQ(ZQFreehandCreationTool::warpTheMouseCursorInViewEventSource(QPointF(-50, 900), *editor,
                                                                          &source),
              QPointF(-50, 900));
    // The point is far outside the editor, yet it comes back unchanged and no warp is asked of the
    // source.
    EXPECT_TRUE(source.warps().empty());
}

// The stroke drawn straight into the editor shows only inside the canvas frame and the clip
// rectangle, and never under a shown child widget; a hidden child cuts nothing out.
TEST(ZQFreehandCreationTool, SubpathIsDrawnInsideTheCanvasFrameAndClipAroundChildren)
{
    editortest::TestPage p{{100, 100}};
    ZQCanvasEditor editor;
    editor.resize(200, 100);
    editor.setCanvas(p.page);
    ASSERT_EQ(editor.canvasFrame(), makeRect(50, 0, 100, 100));
    QWidget shown(&editor);
    shown.setGeometry(100, 0, 20, 100);
    // The editor itself is never shown, so isVisible() would be false for both children. The
    // drawing has to tell them apart by their own shown or hidden state.
    shown.show();
    QWidget hidden(&editor);
    hidden.setGeometry(60, 0, 10, 100);
    hidden.hide();

    // The canvas starts at x = 50 in the editor, so this line covers 0 to 200 there, the full
    // width of the image.
    BezierPath line; // page coordinates: beyond both sides of the page
    line.moveTo({-50, 50});
    line.lineTo({150, 50});
    line.setLineWidth(4);
    QImage image(200, 100, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and white is the colour that counts as not inked below.
    image.fill(Qt::white);
    {
        // The painter's scope ends before the pixels are read, so the drawing is finished by then.
        QPainter painter(&image);
        ZQFreehandCreationTool::drawSubpathWithColorInEditorClipRect(painter, line, platform::Color::red(), &editor,
                                                                     makeRect(0, 0, 140, 100));
    }
    for (int x = 0; x < 200; x += 2) {
        const bool inked = image.pixel(x, 50) != qRgb(255, 255, 255);
        // The canvas gives 50 to 150, the clip ends it at 140, and the shown child takes out 100
        // to 120. The hidden child at 60 to 70 leaves no gap. Steps of 2 land exactly on these
        // edges.
        const bool expected = (x >= 50 && x < 100) || (x >= 120 && x < 140);
        EXPECT_EQ(inked, expected) << "x = " << x;
    }
    EXPECT_EQ(image.pixel(75, 40), qRgb(255, 255, 255)) << "the stroke is 4 wide, not more";

    QImage untouched = image;
    QPainter painter(&image);
    ZQFreehandCreationTool::drawSubpathWithColorInEditorClipRect(painter, line, platform::Color::red(), nullptr,
                                                                 makeRect(0, 0, 200, 100));
    painter.end();
    EXPECT_EQ(image, untouched) << "no editor, nothing drawn";
}
