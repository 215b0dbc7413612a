// The selection tool: click routing, moving as one undo step, drag-out and its drop results.
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/editor/ZQGraphicPboard.h"

#include "annotation/model/ZQPenGraphic.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"
#include "platform/testing/FakeLinkOpener.h"

#include "tests/annotation/editor/ToolTestSupport.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillray;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

struct DoubleClickDelegate : ZQSelectionToolDelegate {
    std::vector<ZQGraphic*> asked;
    bool answers(Operation) const override { return true; }
    void selectionToolGraphicIsDoubleClickedInCanvasEditor(ZQSelectionTool&, ZQGraphic& g, ZQCanvasEditor&) override
    {
        asked.push_back(&g);
    }
};

struct SelectionFixture {
    editortest::TestPage page;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(page);
    tooltest::RecordingApplication app;
    std::shared_ptr<ZQSelectionTool> tool = std::make_shared<ZQSelectionTool>();
    std::shared_ptr<ZQScriptedEventSource> source = std::make_shared<ZQScriptedEventSource>();
    // What the drag-out carried, and what the drop answers.
    int drags = 0;
    QByteArray archives, pointers;
    ZQSelectionTool::DragOperation dropResult = ZQSelectionTool::DragOperation::Copy;

    SelectionFixture()
    {
        tool->setDragPerformer([this](ZQCanvasEditor&, QMimeData* mime, const QPixmap&, QPoint) {
            ++drags;
            archives = mime->data(ZQGraphicPboardType);
            pointers = mime->data(ZQGraphicPointerPboardType);
            return dropResult;
        });
    }
    std::shared_ptr<ZQGraphic> add(const Rect& frame) { return page.add<ZQGraphic>(frame); }
    void press(Point p, std::uint32_t modifiers = 0, int clicks = 1)
    {
        tooltest::runGesture(*editor, tool, source, editortest::press(p.x, p.y, modifiers, clicks));
    }
    std::vector<ZQGraphic*> selection() const
    {
        std::vector<ZQGraphic*> out;
        for (const auto& g : editor->selectedGraphics())
            out.push_back(g.get());
        return out;
    }
};

} // namespace

TEST(ZQSelectionTool, ClickRouting)
{
    SelectionFixture f;
    auto a = f.add(makeRect(10, 10, 40, 40));
    auto b = f.add(makeRect(100, 10, 40, 40));
    auto pen = f.page.add<ZQPenGraphic>(makeRect(200, 100, 1, 1));
    pen->setStrokeWidth(2);
    platform::BezierPath diagonal;
    diagonal.moveTo({200, 100});
    diagonal.lineTo({300, 200});
    pen->updateWithPath(diagonal);
    f.page.settle();
    const Point offStroke{290, 110}; // in the stroke's box, far from the stroke itself

    f.source->up(20, 20);
    f.press({20, 20});
    EXPECT_EQ(f.selection(), (std::vector<ZQGraphic*>{a.get()}));

    f.source->up(110, 20);
    f.press({110, 20}, ZQShiftKeyMask);
    EXPECT_EQ(f.selection(), (std::vector<ZQGraphic*>{a.get(), b.get()}));

    f.source->up(20, 20);
    f.press({20, 20}, ZQCommandKeyMask);
    EXPECT_EQ(f.selection(), (std::vector<ZQGraphic*>{b.get()}));

    // Unselected, the stroke needs its own hit test: the press falls through to the page.
    f.source->up(offStroke.x, offStroke.y);
    f.press(offStroke, ZQShiftKeyMask);
    EXPECT_TRUE(f.selection().empty());

    // Selected, anywhere in its bounding path keeps the whole selection.
    f.editor->setSelectedGraphics({b, pen});
    f.source->up(offStroke.x, offStroke.y);
    f.press(offStroke);
    EXPECT_EQ(f.selection(), (std::vector<ZQGraphic*>{b.get(), pen.get()}));

    // Empty canvas: the selection goes and the lasso takes the rest of the gesture.
    f.source->drag(390, 290);
    f.source->up(390, 290);
    f.press({380, 280});
    EXPECT_TRUE(f.selection().empty());
    EXPECT_TRUE(f.source->remaining().empty());
    EXPECT_EQ(f.app.gates.back(), true);
}

TEST(ZQSelectionTool, MoveIsOneUndoStepAndSnapsTheLeadingGraphic)
{
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid 10" : "no grid");
        SelectionFixture f;
        f.editor->setSnapsToGrid(grid);
        auto a = f.add(makeRect(10, 10, 40, 40));
        auto b = f.add(makeRect(103, 17, 40, 40));
        f.editor->setSelectedGraphics({a, b});
        const Rect a0 = a->frame(), b0 = b->frame();
        f.source->drag(25, 25);
        f.source->drag(40, 30);
        f.source->drag(50, 40);
        f.source->up(50, 40);
        f.press({20, 20});

        const float dx = a->frame().origin.x - a0.origin.x, dy = a->frame().origin.y - a0.origin.y;
        if (grid) {
            EXPECT_NEAR(std::fmod(a->drawingFrameInCanvas().origin.x, 10.0f), 0, 1e-3);
            EXPECT_NEAR(std::fmod(a->drawingFrameInCanvas().origin.y, 10.0f), 0, 1e-3);
        } else {
            EXPECT_NEAR(dx, 30, 1e-3);
            EXPECT_NEAR(dy, 20, 1e-3);
        }
        EXPECT_NEAR(b->frame().origin.x - b0.origin.x, dx, 1e-3);
        EXPECT_NEAR(b->frame().origin.y - b0.origin.y, dy, 1e-3);
        EXPECT_FALSE(f.tool->isTracking());
        EXPECT_EQ(f.editor->savedRenderingOptionsCount(), 0u);
        // NO for every drag, YES at the end.
        EXPECT_EQ(f.app.gates, (std::vector<bool>{false, false, false, true}));

        f.page.endEvent();
        EXPECT_EQ(f.page.undo->undoStepCount(), 1u);
        f.page.undo->undo();
        EXPECT_EQ(a->frame(), a0);
        EXPECT_EQ(b->frame(), b0);
    }
}

TEST(ZQSelectionTool, LeavingTheCanvasPutsBackAndDragsOut)
{
    for (auto result : {ZQSelectionTool::DragOperation::Move, ZQSelectionTool::DragOperation::Copy}) {
        const bool move = result == ZQSelectionTool::DragOperation::Move;
        SCOPED_TRACE(move ? "move" : "copy");
        SelectionFixture f;
        f.dropResult = result;
        auto a = f.add(makeRect(10, 10, 40, 40));
        auto b = f.add(makeRect(100, 10, 40, 40));
        f.editor->setSelectedGraphics({b, a});
        const Rect a0 = a->frame(), b0 = b->frame();
        f.source->drag(50, 50);
        f.source->drag(900, 50); // outside the canvas frame
        f.source->up(900, 50);
        f.press({20, 20});

        ASSERT_EQ(f.drags, 1);
        // Two archives (back to front), two 4-byte ids that are not addresses.
        const auto archives = platform::parsePropertyList(f.archives.toStdString());
        ASSERT_TRUE(archives.ok()) << archives.error;
        ASSERT_EQ(archives.value.array().size(), 2u);
        for (const auto& item : archives.value.array()) {
            const std::string xml(item.data().begin(), item.data().end());
            EXPECT_NE(xml.find("zqi_"), std::string::npos) << xml.substr(0, 200);
        }
        const auto ids = platform::parsePropertyList(f.pointers.toStdString());
        ASSERT_TRUE(ids.ok());
        ASSERT_EQ(ids.value.array().size(), 2u);
        EXPECT_EQ(ids.value.array()[0].data().size(), 4u);
        EXPECT_EQ(f.app.gates.back(), true);

        if (move) {
            EXPECT_EQ(f.page.page->contentGraphic()->subgraphicCount(), 0u);
            f.page.endEvent();
            f.page.undo->undo();
            ASSERT_EQ(f.page.page->contentGraphic()->subgraphicCount(), 2u);
        } else {
            EXPECT_EQ(f.page.page->contentGraphic()->subgraphicCount(), 2u);
        }
        EXPECT_EQ(a->frame(), a0);
        EXPECT_EQ(b->frame(), b0);
    }
}

TEST(ZQSelectionTool, AltDragDragsOutAtOnceWithoutPuttingBack)
{
    SelectionFixture f;
    auto a = f.add(makeRect(10, 10, 40, 40));
    f.source->drag(50, 40);
    f.source->drag(60, 40, ZQOptionKeyMask);
    f.source->drag(70, 40);
    f.source->up(70, 40);
    f.press({20, 20});
    EXPECT_EQ(f.drags, 1);
    EXPECT_NEAR(a->frame().origin.x, 40, 1e-3); // moved by the first drag, not put back
    EXPECT_EQ(f.source->remaining().size(), 2u);
    EXPECT_EQ(f.app.gates.back(), true);
}

TEST(ZQSelectionTool, DoubleClickAsksTheDelegateAndStartsNoLoop)
{
    SelectionFixture f;
    DoubleClickDelegate delegate;
    f.tool->setDelegate(&delegate);
    auto a = f.add(makeRect(10, 10, 40, 40));
    f.source->drag(50, 40);
    f.source->up(50, 40);
    f.press({20, 20}, 0, 2);
    EXPECT_EQ(delegate.asked, (std::vector<ZQGraphic*>{a.get()}));
    EXPECT_EQ(f.source->remaining().size(), 2u);
    // Later drags that reach the tool move the graphic.
    f.tool->canvasEditorMouseDragged(*f.editor, ZQEvent::make(ZQEventType::LeftMouseDragged, QPointF(50, 40)));
    f.tool->canvasEditorMouseUp(*f.editor, ZQEvent::make(ZQEventType::LeftMouseUp, QPointF(50, 40)));
    EXPECT_NEAR(a->frame().origin.x, 40, 1e-3);
}

TEST(ZQSelectionTool, GroupGraphicsForTheDragImage)
{
    EXPECT_EQ(ZQSelectionTool::groupGraphics({}), nullptr);
    auto a = ZQGraphic::create<ZQGraphic>(makeRect(10, 10, 20, 20));
    auto b = ZQGraphic::create<ZQGraphic>(makeRect(50, 40, 10, 10));
    const Rect expected = platform::unionRect(a->drawingFrameInCanvas(), b->drawingFrameInCanvas());
    auto container = ZQSelectionTool::groupGraphics({a, b});
    ASSERT_TRUE(container);
    EXPECT_EQ(container->frame(), expected);
    EXPECT_TRUE(container->keepsAspectRatio());
    ASSERT_EQ(container->subgraphicCount(), 2u);
    EXPECT_EQ(a->frame().origin, (Point{10 - expected.origin.x, 10 - expected.origin.y}));
    EXPECT_EQ(b->frame().origin, (Point{50 - expected.origin.x, 40 - expected.origin.y}));
}

TEST(ZQSelectionTool, EachPressSetsThePastePoint)
{
    SelectionFixture f;
    auto a = f.add(makeRect(10, 10, 40, 40));
    f.press({250, 120}); // empty canvas: the lasso
    EXPECT_EQ(f.editor->currentPointForPaste(), (Point{250, 120}));
    f.source->up(30, 25);
    f.press({30, 25}); // on the graphic
    EXPECT_EQ(f.editor->currentPointForPaste(), (Point{30, 25}));
}

TEST(ZQSelectionTool, PendingOpenURLOpensWebAndMailLinksOnlyAndADoubleClickDropsIt)
{
    platform::testing::FakeLinkOpener opener;
    platform::Services::Override<platform::LinkOpener> useOpener(opener);
    struct Case {
        const char* url;
        bool opened;
    };
    for (const Case& c : {Case{"https://example.org/a", true}, Case{"http://example.org", true},
                          Case{"mailto:someone@example.org", true}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"", false}}) {
        SCOPED_TRACE(c.url);
        opener.opened.clear();
        SelectionFixture f;
        auto a = f.add(makeRect(10, 10, 40, 40));
        a->setURL(QUrl(QString::fromUtf8(c.url)));
        f.tool->scheduleOpenURL(a, 0);
        ASSERT_TRUE(f.tool->hasPendingOpenURL());
        testsupport::waitFor([&] { return !f.tool->hasPendingOpenURL(); });
        EXPECT_EQ(opener.opened.size(), c.opened ? 1u : 0u);
    }

    opener.opened.clear();
    SelectionFixture f;
    auto a = f.add(makeRect(10, 10, 40, 40));
    a->setURL(QUrl("https://example.org"));
    f.tool->scheduleOpenURL(a, 50);
    f.press({20, 20}, 0, 2);
    EXPECT_FALSE(f.tool->hasPendingOpenURL());
    testsupport::waitFor([] { return false; }, 120); // past the timer's time
    EXPECT_TRUE(opener.opened.empty());
}

TEST(ZQSelectionTool, APlainClickOnALinkIconOpensTheLinkOnceNoSecondClickCanFollow)
{
    platform::testing::FakeLinkOpener opener;
    platform::Services::Override<platform::LinkOpener> useOpener(opener);
    struct Case {
        const char* name;
        bool onIcon;
        bool byIcon; // the graphic opens its link by a click on the icon
        bool movable;
        float drags; // how far the pointer goes while pressed
        std::uint32_t modifiers;
        bool opens;
    };
    const Case cases[] = {
        {"a click on the icon", true, true, true, 0, 0, true},
        {"a shaking click on the icon", true, true, true, 2, 0, true},
        {"a click on a graphic that cannot move", true, true, false, 0, 0, true},
        {"a click beside the icon", false, true, true, 0, 0, false},
        {"a graphic that does not open by its icon", true, false, true, 0, 0, false},
        {"a drag from the icon", true, true, true, 36, 0, false},
        {"a Shift-click", true, true, true, 0, ZQShiftKeyMask, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener.opened.clear();
        SelectionFixture f;
        auto g = f.add(makeRect(10, 10, 100, 60));
        g->setURL(QUrl("https://example.org/page"));
        g->setOpenURLByClickIcon(c.byIcon);
        g->setMovable(c.movable);
        const Rect icon = g->URLCornerIconRect();
        ASSERT_GT(icon.size.width, 0);
        const Point at = c.onIcon ? Point{10 + platform::midX(icon), 10 + platform::midY(icon)} : Point{90, 20};
        if (c.drags > 0)
            f.source->drag(at.x + c.drags * 0.6f, at.y - c.drags * 0.8f);
        f.source->up(at.x + c.drags * 0.6f, at.y - c.drags * 0.8f);
        f.press(at, c.modifiers);
        if (!c.opens) {
            EXPECT_FALSE(f.tool->hasPendingOpenURL());
            continue;
        }
        EXPECT_TRUE(f.tool->hasPendingOpenURL());
        EXPECT_TRUE(opener.opened.empty()) << "not before a second click could come";
        EXPECT_TRUE(testsupport::waitFor([&] { return !opener.opened.empty(); }, 3000));
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened.front(), QUrl("https://example.org/page"));
    }

    // The second click of a double click drops the open.
    opener.opened.clear();
    SelectionFixture f;
    auto g = f.add(makeRect(10, 10, 100, 60));
    g->setURL(QUrl("https://example.org/page"));
    const Rect icon = g->URLCornerIconRect();
    const Point at{10 + platform::midX(icon), 10 + platform::midY(icon)};
    f.source->up(at.x, at.y);
    f.press(at);
    ASSERT_TRUE(f.tool->hasPendingOpenURL());
    f.source->up(at.x, at.y);
    f.press(at, 0, 2);
    EXPECT_FALSE(f.tool->hasPendingOpenURL());
    EXPECT_TRUE(opener.opened.empty());
}
