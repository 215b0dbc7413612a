// The page: defaults, notifications, thumbnail, background layout, size and shade, coding.
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;
using quillray::ZQCanvas;
using quillray::ZQGraphic;
using namespace coretest;

// The undo manager is attached after creation, and setting up the page and its root graphic must
// leave nothing to undo. The title has a default text, while the identifier starts out absent.
TEST(ZQCanvas, NewPageDefaults)
{
    PageFixture f;
    auto page = ZQCanvas::create(Size{800, 600});
    page->setUndoManager(f.undo);
    EXPECT_EQ(page->title(), "Untitled");
    EXPECT_EQ(page->backgroundMode(), 0);
    EXPECT_EQ(page->shadeRect(), Rect{});
    EXPECT_EQ(page->shadeOpacity(), 1.0f);
    EXPECT_TRUE(page->isUpdateEnabled());
    EXPECT_TRUE(page->purgeThumbnailOnInvalidate());
    EXPECT_EQ(page->backgroundColor(), Color::white());
    EXPECT_FALSE(page->identifier());
    EXPECT_EQ(page->contentGraphic()->frame(), makeRect(0, 0, 800, 600));
    // The root graphic points back at its page from the start, without a separate attach step.
    EXPECT_EQ(page->contentGraphic()->canvas(), page.get());
    EXPECT_FALSE(f.undo->canUndo());
}

TEST(ZQCanvas, InvalidateGraphicPostsTwoNotifications)
{
    PageFixture f;
    auto g = f.add(makeRect(0, 0, 10, 10));
    // The log starts after the graphic is added, so notifications from the insertion do not count.
    NotificationLog log;
    f.page->invalidateGraphic(g.get());
    // Two notifications describe the invalidation, one sent by the page and one by the graphic
    // itself. The third comes from dropping the thumbnail, which happens on invalidation by
    // default. The assertion guards the indexing below.
    ASSERT_EQ(log.seen.size(), 3u);
    EXPECT_EQ(log.seen[0].name, ZQCanvas::InvalidateGraphicNotification);
    EXPECT_EQ(log.seen[0].sender, f.page.get());
    EXPECT_EQ(*log.seen[0].get<ZQGraphic*>(ZQCanvas::GraphicKey), g.get());
    EXPECT_FALSE(log.seen[0].has(ZQCanvas::InvalidRectKey));
    EXPECT_EQ(log.seen[1].name, ZQCanvas::GraphicInvalidateNotification);
    EXPECT_EQ(log.seen[1].sender, g.get());
    EXPECT_EQ(log.seen[2].name, ZQCanvas::ThumbnailDidChangeNotification) << "purging is on";
    log.clear();
    f.page->invalidateGraphicWithRect(g.get(), makeRect(1, 2, 3, 4));
    // The rectangle key is present in this variant, where the plain call above left it out.
    EXPECT_EQ(*log.seen[0].get<Rect>(ZQCanvas::InvalidRectKey), makeRect(1, 2, 3, 4));
}

TEST(ZQCanvas, WithUpdatesOffOnlySetNeedsDisplayPosts)
{
    PageFixture f;
    auto g = f.add(makeRect(0, 0, 10, 10));
    (void)f.page->thumbnail();
    // The thumbnail was rendered just before this, so the later check can show that invalidation
    // leaves it cached while updates are off.
    f.page->disableUpdate();
    NotificationLog log;
    f.page->invalidateGraphicWithRect(g.get(), makeRect(0, 0, 5, 5));
    g->setOpacity(0.5f);
    EXPECT_TRUE(log.seen.empty());
    EXPECT_TRUE(f.page->hasThumbnail());
    f.page->setNeedsDisplayInRect(makeRect(0, 0, 5, 5));
    // An empty rectangle posts nothing, which is why the count below is one and not two.
    f.page->setNeedsDisplayInRect(Rect{});
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].name, ZQCanvas::InvalidateRectNotification);
    EXPECT_EQ(*log.seen[0].get<Rect>(ZQCanvas::InvalidRectKey), makeRect(0, 0, 5, 5));
}

// No thumbnail is requested in this test before the purge, yet the purge still posts its
// notification, and the observer of "thumbnail" is called twice for that single purge.
TEST(ZQCanvas, PurgeWithoutThumbnailStillPostsAndAnnounces)
{
    PageFixture f;
    std::vector<std::string> heard;
    // The callback writes to heard by reference. Because heard is declared before the token, it is
    // destroyed after it.
    auto token = f.page->keyValueAnnouncer().addObserver("thumbnail", [&](std::string_view k, auto) {
        heard.emplace_back(k);
    });
    NotificationLog log;
    f.page->purgeThumbnail();
    EXPECT_EQ(log.names(), (std::vector<std::string>{ZQCanvas::ThumbnailDidChangeNotification}));
    EXPECT_EQ(heard.size(), 2u);
}

// The longer side becomes 128 and the other keeps the ratio: 1024 by 768 gives 768 * 128 / 1024 =
// 96. Small pages are enlarged, as 64 by 64 shows. A zero or infinite side gives an image of size
// 0 by 0.
TEST(ZQCanvas, ThumbnailSizes)
{
    struct Case {
        Size page;
        int w, h;
    };
    for (const Case& c : {Case{{256, 64}, 128, 32}, Case{{64, 64}, 128, 128}, Case{{1024, 768}, 128, 96},
                          Case{{0, 500}, 0, 0}, Case{{500, 0}, 0, 0}, Case{{INFINITY, 5}, 0, 0}}) {
        auto page = ZQCanvas::create(c.page);
        const QImage t = page->thumbnail();
        EXPECT_EQ(t.width(), c.w) << c.page.width << " x " << c.page.height;
        EXPECT_EQ(t.height(), c.h);
    }
}

TEST(ZQCanvas, ThumbnailShowsThePageAndIsCachedUntilPurged)
{
    auto page = ZQCanvas::create(Size{256, 256});
    auto g = ZQGraphic::create(makeRect(0, 0, 128, 256));
    g->setDrawsStroke(false);
    g->setBackgroundColor(Color::red());
    g->setDrawsBackground(true);
    page->contentGraphic()->addSubgraphic(g);
    const QImage t = page->thumbnail();
    // The 256-unit page is drawn at half scale, so the 128-unit-wide graphic covers thumbnail
    // columns 0 to 63. Column 10 falls in it, and column 100 stands for page x 200, which shows
    // the white page.
    EXPECT_EQ(QColor(t.pixel(10, 64)), QColor(Qt::red));
    EXPECT_EQ(QColor(t.pixel(100, 64)), QColor(Qt::white));
    // Equal cache keys mean that the second call returned the stored image and did not render a
    // new one.
    EXPECT_EQ(page->thumbnail().cacheKey(), t.cacheKey());
    g->setOpacity(0.5f); // an announced invalidation purges
    EXPECT_FALSE(page->hasThumbnail());
}

TEST(ZQCanvas, BackgroundImageRectangles)
{
    using R = std::vector<Rect>;
    // Mode 2 keeps the image's proportions and centres it. Here 400 by 100 grows by 2.5 to 1000 by
    // 250, leaving (800 - 250) / 2 = 275 above it. The tall image in the next case is matched to
    // the page height instead: 100 by 400 doubles to 200 by 800, at x 400.
    EXPECT_EQ(ZQCanvas::backgroundImageRects(2, {1000, 800}, {400, 100}), R{makeRect(0, 275, 1000, 250)});
    EXPECT_EQ(ZQCanvas::backgroundImageRects(2, {1000, 800}, {100, 400}), R{makeRect(400, 0, 200, 800)});
    // At the full page width this image would need a height of 150 on a page 100 high; the
    // expected result is the page rectangle itself.
    EXPECT_EQ(ZQCanvas::backgroundImageRects(2, {300, 100}, {200, 100}), R{makeRect(0, 0, 300, 100)});
    // Mode -1 places the image at its own size in the origin corner, mode 0 stretches it over the
    // page, and mode 1 centres it unscaled: (300 - 20) / 2 = 140 and (100 - 10) / 2 = 45.
    EXPECT_EQ(ZQCanvas::backgroundImageRects(-1, {300, 100}, {20, 10}), R{makeRect(0, 0, 20, 10)});
    EXPECT_EQ(ZQCanvas::backgroundImageRects(0, {300, 100}, {20, 10}), R{makeRect(0, 0, 300, 100)});
    EXPECT_EQ(ZQCanvas::backgroundImageRects(1, {300, 100}, {20, 10}), R{makeRect(140, 45, 20, 10)});
    const R tiles = ZQCanvas::backgroundImageRects(3, {1000, 800}, {300, 300});
    ASSERT_EQ(tiles.size(), 12u) << "4 columns in each of 3 rows";
    // Tiles are not clipped to the page: the last one starts at (900, 600) and runs on to (1200,
    // 900).
    EXPECT_EQ(tiles.back(), makeRect(900, 600, 300, 300));
    // An image without width or height cannot advance from one tile to the next, so it must give
    // no tiles.
    EXPECT_TRUE(ZQCanvas::backgroundImageRects(3, {1000, 800}, {0, 300}).empty());
    EXPECT_TRUE(ZQCanvas::backgroundImageRects(3, {1000, 800}, {300, 0}).empty());
    EXPECT_TRUE(ZQCanvas::backgroundImageRects(7, {1000, 800}, {300, 300}).empty());
}

TEST(ZQCanvas, SetSizeIsOneStepAndTheShadeFollowsThePageEdges)
{
    PageFixture f;
    auto page = ZQCanvas::create(Size{800, 600});
    page->setUndoManager(f.undo);
    // The shade's right and lower edges lie on the page edges, 100 + 700 = 800 and 0 + 600 = 600.
    // When the page grows they move with it while the left edge stays, so the new width is 1024 -
    // 100 = 924.
    page->setShadeRect(makeRect(100, 0, 700, 600));
    NotificationLog log;
    page->setSize(Size{1024, 768});
    EXPECT_EQ(page->shadeRect(), makeRect(100, 0, 924, 768));
    EXPECT_EQ(page->contentGraphic()->frame(), makeRect(0, 0, 1024, 768));
    EXPECT_EQ(log.namesStartingWith("ZQCanvasSize").size(), 1u);
    f.endEvent();
    // The page size and the root graphic's frame change together and must come back with a single
    // undo.
    EXPECT_EQ(f.undo->undoStepCount(), 1u);
    EXPECT_EQ(f.undo->undoActionName(), "Resize Canvas");
    f.undo->undo();
    EXPECT_EQ(page->size(), (Size{800, 600}));
    EXPECT_EQ(page->contentGraphic()->frame().size, (Size{800, 600}));
    // Undoing goes through a size change that posts as well, which brings the count to two.
    EXPECT_EQ(log.namesStartingWith("ZQCanvasSize").size(), 2u);

    // This shade touches neither the right nor the lower page edge, so the resize leaves it as it
    // is.
    page->setShadeRect(makeRect(0, 0, 500, 500));
    page->setSize(Size{1024, 768});
    EXPECT_EQ(page->shadeRect(), makeRect(0, 0, 500, 500));
    // Negative and NaN sizes are ignored, and the page keeps its last valid size.
    page->setSize(Size{-1, 5});
    page->setSize(Size{NAN, 5});
    EXPECT_EQ(page->size(), (Size{1024, 768}));
}

TEST(ZQCanvas, TitleUndoAndCheckVisorRect)
{
    PageFixture f;
    f.page->setTitle(std::string("Notes"));
    // Both title changes fall in the same event, so one undo passes over "Notes" and returns to
    // the default.
    f.page->setTitle(std::nullopt);
    f.endEvent();
    EXPECT_EQ(f.undo->undoActionName(), "Set Canvas Title");
    f.undo->undo();
    EXPECT_EQ(f.page->title(), "Untitled");
    EXPECT_EQ(f.undo->redoActionName(), "Set Canvas Title");

    f.page->setShadeRect(makeRect(-10, 5, 100, 768));
    f.page->checkVisorRect();
    // The shade is cut to the page. Losing 10 units on the left turns width 100 into 90, and the
    // height shrinks from 768 to 763 so that 5 + 763 ends at 768.
    EXPECT_EQ(f.page->shadeRect(), makeRect(0, 5, 90, 763));
}

TEST(ZQCanvas, BackgroundChangesPostAndUndo)
{
    PageFixture f;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    NotificationLog log;
    f.page->setBackgroundImage(image);
    f.page->setBackgroundImage(image); // the same image: nothing
    f.page->setBackgroundMode(3);
    // One post belongs to the image and one to the mode; setting the same image again adds none.
    EXPECT_EQ(log.namesStartingWith("ZQCanvasBackground").size(), 2u);
    f.endEvent();
    // The step carries the image action's name although the mode was changed last, and undoing it
    // restores both values.
    EXPECT_EQ(f.undo->undoActionName(), "Set Background Image");
    f.undo->undo();
    EXPECT_TRUE(f.page->backgroundImage().isNull());
    EXPECT_EQ(f.page->backgroundMode(), 0);
}

TEST(ZQCanvasCoding, RoundTripAndModeFour)
{
    auto page = ZQCanvas::create(Size{300, 200});
    page->setTitle(std::string("Page 2"));
    page->setIdentifier(std::string("p2"));
    page->setShadeRect(makeRect(1, 2, 3, 4));
    page->setShadeOpacity(0.25f);
    // A mode for which no image rectangles are produced must still survive the round trip
    // unchanged, unlike mode 4 below.
    page->setBackgroundMode(7);
    page->contentGraphic()->addSubgraphic(ZQGraphic::create(makeRect(5, 5, 10, 10)));
    auto archive = MemoryEncoder::archive(*page);
    // Pins the order in which keys are written, not just which keys are present.
    EXPECT_EQ(archive->keyOrder,
              (std::vector<std::string>{"zqi_root_graphic", "zqi_size", "zqi_title", "zqi_shade_rect",
                                        "zqi_shade_opacity", "zqi_identifier", "zqi_background_mode",
                                        "zqi_thumbnail"}));
    auto read = MemoryDecoder::unarchiveAs<ZQCanvas>(*archive);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), (Size{300, 200}));
    EXPECT_EQ(read->title(), "Page 2");
    EXPECT_EQ(read->identifier(), std::optional<std::string>("p2"));
    EXPECT_EQ(read->shadeRect(), makeRect(1, 2, 3, 4));
    EXPECT_EQ(read->shadeOpacity(), 0.25f);
    EXPECT_EQ(read->backgroundMode(), 7);
    // The undo manager does not travel with the archive, whereas the page pointers of the root and
    // its subgraphics are set again for the page that was read.
    EXPECT_FALSE(read->undoManager());
    EXPECT_EQ(read->contentGraphic()->canvas(), read.get());
    ASSERT_EQ(read->contentGraphic()->subgraphicCount(), 1u);
    EXPECT_EQ(read->contentGraphic()->subgraphics()[0]->canvas(), read.get());

    // Edits the stored values to test reading: mode 4 comes back as 0, and a missing shade opacity
    // falls back to 1.
    archive->values["zqi_background_mode"] = 4;
    archive->values.erase("zqi_shade_opacity");
    archive->values["zqi_size"] = std::string("{0, 200}");
    read = MemoryDecoder::unarchiveAs<ZQCanvas>(*archive);
    EXPECT_EQ(read->backgroundMode(), 0);
    EXPECT_EQ(read->shadeOpacity(), 1.0f);
    EXPECT_TRUE(read->thumbnail().isNull()) << "a page without width has no thumbnail";

    MemoryArchive::Object empty;
    empty.classId = "canvas";
    read = MemoryDecoder::unarchiveAs<ZQCanvas>(empty);
    ASSERT_TRUE(read && read->contentGraphic()) << "a page without a root still has one";
}

// The copy reuses the cached image but owns a separate graphic tree, whose members must point to
// the copy. A shared root would let edits on one page show up on the other.
TEST(ZQCanvasCopy, SharesTheThumbnailAndCopiesTheTree)
{
    auto page = ZQCanvas::create(Size{100, 100});
    page->contentGraphic()->addSubgraphic(ZQGraphic::create(makeRect(5, 5, 10, 10)));
    page->setTitle(std::string("T"));
    const QImage thumb = page->thumbnail();
    auto copy = page->copyWithZone();
    EXPECT_EQ(copy->thumbnail().cacheKey(), thumb.cacheKey());
    EXPECT_EQ(copy->title(), "T");
    ASSERT_EQ(copy->contentGraphic()->subgraphicCount(), 1u);
    EXPECT_NE(copy->contentGraphic(), page->contentGraphic());
    EXPECT_EQ(copy->contentGraphic()->subgraphics()[0]->canvas(), copy.get());
}
