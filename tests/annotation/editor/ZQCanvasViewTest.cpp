/*
 * Checks how a page view places, scales, invalidates and paints one page, mostly through a shared
 * 200 by 100 view holding a 100 by 100 page. Most tests change the view or post a page
 * notification, then read back the rectangles the view recorded as needing a redraw. Taking those
 * rectangles also empties the record, so a test drains it before the step it wants to measure. The
 * drawing test instead paints into an image and inspects single pixels. Later assertions in a test
 * often depend on the scale, size or flags left by earlier ones.
 */
#include "annotation/editor/ZQCanvasView.h"

#include "tests/annotation/editor/PageFixture.h"

#include "platform/foundation/NotificationCenter.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillray;
using platform::makeRect;
using platform::Rect;

namespace {

struct ViewFixture : ::testing::Test {
    editortest::TestPage p{{100, 100}};
    ZQCanvasView view;
    ViewFixture()
    {
        view.resize(200, 100);
        view.setCanvas(p.page);
        view.setRecordsMarkedRects(true);
        // Discards anything recorded during setup, so each test starts with an empty list and can
        // assert that nothing was marked.
        view.takeMarkedRects();
    }
};

QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

} // namespace

TEST_F(ViewFixture, PageIsCentredUnlessSizesAreEqual)
{
    // The spare width is split evenly: (200 - 100) / 2 = 50. The heights match, so y stays 0.
    EXPECT_EQ(view.canvasFrame(), makeRect(50, 0, 100, 100));
    EXPECT_EQ(view.convertPointFromCanvas({10, 20}), (platform::Point{60, 20}));
    EXPECT_EQ(view.convertPointToCanvas({60, 20}), (platform::Point{10, 20}));
    view.resize(100, 100);
    EXPECT_EQ(view.canvasFrame(), makeRect(0, 0, 100, 100));
    view.resize(60, 100); // smaller: overflows both sides equally
    EXPECT_EQ(view.canvasFrame(), makeRect(-20, 0, 100, 100));
    view.resize(100, 100);
    view.setScale(2);
    // At scale 2 the page is 200 wide in a 100 wide view, so its origin is (100 - 200) / 2 = -50
    // on both axes.
    EXPECT_EQ(view.canvasFrame(), makeRect(-50, -50, 200, 200));
    // Converting to the page subtracts the frame origin and then divides by the scale, so a 20
    // unit square at the page corner becomes 10 units at 0, 0.
    EXPECT_EQ(view.transformRectToCanvas(makeRect(-50, -50, 20, 20)), makeRect(0, 0, 10, 10));
}

TEST_F(ViewFixture, SnapsToNearestGridCrossing)
{
    struct Case {
        platform::Point in, out;
    };
    // With a 10 by 10 grid, 14 goes down to 10 and 16 up to 20. Halfway values round away from
    // zero: 15 gives 20 and -15 gives -20.
    for (const Case& c : {Case{{14, 16}, {10, 20}}, Case{{15, 15}, {20, 20}},
                          Case{{-15, -4}, {-20, 0}}, Case{{0, 0}, {0, 0}}})
        EXPECT_EQ(view.snapsPointToGrid(c.in), c.out) << c.in;
}

TEST_F(ViewFixture, BadGridSizesAndZoomTagsAreRefused)
{
    // One bad dimension is enough to refuse the whole size, and the earlier grid stays.
    view.setGridSize({0, 10});
    view.setGridSize({10, -1});
    EXPECT_EQ(view.gridSize(), (platform::Size{10, 10}));
    view.setGridWidth(5);
    EXPECT_EQ(view.gridSize(), (platform::Size{5, 10}));
    // The ratio is a percentage, so 150 gives scale 1.5. Zero and negative values leave the scale
    // alone.
    view.zoomWithRatio(0);
    view.zoomWithRatio(-50);
    EXPECT_EQ(view.scale(), 1.0f);
    view.zoomWithRatio(150);
    EXPECT_EQ(view.scale(), 1.5f);
}

TEST_F(ViewFixture, SameOrLockedScaleMarksNothing)
{
    view.setScale(1.0f);
    EXPECT_TRUE(view.takeMarkedRects().empty());
    view.setLockScale(true);
    view.zoomIn();
    EXPECT_EQ(view.scale(), 1.0f);
    EXPECT_TRUE(view.takeMarkedRects().empty());
    EXPECT_FALSE(view.validateUserInterfaceItem(ZQUserInterfaceAction::ZoomIn));
    // The lock disables the zoom in action, yet zoom to fit still validates.
    EXPECT_TRUE(view.validateUserInterfaceItem(ZQUserInterfaceAction::ZoomToFit));
    view.setLockScale(false);
    view.zoomIn();
    EXPECT_FLOAT_EQ(view.scale(), 1.1f);
    const auto marked = view.takeMarkedRects();
    ASSERT_EQ(marked.size(), 2u); // the old and the new page frame
    EXPECT_EQ(marked[0], makeRect(50, 0, 100, 100));
    EXPECT_TRUE(view.forceDrawCanvas());
}

TEST(ZQCanvasView, ZoomToPageWidthOfWidthlessPageIsOne)
{
    editortest::TestPage p{{0, 100}};
    ZQCanvasView view;
    view.resize(300, 200);
    view.setCanvas(p.page);
    // Starting from 2 shows that a page without width resets the scale to 1 instead of leaving it
    // as it was.
    view.setScale(2);
    view.zoomToPageWidth();
    EXPECT_EQ(view.scale(), 1.0f);
    editortest::TestPage q{{150, 50}};
    view.setCanvas(q.page);
    // Fitting takes the smaller ratio: 300 / 150 = 2 against 200 / 50 = 4.
    view.zoomToFit();
    EXPECT_EQ(view.scale(), 2.0f);
}

TEST_F(ViewFixture, PageNotificationsMarkOnlyWhatLiesOnThePage)
{
    auto& center = platform::Services::get<platform::NotificationCenter>();
    // The rectangle is in page coordinates and lies wholly outside the 100 by 100 page, so it
    // neither marks the view nor requests a page redraw.
    center.post(ZQCanvas::InvalidateRectNotification, p.page.get(),
                {{ZQCanvas::InvalidRectKey, makeRect(200, 200, 10, 10)}});
    EXPECT_TRUE(view.takeMarkedRects().empty());
    EXPECT_FALSE(view.forceDrawCanvas());
    center.post(ZQCanvas::InvalidateRectNotification, p.page.get(), {}); // no rectangle
    EXPECT_TRUE(view.takeMarkedRects().empty());
    // The rectangle is clipped to the page, leaving 10 by 10 at 90, 90, then shifted by the frame
    // origin of 50 to x = 140.
    center.post(ZQCanvas::InvalidateRectNotification, p.page.get(),
                {{ZQCanvas::InvalidRectKey, makeRect(90, 90, 20, 20)}});
    EXPECT_EQ(view.takeMarkedRects(), std::vector<Rect>{makeRect(140, 90, 10, 10)});
    EXPECT_TRUE(view.forceDrawCanvas());
    // A graphic's change arrives through the page.
    auto g = p.add(makeRect(10, 10, 20, 20));
    // Drops whatever adding the graphic marked, so the next check sees only the move.
    view.takeMarkedRects();
    g->setFrameOrigin({30, 10});
    EXPECT_FALSE(view.takeMarkedRects().empty());
}

TEST_F(ViewFixture, SettingTheSamePagePostsNothing)
{
    int posted = 0;
    auto token = platform::Services::get<platform::NotificationCenter>().addObserver(
        ZQCanvas::DidChangeNotification, &view, [&](const platform::Notification&) { ++posted; });
    view.setCanvas(p.page);
    EXPECT_EQ(posted, 0);
    view.setCanvas(nullptr);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(view.canvasFrame(), Rect{});
}

TEST_F(ViewFixture, PendingStrokesAloneSkipThePage)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    platform::BezierPath stroke;
    stroke.moveTo({0, 50});
    stroke.lineTo({200, 50});
    stroke.setLineWidth(4);
    view.appendPendingPath(stroke, platform::Color::red());
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        view.drawRect(painter, view.bounds());
    }
    // Drawing consumes the pending strokes, so the second half has to append the stroke again.
    EXPECT_EQ(view.pendingPathCount(), 0u);
    EXPECT_EQ(pixel(image, 100, 50), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(pixel(image, 100, 10)), 0); // the page was not drawn
    EXPECT_EQ(qAlpha(pixel(image, 10, 10)), 0);  // nor the surround

    // After an invalidation the page is drawn over the strokes.
    view.appendPendingPath(stroke, platform::Color::red());
    p.page->setNeedsDisplayInRect(makeRect(0, 0, 100, 100));
    {
        QPainter painter(&image);
        view.drawRect(painter, view.bounds());
    }
    // The image was not cleared, so white here proves the page covered both the old red stroke and
    // the new one.
    EXPECT_EQ(pixel(image, 100, 50), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(image, 10, 10), platform::Color::lightGray().toQColor().rgb());
    // Drawing the page also clears the request to redraw it.
    EXPECT_FALSE(view.forceDrawCanvas());
}

TEST_F(ViewFixture, RenderingOptionsStack)
{
    view.saveRenderingOptions();
    view.setShouldAntialias(false);
    view.setImageInterpolation(1);
    view.restoreRenderingOptions();
    EXPECT_TRUE(view.shouldAntialias());
    EXPECT_EQ(view.imageInterpolation(), 0u);
    view.setShouldAntialias(false);
    view.restoreRenderingOptions(); // empty stack: unchanged
    EXPECT_FALSE(view.shouldAntialias());
}

TEST_F(ViewFixture, GridAndBackgroundChangesRedrawOnlyWhenTheyChange)
{
    // These three calls repeat the values already in force, so nothing is marked.
    view.setShowGrid(false);
    view.setGridColor(platform::Color::lightGray());
    view.setDrawsBackground(true);
    EXPECT_TRUE(view.takeMarkedRects().empty());
    view.setShowGrid(true);
    EXPECT_EQ(view.takeMarkedRects().size(), 1u);
    view.setGridColor(platform::Color::red());
    EXPECT_EQ(view.takeMarkedRects().size(), 1u);
}

TEST(ZQCanvasView, PdfOfPage)
{
    editortest::TestPage p{{50, 40}};
    const QByteArray pdf = ZQCanvasView::PDFDataOfCanvas(p.page);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(ZQCanvasView::PDFDataOfCanvas(nullptr).isEmpty());
}

TEST_F(ViewFixture, ManyRectsMarkTheDiagonalSquaresThatMeetTheVisibleRectangle)
{
    // The squares are 50 wide and step by 60. At height 130 the third, starting at 120, still
    // meets the view and is marked unclipped, while one at 180 would fall below it.
    view.resize(200, 130);
    view.show();
    view.takeMarkedRects();
    view.setNeedsDisplayInManyRects();
    const std::vector<Rect> squares{makeRect(0, 0, 50, 50), makeRect(60, 60, 50, 50), makeRect(120, 120, 50, 50)};
    EXPECT_EQ(view.takeMarkedRects(), squares);

    // The timer repeats every 0.1 s and belongs to the view.
    const auto timers = view.findChildren<QTimer*>().size();
    view.setNeedsDisplayInManyRectsWithTimer();
    std::vector<Rect> marked;
    // Each poll empties the record, so the rectangles are gathered across polls until two full
    // rounds of three have arrived, which shows that the timer repeats.
    EXPECT_TRUE(testsupport::waitFor([&] {
        for (const Rect& r : view.takeMarkedRects())
            marked.push_back(r);
        return marked.size() >= 2 * squares.size();
    }));
    EXPECT_EQ(std::vector<Rect>(marked.begin(), marked.begin() + 3), squares);
    EXPECT_EQ(view.findChildren<QTimer*>().size(), timers + 1);
}
