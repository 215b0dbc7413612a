// The camera analysis over synthetic frames: the pattern outline and its region map, the gain
// measurement inside it, and the link's member that reads the parameters and keeps the results.
#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/PatternAnalysis.h"

#include "tests/setup/calibration/SyntheticFrames.h"
#include "tests/setup/device/LinkTestSupport.h"

#include "platform/testing/FakeImageFileWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tessivane::testing {
namespace {

using calib::CameraPx;
using calib::PatternOutline;

constexpr int kW = 640;
constexpr int kH = 480;

// The test parameters: the top search ends above row 60, both edge thresholds are 100 for a
// lit value of 200, the side thresholds half the middle's value.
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

std::string describe(const PatternOutline& o)
{
    std::string text;
    for (std::size_t i = 0; i < o.size(); ++i)
        text += "O" + std::to_string(i) + "(" + std::to_string(o[i].x) + ", " + std::to_string(o[i].y) + ") ";
    return text;
}

// First and last rows of the map holding anything.
std::pair<int, int> filledRows(const std::vector<std::uint8_t>& map, int width)
{
    int first = -1, last = -1;
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i] != 0) {
            const int row = static_cast<int>(i) / width;
            if (first < 0)
                first = row;
            last = row;
        }
    return {first, last};
}

std::uint8_t at(const std::vector<std::uint8_t>& map, int x, int y)
{
    return map[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)];
}

TEST(PatternOutlineTest, SyntheticPatternsGiveTheirOutline)
{
    struct Case {
        const char* name;
        int mounting;
        std::function<void(GreyCanvas&)> draw;
        PatternOutline expected;
        std::pair<int, int> regionRows;
    };
    const Case cases[] = {
        {"a rectangle, corners searched downwards", 3, [](GreyCanvas& c) { c.rect(100, 80, 539, 399, 200); },
         {{{100, 81}, {319.5, 75}, {539, 80}, {97, 237}, {318.5, 238}, {532, 237}, {100, 401}, {317.5, 401}, {535, 401}}},
         {83, 392}},
        // The edge value is the third edge pixel less 2 on both sides, so the right edge sits
        // 4 px inside the pattern's last column (539 - 4 = 535 at the bottom right above).
        {"a keystone widest at the bottom, corners searched upwards", 1,
         [](GreyCanvas& c) { c.keystone({120, 80}, {519, 80}, {549, 399}, {90, 399}, 200); },
         {{{121, 75}, {318, 75}, {515, 75}, {103, 239}, {319, 238}, {526, 239}, {91, 389}, {320, 401}, {549, 399}}},
         {75, 392}},
        // Searched upwards, a rectangle reaches its extreme columns at the top: the scans stay
        // below them and record no row, so the top corners are not found.
        {"a rectangle searched upwards has no top corners", 1, [](GreyCanvas& c) { c.rect(100, 80, 539, 399, 200); },
         {{{0, 0}, {0, 75}, {0, 0}, {1000, 0}, {159.75, 238}, {0, 0}, {100, 81}, {319.5, 401}, {539, 80}}},
         {75, 392}},
        // The pattern fills the rows from side to side: the side scans and their windows reach
        // the frame's first and last columns.
        {"a pattern touching both sides of the frame", 3, [](GreyCanvas& c) { c.rect(0, 80, 639, 399, 200); },
         {{{2, 80}, {320, 75}, {638, 80}, {-1, 237}, {319, 238}, {631, 237}, {2, 401}, {318, 401}, {634, 401}}},
         {83, 392}},
        // Lit rows all the way up to the search's limit (row 60): no top edge, so no bottom
        // edge, no sides and no region.
        {"a pattern reaching above the limit row has no top edge", 3,
         [](GreyCanvas& c) { c.rect(100, 0, 539, 399, 200); },
         {{{640, 480}, {320, 1000}, {0, 480}, {1000, 0}, {160, 500}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
         {-1, -1}},
    };
    const GreyCanvas dark(kW, kH);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GreyCanvas bright(kW, kH);
        c.draw(bright);
        const auto found = calib::findPatternOutline(dark.view(), bright.view(), outlineParameters(c.mounting));
        EXPECT_EQ(found.outline, c.expected) << describe(found.outline);
        EXPECT_EQ(filledRows(found.regionMap, kW), c.regionRows);
    }
}

TEST(PatternOutlineTest, ADarkCentreEndsTheTopSearchFourRowsAboveTheMiddle)
{
    // The top edge is the first run of four rows without a lit pixel in the middle columns,
    // so a dark middle is taken for the space above the pattern.
    const GreyCanvas dark(kW, kH);
    GreyCanvas bright(kW, kH);
    bright.rect(100, 80, 539, 399, 200);
    bright.rect(200, 100, 439, 379, 0);
    const auto found = calib::findPatternOutline(dark.view(), bright.view(), outlineParameters(3));
    EXPECT_EQ(found.outline[1].y, 236);
    EXPECT_EQ(found.outline[7].y, 287);
}

TEST(PatternOutlineTest, TheRegionMapFollowsTheEdgesAndMarksSaturatedPixels)
{
    const GreyCanvas dark(kW, kH);
    GreyCanvas bright(kW, kH);
    bright.rect(100, 80, 539, 399, 200);
    bright.rect(300, 200, 339, 219, 255);
    const auto found = calib::findPatternOutline(dark.view(), bright.view(), outlineParameters(3));
    const auto& map = found.regionMap;
    // One pixel outside the left edge line O0-O3 (x 99.96 at row 83, 97 at row 237).
    EXPECT_EQ(at(map, 97, 83), 0);
    EXPECT_EQ(at(map, 98, 83), 127);
    EXPECT_EQ(at(map, 96, 237), 127);
    EXPECT_EQ(at(map, 95, 237), 0);
    // and on the right, one outside O2-O5 and O5-O8.
    EXPECT_EQ(at(map, 539, 83), 127);
    EXPECT_EQ(at(map, 540, 83), 0);
    EXPECT_EQ(at(map, 535, 392), 127);
    EXPECT_EQ(at(map, 536, 392), 0);
    // Saturated pixels inside the side scans' reach are 250 in both maps.
    EXPECT_EQ(at(found.edgeMap, 310, 210), 250);
    EXPECT_EQ(at(map, 310, 210), 250);
    EXPECT_EQ(at(map, 310, 230), 127);
    EXPECT_EQ(at(found.edgeMap, 310, 230), 127);
    // The edge map holds the accepted pixels only: the first column of the top row has too few
    // lit pixels around it.
    EXPECT_EQ(at(found.edgeMap, 100, 80), 0);
    EXPECT_EQ(at(found.edgeMap, 101, 80), 127);
}

TEST(PatternOutlineTest, LitIsTheSignedDifferenceOfTheFrames)
{
    // A dark frame brighter than the bright one outside the pattern: with byte wrap-around
    // 0 - 56 would read 200 and light the whole frame.
    GreyCanvas dark(kW, kH, 56);
    GreyCanvas bright(kW, kH, 0);
    bright.rect(100, 80, 539, 399, 255);
    dark.rect(100, 80, 539, 399, 55);
    const auto found = calib::findPatternOutline(dark.view(), bright.view(), outlineParameters(3));
    const auto plain = [] {
        GreyCanvas d(kW, kH), b(kW, kH);
        b.rect(100, 80, 539, 399, 200);
        return calib::findPatternOutline(d.view(), b.view(), outlineParameters(3)).outline;
    }();
    // The thresholds come from the bright frame (255 / 2), the pattern's lit value is 200.
    EXPECT_EQ(found.outline[1], plain[1]);
    EXPECT_EQ(found.outline[7], plain[7]);
    EXPECT_EQ(found.outline[0], plain[0]);
}

TEST(PatternOutlineTest, NewerModelsSubtractTheOffsetsFromEveryPointButTheCentre)
{
    const GreyCanvas dark(kW, kH);
    GreyCanvas bright(kW, kH);
    bright.rect(100, 80, 539, 399, 200);
    auto p = outlineParameters(3);
    const auto plain = calib::findPatternOutline(dark.view(), bright.view(), p).outline;
    p.subtractOffsets = true;
    for (std::size_t k = 0; k < p.offsets.size(); ++k)
        p.offsets[k] = {static_cast<double>(k + 1), 10.0 * static_cast<double>(k + 1)};
    const auto moved = calib::findPatternOutline(dark.view(), bright.view(), p).outline;
    // Am0..Am7 go to O0, O1, O2, O5, O8, O7, O6, O3.
    const std::size_t order[] = {0, 1, 2, 5, 8, 7, 6, 3};
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(order[k]);
        EXPECT_EQ(moved[order[k]], (CameraPx{plain[order[k]].x - (k + 1.0), plain[order[k]].y - 10.0 * (k + 1.0)}));
    }
    EXPECT_EQ(moved[4], plain[4]);
}

TEST(PatternOutlineTest, FramesThatDoNotMakeAPairGiveNoOutline)
{
    const GreyCanvas small(320, 240), dark(kW, kH);
    GreyCanvas bright(kW, kH);
    bright.rect(100, 80, 539, 399, 200);
    for (const auto& d : {small.view(), calib::FrameView{kW, kH, nullptr}}) {
        const auto found = calib::findPatternOutline(d, bright.view(), outlineParameters(3));
        EXPECT_EQ(found.outline, calib::initialPatternOutline());
        EXPECT_TRUE(found.regionMap.empty());
    }
    // Parameters that are no numbers, or reference rows outside the frame, give defined results.
    auto p = outlineParameters(3);
    p.stT0 = std::numeric_limits<double>::quiet_NaN();   // reads 0: the limit is row 160
    p.Trunm1T0 = 0;                                      // a top threshold of 200 / 0 lights nothing
    p.st2T0 = 1e300;                                     // a reference pixel outside the frame reads 0
    p.nteT0 = std::numeric_limits<double>::infinity();
    const auto found = calib::findPatternOutline(dark.view(), bright.view(), p);
    EXPECT_EQ(found.outline[1].y, 236);   // four rows without a lit pixel above the middle row
    EXPECT_EQ(found.outline[7].y, 401);   // the bottom threshold is 20
}

// ---- Gain measurement -------------------------------------------------------------------------

// A region of 127 over columns 100..539 and rows 80..399: cells 12..67 (x 96..543) of the
// bands 10..49 have pixels.
std::vector<std::uint8_t> rectangleRegion()
{
    std::vector<std::uint8_t> map(static_cast<std::size_t>(kW) * kH, 0);
    for (int y = 80; y <= 399; ++y)
        for (int x = 100; x <= 539; ++x)
            map[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)] = 127;
    return map;
}

PatternOutline rectangleOutline()
{
    return {{{100, 81}, {319.5, 75}, {539, 80}, {97, 237}, {318.5, 238}, {532, 237}, {100, 401}, {317.5, 401}, {535, 401}}};
}

calib::GainParameters gainParameters(double base)
{
    calib::GainParameters p;
    p.rtenvalueT1 = 8;
    p.divisorT1 = {640, 360};
    p.MultiplyByT1 = {0, 0};
    p.nsAdjvalueT1 = 1;
    p.TvalueT1 = base;
    p.bandsOnNewRows = true;
    return p;
}

int cell(const std::vector<std::uint8_t>& table, int row, int column)
{
    return table[static_cast<std::size_t>(row) * 128 + static_cast<std::size_t>(column)];
}

TEST(GainMeasurementTest, AUniformPatternGivesOneGainInEveryRegionCellAndFadesBelowIt)
{
    struct Case {
        int bright, dark;
        double base;
        int gain;
    } cases[] = {
        {120, 100, 64, 44},
        {160, 100, 64, 15},    // below 15
        {0, 100, 64, 164},     // a negative lit value raises the gain
        {0, 100, 250, 255},    // above 255
    };
    const auto region = rectangleRegion();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bright) + " over " + std::to_string(c.dark));
        const GreyCanvas dark(kW, kH, c.dark), bright(kW, kH, c.bright);
        const auto m = calib::measureGainTable(dark.view(), bright.view(), rectangleOutline(), region, gainParameters(c.base));
        ASSERT_EQ(m.table.size(), 32768u);
        EXPECT_TRUE(m.measured);
        for (int row : {10, 11, 30, 48, 49})
            for (int column : {12, 40, 67}) {
                SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(column));
                EXPECT_EQ(cell(m.table, row, column), c.gain);
            }
        // Cells without region pixels.
        for (auto [row, column] : {std::pair{9, 40}, {30, 11}, {30, 68}, {30, 100}, {51, 40}})
            EXPECT_EQ(cell(m.table, row, column), 0) << row << "/" << column;
        // The row after the last region row takes half of the row above.
        EXPECT_EQ(cell(m.table, 50, 40), c.gain / 2);
    }
}

TEST(GainMeasurementTest, TheRepairCopiesTheFirstRowAndCascadesDownwards)
{
    // Gains rising from row to row: lit = 100 - 2 x band, so the gain is 64 - lit + ... .
    const GreyCanvas dark(kW, kH);
    GreyCanvas bright(kW, kH);
    for (int band = 10; band <= 49; ++band)
        bright.rect(0, band * 8, kW - 1, band * 8 + 7, 40 - (band - 10));
    const auto m = calib::measureGainTable(dark.view(), bright.view(), rectangleOutline(), rectangleRegion(),
                                           gainParameters(64));
    const auto gainOfBand = [](int band) { return 64 - (40 - (band - 10)); };   // 24 .. 63
    // The first region row (10) takes the next row's values: only cells with pixels count in
    // that search, else the empty row 0 would be taken.
    EXPECT_EQ(cell(m.table, 10, 40), gainOfBand(11));
    EXPECT_EQ(cell(m.table, 11, 40), gainOfBand(11));
    EXPECT_EQ(cell(m.table, 0, 40), 0);
    EXPECT_EQ(cell(m.table, 47, 40), gainOfBand(47));
    // Rows 48 to 50 each become the mean with the row above, the row above already changed.
    const int r48 = (gainOfBand(47) + gainOfBand(48)) / 2;
    const int r49 = (r48 + gainOfBand(49)) / 2;
    EXPECT_EQ(cell(m.table, 48, 40), r48);
    EXPECT_EQ(cell(m.table, 49, 40), r49);
    EXPECT_EQ(cell(m.table, 50, 40), r49 / 2);
    EXPECT_EQ(cell(m.table, 51, 40), 0);
}

TEST(GainMeasurementTest, TheDistanceTermRaisesTheGainAwayFromTheTopMiddle)
{
    // One region pixel per band, at x 400 and row 8 b + 4. With c = 200 and top = 100:
    // band 30 (row 244) adds (200 / 100 x 2) x (144 / 50 x 3) / 300 x 150 = 17.28.
    std::vector<std::uint8_t> region(static_cast<std::size_t>(kW) * kH, 0);
    for (int band = 20; band <= 40; ++band)
        region[static_cast<std::size_t>(band * 8 + 4) * kW + 400] = 127;
    const PatternOutline outline{{{100, 100}, {200, 90}, {300, 100}}};
    const GreyCanvas dark(kW, kH), bright(kW, kH, 10);
    auto p = gainParameters(64);
    p.divisorT1 = {100, 50};
    p.MultiplyByT1 = {2, 3};
    p.nsAdjvalueT1 = 150;
    const auto m = calib::measureGainTable(dark.view(), bright.view(), outline, region, p);
    EXPECT_EQ(cell(m.table, 30, 50), 71);   // trunc(64 + 17.28 - 10)

    // A zero divisor makes its term 0: the gain is the base less lit, whatever the factors.
    for (CameraPx divisor : {CameraPx{0, 0}, CameraPx{0, 50}, CameraPx{100, 0}}) {
        p.divisorT1 = divisor;
        const auto z = calib::measureGainTable(dark.view(), bright.view(), outline, region, p);
        EXPECT_EQ(cell(z.table, 30, 50), 54) << divisor.x << "/" << divisor.y;
    }
    // Factors that are no numbers give no number either: the gain is held at 15, never undefined.
    p.divisorT1 = {100, 50};
    p.nsAdjvalueT1 = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(cell(calib::measureGainTable(dark.view(), bright.view(), outline, region, p).table, 30, 50), 15);
}

TEST(GainMeasurementTest, OlderModelsRunTheCellsOnWithoutNewRows)
{
    const GreyCanvas dark(kW, kH, 100), bright(kW, kH, 120);
    auto p = gainParameters(64);
    p.bandsOnNewRows = false;
    const auto m = calib::measureGainTable(dark.view(), bright.view(), rectangleOutline(), rectangleRegion(), p);
    // 80 cells a band: band 30's cell 40 is entry 30 x 80 + 40.
    EXPECT_EQ(m.table[30 * 80 + 40], 44);
    EXPECT_EQ(m.table[30 * 80 + 11], 0);
}

TEST(GainMeasurementTest, WithoutPatternPixelsNothingIsMeasuredOrRepaired)
{
    const GreyCanvas dark(kW, kH), bright(kW, kH, 200);
    const std::vector<std::uint8_t> empty(static_cast<std::size_t>(kW) * kH, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> region;
        double width;
    } cases[] = {
        {"an empty region map", empty, 8},
        {"no region map", {}, 8},
        {"a cell width of 0", rectangleRegion(), 0},
        {"a cell width that is no number", rectangleRegion(), std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = gainParameters(64);
        p.rtenvalueT1 = c.width;
        const auto m = calib::measureGainTable(dark.view(), bright.view(), rectangleOutline(), c.region, p);
        EXPECT_FALSE(m.measured);
        EXPECT_EQ(m.table, std::vector<std::uint8_t>(32768, 0));
    }
}

TEST(GainMeasurementTest, ALargeSensorFillsOnlyTheTable)
{
    // 2048 x 2048 with 4-pixel cells: 512 cells a band run far past the 32768 entries.
    constexpr int side = 2048;
    const GreyCanvas dark(side, side), bright(side, side, 10);
    const std::vector<std::uint8_t> region(static_cast<std::size_t>(side) * side, 127);
    auto p = gainParameters(64);
    p.rtenvalueT1 = 4;
    const auto m = calib::measureGainTable(dark.view(), bright.view(), PatternOutline{}, region, p);
    EXPECT_EQ(m.table.size(), 32768u);
    EXPECT_TRUE(m.measured);
    EXPECT_EQ(m.table[100], 54);
}

// ---- The link's member ---------------------------------------------------------------------

platform::PropertyList numberList(double v) { return platform::PropertyList::Array{v}; }
platform::PropertyList pointList(double x, double y)
{
    platform::PropertyList point;
    point.set("x", x);
    point.set("y", y);
    return platform::PropertyList::Array{point};
}

class CheckImagePointsTest : public LinkEnvironment {
protected:
    CheckImagePointsTest()
    {
        link::device.linkEditionIndex = 0;
        link::device.mountingMode = 3;
        link::device.devicePid = 1280;
        platform::PropertyList list;
        list.set("stT0", numberList(100));
        list.set("st1T0", numberList(240));
        list.set("Trunm1T0", numberList(2));
        list.set("st2T0", numberList(240));
        list.set("st3T0", numberList(1));
        list.set("nteT0", numberList(0.5));
        list.set("sd1T0", numberList(0.5));
        list.set("Am0T3", pointList(1, 2));
        list.set("Am0T1", pointList(50, 50));
        list.set("rtenvalueT1", numberList(8));
        list.set("divisorT1", pointList(640, 360));
        list.set("MultiplyByT1", pointList(0, 0));
        list.set("nsAdjvalueT1", numberList(1));
        list.set("TvalueT1", numberList(64));
        link::tables().with([&](link::Tables& t) { t.checkImagePoints = list; });
        bright.rect(100, 80, 539, 399, 200);
        bright2.rect(100, 80, 539, 399, 20);
    }

    std::vector<std::string> writtenNames()
    {
        std::vector<std::string> names;
        for (const auto& w : writer.writes()) {
            EXPECT_EQ(w.typeIndex, 0);
            EXPECT_NE(w.path.find("/message/"), std::string::npos) << w.path;
            names.push_back(w.path.substr(w.path.rfind('/') + 1));
        }
        return names;
    }

    EventGeneratorVQ3 linkObject;
    platform::testing::FakeImageFileWriter writer;
    platform::Services::Override<platform::ImageFileWriter> useWriter{writer};
    GreyCanvas dark{kW, kH}, bright{kW, kH}, bright2{kW, kH};
};

TEST_F(CheckImagePointsTest, TheOutlineAndThenTheGainTableAreKeptWithTheirDebugImages)
{
    clock.clear();
    EXPECT_EQ(linkObject.checkImagePoints(dark.frame, bright.frame, 0, 0.5), 0);
    EXPECT_EQ(clock.sleepsOfThisThread(), (std::vector<std::chrono::microseconds>{500ms}));
    auto state = calib::analysisSnapshot();
    // The edition's parameters, with Am0 of mounting 3 taken from O0 on a newer model.
    EXPECT_EQ(state.patternOutline[0], (CameraPx{99, 79}));
    EXPECT_EQ(state.patternOutline[4], (CameraPx{318.5, 238}));
    EXPECT_EQ(state.patternOutline[8], (CameraPx{535, 401}));
    ASSERT_TRUE(state.patternRegionMap);
    EXPECT_EQ(filledRows(*state.patternRegionMap, kW), (std::pair{83, 392}));
    ASSERT_TRUE(state.autoGainTable);
    EXPECT_EQ(*state.autoGainTable, std::vector<std::uint8_t>(32768, 0));
    EXPECT_FALSE(state.autoGainTableMeasured);
    EXPECT_EQ(writtenNames(), (std::vector<std::string>{"w5.tiff", "w1.tiff", "w2.tiff", "w3.tiff"}));

    EXPECT_EQ(linkObject.checkImagePoints(dark.frame, bright2.frame, 1, 0), 0);
    state = calib::analysisSnapshot();
    EXPECT_TRUE(state.autoGainTableMeasured);
    EXPECT_EQ((*state.autoGainTable)[30 * 128 + 40], 44);
    EXPECT_EQ(clock.sleepsOfThisThread().size(), 1u);   // the measurement does not pause
    const auto names = writtenNames();
    EXPECT_EQ((std::vector<std::string>(names.begin() + 4, names.end())),
              (std::vector<std::string>{"w1-1.tiff", "w2-1.tiff", "w3-1.tiff"}));
    EXPECT_EQ(writer.writes().back().size, QSize(128, 64));

    // The next call of either kind starts from a new zero-filled table; the outline stays.
    const auto measuredTable = state.autoGainTable;
    EXPECT_EQ(linkObject.checkImagePoints(dark.frame, bright.frame, 7, 0), 0);
    state = calib::analysisSnapshot();
    EXPECT_FALSE(state.autoGainTableMeasured);
    EXPECT_EQ(*state.autoGainTable, std::vector<std::uint8_t>(32768, 0));
    EXPECT_EQ((*measuredTable)[30 * 128 + 40], 44);   // a reader's snapshot is not changed
    EXPECT_EQ(state.patternOutline[4], (CameraPx{318.5, 238}));
}

TEST_F(CheckImagePointsTest, MissingParametersAndBadFramesGiveNoOutline)
{
    // An edition the list has no entry for reads every parameter as 0: a top threshold of
    // 0 / 0 lights nothing, a bottom one of 20 the whole pattern.
    link::device.linkEditionIndex = 3;
    linkObject.checkImagePoints(dark.frame, bright.frame, 0);
    EXPECT_EQ(calib::analysisSnapshot().patternOutline[1].y, 236);
    EXPECT_EQ(calib::analysisSnapshot().patternOutline[7].y, 401);

    link::device.linkEditionIndex = 0;
    platform::GreyFrame torn(kW, kH);
    torn.pixels.resize(100);
    const GreyCanvas small(320, 240);
    const platform::GreyFrame* pairs[] = {&torn, &small.frame};
    for (const auto* d : pairs) {
        log.clear();
        linkObject.checkImagePoints(*d, bright.frame, 0);
        const auto state = calib::analysisSnapshot();
        EXPECT_EQ(state.patternOutline, calib::initialPatternOutline());
        EXPECT_TRUE(!state.patternRegionMap || state.patternRegionMap->empty());
        EXPECT_EQ(log.lines().size(), 1u);
        linkObject.checkImagePoints(*d, bright2.frame, 1);
        EXPECT_FALSE(calib::analysisSnapshot().autoGainTableMeasured);
    }
}

} // namespace
} // namespace tessivane::testing
