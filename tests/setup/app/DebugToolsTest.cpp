// The debug tools' arithmetic: the raw command's bytes, the version line, the read-back's
// decoding and grids, the calibration log's date and row, the curtain markers and one pass of
// the curtain test over a synthetic live map.
#include "setup/app/CurtainTest.h"
#include "setup/app/DebugReadBack.h"
#include "setup/app/RegisterSteppers.h"

#include "platform/foundation/Services.h"
#include "platform/testing/BundleTesting.h"
#include "platform/testing/TestingBackends.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <ctime>
#include <sstream>

namespace tessivane::testing {
namespace {

using debugtools::CalibrationPoints;
using debugtools::ReadBackPoint;

TEST(RawCommand, DigitsMakeValuesAndEveryOtherCharacterEndsOne)
{
    struct Case {
        const char* text;
        std::vector<std::uint8_t> bytes;
    };
    for (const Case& c : {Case{"10,256,3", {10, 0, 3}},   // 256 taken modulo 256
                          Case{"4 0 0 0", {4, 0, 0, 0}},
                          Case{"1,,2", {1, 0, 2}},       // two separators: a 0 between them
                          Case{"5,", {5, 0}},            // a trailing separator: a final 0
                          Case{"", {0}},
                          Case{"99999999999999999999", {255}}}) {   // no overflow on long digit runs
        SCOPED_TRACE(c.text);
        EXPECT_EQ(debugtools::rawCommandBytes(QString::fromLatin1(c.text)), c.bytes);
    }
}

TEST(RawCommand, MoreValuesThanACommandHoldsGiveNothing)
{
    QString sixtyFour = QStringLiteral("7");
    for (int k = 1; k < 64; ++k)
        sixtyFour += QStringLiteral(",7");
    ASSERT_TRUE(debugtools::rawCommandBytes(sixtyFour));
    EXPECT_EQ(debugtools::rawCommandBytes(sixtyFour)->size(), 64u);
    EXPECT_EQ(debugtools::rawCommandBytes(sixtyFour + QStringLiteral(",7")), std::nullopt);
    EXPECT_EQ(debugtools::rawCommandBytes(sixtyFour + QStringLiteral(",")), std::nullopt);
    EXPECT_EQ(debugtools::rawCommandBytes(QString(200, QLatin1Char(' '))), std::nullopt);
}

TEST(RegisterSteppers, TheUpperHalfOfTheStepperCountsDownwards)
{
    ui::StepperCount count;
    // The base is the field's value while nothing was stepped.
    EXPECT_EQ(debugtools::stepRegister(count, 500, 1, 1023).send, 501);
    EXPECT_EQ(debugtools::stepRegister(count, 900, 2, 1023).send, 502) << "a later field value does not move the base";
    EXPECT_EQ(debugtools::stepRegister(count, 900, 4095, 1023).send, 499);
    // Below the range the stepper goes back to 0, above it to the limit.
    ui::StepperCount low{0, 0};
    const auto below = debugtools::stepRegister(low, 0, 4095, 1023);
    EXPECT_FALSE(below.send);
    EXPECT_EQ(below.stepperBackTo, 0);
    ui::StepperCount high;
    const auto above = debugtools::stepRegister(high, 0, 16, 15);
    EXPECT_FALSE(above.send);
    EXPECT_EQ(above.stepperBackTo, 15);
}

TEST(DebugVersionLine, TheYearIsPrintedInHexadecimalFromItsTwoBytes)
{
    std::array<int, 64> r{};
    r[7] = 1, r[6] = 2, r[5] = 3, r[4] = 4;   // MCU
    r[9] = 2, r[8] = 5;                       // FPGA
    r[15] = 0x20, r[14] = 0x19, r[13] = 7, r[12] = 30;
    EXPECT_EQ(debugtools::versionLine(r, "1.0.1", "2026-12-15"),
              " FW  MCU : 1.2.3.4   FPGA : 2.5   FPGA Date : 2019-7-30   SW:1.0.1  2026-12-15");
}

TEST(DebugReadBack, MaskPointsJoinTheirLowAndHighBytes)
{
    std::array<int, 64> words{0x04, 0x01, 0x04, 0x01};
    words[4] = 0x34, words[5] = 0x12, words[6] = 0x78, words[7] = 0x05;   // point 1
    words[32] = 0xFF, words[33] = 0x1FF, words[34] = 1, words[35] = 0;    // point 8: the high byte wraps
    const auto points = debugtools::maskPoints(words);
    EXPECT_EQ(points[0], (ReadBackPoint{4660, 0x578}));
    EXPECT_EQ(points[7], (ReadBackPoint{0xFFFF, 1}));
    const std::string grid = debugtools::maskGridText(points);
    EXPECT_NE(grid.find("\n4660*1400            0*0            0*0\n8 "), std::string::npos) << grid;
}

// A read buffer of n points, point k (1-based) at (k, 1000 + k).
std::vector<std::uint8_t> readBuffer(int n)
{
    std::vector<std::uint8_t> c(4 + 6 * std::size_t(n), 0);
    for (int k = 1; k <= n; ++k) {
        const std::size_t at = 4 + 6 * std::size_t(k - 1);
        c[at] = std::uint8_t(k);
        c[at + 2] = std::uint8_t((1000 + k) & 0xFF);
        c[at + 3] = std::uint8_t((1000 + k) >> 8);
    }
    return c;
}

TEST(DebugReadBack, TheCalibrationGridPutsEachPointUnderItsNumber)
{
    const CalibrationPoints points = debugtools::calibrationPoints(readBuffer(25), 25);
    EXPECT_EQ(points[5], (ReadBackPoint{6, 1006}));
    std::istringstream lines(debugtools::calibrationGridText(points));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 12u);
    // The bottom pair of rows: labels 5 6 15 16 25, and point 6 in the second column.
    EXPECT_EQ(rows[10], "5                   6                   15                   16                   25");
    EXPECT_EQ(rows[11], "5*1005 6*1006 15*1015 16*1016 25*1025");
    EXPECT_EQ(rows[3], "1*1001 10*1010 11*1011 20*1020 21*1021");
}

TEST(DebugReadBack, PointsTheEditionOrTheBufferDoesNotHaveAreZero)
{
    // Nine points: the grid and the log print 0 for points 10 to 25.
    const CalibrationPoints nine = debugtools::calibrationPoints(readBuffer(25), 9);
    EXPECT_EQ(nine[8], (ReadBackPoint{9, 1009}));
    for (std::size_t k = 9; k < 25; ++k)
        EXPECT_EQ(nine[k], ReadBackPoint{}) << k;
    // A buffer of nine points read as 25 reads nothing past it.
    const CalibrationPoints shortBuffer = debugtools::calibrationPoints(readBuffer(9), 25);
    EXPECT_EQ(shortBuffer[8], (ReadBackPoint{9, 1009}));
    EXPECT_EQ(shortBuffer[9], ReadBackPoint{});
    EXPECT_EQ(debugtools::calibrationPoints({1, 2, 3}, 25), CalibrationPoints{});
}

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

TEST(CalibrationLog, TheDateIsOnATwelveHourClockWithoutADayHalf)
{
    EXPECT_EQ(debugtools::calibrationLogDate(localTime(2025, 12, 31, 23, 30)), "2025.12.31  11:30 ");
    EXPECT_EQ(debugtools::calibrationLogDate(localTime(2026, 1, 2, 0, 5)), "2026.01.02  12:05 ");
    EXPECT_EQ(debugtools::calibrationLogDate(localTime(2026, 1, 2, 9, 0)), "2026.01.02  09:00 ");
}

TEST(CalibrationLog, ARowHasTheLabelTheDateThePointsTheSettingsAndTheMask)
{
    CalibrationPoints points{};
    points[0] = {1, 2};
    points[24] = {3, 4};
    std::array<int, 64> settings{};
    for (int k = 0; k < 64; ++k)
        settings[std::size_t(k)] = 100 + k;
    std::array<ui::CameraMaskPoint, 8> mask{};
    mask[0] = {5, 6};
    mask[7] = {7, 8};
    const std::string row = debugtools::calibrationLogRow("left ", "2025.12.31  11:30 ", points, settings, mask);
    std::string expected = "left 2025.12.31  11:30  ,1,2";
    for (int k = 2; k <= 24; ++k)
        expected += ", 0,0";
    expected += ", 3,4";
    for (int k = 0; k < 20; ++k)
        expected += "," + std::to_string(100 + k);
    expected += ",128,129,130,5,6";
    for (int k = 0; k < 12; ++k)
        expected += ",0";
    expected += ",7,8\n";
    EXPECT_EQ(row, expected);
    // One header field for each field of the row after the label and date.
    const auto fields = [](std::string_view s) { return std::count(s.begin(), s.end(), ',') + 1; };
    EXPECT_EQ(fields(debugtools::kCalibrationLogHeader), fields(row.substr(row.find(" ,") + 2)) + 1);
}

// ---- The curtain test ------------------------------------------------------------------------

TEST(CalibrationLog, RowsAreAddedOnlyToARegularFile)
{
    platform::testing::TempBundle bundle;
    platform::Services::Override<platform::Bundle> useBundle(bundle);
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    const std::string path = bundle.writablePathForResource(debugtools::kCalibrationLogName, {}, "message");

    ASSERT_TRUE(debugtools::appendCalibrationLogRow("first\n"));
    ASSERT_TRUE(debugtools::appendCalibrationLogRow("second\n"));
    const std::string written = testsupport::readFile(path);
    EXPECT_EQ(written.substr(written.size() - 13), "first\nsecond\n");

    // A FIFO in the log's place is refused at once (opening it would wait for a writer).
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(debugtools::appendCalibrationLogRow("third\n"));
    EXPECT_TRUE(log.contains("Calibration log: " + path + ": is a FIFO"));
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(CurtainTestLayout, MarkersAt1920By1080)
{
    const auto expectAt = [](const platform::Rect& r, float x, float y, float w, float h) {
        EXPECT_EQ(r.origin.x, x);
        EXPECT_EQ(r.origin.y, y);
        EXPECT_EQ(r.size.width, w);
        EXPECT_EQ(r.size.height, h);
    };
    const auto floor = CurtainTest::layout({1920, 1080}, 1);
    expectAt(floor.markers[0], 136, 948, 48, 48);   // centre (160, 972)
    expectAt(floor.markers[5], 1736, 948, 48, 48);
    expectAt(floor.markers[7], 936, 516, 48, 48);   // centre (960, 540)
    expectAt(floor.markers[9], 136, 30, 48, 48);    // centre (160, 54)
    expectAt(floor.control, 924, 192, 72, 48);
    // Ceiling mode 3 swaps the top and bottom rows.
    const auto ceiling = CurtainTest::layout({1920, 1080}, 3);
    expectAt(ceiling.markers[0], 136, 84, 48, 48);   // centre (160, 108)
    expectAt(ceiling.markers[9], 136, 1002, 48, 48);
    expectAt(ceiling.markers[7], 936, 516, 48, 48);
}

TEST(CurtainTestPass, FindsTheBrightestAndDarkestValuesAtOrAboveTheThreshold)
{
    constexpr int w = 200, h = 150;
    camera::GreyMap map(w * h, 50);
    const auto at = [&](int x, int y) -> std::uint8_t& { return map[std::size_t(y * w + x)]; };
    at(30, 20) = 180;
    at(31, 21) = 120;
    at(32, 22) = 100;    // the threshold itself counts
    at(33, 23) = 99;
    at(50, 20) = 250;    // point 0's square ends before x 50
    at(0, 0) = 210;      // in the clamped square of the corner point
    at(199, 149) = 220;  // in the clamped square of the far corner
    std::array<calib::CameraPx, 15> points{};
    points.fill({150, 100});   // sees only the background
    points[0] = {30.5, 20.5};
    points[1] = {5, 5};
    points[2] = {197, 147};
    CurtainTest::Results results{};
    results.fill({7, 8});
    CurtainTest::measure(map, w, h, points, 100, results);
    EXPECT_EQ(results[0], (calib::CameraPx{180, 100}));
    EXPECT_EQ(results[1], (calib::CameraPx{210, 210}));
    EXPECT_EQ(results[2], (calib::CameraPx{220, 220}));
    EXPECT_EQ(results[3], (calib::CameraPx{7, 8})) << "a point without such a value keeps its result";

    // A map smaller than the frame is not read at all.
    camera::GreyMap small(10, 255);
    CurtainTest::Results untouched{};
    CurtainTest::measure(small, w, h, points, 0, untouched);
    EXPECT_EQ(untouched, CurtainTest::Results{});
}

} // namespace
} // namespace tessivane::testing
