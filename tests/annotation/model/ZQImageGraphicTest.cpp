// The image graphic and the image utilities.
#include "annotation/model/ColorSpace.h"
#include "annotation/model/DrawView.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQImageAddition.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQPixMap.h"

#include "platform/foundation/ProgrammingError.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace quillray;
using platform::makeRect;
using platform::Size;

namespace {

// Left half red, right half blue; the top row green, so a mirrored drawing shows.
QImage marked(int w, int h)
{
    // The green test comes first, so it wins over both halves: marked(200, 100) is green in rows 0
    // to 3 and, below them, red up to x 99 and blue from x 100. A picture of four rows or fewer is
    // green all over.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, y < 4 ? Qt::green : x < w / 2 ? Qt::red : Qt::blue);
    return image;
}

// A view on the screen: graphics that want a layer draw through it.
class ScreenView final : public DrawView {
public:
    bool needsToDrawRect(const platform::Rect&) const override { return true; }
    platform::Rect transformRectFromCanvas(const platform::Rect& r) const override { return r; }
};

// Draws on white, so an untouched pixel can be told from a drawn one. With the default null view
// the graphic is drawn directly; pass a ScreenView to have it build and use its layer.
QImage render(ZQGraphic& g, int w, int h, DrawView* view = nullptr)
{
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    g.drawInViewClipRect(painter, view, makeRect(0, 0, float(w), float(h)));
    painter.end();
    return out;
}

} // namespace

TEST(ZQImageGraphic, DrawsSqueezedAndUprightOverItsBounds)
{
    // The picture is halved across and unscaled down, so the colour change at x 100 lands at x 50
    // and the green band keeps four rows. Upside down, that band would cover rows 96 to 99, which
    // the pixel at (75, 98) would catch.
    auto g = ZQGraphic::create<ZQImageGraphic>(makeRect(0, 0, 100, 100));
    g->setImage(marked(200, 100));
    const QImage out = render(*g, 100, 100);
    EXPECT_EQ(out.pixelColor(25, 1), QColor(Qt::green)); // the top row stays on top
    EXPECT_EQ(out.pixelColor(25, 60), QColor(Qt::red));  // squeezed: red fills the left half
    EXPECT_EQ(out.pixelColor(75, 60), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(75, 98), QColor(Qt::blue));
    EXPECT_TRUE(g->wantsLayer());
}

TEST(ZQImageGraphic, OpacityAppliesOnceOutsideTheLayer)
{
    auto g = ZQGraphic::create<ZQImageGraphic>(makeRect(0, 0, 20, 20));
    QImage black(20, 20, QImage::Format_ARGB32);
    black.fill(Qt::black);
    g->setImage(black);
    g->setOpacity(0.5f);
    const QImage out = render(*g, 20, 20); // no view: drawn directly, not through the layer
    // Black at half strength over white leaves about 128. Applied twice, the opacity would be 0.25
    // and the pixel about 191.
    EXPECT_NEAR(qRed(out.pixel(10, 10)), 128, 2); // half, not a quarter
}

TEST(ZQImageGraphic, SettingThePictureDropsTheLayerOnlyForANewOne)
{
    modeltest::TestPage t;
    auto g = ZQGraphic::create<ZQImageGraphic>(makeRect(0, 0, 20, 20));
    const QImage picture = marked(20, 20);
    g->setImage(picture);
    ScreenView screen;
    render(*g, 20, 20);
    EXPECT_FALSE(g->hasLayer()); // off the screen no layer is made
    render(*g, 20, 20, &screen);
    ASSERT_TRUE(g->hasLayer());
    t.page->contentGraphic()->addSubgraphic(g);
    int redraws = 0;
    const auto token = platform::Services::get<platform::NotificationCenter>().addObserver(
        ZQCanvas::GraphicInvalidateNotification, g.get(), [&](const platform::Notification&) { ++redraws; });
    // Setting the picture it already holds keeps the layer and announces no redraw.
    g->setImage(picture);
    EXPECT_TRUE(g->hasLayer());
    EXPECT_EQ(redraws, 0);
    // The false argument holds back the redraw notice, but the layer still has to go because it
    // shows the old picture.
    g->setImageInvalidate(marked(10, 10), false);
    EXPECT_FALSE(g->hasLayer());
    EXPECT_EQ(redraws, 0);
    // Builds the layer again; without it the next check for a missing layer would pass whatever
    // setImage did.
    render(*g, 20, 20, &screen);
    g->setImage(marked(20, 20));
    EXPECT_FALSE(g->hasLayer());
    EXPECT_GT(redraws, 0);
}

TEST(ZQImageGraphic, CopySharesThePictureAndTheArchiveRoundTrips)
{
    auto g = ZQGraphic::create<ZQImageGraphic>(makeRect(10, 20, 50, 40));
    g->setImage(marked(30, 20));
    auto copy = std::dynamic_pointer_cast<ZQImageGraphic>(g->copyWithZone());
    ASSERT_TRUE(copy);
    // An equal cache key and pixel address mean that both graphics share one buffer. constBits is
    // needed here, since bits could detach the image from it.
    EXPECT_EQ(copy->image().cacheKey(), g->image().cacheKey());
    EXPECT_EQ(copy->image().constBits(), g->image().constBits());

    const QByteArray xml = ZQDocArchiver::archivedDataWithRootObject(*g);
    EXPECT_NE(xml.indexOf("class_id=\"image_graphic\""), -1);
    EXPECT_NE(xml.indexOf("<zqi_image"), -1);
    const auto read = ZQDocUnarchiver::unarchiveObjectWithData(xml);
    auto back = std::dynamic_pointer_cast<ZQImageGraphic>(read.object);
    ASSERT_TRUE(back) << read.error;
    EXPECT_EQ(back->frame(), g->frame());
    EXPECT_EQ(back->image().convertToFormat(QImage::Format_ARGB32), g->image());

    // Without a readable picture it reads back empty and draws nothing.
    QByteArray broken = xml;
    // The search for the bracket starts at the picture's tag, so the junk lands at the start of
    // that element's content and the XML stays well formed.
    const int at = broken.indexOf("<zqi_image");
    broken.insert(broken.indexOf('>', at) + 1, "!!");
    auto empty = std::dynamic_pointer_cast<ZQImageGraphic>(ZQDocUnarchiver::unarchiveObjectWithData(broken).object);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->image().isNull());
    // (30, 30) lies inside the frame, which spans (10, 20) to (60, 60), so white means that
    // nothing was painted.
    EXPECT_EQ(render(*empty, 80, 80).pixelColor(30, 30), QColor(Qt::white));
}

TEST(ZQImageAddition, PixelsAndPoints)
{
    QImage retina(300, 200, QImage::Format_ARGB32);
    retina.setDevicePixelRatio(2);
    EXPECT_EQ(pixelsSize(retina), (Size{300, 200}));
    EXPECT_EQ(retina.deviceIndependentSize(), QSizeF(150, 100));
    EXPECT_EQ(bitmapRepresentation(retina).cacheKey(), retina.cacheKey());
    try {
        bitmapRepresentation(QImage());
        ADD_FAILURE() << "no report";
    } catch (const platform::ProgrammingError& e) {
        EXPECT_EQ(e.message(), "No representations at all");
        EXPECT_EQ(e.sourceFile(), "ZQImageAddition.cpp");
    }

    // Scaled into 100 x 100 with the picture filling the fitted size.
    const QImage scaled = scaleToBoundsSize(marked(200, 100), Size{100, 100}, true);
    // The width is the tighter fit: 200 to 100 gives the factor 0.5, hence 100 x 50. The green
    // band shrinks to two rows, so row 30 is well clear of it.
    EXPECT_EQ(scaled.size(), QSize(100, 50));
    EXPECT_EQ(QColor(scaled.pixel(10, 30)), QColor(Qt::red));
    EXPECT_EQ(QColor(scaled.pixel(90, 30)), QColor(Qt::blue));
    EXPECT_NEAR(qAlpha(scaleToBoundsSize(marked(20, 20), Size{20, 20}, true, 0.5f).pixel(5, 10)), 128, 2);
}

TEST(ZQImageAddition, RepresentationLists)
{
    QByteArray pdf;
    {
        // The inner block matters: leaving it destroys the painter, then the writer, then the
        // buffer, and the PDF data is complete only after the painting has ended.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(72, 36), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(painter.viewport(), Qt::red);
    }
    auto image = imageWithRepresentation(ZQPdfImageRep{pdf});
    EXPECT_EQ(image->size, (Size{0, 0}));
    EXPECT_FALSE(imageRepWithClass(*image, ZQImageRepClass::Bitmap));
    // The PDF is rasterised on request, and the result is not added to the list, as the count of
    // one below shows.
    const QImage bitmap = bitmapRepresentation(*image);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(QColor(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2)).red(), 255);
    ASSERT_EQ(image->representations.size(), 1u); // exactly its PDF data, as before
    EXPECT_EQ(imageRepClass(image->representations[0]), ZQImageRepClass::Pdf);
    EXPECT_EQ(pixelsSize(*image), pixelsSize(bitmap));

    // A bitmap added later is the one answered; restoring puts back the cached list.
    const auto cached = cachedRepresentations(*image);
    addRepresentationsFromReps(*image, {marked(8, 4)});
    EXPECT_EQ(bitmapRepresentation(*image).size(), QSize(8, 4));
    restoreRepsFromCachedReps(*image, cached);
    EXPECT_EQ(image->representations.size(), 1u);
    // With no representations left, pixelsSize falls back to the image's own size, while asking
    // for a bitmap is a programming error.
    removeAllRepresentations(*image);
    image->size = Size{7, 3};
    EXPECT_EQ(pixelsSize(*image), (Size{7, 3}));
    EXPECT_THROW(bitmapRepresentation(*image), platform::ProgrammingError);
}

TEST(ZQImageAddition, ColourSwapAndPixelMaps)
{
    QImage bitmap = marked(5, 6);
    const QImage before = bitmap.copy();
    // The swap works in place and is its own inverse, so a second call must restore the picture
    // exactly.
    transformedImageRep(bitmap);
    EXPECT_EQ(QColor(bitmap.pixel(0, 5)), QColor(Qt::blue)); // red and blue swapped
    transformedImageRep(bitmap);
    EXPECT_EQ(bitmap, before);

    // 2 x 2 pixels of (skip, r, g, b) in rows of 12 bytes.
    auto record = std::make_unique<ZQPixMapRecord>();
    record->bottom = 2;
    record->right = 2;
    record->rowBytes = 12;
    record->pixelSize = 32;
    record->cmpCount = 4;
    record->cmpSize = 8;
    // Each row holds two pixels of four bytes and then four bytes of padding, the 9s. A reader
    // that stepped by width * 4 = 8 instead of rowBytes would find (9, 9, 9) at (0, 1). The
    // leading byte of each pixel is 0 and must be skipped, not taken for alpha.
    record->baseAddr = new unsigned char[24]{0, 255, 0, 0, 0, 0, 255, 0, 9, 9, 9, 9,
                                             0, 0, 0, 255, 0, 1, 2, 3, 9, 9, 9, 9};
    record->owned = true;
    ZQPixMap map(std::move(record));
    EXPECT_EQ(map.pixelsWide(), 2);
    EXPECT_EQ(map.pixelsHigh(), 2);
    EXPECT_TRUE(map.lockPixels());
    const QImage image = createImageFromPixMap(map.pixMapHandle());
    map.unlockPixels();
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(1, 0)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(image.pixel(0, 1)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(1, 2, 3));

    ZQPixMap none(nullptr);
    EXPECT_FALSE(none.lockPixels());
    EXPECT_EQ(none.rowBytes(), 0);
    EXPECT_TRUE(createImageFromPixMap(nullptr).isNull());

    // The transform doubles the picture and moves it by one, so its 4 x 4 pixels cover 1 to 9 on
    // both axes: (2, 2) is painted and (0, 0) is not. pixelsWide still reports the untransformed
    // 4.
    auto rep = ZQCustomImageRep::initWithCGImageTransform(marked(4, 4), ZQImageRepTransform{2, 0, 0, 2, 1, 1});
    EXPECT_EQ(rep->pixelsWide(), 4);
    QImage drawn(10, 10, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    rep->drawMyImage(painter);
    painter.end();
    EXPECT_EQ(QColor(drawn.pixel(2, 2)), QColor(Qt::green));
    EXPECT_EQ(QColor(drawn.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(rep->copyWithZone()->transform(), rep->transform());
}
