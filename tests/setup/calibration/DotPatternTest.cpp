// The dot steps of the automatic calibration on synthetic frames: the dot mask, the slot
// search of both model lines, the record and the older models' corrections.
#include "setup/calibration/DotPattern.h"
#include "setup/calibration/PatternAnalysis.h"

#include "tests/setup/calibration/SyntheticFrames.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tessivane::testing {
namespace {

using calib::CameraPx;
using calib::PatternOutline;

constexpr int kW = 640, kH = 480;

calib::OutlineParameters outlineParameters(int mounting)
{
    calib::OutlineParameters p;
    p.stT0 = 100;
    p.st1T0 = 240;
    p.Trunm1T0 = 2;
    p.st2T0 = 240;
    p.st3T0 = 1;
    p.nteT0 = 0.5;
    p.sd1T0 = 0.5;
    p.mountingMode = mounting;
    return p;
}

constexpr int kXs[3] = {150, 320, 490};
constexpr int kYs[3] = {130, 240, 350};

// The lit rectangle of a white screen, its outline and region map (mode 3), and a dot frame
// with the nine discs of radius 7, less those in `missing`.
struct DotScene {
    explicit DotScene(std::vector<int> missing = {}) : dark(kW, kH), bright(kW, kH), dots(kW, kH)
    {
        bright.rect(100, 80, 539, 399, 200);
        found = calib::findPatternOutline(dark.view(), bright.view(), outlineParameters(3));
        for (int k = 0; k < 9; ++k)
            if (std::find(missing.begin(), missing.end(), k) == missing.end())
                dots.disc(kXs[k % 3], kYs[k / 3], 7, 200);
    }
    calib::GreyBytes newerMask() const
    {
        return calib::dotMask(dots.view(), dark.view(), found.regionMap, found.outline, calib::newerDotMask(120, 0.5, 3));
    }
    calib::DotSlots newerSlots() const
    {
        return calib::assignSlots(newerMask(), kW, kH, static_cast<int>(found.outline[1].y),
                                  static_cast<int>(found.outline[7].y), calib::newerSlotRules(kW, 30, 2, 4));
    }
    calib::DotSlots olderSlots(int pid = 1100) const
    {
        const auto mask = calib::dotMask(dots.view(), dark.view(), found.regionMap, found.outline,
                                         calib::olderDotMask(pid, false, 3));
        return calib::assignSlots(mask, kW, kH, static_cast<int>(found.outline[1].y), static_cast<int>(found.outline[7].y),
                                  calib::olderSlotRules(kW));
    }
    GreyCanvas dark, bright, dots;
    calib::OutlineResult found;
};

std::array<CameraPx, 9> expectedCentres()
{
    std::array<CameraPx, 9> c{};
    for (int k = 0; k < 9; ++k)
        c[static_cast<std::size_t>(k)] = {kXs[k % 3] + 0.5, kYs[k / 3] + 0.5};
    return c;
}

TEST(DotSearchTest, BothModelLinesFindTheNineDotsAtTheirCentres)
{
    const DotScene scene;
    ASSERT_TRUE(calib::outlineIsWideEnough(scene.found.outline));
    struct Case {
        const char* name;
        calib::DotSlots dotSlots;
    } cases[] = {{"newer", scene.newerSlots()}, {"older", scene.olderSlots()}, {"older, product id above 1279", scene.olderSlots(1280)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dotSlots.completeCount(), 9);
        // The window reaches one column and row further back than forward: the mask, and so
        // every centre, sits half a pixel right of and below the disc's centre.
        EXPECT_EQ(c.dotSlots.centres(), expectedCentres());
    }
    // The older mask's fixed threshold keeps each dot 15 pixels wide (the newer one's lower
    // count widens them to 17).
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(scene.olderSlots().width(k), 15) << k;
        EXPECT_EQ(scene.newerSlots().width(k), 17) << k;
    }
    // Equal widths: q = 1.
    EXPECT_NEAR(calib::olderCorrectionFactor(scene.olderSlots(), 3), 1.352941, 1e-6);
    EXPECT_NEAR(calib::olderCorrectionFactor(scene.olderSlots(), 1), 1.352941, 1e-6);
}

TEST(DotSearchTest, EightDotsNeverFillTheNineSlotsWhicheverIsMissing)
{
    // A missing dot may let its neighbour take its slot (the search goes by rules, not by
    // places), but one slot always stays incomplete.
    for (int missing : {0, 4, 8}) {
        SCOPED_TRACE(missing);
        const DotScene scene({missing});
        for (const auto& dotSlots : {scene.newerSlots(), scene.olderSlots()})
            EXPECT_EQ(dotSlots.completeCount(), 8);
    }
    // A never-widened slot has the centre (5000, 5000).
    const DotScene scene({8});
    EXPECT_EQ(scene.newerSlots().centres()[8], (CameraPx{5000, 5000}));
}

TEST(DotSearchTest, TheMaskStaysInsideTheRegionAndTheFrameWhateverTheOutline)
{
    const DotScene scene;
    const auto inRegion = [&](const calib::GreyBytes& mask) {
        for (std::size_t i = 0; i < mask.size(); ++i)
            if (mask[i] != 0 && scene.found.regionMap[i] < 127)
                return false;
        return true;
    };
    EXPECT_TRUE(inRegion(scene.newerMask()));

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        PatternOutline outline;
        double nte1;
    } cases[] = {
        // Sides that slope far out of the frame: the columns are held inside it.
        {"columns beyond both edges", [&] {
             auto o = scene.found.outline;
             o[6].x = -5000;
             o[8].x = 5000;
             return o;
         }(), 120},
        // No band height, or no numbers: no row, or no slope, instead of undefined values.
        {"no band height", [&] {
             auto o = scene.found.outline;
             o[7].y = o[1].y;
             return o;
         }(), 120},
        {"no numbers", [&] {
             auto o = scene.found.outline;
             o[0].x = nan;
             o[6].x = inf;
             o[7].y = nan;
             return o;
         }(), 120},
        {"a distance divisor of 0", scene.found.outline, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mask = calib::dotMask(scene.dots.view(), scene.dark.view(), scene.found.regionMap, c.outline,
                                         calib::newerDotMask(c.nte1, 0.5, 1));
        ASSERT_EQ(mask.size(), static_cast<std::size_t>(kW * kH));
        EXPECT_TRUE(inRegion(mask));
    }
    // A region map of another size finds nothing.
    const auto none = calib::dotMask(scene.dots.view(), scene.dark.view(), {1, 2, 3}, scene.found.outline,
                                     calib::newerDotMask(120, 0.5, 3));
    EXPECT_EQ(std::count(none.begin(), none.end(), calib::kDotPixel), 0);
}

TEST(DotSearchTest, WithALargeDistanceDivisorAFaintDotAtTheCentreIsKept)
{
    // Divisor 400 on 640 x 480: the step is 66.7 around the centre but 100 x 400 / 560 = 71.4
    // at the corners; a centre dot 68 above the dark frame passes its own step.
    DotScene scene;
    scene.dots.disc(kXs[1], kYs[1], 7, 68);
    const auto mask = calib::dotMask(scene.dots.view(), scene.dark.view(), scene.found.regionMap, scene.found.outline,
                                     calib::newerDotMask(400, 0.5, 3));
    int atCentre = 0;
    for (int y = kYs[1] - 8; y <= kYs[1] + 8; ++y)
        for (int x = kXs[1] - 8; x <= kXs[1] + 8; ++x)
            atCentre += mask[static_cast<std::size_t>(y * kW + x)] == calib::kDotPixel;
    EXPECT_GT(atCentre, 0);
}

TEST(DotSearchTest, TheStopEndsTheMaskAndTheSearchAtTheNextRow)
{
    const DotScene scene;
    int rows = 0;
    const auto stopAfterTen = [&rows] { return ++rows <= 10; };
    const auto mask = calib::dotMask(scene.dots.view(), scene.dark.view(), scene.found.regionMap, scene.found.outline,
                                     calib::newerDotMask(120, 0.5, 3), stopAfterTen);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), calib::kDotPixel), 0);   // the first dot starts lower
    const auto dotSlots = calib::assignSlots(scene.newerMask(), kW, kH, 75, 401, calib::newerSlotRules(kW, 30, 2, 4),
                                          [] { return false; });
    EXPECT_EQ(dotSlots.completeCount(), 0);
}

TEST(DotRecordTest, TheCentresGoIntoTheRecordSlotsOfTheirTargets)
{
    // Targets of inset 10: target i at (d, e) ... as the automatic calibration lays them.
    std::array<calib::PercentPoint, calib::kMaxTargets> targets{};
    const auto nine = calib::nineTargets(10);
    std::copy(nine.begin(), nine.end(), targets.begin());
    CameraPx last;
    const auto record = calib::recordFromCentres(expectedCentres(), targets, &last);
    // Slot 0 <- target 0 <- grid 0: (150.5, 130.5) x 16 = (2408, 2088).
    EXPECT_EQ(record[0], (calib::CalibrationRecordSlot{0x68, 0x09, 0x28, 0x08, 10, 10}));
    // Slot 4 <- target 1 <- grid 3: (150.5, 240.5) x 16 = (2408, 3848).
    EXPECT_EQ(record[4], (calib::CalibrationRecordSlot{0x68, 0x09, 0x08, 0x0F, 10, 50}));
    // Slot 1 <- target 6 <- grid 2: (490.5, 130.5) x 16 = (7848, 2088).
    EXPECT_EQ(record[1], (calib::CalibrationRecordSlot{0xA8, 0x1E, 0x28, 0x08, 90, 10}));
    EXPECT_EQ(last, (CameraPx{490.5 * 16, 350.5 * 16}));
}

TEST(DotRecordTest, OlderCorrectionsScaleWithTheCentreDotAndNeedItsCornersWidth)
{
    calib::DotSlots dotSlots;
    auto setWidth = [&](int k, double w) {
        dotSlots.left[static_cast<std::size_t>(k)] = {100, 0};
        dotSlots.right[static_cast<std::size_t>(k)] = {100 + w, 0};
    };
    for (int k = 0; k < 9; ++k)
        setWidth(k, 15);
    setWidth(4, 30);   // q = 2
    EXPECT_NEAR(calib::olderCorrectionFactor(dotSlots, 3), 1 + (1.705882 - 2) / 2, 1e-9);
    // A corner dot one pixel wide (no width): f = 1 instead of a division by 0.
    setWidth(6, 0);
    EXPECT_EQ(calib::olderCorrectionFactor(dotSlots, 3), 1);
    EXPECT_NEAR(calib::olderCorrectionFactor(dotSlots, 1), 1 + (1.705882 - 2) / 2, 1e-9);

    // The mounting's table, the x part only when asked.
    const auto centres = expectedCentres();
    const auto withX = calib::olderCorrectedPoints(centres, 3, 2, true);
    const auto yOnly = calib::olderCorrectedPoints(centres, 3, 2, false);
    EXPECT_EQ(withX[6], (CameraPx{centres[6].x - 1.5, centres[6].y + 3.4}));
    EXPECT_EQ(yOnly[6], (CameraPx{centres[6].x, centres[6].y + 3.4}));
    EXPECT_EQ(calib::olderCorrectedPoints(centres, 1, 1, true)[2], (CameraPx{centres[2].x + 1.0, centres[2].y + 0.14}));
}

TEST(FrameStepsTest, SaturationWindowAndMountingHalves)
{
    GreyCanvas f(kW, kH);
    f.rect(0, 0, kW - 1, kH / 2 - 1, 255);   // the upper half saturated
    // Window columns 160..479; mode 3 looks at rows 240..459, others at rows 20..239.
    EXPECT_EQ(calib::saturatedCount(f.view(), 3, 250), 0);
    EXPECT_EQ(calib::saturatedCount(f.view(), 1, 250), 320 * 220);
    EXPECT_EQ(calib::saturatedCount(f.view(), 1, 0, true), 320 * 220);
    // Rows from 470 down are never counted.
    GreyCanvas tall(kW, 1000);
    tall.rect(0, 0, kW - 1, 999, 255);
    EXPECT_EQ(calib::saturatedCount(tall.view(), 3, 250), 0);
    EXPECT_EQ(calib::saturatedCount(tall.view(), 1, 250), 320 * 450);

    const GreyCanvas dark(kW, kH, 10);
    const auto sums = calib::mountingBandSums(dark.view(), f.view());
    EXPECT_EQ(sums.top, 245LL * 320 * 220);
    EXPECT_EQ(sums.bottom, -10LL * 320 * 220);   // signed, never wrapped

    calib::GreyBytes buffer;
    GreyCanvas a(2, 1, 100), b(2, 1, 51);
    EXPECT_TRUE(calib::foldFrame(buffer, a.view(), true));
    EXPECT_TRUE(calib::foldFrame(buffer, b.view(), false));
    EXPECT_EQ(buffer, (calib::GreyBytes{75, 75}));
    EXPECT_FALSE(calib::foldFrame(buffer, GreyCanvas(3, 1).view(), false));
    EXPECT_EQ(buffer, (calib::GreyBytes{75, 75}));
}

} // namespace
} // namespace tessivane::testing
