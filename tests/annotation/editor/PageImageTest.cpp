// The page's picture alone, over a page that fills what it is asked to draw and notes where.
#include "annotation/editor/PageImage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace quillray;

namespace {

class NotedPage : public PageImage::Page {
public:
    QSize imageSize() const override { return {200, 200}; }
    qreal imageDevicePixelRatio() const override { return 1; }
    platform::AffineTransform imageTransform() const override
    {
        return platform::AffineTransform(scale, 0, 0, scale, 0, 0);
    }
    platform::Rect imageRectToCanvas(const platform::Rect& r) const override
    {
        return platform::makeRect(r.origin.x / scale, r.origin.y / scale, r.size.width / scale, r.size.height / scale);
    }
    ZQRenderingOptions imageOptions() const override { return {}; }
    bool imageOptionsPassing() const override { return false; }
    TiledImage::Wanted tilesWanted(const QRegion&) const override
    {
        return [](const QRect&) { return true; };
    }
    void drawImagePart(QPainter& painter, const QRect& rect) override
    {
        drawn += rect;
        painter.fillRect(rect, Qt::red);
    }
    void updateImage(const QRegion& area) override
    {
        image->prepare(area, false);
        image->redraw(area);
    }
    void imageChanged(const QRect&) override {}

    // Draws what is marked in the whole area and says where that was.
    QRegion paintAll()
    {
        drawn = QRegion();
        updateImage(QRect(0, 0, 200, 200));
        return drawn;
    }
    void zoomTo(float newScale)
    {
        const platform::AffineTransform leaving = imageTransform();
        scale = newScale;
        image->changeTransform(leaving);
    }

    float scale = 1;
    QRegion drawn;
    PageImage* image = nullptr;
};

struct PageImageFixture : ::testing::Test {
    NotedPage page;
    PageImage image{page};
    PageImageFixture()
    {
        page.image = &image;
        page.paintAll();
    }
};

} // namespace

// A zoom back shows the picture kept at that scale: only what changed on the page meanwhile,
// marked while another scale was shown, is drawn anew there, however it was marked.
TEST_F(PageImageFixture, AZoomBackDrawsOnlyWhatChangedMeanwhile)
{
    page.zoomTo(2);
    EXPECT_TRUE(image.hasKept());
    page.paintAll();
    image.drawStretchedPartsAnew();
    page.paintAll();
    image.mark(QRect(20, 20, 10, 10));                           // at 2: canvas (10, 10, 5, 5)
    image.markKept(platform::makeRect(100, 100, 20, 20)); // a change the view at 2 does not show
    page.zoomTo(1);
    EXPECT_EQ(page.paintAll(), QRegion(QRect(9, 9, 7, 7)) + QRect(99, 99, 22, 22));
    // Back at 2 the picture left there still has its own mark to draw, and only that.
    page.zoomTo(2);
    EXPECT_EQ(page.paintAll(), QRegion(QRect(20, 20, 10, 10)));
}

// Marks that together cover the kept picture leave nothing of it worth keeping.
TEST_F(PageImageFixture, AKeptPictureMarkedEverywhereIsDropped)
{
    page.zoomTo(2);
    page.paintAll();
    for (int y = 0; y < 200; y += 50)
        for (int x = 0; x < 200; x += 50) {
            EXPECT_TRUE(image.hasKept());
            image.markKept(platform::makeRect(float(x), float(y), 50, 50));
        }
    EXPECT_FALSE(image.hasKept());
    // Back at 1 nothing of the dropped picture is shown: the whole page is drawn anew there.
    page.zoomTo(1);
    QRegion drawn = page.paintAll();
    image.drawStretchedPartsAnew();
    drawn += page.paintAll();
    EXPECT_EQ(drawn, QRegion(QRect(0, 0, 200, 200)));
}

// A mark in the stretched picture is drawn as far wider as a stretched pixel reaches, so that
// no stretched edge is left around what is drawn anew.
TEST_F(PageImageFixture, AMarkInTheStretchedPictureIsDrawnWiderByTheStretch)
{
    page.zoomTo(2);
    EXPECT_TRUE(page.paintAll().isEmpty()) << "the kept picture stretched covers the view";
    ASSERT_TRUE(image.showsStretchedPage());
    image.mark(QRect(50, 50, 10, 10));
    EXPECT_EQ(page.paintAll(), QRegion(QRect(47, 47, 16, 16)));
    EXPECT_TRUE(image.showsStretchedPage());
    image.drawStretchedPartsAnew();
    EXPECT_EQ(page.paintAll(), QRegion(QRect(0, 0, 200, 200)) - QRect(47, 47, 16, 16));
}
