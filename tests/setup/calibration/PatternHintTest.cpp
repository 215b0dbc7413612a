// The hint on the automatic forms' plain fields, as the camera's analysis meets it: a 1280 x 720
// screen, its dark, white and dimmed white fields painted as the dot pattern paints them, with
// and without the hint, photographed by a 640 x 480 camera through a keystone; the outline, the
// lit region and the gain table found in the pictures with the hint are those found without
// it, for both mountings and for a screen that fills seven tenths and one that fills half of
// the camera's height. Then which patterns take the hint, and its size.
#include "setup/calibration/PatternAnalysis.h"
#include "setup/calibration/PatternModel.h"
#include "setup/calibration/PatternPainting.h"

#include "platform/testing/ScreenCamera.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

namespace tessivane::calib {
namespace {

constexpr int kScreenW = 1280, kScreenH = 720, kCameraW = 640, kCameraH = 480;
constexpr float kDimField = 0.15f;

// The screen as the dot pattern shows a plain field of that grey, with the hint when asked.
QImage screen(float grey, bool withHint)
{
    QImage image(kScreenW, kScreenH, QImage::Format_RGB32);
    QPainter painter(&image);
    PatternShape field;
    field.colour = platform::Color::fromWhite(grey);
    field.rect = {0, 0, kScreenW, kScreenH};
    paintPattern(painter, {field}, kScreenH);
    if (withHint)
        paintHint(painter, QStringLiteral("Processing\u2026"), kScreenW, kScreenH, kCameraH, grey);
    return image;
}

std::vector<std::uint8_t> photographed(const QImage& shot, const std::array<QPointF, 4>& quad)
{
    platform::testing::ScreenCameraSetup camera;
    camera.quad = quad;
    camera.ambient = 8;
    const platform::RgbFrame f = platform::testing::photographScreen(shot, camera, kCameraW, kCameraH);
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(kCameraW) * kCameraH);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = f.pixels[3 * i + 1];
    return grey;
}

struct Analysed {
    OutlineResult outline;
    GainMeasurement gain;
};

Analysed analyse(const std::array<QPointF, 4>& quad, int mountingMode, bool withHint)
{
    // The outline from the white field; the gain table, as the calibrations measure it, from a
    // field the white level has lowered until the camera no longer saturates.
    const auto dark = photographed(screen(0, withHint), quad);
    const auto white = photographed(screen(1, withHint), quad);
    const auto dim = photographed(screen(kDimField, withHint), quad);
    const FrameView d{kCameraW, kCameraH, dark.data()}, s{kCameraW, kCameraH, white.data()},
        lowered{kCameraW, kCameraH, dim.data()};
    // The shipped parameters of the newer models.
    OutlineParameters o;
    o.stT0 = 40;
    o.st1T0 = 360;
    o.Trunm1T0 = 3;
    o.st2T0 = 360;
    o.st3T0 = 2;
    o.nteT0 = 0.6;
    o.sd1T0 = 0.6;
    o.mountingMode = mountingMode;
    o.subtractOffsets = true;
    GainParameters g;
    g.rtenvalueT1 = 10;
    g.divisorT1 = {640, 360};
    g.MultiplyByT1 = {1, 1};
    g.nsAdjvalueT1 = 0.5;
    g.TvalueT1 = 64;
    g.bandsOnNewRows = true;
    Analysed a;
    a.outline = findPatternOutline(d, s, o);
    a.gain = measureGainTable(d, lowered, a.outline.outline, a.outline.regionMap, g);
    return a;
}

TEST(PatternHintTest, TheHintLeavesTheOutlineTheLitRegionAndTheGainTableAsTheyWere)
{
    // Each keystone with the mounting whose corner search it suits.
    struct Case {
        const char* name;
        std::array<QPointF, 4> quad;   // top left, top right, bottom right, bottom left
        int mounting;
    } cases[] = {
        {"seven tenths of the height, widest at the bottom", {{{130, 128}, {510, 128}, {540, 462}, {100, 462}}}, 1},
        {"seven tenths of the height, widest at the top", {{{100, 128}, {540, 128}, {510, 462}, {130, 462}}}, 3},
        {"half the height, widest at the bottom", {{{170, 150}, {470, 150}, {490, 390}, {150, 390}}}, 1},
        {"half the height, widest at the top", {{{150, 150}, {490, 150}, {470, 390}, {170, 390}}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Analysed plain = analyse(c.quad, c.mounting, false), hinted = analyse(c.quad, c.mounting, true);
        // The pictures differ: the camera sees the hint.
        ASSERT_NE(photographed(screen(1, true), c.quad), photographed(screen(1, false), c.quad));
        // What the calibration takes from them does not.
        ASSERT_TRUE(plain.gain.measured);
        // Its cells are measured, not held at the lowest gain: a change of the light would show.
        EXPECT_GT(*std::max_element(plain.gain.table.begin(), plain.gain.table.end()), 15);
        // A sound outline: the corners where the keystone puts them, within 8 camera pixels.
        const std::array<int, 4> corners{0, 2, 8, 6};
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(plain.outline.outline[static_cast<std::size_t>(corners[k])].x, c.quad[k].x(), 8) << "corner " << k;
            EXPECT_NEAR(plain.outline.outline[static_cast<std::size_t>(corners[k])].y, c.quad[k].y(), 8) << "corner " << k;
        }
        for (int i = 0; i < kOutlinePoints; ++i) {
            EXPECT_EQ(hinted.outline.outline[i].x, plain.outline.outline[i].x) << "point " << i;
            EXPECT_EQ(hinted.outline.outline[i].y, plain.outline.outline[i].y) << "point " << i;
        }
        EXPECT_TRUE(hinted.outline.regionMap == plain.outline.regionMap);
        EXPECT_TRUE(hinted.gain.table == plain.gain.table);
    }
}

TEST(PatternHintTest, OnlyAPlainFieldTakesTheHint)
{
    const auto fill = [](PatternRect r, float grey) {
        PatternShape s;
        s.colour = platform::Color::fromWhite(grey);
        s.rect = r;
        return s;
    };
    const PatternRect all{0, 0, 640, 480};
    PatternShape dot = fill({100, 100, 20, 20}, 1);
    dot.kind = PatternShape::Kind::FillOval;
    EXPECT_EQ(plainFieldGrey({fill(all, 0)}, 640, 480), 0.0f);
    EXPECT_EQ(plainFieldGrey({fill(all, 0), fill(all, 0.7f)}, 640, 480), 0.7f);
    EXPECT_EQ(plainFieldGrey({fill(all, 0), dot}, 640, 480), std::nullopt);
    EXPECT_EQ(plainFieldGrey({fill(all, 0), fill({0, 0, 640, 96}, 1)}, 640, 480), std::nullopt);   // the band
    EXPECT_EQ(plainFieldGrey({}, 640, 480), std::nullopt);

    // The hint's size: within the left-out rows where it can be, never below a readable size.
    struct Size {
        int screenHeight, sensorHeight, pixelSize;
    } sizes[] = {{720, 480, 11}, {1080, 480, 14}, {1024, 720, 10}, {720, 720, 10}, {720, 0, 10}};
    for (const Size& s : sizes) {
        EXPECT_EQ(hintPixelSize(s.screenHeight, s.sensorHeight), s.pixelSize) << s.screenHeight << " " << s.sensorHeight;
        const QRect r = hintRect(1280, s.screenHeight, s.sensorHeight);
        EXPECT_EQ(r.bottom(), s.screenHeight - 1 - kHintMargin);
        EXPECT_EQ(r.width(), 320);
        EXPECT_EQ(r.center().x(), 639);
    }
}

} // namespace
} // namespace tessivane::calib
