// Editing many graphics at once: every operation of the user on a whole selection asks for
// the handles and rebuilds the cursor rectangles in proportion to the graphics it changes,
// not once per graphic over the whole selection, and still leaves the selection, the cursor
// rectangles and the redraw areas right.
#include "tests/annotation/editor/EditorTestSupport.h"

#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/testing/FakePasteboard.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

using namespace quillray;
using editortest::TestDelegate;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

// A handle on each graphic's top-left corner that counts the cursor rectangles it gives.
class CountingHandle : public ZQGraphicHandle {
public:
    // One handle object answers for all the graphics, so this adds up over the whole page rather
    // than for one graphic.
    int cursorRectsGiven = 0;
    // A 6 by 6 square in view coordinates centred on the converted frame origin: an origin at view
    // point (100, 40) gives (97, 37) to (103, 43).
    Rect handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& g) override
    {
        const Point c = view.convertPointFromCanvas(g.frame().origin);
        return makeRect(c.x - 3, c.y - 3, 6, 6);
    }
    bool hitTestInViewForGraphic(Point p, ZQCanvasEditor& view, ZQGraphic& g) override
    {
        return platform::containsPoint(handleRectInViewForGraphic(view, g), p);
    }
    void drawInViewForGraphic(QPainter&, ZQCanvasEditor&, ZQGraphic&) override {}
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent&, ZQCanvasEditor&, ZQGraphic&,
                                                   ZQEventSource*) override
    {
    }
    void setNeedsDisplayInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& g) override
    {
        view.setNeedsDisplayInRect(handleRectInViewForGraphic(view, g));
    }
    // Adds exactly one rectangle per call, which is what lets the tests compare the size of
    // cursorRects() with the number of selected graphics.
    void resetCursorRectsInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& g) override
    {
        ++cursorRectsGiven;
        view.addCursorRect(handleRectInViewForGraphic(view, g), Qt::CrossCursor);
    }
};

constexpr int columns = 20, rows = 15, count = columns * rows;

// A page of 300 pens on a grid (20 columns 40 apart, 15 rows), one long pen apart below them
// for a press to grab, the selection tool, and a delegate that counts its handle answers.
struct ManyPens {
    platform::testing::FakePasteboard board;
    // Built on board and declared after it, so it is destroyed first and never outlives the
    // pasteboard it points the services to.
    platform::Services::Override<platform::Pasteboard> useBoard{board};
    editortest::TestPage p{{1000, 800}};
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    TestDelegate delegate;
    std::shared_ptr<CountingHandle> handle = std::make_shared<CountingHandle>();
    std::shared_ptr<ZQSelectionTool> tool = std::make_shared<ZQSelectionTool>();
    // Counts the delegate's handle answers, one for each graphic asked about, whether or not the
    // handle is then used.
    int handleQueries = 0;

    ManyPens()
    {
        // Undo registration is off while the page is filled, so the one undo in the undo cases
        // reverts the operation under test and not the adding of a pen.
        p.undo->disableUndoRegistration();
        // Index i runs along the rows: i = 21 is column 1, row 1, at (60, 60), and the last one,
        // 299, starts at (780, 580).
        for (int i = 0; i < count; ++i)
            p.page->contentGraphic()->addSubgraphic(pen(20 + float(i % columns) * 40, 20 + float(i / columns) * 40, 12));
        // Runs from (100, 700) to (500, 700), clear of the grid, whose last row starts at y = 580.
        // It makes the page hold count + 1 graphics.
        p.page->contentGraphic()->addSubgraphic(pen(100, 700, 400));
        p.undo->enableUndoRegistration();
        p.settle();
        using Op = TestDelegate::Op;
        delegate.answered = {Op::GraphicHandlesForGraphic, Op::GraphicToolForEvent, Op::SelectionDidChange};
        delegate.tool = tool;
        // Captures this and hands out the same shared handle each time, so the fixture has to stay
        // where it was built while the delegate is in use.
        delegate.handles = [this](ZQGraphic*) {
            ++handleQueries;
            return std::vector<std::shared_ptr<ZQGraphicHandle>>{handle};
        };
        editor->setDelegate(&delegate);
        editor->setDrawFocusRingOnSelectedGraphic(true);
    }
    // A shallow two-segment line: pen(20, 20, 12) goes through (20, 20), (26, 24) and (32, 20).
    // The unit frame given at creation is only a placeholder until updateWithPath sets the
    // geometry.
    static std::shared_ptr<ZQPenGraphic> pen(float x, float y, float width)
    {
        auto g = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
        g->setErasable(true);
        g->setStrokeWidth(2);
        platform::BezierPath path;
        path.moveTo({x, y});
        path.lineTo({x + width / 2, y + 4});
        path.lineTo({x + width, y});
        g->updateWithPath(path);
        return g;
    }
    std::size_t graphicCount() const { return p.page->contentGraphic()->subgraphicCount(); }
    // The source must already hold the drags and the release, because the gesture is read from it
    // during the mouseDown call. Tool and editor are given the same source, so both draw on one
    // queue.
    void press(double x, double y, const std::shared_ptr<ZQScriptedEventSource>& source)
    {
        tool->setEventSource(source);
        editor->mouseDownEventSourceTool(editortest::press(x, y), source.get(), tool);
        p.endEvent();
    }
    void lassoAroundAll()
    {
        // Steps of 90 give x = 5 to 995 on the horizontal sides. On the vertical ones y stops at
        // 725 going down and 75 going up, and the first point of the next side or the release
        // supplies the corner. The line's bounds are thus (5, 5) to (995, 795), around every pen.
        auto source = std::make_shared<ZQScriptedEventSource>();
        for (double x = 5; x <= 995; x += 90)
            source->drag(x, 5);
        for (double y = 5; y <= 795; y += 90)
            source->drag(995, y);
        for (double x = 995; x >= 5; x -= 90)
            source->drag(x, 795);
        for (double y = 795; y >= 5; y -= 90)
            source->drag(5, y);
        source->up(5, 5);
        press(5, 5, source);
    }
    // The long pen grabbed and dragged 100 to the right in 10 motions.
    void dragBy100()
    {
        // The motions end at x = 210, 220 and so on to 300, and the release repeats the last
        // point, so it adds no distance of its own.
        auto source = std::make_shared<ZQScriptedEventSource>();
        for (int k = 1; k <= 10; ++k)
            source->drag(200 + 10 * k, 700);
        source->up(300, 700);
        press(200, 700, source);
    }
    void selectAll()
    {
        editor->selectAllGraphics();
        p.endEvent();
    }
    // The selection is emptied before the undo, so the graphics that the undo changes or brings
    // back are not selected, and the undo cases expect a selection of 0.
    void shellUndo()
    {
        editor->unselectAllGraphics();
        p.undo->undo();
        p.endEvent();
    }
};

// Each case gets a fresh fixture: before builds the starting state, the counters are zeroed, and
// only operation is measured. The results are checked first, then the cost, so a cheap operation
// that does the wrong thing still fails.
TEST(ZQCanvasEditorManyGraphics, EachOperationCostsInProportionToWhatItChanges)
{
    const int all = count + 1;
    struct Case {
        const char* name;
        // Brings the page to the state the operation starts from; its cost is not counted.
        std::function<void(ManyPens&)> before;
        std::function<void(ManyPens&)> operation;
        // Expected size of the selection, and so also the expected number of cursor rectangles.
        std::size_t selectedAfter;
        std::size_t graphicsAfter;
    };
    const std::vector<Case> cases = {
        {"lasso around all", [](ManyPens&) {}, [](ManyPens& f) { f.lassoAroundAll(); }, all, all},
        {"Delete key", [](ManyPens& f) { f.selectAll(); },
         [](ManyPens& f) {
             f.editor->keyDown(127);
             f.p.endEvent();
         },
         0, 0},
        {"undo of Delete",
         [](ManyPens& f) {
             f.selectAll();
             f.editor->keyDown(127);
             f.p.endEvent();
         },
         [](ManyPens& f) { f.shellUndo(); }, 0, all},
        {"deselect", [](ManyPens& f) { f.selectAll(); },
         [](ManyPens& f) {
             auto source = std::make_shared<ZQScriptedEventSource>();
             // A release with no drag, at a point outside every pen, is a plain click on empty
             // paper and lets the whole selection go.
             source->up(5, 5);
             f.press(5, 5, source);
         },
         0, all},
        {"drag of the selection", [](ManyPens& f) { f.selectAll(); }, [](ManyPens& f) { f.dragBy100(); }, all,
         all},
        {"undo of the drag",
         [](ManyPens& f) {
             f.selectAll();
             f.dragBy100();
         },
         [](ManyPens& f) { f.shellUndo(); }, 0, all},
        {"Clear", [](ManyPens& f) { f.selectAll(); },
         [](ManyPens& f) {
             // Unselecting first makes deleteAll work on graphics that are not selected, unlike
             // the Delete key case.
             f.editor->unselectAllGraphics();
             f.editor->deleteAll();
             f.p.endEvent();
         },
         0, 0},
        {"paste of every pen",
         [](ManyPens& f) {
             f.selectAll();
             f.editor->copy();
             // With the originals unselected, the selection of 301 expected afterwards can only
             // come from the paste, on a page that then holds 602.
             f.editor->unselectAllGraphics();
         },
         [](ManyPens& f) {
             f.editor->paste();
             f.p.endEvent();
         },
         all, 2 * all},
        {"undo of the paste",
         [](ManyPens& f) {
             f.selectAll();
             f.editor->copy();
             f.editor->paste();
             f.p.endEvent();
         },
         [](ManyPens& f) { f.shellUndo(); }, 0, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManyPens f;
        c.before(f);
        (void)f.editor->cursorRects();
        // Zeroed only after cursorRects() has been asked for, so rectangles still owed by the
        // setup are not charged to the operation.
        f.handleQueries = 0;
        f.handle->cursorRectsGiven = 0;
        c.operation(f);
        EXPECT_EQ(f.editor->selectedGraphics().size(), c.selectedAfter);
        EXPECT_EQ(f.graphicCount(), c.graphicsAfter);
        // The cursor rectangles are those of the selection as it is now, given once.
        EXPECT_EQ(f.editor->cursorRects().size(), c.selectedAfter);
        // The second request must be answered without asking the handles again: a rebuild for 301
        // selected graphics would bring the count to 602, over the limit checked next.
        EXPECT_EQ(f.editor->cursorRects().size(), c.selectedAfter);
        EXPECT_LE(f.handle->cursorRectsGiven, all);
        // Once per graphic for each of its changes (a drag moves each graphic ten times), not
        // once per graphic for every graphic of the selection.
        EXPECT_LE(f.handleQueries, 30 * all);
    }
}

TEST(ZQCanvasEditorManyGraphics, ACoalescedChangeRedrawsTheOldAndTheNewSelection)
{
    ManyPens f;
    f.editor->setRecordsMarkedRects(true);
    f.lassoAroundAll();
    // Computed from the graphics themselves and kept, because the check after the Delete needs
    // this area when most of its pens are gone.
    const Rect whole = ZQCanvasEditor::drawingFrameOfUnionrect(f.editor->unionRectForGraphics(f.editor->selectedGraphics()));
    EXPECT_EQ(f.editor->unionRectOfSelectedGraphics(), whole);
    // Each pen the lasso took is drawn again with its outline and handles.
    {
        // Takes what the lasso recorded, so that the later call sees the rectangles of the Delete
        // alone.
        const auto rects = f.editor->takeMarkedRects();
        for (const auto& g : f.editor->selectedGraphics()) {
            // A single marked rectangle has to contain the whole reach of the pen; several that
            // cover it only together do not count.
            const Rect reach = ZQCanvasEditor::drawingFrameOfUnionrect(f.editor->unionRectForGraphics({g}));
            EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
                                    [&](const Rect& r) { return platform::containsRect(r, reach); }));
        }
    }

    // The Delete marks the selection it started from; the pens that stay refused keep theirs.
    const auto kept = f.p.page->contentGraphic()->subgraphics().front();
    f.delegate.answered.insert(TestDelegate::Op::ShouldDeleteGraphic);
    // Refuses only the first pen, so the Delete removes 300 of 301 and leaves a selection of one.
    f.delegate.shouldDelete = [&](ZQGraphic* g) { return g != kept.get(); };
    f.editor->keyDown(127);
    EXPECT_EQ(f.graphicCount(), 1u);
    ASSERT_EQ(f.editor->selectedGraphics().size(), 1u);
    EXPECT_EQ(f.editor->selectedGraphics().front(), kept);
    const Rect marked = ZQCanvasEditor::drawingFrameOfUnionrect(f.editor->unionRectForGraphics({kept}));
    // The editor's own union must have shrunk to the remaining pen, equal to one computed afresh.
    EXPECT_EQ(f.editor->unionRectOfSelectedGraphics(), marked);
    auto rects = f.editor->takeMarkedRects();
    const auto has = [&](const Rect& area) {
        return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return platform::containsRect(r, area); });
    };
    // The old area must be marked although its graphics have left the page, or their outlines and
    // handles would stay on screen.
    EXPECT_TRUE(has(whole));
    EXPECT_TRUE(has(marked));
    EXPECT_EQ(f.editor->cursorRects().size(), 1u);
}

TEST(ZQCanvasEditorManyGraphics, SelectionKeepsItsOrderThroughLettingGoAndSelectingAgain)
{
    ManyPens f;
    const auto g = f.p.page->contentGraphic()->subgraphics();
    // Selected out of page order on purpose, so that selection order and page order can be told
    // apart below.
    f.editor->setSelectedGraphics({g[3], g[1], g[2]});
    {
        // The inner block ends the batch before the final checks. Inside it the order goes from 3,
        // 1, 2 to 3, 2, then 3, 2, 1 and finally 2, 1: a graphic selected again joins at the end.
        ZQCanvasEditor::SelectionChanges changes(*f.editor);
        f.editor->unselectGraphic(g[1].get());
        // Queries made while the batch is open must already see the change.
        EXPECT_FALSE(f.editor->isGraphicSelected(g[1].get()));
        f.editor->selectGraphicByExtendingSelection(g[1].get(), true);
        f.editor->unselectGraphic(g[3].get());
    }
    EXPECT_EQ(f.editor->selectedGraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{g[2], g[1]}));
    // The same two graphics in page order, whatever order they were selected in.
    EXPECT_EQ(f.editor->orderedSelectedGraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{g[1], g[2]}));
    EXPECT_EQ(f.editor->selectedGraphic(), g[2].get());
}

// The oval on each graphic's top-left corner, counting how often it is drawn.
class CountingOvalHandle : public ZQBoxGraphicHandle {
public:
    int drawn = 0;
    Point anchor(const ZQGraphic& g) const override { return g.topLeft(); }
    void setAnchor(ZQGraphic& g, Point p) const override { g.setTopLeft(p); }
    Point draggedPoint(const ZQGraphic& g) const override { return g.topLeft(); }
    bool isCorner() const override { return true; }
    // Counts and then really draws through the base class, since the test also compares the
    // painted pixels.
    void drawInSquare(QPainter& painter, const platform::Rect& square) override
    {
        ++drawn;
        ZQBoxGraphicHandle::drawInSquare(painter, square);
    }
};

// The view's pixels painted through its paint event in the region (all of it when empty).
QImage painted(ZQCanvasEditor& editor, const QRegion& region = QRegion())
{
    QImage image(editor.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // QWidget::render puts the top left of the region's bounding box at the given offset. Passing
    // that same corner keeps each pixel at its own view coordinates, so images of different
    // regions can be compared point by point.
    const QPoint at = region.isEmpty() ? QPoint() : region.boundingRect().topLeft();
    editor.render(&image, at, region, QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(ZQCanvasEditorManyGraphics, APaintOfSomePartsDrawsTheHandlesInThoseParts)
{
    ManyPens f;
    auto ovals = std::make_shared<CountingOvalHandle>();
    // Replaces the fixture's counting handle before anything is selected, so the ovals are the
    // only handles drawn.
    f.delegate.handles = [&](ZQGraphic*) { return std::vector<std::shared_ptr<ZQGraphicHandle>>{ovals}; };
    f.selectAll();
    const QImage whole = painted(*f.editor);
    EXPECT_EQ(ovals->drawn, count + 1);

    // Two corners of the page: their bounding box is the whole page, their pens a few.
    ovals->drawn = 0;
    const QRegion corners = QRegion(0, 0, 70, 70) + QRegion(880, 520, 120, 80);
    const QImage parts = painted(*f.editor, corners);
    EXPECT_GT(ovals->drawn, 0);
    // Far below the 301 of a full paint, yet with room for handles that only touch the edge of a
    // part.
    EXPECT_LE(ovals->drawn, 12);
    int differing = 0;
    // Compares only inside the region, as the partial image is left transparent elsewhere.
    // QRect::right() and bottom() are the last pixel inside, hence the <= in the loops: a width of
    // 70 from 0 runs to 69.
    for (const QRect& r : corners)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                differing += whole.pixel(x, y) != parts.pixel(x, y);
    EXPECT_EQ(differing, 0);
}
