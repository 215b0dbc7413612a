// Whole-selection handles: squares on the union rectangle, resizing every selected graphic by
// the pointer's travel, deletion, the closed per-graphic operations.
#include "annotation/app/UWGraphicHandle.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQScriptedEventSource.h"
#include "annotation/model/ZQRectGraphic.h"

#include "platform/foundation/ProgrammingError.h"

#include "tests/annotation/editor/EditorTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quillray;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

// Members are built in this order: the page has to exist before the editor that shows it and the
// graphics added to it. View and canvas points coincide, so frames can be compared with view
// rectangles directly. The two graphics lie apart, a from (100, 50) to (140, 80) and b from (200,
// 120) to (220, 180).
struct SelectionFixture {
    editortest::TestPage page;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(page);
    std::shared_ptr<ZQGraphic> a = page.add<ZQRectGraphic>(makeRect(100, 50, 40, 30));
    std::shared_ptr<ZQGraphic> b = page.add<ZQRectGraphic>(makeRect(200, 120, 20, 60));
    ZQScriptedEventSource source;
};

Point centre(const Rect& r)
{
    return Point{platform::midX(r), platform::midY(r)};
}

} // namespace

TEST(UWGraphicHandle, SquaresSitOnTheUnionRectangleOfTheSelection)
{
    SelectionFixture f;
    f.editor->setSelectedGraphics({f.a});
    // The centres are worked out from the drawing frame, not the frame, moved 2 outwards on each
    // side. A drawing frame of (100, 50, 40, 30) would give x0 = 98, x1 = 142 and mx = 120, and y0
    // = 48, y1 = 82 and my = 65.
    const Rect d = f.a->drawingFrame();
    const float x0 = d.origin.x - 2, y0 = d.origin.y - 2;
    const float x1 = platform::maxX(d) + 2, y1 = platform::maxY(d) + 2;
    const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    struct Case {
        // Does not own the handle: the table relies on the shared instances living on after the
        // accessor's result is gone.
        UWGraphicHandle* handle;
        Point expected;
    };
    const Case cases[] = {
        {UWTopLeftGraphicHandle::sharedTopLeftGraphicHandle().get(), {x0, y0}},
        {UWBottomLeftGraphicHandle::sharedBottomLeftGraphicHandle().get(), {x0, y1}},
        {UWBottomRightGraphicHandle::sharedBottomRightGraphicHandle().get(), {x1, y1}},
        {UWCenterLeftGraphicHandle::sharedCenterLeftGraphicHandle().get(), {x0, my}},
        {UWCenterBottomGraphicHandle::sharedCenterBottomGraphicHandle().get(), {mx, y1}},
        {UWCenterRightGraphicHandle::sharedCenterRightGraphicHandle().get(), {x1, my}},
        {UWTopRightGraphicHandle::sharedTopRightGraphicHandle().get(), {x1, y0}},
        {UWCenterTopGraphicHandle::sharedCenterTopGraphicHandle().get(), {mx, y0}},
    };
    for (const Case& c : cases) {
        const Rect r = c.handle->handleRectInView(*f.editor);
        EXPECT_EQ(r.size, (platform::Size{12, 12}));
        EXPECT_FLOAT_EQ(platform::midX(r), c.expected.x);
        EXPECT_FLOAT_EQ(platform::midY(r), c.expected.y);
        // The square takes in its origin but not its far corner: one centred on (98, 48) starts at
        // (92, 42), which hits, and ends at (104, 54), which misses.
        EXPECT_TRUE(c.handle->hitTestInView(r.origin, *f.editor));
        EXPECT_FALSE(c.handle->hitTestInView(Point{platform::maxX(r), platform::maxY(r)}, *f.editor));
    }
    // Two graphics: the rectangle encloses both.
    f.editor->setSelectedGraphics({f.a, f.b});
    // The graphic b reaches further right and down than a, so it alone decides this corner; a
    // square still placed by a would be caught.
    const Rect both = UWBottomRightGraphicHandle::sharedBottomRightGraphicHandle()->handleRectInView(*f.editor);
    EXPECT_FLOAT_EQ(platform::midX(both), platform::maxX(f.b->drawingFrame()) + 2);
    EXPECT_FLOAT_EQ(platform::midY(both), platform::maxY(f.b->drawingFrame()) + 2);
}

TEST(UWGraphicHandle, ResizeAddsThePointerTravelToTheSameFramePointOfEveryGraphic)
{
    SelectionFixture f;
    f.editor->setSelectedGraphics({f.a, f.b});
    auto& handle = *UWBottomRightGraphicHandle::sharedBottomRightGraphicHandle();
    const Point start = centre(handle.handleRectInView(*f.editor));
    // The events are queued before tracking starts, because the handle takes them from the source
    // while it tracks. Both points are measured from the press, so the total travel is (10, 5): a
    // grows from 40 x 30 to 50 x 35, and adding up both offsets would wrongly give a width of 54.
    f.source.drag(start.x + 4, start.y + 2);
    f.source.drag(start.x + 10, start.y + 5);
    f.source.up(start.x + 10, start.y + 5);
    handle.trackMouseInViewWithEventSource(editortest::press(start.x, start.y), *f.editor, &f.source);
    EXPECT_EQ(f.a->frame(), makeRect(100, 50, 50, 35));
    EXPECT_EQ(f.b->frame(), makeRect(200, 120, 30, 65));

    // The top-left handle moves the frames' top-left corners by the same travel.
    auto& topLeft = *UWTopLeftGraphicHandle::sharedTopLeftGraphicHandle();
    f.source.drag(7, 3); // from the press at (10, 10): (-3, -7)
    f.source.up(7, 3);
    // Starts from the frames the first drag left. The left edge of a goes from 100 to 97 and its
    // width from 50 to 53, its top from 50 to 43 and its height from 35 to 42, so the bottom right
    // corner stays at (150, 85). The press at (10, 10) is off the handle: tracking only uses it as
    // the start of the travel.
    topLeft.trackMouseInViewWithEventSource(editortest::press(10, 10), *f.editor, &f.source);
    EXPECT_EQ(f.a->frame(), makeRect(97, 43, 53, 42));
    EXPECT_EQ(f.b->frame(), makeRect(197, 113, 33, 72));
}

TEST(UWGraphicHandle, TopRightDeletesTheSelectionAndCenterTopDoesNothing)
{
    SelectionFixture f;
    f.editor->setSelectedGraphics({f.a});
    // Queued for a handle that should ignore them; a resize by this travel would change the frame
    // of a.
    f.source.drag(300, 300);
    f.source.up(300, 300);
    UWCenterTopGraphicHandle::sharedCenterTopGraphicHandle()->trackMouseInViewWithEventSource(
        editortest::press(10, 10), *f.editor, &f.source);
    EXPECT_EQ(f.a->frame(), makeRect(100, 50, 40, 30));
    EXPECT_EQ(f.source.remaining().size(), 2u); // it asked for nothing

    UWTopRightGraphicHandle::sharedTopRightGraphicHandle()->trackMouseInViewWithEventSource(
        editortest::press(10, 10), *f.editor, &f.source);
    EXPECT_TRUE(f.editor->selectedGraphics().empty());
    // Two graphics were on the page and only a was selected, so b is the one left.
    EXPECT_EQ(f.page.page->contentGraphic()->subgraphics().size(), 1u);
}

TEST(UWGraphicHandle, PerGraphicOperationsAreProgrammingErrors)
{
    SelectionFixture f;
    auto& handle = *UWTopLeftGraphicHandle::sharedTopLeftGraphicHandle();
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Passes only if the call throws a ProgrammingError with this message. The rfind from position
    // 0 is a prefix test: the error has to come from a source file whose name starts with
    // UWGraphicHandle.
    const auto expectError = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const platform::ProgrammingError& e) {
            EXPECT_EQ(e.message(), "use UWGraphicHandle instead");
            EXPECT_EQ(e.sourceFile().rfind("UWGraphicHandle", 0), 0u) << e.sourceFile();
        }
    };
    // The calls go through the base type, as from code that knows only ZQGraphicHandle, and must
    // still end in the errors of UWGraphicHandle.
    ZQGraphicHandle& base = handle;
    expectError([&] { base.handleRectInViewForGraphic(*f.editor, *f.a); });
    expectError([&] { base.hitTestInViewForGraphic(Point{}, *f.editor, *f.a); });
    expectError([&] { base.drawInViewForGraphic(painter, *f.editor, *f.a); });
    expectError([&] { base.trackMouseInViewForGraphicWithEventSource(editortest::press(0, 0), *f.editor, *f.a, &f.source); });
    expectError([&] { base.setNeedsDisplayInViewForGraphic(*f.editor, *f.a); });
    expectError([&] { base.resetCursorRectsInViewForGraphic(*f.editor, *f.a); });
}

TEST(UWGraphicHandle, DrawsABlackSquare)
{
    SelectionFixture f;
    f.editor->setSelectedGraphics({f.a});
    auto& handle = *UWTopLeftGraphicHandle::sharedTopLeftGraphicHandle();
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter is destroyed at the end of this block, so painting is finished before the
        // pixels are read.
        QPainter painter(&image);
        handle.drawInView(painter, *f.editor);
    }
    const Point c = centre(handle.handleRectInView(*f.editor));
    EXPECT_EQ(image.pixelColor(int(c.x), int(c.y)), QColor(Qt::black));
    // The square reaches 6 from its centre, so a point 20 further right and down is outside it.
    // That point falls within the selected graphic, so this also shows that the handle draws only
    // itself.
    EXPECT_EQ(image.pixelColor(int(c.x) + 20, int(c.y) + 20).alpha(), 0);
}
