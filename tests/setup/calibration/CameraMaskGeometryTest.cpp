// The camera-side touch mask: the outline, windows, cells and test points derived from the
// device's mask, the inside test, the standard-image scan and the region brightness factor.
#include "setup/calibration/CameraMaskGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessivane {
namespace {

using calib::CameraPx;

constexpr int kW = 1280, kH = 720;

// A rectangular eight-point mask (camera pixels, y down), clockwise from the top left.
std::array<CameraPx, 8> rectangle(double left, double top, double right, double bottom)
{
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    return {{{left, top}, {cx, top}, {right, top}, {right, cy}, {right, bottom}, {cx, bottom}, {left, bottom}, {left, cy}}};
}

MaskInput input(std::array<CameraPx, 8> mask, bool newer = true, int mounting = 3)
{
    return MaskInput{kW, kH, newer, mounting, mask};
}

void expectPoint(CameraPx actual, double x, double y, const char* what)
{
    EXPECT_NEAR(actual.x, x, 1e-9) << what;
    EXPECT_NEAR(actual.y, y, 1e-9) << what;
}

TEST(CameraMaskGeometryTest, ANewerRectangularMaskGivesTheOutlineAndTheNineWindows)
{
    const auto g = CameraMaskGeometry::derive(input(rectangle(100, 50, 1180, 670)), {});
    // y upwards: the mask's top edge is image height 670.
    expectPoint(g.cameraMaskOutline[0], 100, 670, "O1");
    expectPoint(g.cameraMaskOutline[4], 1180, 50, "O5");
    expectPoint(g.cameraMaskOutline[7], 100, 360, "O8");
    // Window x = 100 + 0.05 x 1080 - 64 for window 0, and so on.
    const std::array<CameraPx, 9> windows{{{90, 670}, {90, 360}, {36, 114}, {544, 114}, {544, 360}, {544, 670},
                                           {1030, 670}, {1030, 360}, {1084, 114}}};
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(g.roiWindows[k].x, windows[k].x, 1e-9);
        EXPECT_NEAR(g.roiWindows[k].y, windows[k].y, 1e-9);
        EXPECT_EQ(g.roiWindows[k].width, 128);
        EXPECT_EQ(g.roiWindows[k].height, -128);
    }
}

TEST(CameraMaskGeometryTest, ANewerMasksCellsAndTestPointsFollowTheBands)
{
    const auto g = CameraMaskGeometry::derive(input(rectangle(100, 50, 1180, 670)), {});
    // t = 180, d = (50 - 670) / 6; the top band runs from O2.y + 8 to O2.y + 2d.
    const double d = (50.0 - 670.0) / 6;
    const auto& c0 = g.regionCells[0];
    expectPoint(c0[0], 92, 678, "cell 0 top left");
    expectPoint(c0[1], 280, 678, "cell 0 top right");
    expectPoint(c0[2], 280, 670 + 2 * d, "cell 0 bottom right");
    const auto& c8 = g.regionCells[8];
    expectPoint(c8[2], 1188, 670 + 6 * d - 8, "cell 8 bottom right");
    expectPoint(g.regionCells[4][0], 280, 670 + 2 * d, "cell 4 top left");
    expectPoint(g.regionCells[4][2], 1000, 670 + 4.5 * d, "cell 4 bottom right");
    expectPoint(g.curtainTestPoints[0], 186, (678 + 670 + 2 * d) / 2, "point 0");
    expectPoint(g.curtainTestPoints[1], 280, (678 + 670 + 2 * d) / 2, "point 1");
    // Between cell 4's bottom left and cell 5's top right.
    expectPoint(g.curtainTestPoints[7], (280 + 1000) / 2.0, (670 + 4.5 * d + 678) / 2, "point 7");
}

TEST(CameraMaskGeometryTest, WindowsAreClampedToTheImageAndTheNewerOutlineIsNot)
{
    // Window 0 lands at x = 5 + 0.05 x 1000 - 64 < 0; a top edge above the image puts it
    // above height H.
    const auto g = CameraMaskGeometry::derive(input(rectangle(5, -20, 1005, 600)), {});
    EXPECT_EQ(g.roiWindows[0].x, 0);
    EXPECT_EQ(g.roiWindows[0].y, kH);
    expectPoint(g.cameraMaskOutline[0], 5, 740, "O1 unclamped");
}

TEST(CameraMaskGeometryTest, AnOlderModelsOutlineMovesTheCornersOutAndIsClamped)
{
    // Four corners; a top corner at y = 5 gives O1.y = 715 + 12, clamped to H.
    std::array<CameraPx, 8> mask{{{100, 5}, {1180, 50}, {1180, 670}, {100, 670}}};
    const auto g = CameraMaskGeometry::derive(input(mask, false, 1), {});
    expectPoint(g.cameraMaskOutline[0], 100, kH, "O1");
    expectPoint(g.cameraMaskOutline[2], 1180, 682, "O3");
    expectPoint(g.cameraMaskOutline[4], 1180, 38, "O5");
    expectPoint(g.cameraMaskOutline[1], 640, std::min(kH + 0.0, (715 + 670) / 2.0 + 12), "O2");
    expectPoint(g.cameraMaskOutline[3], 1180, 360, "O4");
    // Older cells span the image; the band lines follow each boundary's own edge.
    EXPECT_EQ(g.regionCells[0][0].x, 0);
    EXPECT_EQ(g.regionCells[6][1].x, kW);
    expectPoint(g.regionCells[0][0], 0, kH, "cell 0 top left, on the left edge");
    expectPoint(g.regionCells[0][1], 100 + 1.5 * 180, g.cameraMaskOutline[1].y, "cell 0 top right, inner");
    expectPoint(g.regionCells[6][1], kW, 682, "cell 6 top right, on the right edge");
    // Mounting 1: window 1 at O8 + (0, 64), O8 the middle of the left edge.
    expectPoint({g.roiWindows[1].x, g.roiWindows[1].y}, 100, (715 + 50) / 2.0 + 64, "window 1");
}

TEST(CameraMaskGeometryTest, AnOlderModelInAnotherMountingSetsOnlyTheCorners)
{
    std::array<CameraPx, 8> first{{{100, 50}, {1180, 50}, {1180, 670}, {100, 670}}};
    const auto before = CameraMaskGeometry::derive(input(first, false, 3), {});
    std::array<CameraPx, 8> moved{{{-40, 30}, {1200, 30}, {1200, 700}, {-40, 700}}};
    const auto after = CameraMaskGeometry::derive(input(moved, false, 0), before);
    expectPoint(after.cameraMaskOutline[0], -40, 702, "O1, not clamped");
    expectPoint(after.cameraMaskOutline[6], -40, 8, "O7");
    for (std::size_t k : {1u, 3u, 5u, 7u})
        EXPECT_EQ(after.cameraMaskOutline[k], before.cameraMaskOutline[k]) << k;
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(after.roiWindows[k], before.roiWindows[k]) << k;
        EXPECT_EQ(after.regionCells[k], before.regionCells[k]) << k;
    }
}

// A newer model that keeps four corners (hardware variants 3 to 5) saves P5..P8 as zeros: its
// outline, windows and inside test are those of the rectangle the corners span, with no corner
// at the image's origin.
TEST(CameraMaskGeometryTest, ANewerFourCornerMaskIsOutlinedByItsCorners)
{
    std::array<CameraPx, 8> corners{{{100, 50}, {1180, 50}, {1180, 670}, {100, 670}}};
    MaskInput four = input(corners);
    four.fourCorners = true;
    const auto g = CameraMaskGeometry::derive(four, {});
    const auto same = CameraMaskGeometry::derive(input(rectangle(100, 50, 1180, 670)), {});
    for (std::size_t k = 0; k < 8; ++k)
        expectPoint(g.cameraMaskOutline[k], same.cameraMaskOutline[k].x, same.cameraMaskOutline[k].y, "outline");
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(g.roiWindows[k], same.roiWindows[k]) << k;
        EXPECT_EQ(g.regionCells[k], same.regionCells[k]) << k;
    }
    for (const auto& p : g.cameraMaskOutline)
        EXPECT_FALSE(p.x == 0 && p.y == kH) << "a corner at the image's top left";
    EXPECT_EQ(CameraMaskGeometry::maskToallPoint(four, 640, 360), 1);
    EXPECT_EQ(CameraMaskGeometry::maskToallPoint(four, 1179, 669), 1);
    EXPECT_EQ(CameraMaskGeometry::maskToallPoint(four, 50, 360), 0);
}

TEST(CameraMaskGeometryTest, TheInsideTestAcceptsTheEdgesAndOlderModelsAnswerNothing)
{
    const auto newer = input(rectangle(100, 50, 1180, 670));
    struct Case {
        unsigned x, y;
        int inside;
    };
    for (const Case c : {Case{100, 200, 1}, Case{99, 200, 0}, Case{640, 50, 1}, Case{640, 49, 0}, Case{1180, 670, 1},
                         Case{1181, 670, 0}, Case{640, 360, 1}, Case{640, 671, 0}, Case{100, 670, 1}}) {
        EXPECT_EQ(CameraMaskGeometry::maskToallPoint(newer, c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(CameraMaskGeometry::maskToallPoint(input(newer.cameraMask, false), c.x, c.y), 0);
    }
    // A degenerate mask (every point the same) holds nothing but its one point.
    const auto point = input(rectangle(300, 300, 300, 300));
    EXPECT_EQ(CameraMaskGeometry::maskToallPoint(point, 301, 300), 0);
}

TEST(CameraMaskGeometryTest, TheBrightnessFactorByModelAndCurtain)
{
    struct Case {
        BrightnessInput in;
        int cell, value;
        double factor;
    };
    const BrightnessInput newer{true, 30, 192, false};
    const BrightnessInput curtain192{false, 30, 192, false};   // T = 60
    const BrightnessInput lcd{false, 30, 192, true};
    const BrightnessInput other{false, 30, 128, false};
    for (const Case& c : {Case{newer, 0, 150, 2.0}, Case{newer, 4, 600, 0.5}, Case{curtain192, 2, 150, 1.0},
                          Case{curtain192, 2, 75, 0.5}, Case{other, 4, 100, 1.0}, Case{other, 0, 100, 1.5},
                          Case{lcd, 3, 50, 1.5},
                          // No spot value: the factor stays 1 instead of an infinite one.
                          Case{newer, 4, 0, 1.0}, Case{curtain192, 5, 0, 1.0}, Case{other, 1, -2, 1.0}}) {
        const double f = CameraMaskGeometry::brightnessFactor(c.in, c.cell, c.value);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_DOUBLE_EQ(f, c.factor) << "cell " << c.cell << " value " << c.value;
    }
    camera::resetCameraState();
    CameraMaskGeometry::BrightnessAdjustment(newer, 7, 150);
    EXPECT_DOUBLE_EQ(camera::regionFactors()[7], 2.0);
    EXPECT_DOUBLE_EQ(camera::regionFactors()[6], 1.0);
    camera::resetCameraState();
}

// A small image whose cell 0 covers rows 0-9 and columns 2-9; the other cells are empty.
struct ScanFixture {
    static constexpr int w = 40, h = 30;
    camera::GreyMap map = camera::GreyMap(w * h, 0);
    std::array<camera::RegionCell, 9> cells{};
    std::atomic<int> count{0};
    std::array<CameraPx, 15> results{};
    ScanFixture()
    {
        cells[0] = {CameraPx{2, h}, CameraPx{10, h}, CameraPx{10, h - 10}, CameraPx{2, h - 10}};
        for (int row = 0; row < 10; ++row)
            for (int x = 2; x < 10; ++x)
                map[static_cast<std::size_t>(row * w + x)] = 200;
    }
    void pass() { CameraMaskGeometry::standardScanPass(map, w, h, cells, 100, count, results); }
};

TEST(CameraMaskGeometryTest, TheStandardScanRecordsAPositionOnlyWhileTheCountIsOneThousand)
{
    ScanFixture s;
    for (int i = 0; i < 100; ++i) {
        s.pass();
        ASSERT_EQ(s.results[0], (CameraPx{0, 0})) << "pass " << i;
    }
    EXPECT_EQ(s.count.load(), 1000);
    // The next pass's first row is read at 1000: its last bright column is kept.
    s.pass();
    EXPECT_EQ(s.results[0], (CameraPx{9, 0}));
    EXPECT_EQ(s.count.load(), 1010);
    s.pass();
    EXPECT_EQ(s.results[0], (CameraPx{0, 0}));
}

TEST(CameraMaskGeometryTest, TheStandardScanRestartsItsCountOnADarkCellAfter2500)
{
    ScanFixture s;
    s.map.assign(s.map.size(), 0);
    s.count = 2600;
    s.pass();
    EXPECT_EQ(s.count.load(), 0);
    s.count = 2400;
    s.pass();
    EXPECT_EQ(s.count.load(), 2400);
}

TEST(CameraMaskGeometryTest, ACellBeyondTheImageIsScannedOnlyInsideIt)
{
    // The cells come from the device's mask and are not clamped; the map is exactly the
    // image's size, so a read beyond it would be caught by the address sanitizer.
    ScanFixture s;
    s.map.assign(s.map.size(), 7);
    s.map.back() = 9;
    s.map.front() = 8;
    s.cells[0] = {CameraPx{-50, s.h + 40.0}, CameraPx{s.w + 60.0, s.h + 40.0}, CameraPx{s.w + 60.0, -30},
                  CameraPx{-50, -30}};
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    s.cells[1] = {CameraPx{nan, nan}, CameraPx{inf, nan}, CameraPx{inf, -inf}, CameraPx{-inf, -inf}};
    s.cells[2] = {CameraPx{-inf, inf}, CameraPx{inf, inf}, CameraPx{inf, -inf}, CameraPx{-inf, -inf}};
    const auto maxima = CameraMaskGeometry::standardScanPass(s.map, s.w, s.h, s.cells, 5, s.count, s.results);
    EXPECT_EQ(maxima[0], 9);
    EXPECT_EQ(maxima[2], 9);
    EXPECT_EQ(s.count.load(), 2 * s.h);
    // A map smaller than the image is not read at all.
    camera::GreyMap small(10, 255);
    const auto none = CameraMaskGeometry::standardScanPass(small, s.w, s.h, s.cells, 5, s.count, s.results);
    EXPECT_EQ(none, (std::array<int, 9>{}));
}

} // namespace
} // namespace tessivane
