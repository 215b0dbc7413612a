// The computed gain tables: the older models' combinations, the older writer's edge fill and
// shaping, the region writer's table and the region gains of an edition text.
#include "setup/calibration/GainTableComputation.h"

#include <gtest/gtest.h>

#include <random>

namespace tessivane::calib {
namespace {

std::size_t at(int r, int c) { return static_cast<std::size_t>(r * kGainColumns + c); }

TEST(GainCombinationTest, OlderPlainCombination)
{
    struct Case {
        std::int32_t d, a;
        std::uint32_t expected;
    } cases[] = {
        {0, 100, 0}, {-3, 50, 0},   // no base gain: none at all
        {5, 0, 15},                 // raised to 15
        {200, 100, 230},            // 315 held to 230
        {40, 10, 51},               // 51.5 truncated
        {20, -30, 15},              // an adjustment below the base
    };
    for (const auto& c : cases)
        EXPECT_EQ(olderPlainCell(c.d, c.a), c.expected) << "D " << c.d << ", A " << c.a;
}

TEST(GainCombinationTest, NewerTablesAreTheBaseHeldTo0To240)
{
    std::vector<std::int32_t> base(kGainFileValues, 0);
    base[0] = 250;
    base[1] = 7;
    base[3] = -4;
    base[4] = 240;
    const auto table = newerCombinedTable(base);
    EXPECT_EQ((std::vector<std::uint32_t>(table.begin(), table.begin() + 5)), (std::vector<std::uint32_t>{240, 7, 0, 0, 240}));
}

TEST(GainCombinationTest, OlderRegionWeightedBandsInterpolateTheirFactorsAcrossTheSensor)
{
    // Band 0 from region cells 0 and 6: columns 0 to 63 of a 640-pixel sensor, rows
    // 63 - 480 / 8 = 3 up to 63 - 320 / 8 = 23 (ceiling mounting, no offset).
    RegionCells cells{};
    cells[0][0] = {0, 480};
    cells[0][2] = {200, 320};
    cells[6][1] = {640, 480};
    RegionFactors factors{};
    factors.fill(1);
    factors[0] = 2;   // band 0, left
    factors[5] = 1;   // middle
    factors[6] = 3;   // right
    std::vector<std::int32_t> base(kGainFileValues, 50), adjustment(kGainFileValues, 0);
    base[at(10, 40)] = 0;
    base[at(11, 0)] = 200;
    base[at(12, 32)] = 5;
    const auto t = olderRegionWeightedTable(base, adjustment, cells, factors, 640, 3);
    EXPECT_EQ(t[at(10, 0)], 100u);      // x = 0: the left factor
    EXPECT_EQ(t[at(10, 32)], 50u);      // x = 320, the middle
    EXPECT_EQ(t[at(10, 48)], 100u);     // x = 480: half way to the right factor
    EXPECT_EQ(t[at(10, 40)], 0u);       // no base gain
    EXPECT_EQ(t[at(11, 0)], 230u);      // 400 held
    EXPECT_EQ(t[at(12, 32)], 15u);      // 5 raised
    EXPECT_EQ(t[at(3, 10)], 84u);       // x = 100: 50 x (2 - 100 / 320), truncated
    for (int r : {2, 23, 40})
        EXPECT_EQ(t[at(r, 10)], 0u) << "row " << r << " is outside the bands";
    EXPECT_EQ(t[at(10, 64)], 0u);       // past the sensor's width
}

// A used row (cell 63 non-zero) with zeros at both ends.
GainBytes rowWithZeroEnds(int row)
{
    GainBytes t{};
    for (int c = 5; c < 123; ++c)
        t[at(row, c)] = 60;
    for (int i = 0; i < 5; ++i) {
        t[at(row, 5 + i)] = static_cast<std::uint8_t>(50 + i);
        t[at(row, 122 - i)] = static_cast<std::uint8_t>(70 + i);
    }
    return t;
}

TEST(OlderWriterTest, TheEdgeFillMovesEachHalfTowardsItsEdge)
{
    const GainBytes u = olderEdgeFill(rowWithZeroEnds(20));
    const auto cells = [&](int from, int to) {
        std::vector<int> out;
        for (int c = from; c <= to; ++c)
            out.push_back(u[at(20, c)]);
        return out;
    };
    EXPECT_EQ(cells(0, 9), (std::vector<int>{50, 50, 50, 50, 50, 51, 52, 53, 54, 54}));
    EXPECT_EQ(cells(118, 127), (std::vector<int>{74, 74, 73, 72, 71, 70, 70, 70, 70, 70}));
    // Each half's pass ends with the cell next to the centre: the centre cells stay 0.
    EXPECT_EQ(u[at(20, 62)], 60);
    EXPECT_EQ(u[at(20, 63)], 0);
    EXPECT_EQ(u[at(20, 64)], 0);
    EXPECT_EQ(u[at(20, 65)], 60);
    // Rows not in use stay 0.
    EXPECT_EQ(u[at(19, 30)], 0);
}

TEST(OlderWriterTest, TheUploadTableNeverFallsFromTheCentreAndCopiesTheRowsAroundTheUsedOnes)
{
    std::mt19937 random(3);
    GainBytes t{};
    for (int r = 10; r <= 40; ++r)
        for (int c = 0; c < kGainColumns; ++c)
            t[at(r, c)] = static_cast<std::uint8_t>(20 + random() % 100);
    const GainBytes u = olderUploadTable(t);
    for (int r = 8; r <= 40; ++r) {
        for (int c = 0; c < 64; ++c)
            ASSERT_GE(u[at(r, c)], u[at(r, c + 1)]) << "row " << r << ", column " << c;
        for (int c = 65; c < kGainColumns; ++c)
            ASSERT_GE(u[at(r, c)], u[at(r, c - 1)]) << "row " << r << ", column " << c;
    }
    for (int r : {8, 9, 10, 11})
        EXPECT_TRUE(std::equal(u.begin() + at(r, 0), u.begin() + at(r + 1, 0), u.begin() + at(12, 0))) << r;
    for (int r : {39, 40})
        EXPECT_TRUE(std::equal(u.begin() + at(r, 0), u.begin() + at(r + 1, 0), u.begin() + at(38, 0))) << r;
    EXPECT_TRUE(std::all_of(u.begin(), u.begin() + at(8, 0), [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(u.begin() + at(42, 0), u.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(OlderWriterTest, UsedRowsAtTheTablesEdgesStayInsideIt)
{
    // Every row in use, row 0 too: smoothing and the row copies reach past no edge, and a
    // uniform table stays uniform.
    GainBytes t{};
    t.fill(100);
    const GainBytes u = olderUploadTable(t);
    EXPECT_TRUE(std::all_of(u.begin(), u.end(), [](std::uint8_t v) { return v == 100; }));
    // Row 0 alone: smoothed with the zero row below it, (6 x 90 + 3 x 0) / 9, and kept.
    GainBytes only0{};
    std::fill_n(only0.begin(), kGainColumns, 90);
    const GainBytes v = olderUploadTable(only0);
    EXPECT_EQ(v[at(0, 64)], 60);
    EXPECT_EQ(v[at(1, 64)], 60);
}

TouchAreaOutline rectangleOutline(double left, double top, double right, double bottom)
{
    const double mx = (left + right) / 2, my = (top + bottom) / 2;
    return {{{left, top}, {mx, top}, {right, top}, {right, my}, {right, bottom}, {mx, bottom}, {left, bottom}, {left, my}}};
}

TEST(RegionWriterTest, CellsOutsideTheTouchAreaAreZeroAndEachRegionStartsAtItsOwnGain)
{
    std::array<int, 24> values{};
    for (int i = 0; i < 24; ++i)
        values[static_cast<std::size_t>(i)] = 40 + 5 * i;
    // The touch area 96..896 x 96..416, moved out by 16: 80..912 x 80..432.
    const GainBytes t = regionWriterTable(values, rectangleOutline(96, 96, 896, 416), 3);
    EXPECT_EQ(t[at(0, 0)], 0);
    EXPECT_EQ(t[at(8, 8)], 0);       // units 64..71: outside
    EXPECT_EQ(t[at(60, 60)], 0);     // below the area
    EXPECT_EQ(t[at(10, 10)], 40);    // the first cell of region 0: its own value
    for (std::size_t i = 0; i < t.size(); ++i)
        ASSERT_LE(t[i], 240) << "cell " << i;
    // The last band grows downwards from its own value.
    EXPECT_GT(t[at(53, 10)], t[at(50, 10)]);
}

TEST(RegionWriterTest, CellsLeftOfTheirRegionsOriginAreHeldAtZeroNotWrapped)
{
    // Region 0 runs from 0 on its left to 240 on its right. The left edge slants outwards, so
    // lower cells of the region lie left of its first cell and fall below 0.
    std::array<int, 24> values{};
    values[1] = 240;
    values[7] = 240;
    TouchAreaOutline outline = rectangleOutline(296, 96, 896, 416);
    outline[7] = {96, 256};   // P8 further left
    const GainBytes t = regionWriterTable(values, outline, 3);
    int leftOfOrigin = 0;
    for (int r = 10; r < 20; ++r)
        for (int c = 12; c < 35; ++c)
            if (c * 8 + 8 < 280 && t[at(r, c)] != 0)   // the first cell's far corner is at 280
                ++leftOfOrigin;
    EXPECT_EQ(leftOfOrigin, 0);
    EXPECT_GT(t[at(11, 45)], 0);   // region 1 falls from 240 towards its right edge
}

TEST(RegionFieldsTest, EachValueIsTheSumOfTwoCharacterCodes)
{
    std::vector<int> codes;
    for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
        codes.push_back(ch);
    const auto newer = regionValuesFromText(codes, 24);
    EXPECT_EQ(newer[0], 'A' + 'B');
    EXPECT_EQ(newer[0], 131);
    EXPECT_EQ(newer[23], 'u' + 'v');
    const auto older = regionValuesFromText(codes, 16);
    EXPECT_EQ(older[15], 'e' + 'f');
    EXPECT_EQ(older[16], 0);
    // A short text fills what it holds.
    const auto shortText = regionValuesFromText({'A', 'B', 'C'}, 24);
    EXPECT_EQ(shortText[0], 131);
    EXPECT_EQ(shortText[1], 0);
}

} // namespace
} // namespace tessivane::calib
