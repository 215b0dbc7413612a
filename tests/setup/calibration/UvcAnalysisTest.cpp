// The spot analysis's own rules: the stage pictures, the windows in image rows, the
// gain-weighted and the raw spot value (edges of the image and of the gain table), the
// targets the region-of-interest measurement leaves out, and the threshold sweep.
#include "setup/calibration/UvcAnalysis.h"
#include "setup/calibration/GainTableFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

using Window = UvcAnalysis::SpotWindow;

// A frame of the given size inside a mask that covers all of it, every gain cell g.
struct Fixture {
    Fixture(int w, int h, std::uint32_t gain, int productId = 1280) : frame(w, h)
    {
        in.productId = productId;
        in.camera.sensorWidth = w;
        in.camera.sensorHeight = h;
        in.camera.newerModel = true;
        const double W = w, H = h;
        in.camera.cameraMask = {{{0, 0}, {W / 2, 0}, {W, 0}, {W, H / 2}, {W, H}, {W / 2, H}, {0, H}, {0, H / 2}}};
        in.camera.gainTable.assign(calib::kGainCells, gain);
    }
    void set(int x, int y, std::uint8_t v) { frame.pixels[static_cast<std::size_t>(y * frame.width + x)] = v; }
    platform::GreyFrame frame;
    UvcInputs in;
};

TEST(UvcAnalysisTest, EachStageShowsItsPicture)
{
    const struct {
        int stage;
        const char* image;
    } cases[] = {{0, "ins-ico-calibrate-p"},  {1, "ins-ico-calibrate-1-1"},  {3, "ins-ico-calibrate-1"},
                 {6, "ins-ico-calibrate-2"},  {11, "ins-ico-calibrate-4-2"}, {12, "ins-ico-calibrate-4"},
                 {13, "ins-ico-calibrate-4"}, {15, "ins-ico-calibrate-4"},   {16, nullptr},
                 {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        const char* image = UvcAnalysis::stageImage(c.stage);
        if (!c.image)
            EXPECT_EQ(image, nullptr);
        else
            EXPECT_EQ(std::string(image ? image : ""), c.image);
    }
}

TEST(UvcAnalysisTest, TheTargetWindowBecomesImageRows)
{
    // {x, y, 128, -128} with y up reaches 128 rows down from sensor height - y.
    EXPECT_EQ(UvcAnalysis::imageWindow({100, 500, 128, -128}, 720), (Window{100, 220, 228, 348}));
    // The read of the region image: 128 columns from the cell's first x, at least 0; 64 rows.
    camera::RegionCell cell{{{-12, 0}, {0, 0}, {0, 0}, {0, 0}}};
    EXPECT_EQ(UvcAnalysis::roiReadWindow({100, 500, 128, -128}, cell, 720), (Window{0, 220, 128, 284}));
}

TEST(UvcAnalysisTest, TheSpotValueIsTheBestGainWeightedPixelAndItsCentroid)
{
    Fixture f(64, 48, 64);
    f.set(10, 20, 100);   // 64 x 100 / 32 = 200
    f.set(12, 20, 100);
    f.set(30, 30, 50);    // 100, below the best when it comes
    const auto m = UvcAnalysis::imageSpot(f.frame, f.in, {0, 0, 64, 48}, 40, 2);
    EXPECT_EQ(m.value, 200);
    EXPECT_EQ(m.hits, 2);
    ASSERT_TRUE(m.centroid.has_value());
    EXPECT_EQ(*m.centroid, (uvc::SpotPoint{11, 20}));
    EXPECT_EQ(m.minValue, 200);
    // Nothing at the threshold: no centroid, and the value is 1, never 0.
    const auto none = UvcAnalysis::imageSpot(f.frame, f.in, {0, 0, 64, 48}, 250, 2);
    EXPECT_EQ(none.value, 1);
    EXPECT_FALSE(none.centroid.has_value());
}

TEST(UvcAnalysisTest, PixelsWithoutGainOrOutsideTheTableOrImageCountForNothing)
{
    {
        SCOPED_TRACE("the only bright pixel has gain 0");
        Fixture f(64, 48, 32);
        f.in.camera.gainTable[static_cast<std::size_t>((20 / 8) * calib::kGainColumns + 10 / 8)] = 0;
        f.set(10, 20, 250);
        EXPECT_EQ(UvcAnalysis::imageSpot(f.frame, f.in, {0, 0, 64, 48}, 0, 0).value, 1);
    }
    {
        SCOPED_TRACE("a column past the table's 128 cells (8 columns a cell from product id 1280)");
        Fixture f(1100, 16, 32);
        f.set(1090, 4, 250);
        EXPECT_EQ(UvcAnalysis::imageSpot(f.frame, f.in, {1000, 0, 1100, 16}, 0, 0).value, 1);
        // Below 1280 a cell is 10 columns wide: the same column is in the table.
        f.in.productId = 257;
        EXPECT_EQ(UvcAnalysis::imageSpot(f.frame, f.in, {1000, 0, 1100, 16}, 0, 0).value, 250);
    }
    {
        SCOPED_TRACE("a window reaching past the image's corner reads only the image");
        Fixture f(40, 30, 32);
        f.set(39, 29, 90);
        const Window edge{30, 20, 30 + 128, 20 + 128};
        EXPECT_EQ(UvcAnalysis::clipped(edge, 40, 30), (Window{30, 20, 40, 30}));
        EXPECT_EQ(UvcAnalysis::imageSpot(f.frame, f.in, edge, 0, 0).value, 90);
        EXPECT_EQ(UvcAnalysis::rawSpot(f.frame, f.in, edge).best, 90);
        EXPECT_EQ(UvcAnalysis::rawSpot(f.frame, f.in, {-200, -200, -10, -10}).best, 0);
    }
}

TEST(UvcAnalysisTest, TheRawSpotReadsSaturatedPixelsAsNothing)
{
    Fixture f(32, 32, 0);
    f.set(3, 4, 255);
    f.set(20, 9, 180);
    f.set(21, 9, 180);   // the later of equal values holds the position
    const auto r = UvcAnalysis::rawSpot(f.frame, f.in, {0, 0, 32, 32});
    EXPECT_EQ(r.best, 180);
    EXPECT_EQ(r.position, (uvc::SpotPoint{21, 9}));
}

TEST(UvcAnalysisTest, TheRegionImageLeavesOutTheMiddleTargets)
{
    const struct {
        int target;
        int mounting;
        bool skipped;
    } cases[] = {{4, 3, true}, {5, 3, true}, {5, 1, true}, {3, 1, true}, {3, 3, false}, {0, 1, false}, {8, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " in mode " + std::to_string(c.mounting));
        EXPECT_EQ(UvcAnalysis::roiSkipsTarget(c.target, c.mounting), c.skipped);
    }
}

TEST(UvcAnalysisTest, TheSweepFactor)
{
    EXPECT_DOUBLE_EQ(UvcAnalysis::sweepFactor(70, 40, 0), 72 / 4.5);
    EXPECT_DOUBLE_EQ(UvcAnalysis::sweepFactor(70, 40, 5), 1.0);
    // Without a white-balance value the factor would divide by zero.
    EXPECT_DOUBLE_EQ(UvcAnalysis::sweepFactor(70, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(UvcAnalysis::sweepFactor(70, -3, 0), 1.0);
}

TEST(UvcAnalysisTest, TheSweepStepsTheGainByThePointsSeen)
{
    const int a = 40;
    UvcAnalysis::SweepState s;
    s.current = a + 32;
    s.lastWritten = a + 32;
    // Each pass: k, the value written (-1 none), c afterwards, quiet afterwards.
    const struct {
        int k;
        int written;
        int current;
        int quiet;
    } passes[] = {
        {0, a + 31, a + 32, 0},   // a + 32 is out of range: a + 31, written once
        {0, -1, a + 32, 0},       // not below a + 27: no quiet pass
        {1, -1, a + 32, 0},       // arms
        {1, a + 27, a + 27, 0},   // lowers by 5
        {1, a + 22, a + 22, 0},
        {2, a + 17, a + 22, -1},  // sends c - 5, disarms
        {0, a + 22, a + 22, 0},
        {0, -1, a + 22, 1},
    };
    for (std::size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(i);
        const auto written = UvcAnalysis::sweepPass(s, passes[i].k, a);
        EXPECT_EQ(written.value_or(-1), passes[i].written);
        EXPECT_EQ(s.current, passes[i].current);
        EXPECT_EQ(s.quiet, passes[i].quiet);
    }
    // Six misses once armed raise c by 3 and disarm.
    UvcAnalysis::SweepState m;
    m.current = a + 10;
    m.lastWritten = 0;
    UvcAnalysis::sweepPass(m, 1, a);
    for (int n = 0; n < 6; ++n)
        UvcAnalysis::sweepPass(m, 0, a);
    EXPECT_EQ(m.current, a + 13);
    EXPECT_FALSE(m.armed);
}

} // namespace
} // namespace tessivane
