// The look of a dashed pen stroke with an arrow head, against a committed reference image.
// QUILLRAY_WRITE_REFERENCE=1 rewrites the reference instead of comparing.
#include "annotation/model/ZQPenGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillray;
using platform::makeRect;

namespace {

QImage renderDashedArrow()
{
    modeltest::TestPage t; // the program's own line styles
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->setStrokeColor(platform::Color{0.8f, 0.1f, 0.1f, 1});
    pen->setStrokeWidth(6);
    platform::BezierPath stroke;
    stroke.moveTo({12, 30});
    stroke.lineTo({50, 30});
    stroke.lineTo({70, 30});
    stroke.curveTo({100, 50}, {85, 30}, {95, 40});
    pen->updateWithPath(stroke);
    pen->setLineStyleID(1); // (1, 3): dots one unit long, gaps of three widths
    pen->setHeadStyle(ZQPathGraphic::EndingArrow);

    QImage image(120, 70, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    pen->drawInViewClipRect(painter, nullptr, makeRect(0, 0, 120, 70));
    painter.end();
    return image;
}

bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
}

bool isWhite(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

} // namespace

TEST(ZQPathGraphicRender, DashedStrokeWithArrowHeadMatchesTheReference)
{
    const QImage image = renderDashedArrow().convertToFormat(QImage::Format_ARGB32);
    // The first dot, the gap after it, and the arrow reaching past the end.
    EXPECT_TRUE(isRed(image.pixel(12, 30)));
    EXPECT_TRUE(isWhite(image.pixel(22, 30)));
    EXPECT_TRUE(isRed(image.pixel(100, 50))); // the arrow is centred on the end point
    EXPECT_TRUE(isRed(image.pixel(102, 51))); // towards the forward vertex

    const QString reference =
        QString::fromStdString(testsupport::fixturePath("annotation/pen_dashed_arrow.png"));
    if (std::getenv("QUILLRAY_WRITE_REFERENCE")) {
        ASSERT_TRUE(image.save(reference));
        GTEST_SKIP() << "reference written";
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    ASSERT_EQ(expected.size(), image.size());
    // Anti-aliasing may differ a little between rasterizer versions: allow a small difference
    // per channel everywhere and a larger one on a few edge pixels.
    int offPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
            const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))});
            if (diff > 24)
                ++offPixels;
        }
    }
    EXPECT_LE(offPixels, image.width() * image.height() / 200) << "pixels off the reference";
}

TEST(ZQPathGraphicRender, HighlightDrawsAWhiteCoreOverTheStroke)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->setStrokeColor(platform::Color{0.8f, 0.1f, 0.1f, 1});
    pen->setStrokeWidth(11); // edges at y 15 and 26 around the centre line at 20.5
    platform::BezierPath stroke;
    stroke.moveTo({10, 20});
    stroke.lineTo({70, 20});
    pen->updateWithPath(stroke);
    const auto render = [&] {
        QImage image(80, 40, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        pen->drawInViewClipRect(painter, nullptr, makeRect(0, 0, 80, 40));
        return image;
    };
    EXPECT_TRUE(isRed(render().pixel(40, 20)));
    pen->setDrawHighlightPath(true);
    const QImage highlighted = render();
    EXPECT_TRUE(isWhite(highlighted.pixel(40, 20)));  // the core, 9 wide
    EXPECT_TRUE(isRed(highlighted.pixel(40, 15)));    // the rim of the stroke shows
}
