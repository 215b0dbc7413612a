// The look of a dashed pen stroke with an arrow head, against a committed reference image.
// QUILLRAY_WRITE_REFERENCE=1 rewrites the reference instead of comparing.
#include "annotation/model/ZQPenGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

namespace {

// A long wavy stroke with curves and a closed loop: redrawn tile by tile, each tile clipped as
// the view clips a dirty rectangle, it looks as it does drawn whole.
QImage drawLongStroke(const platform::Color& color, bool highlight, const std::vector<platform::Rect>& tiles)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->setStrokeColor(color);
    pen->setStrokeWidth(9);
    platform::BezierPath stroke;
    stroke.moveTo({10, 100});
    for (int k = 1; k <= 150; ++k) {
        const float x = 10 + 2.5f * float(k);
        const float y = 100 + 60 * std::sin(float(k) * 0.09f);
        if (k % 5 == 0)
            stroke.curveTo({x, y}, {x - 2, y - 9}, {x - 1, y + 9});
        else
            stroke.lineTo({x, y});
    }
    stroke.moveTo({200, 20});
    stroke.lineTo({260, 30});
    stroke.lineTo({230, 60});
    stroke.closePath();
    pen->updateWithPath(stroke);
    pen->setDrawHighlightPath(highlight);

    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const platform::Rect& tile : tiles) {
        painter.save();
        painter.setClipRect(platform::toQRectF(tile));
        pen->drawInViewClipRect(painter, nullptr, tile);
        painter.restore();
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ZQPathGraphicRender, ALongStrokeRedrawnInSmallAreasLooksAsItDoesWhole)
{
    std::vector<platform::Rect> tiles;
    for (int y = 0; y < 200; y += 23)
        for (int x = 0; x < 400; x += 31)
            tiles.push_back(makeRect(float(x), float(y), 31, 23));
    const struct {
        platform::Color color;
        bool highlight;
    } cases[] = {
        {platform::Color{0.1f, 0.2f, 0.9f, 1}, false},
        {platform::Color{0.9f, 0.6f, 0.1f, 0.4f}, false}, // translucent: no overlap shows darker
        {platform::Color{0.2f, 0.7f, 0.2f, 1}, true},
    };
    for (const auto& c : cases) {
        const QImage whole = drawLongStroke(c.color, c.highlight, {makeRect(0, 0, 400, 200)});
        const QImage tiled = drawLongStroke(c.color, c.highlight, tiles);
        int off = 0;
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = whole.pixel(x, y), b = tiled.pixel(x, y);
                const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, diff);
                if (diff > 8)
                    ++off;
            }
        EXPECT_LE(off, 20) << "alpha " << c.color.a << ", worst difference " << worst;
    }
}

namespace {

// A black horizontal dashed stroke from x 10 to 111 on the line y 20, drawn by the graphic at
// the painter's `scale`.
QImage drawThinDashes(float width, int lineStyle, qreal scale)
{
    modeltest::TestPage t; // the program's own line styles
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->setStrokeColor(platform::Color{0, 0, 0, 1});
    pen->setStrokeWidth(width);
    platform::BezierPath stroke;
    stroke.moveTo({10, 20});
    stroke.lineTo({111, 20});
    pen->updateWithPath(stroke);
    pen->setLineStyleID(lineStyle);
    QImage image(int(130 * scale), int(40 * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    pen->drawInViewClipRect(painter, nullptr, makeRect(0, 0, 130, 40));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The area of the same dashes with round caps, in device pixels: a bar `width` thick along
// each dash with a half disc on either end, the dashes `on` and the gaps `off` long (no gap is
// shorter than the width here, so no two caps overlap).
double roundCappedArea(float width, float on, float off, qreal scale)
{
    const double pi = std::acos(-1.0);
    double area = 0;
    for (double start = 10; start < 111; start += double(on) + double(off))
        area += (std::min(start + on, 111.0) - start) * width + pi * width * width / 4;
    return area * scale * scale;
}

// The ink of a picture: its darkness summed over every pixel, in pixels' worth.
double ink(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += (255 - qRed(image.pixel(x, y))) / 255.0;
    return sum;
}

} // namespace

// Strokes no wider than a device pixel keep the round ends of their dashes, as the wider ones
// and the picture export do: each dash covers its round-capped outline. (A thin-line painting
// ends each dash flat, which leaves a width-1 stroke of style (2, 1) a white pixel in every gap
// and a third less ink.) The ink is compared with the outline's area, which does not depend on
// where the rasteriser puts a line between two pixel rows.
TEST(ZQPathGraphicRender, ThinDashedStrokesKeepTheirRoundCaps)
{
    const struct {
        float width;
        int lineStyle; // 2: (2, 1), 1: (1, 3) with a one-unit dot
        qreal scale;
        float on, off; // the dashes in page units
    } cases[] = {
        {1, 2, 1, 2, 1},       {1, 1, 1, 1, 3},       {0.5f, 2, 1, 1, 0.5f},
        {0.5f, 2, 2, 1, 0.5f}, {1.5f, 2, 1, 3, 1.5f}, {2, 1, 1, 1, 6},
    };
    for (const auto& c : cases) {
        const double drawn = ink(drawThinDashes(c.width, c.lineStyle, c.scale));
        const double expected = roundCappedArea(c.width, c.on, c.off, c.scale);
        EXPECT_NEAR(drawn / expected, 1.0, 0.08)
            << "width " << c.width << ", style " << c.lineStyle << ", scale " << c.scale << ": ink " << drawn
            << " where the round-capped dashes have " << expected;
    }
}
