// Gain tables as text: the reader, the writer's format, the loading for display, the dump's
// file name.
#include "setup/calibration/GainTableFiles.h"

#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"
#include "tests/support/UnendingFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tessivane::calib {
namespace {

// Copies the first n values so a test can compare a short prefix of a full table. The range is not
// checked, so n must not exceed the size of v.
std::vector<std::int32_t> firstValues(const std::vector<std::int32_t>& v, std::size_t n)
{
    return std::vector<std::int32_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(GainTableTextTest, AWrittenTableReadsBackCellForCellInTheFormatOf64LinesOf128Values)
{
    // The fixed seed gives the same table in every run, so a failing cell can be reproduced.
    std::mt19937 random(7);
    std::vector<std::uint8_t> table(kGainCells);
    // The cast keeps the low eight bits, so cells range from 0 to 255 and the text mixes values of
    // one to three digits.
    for (auto& b : table)
        b = static_cast<std::uint8_t>(random());
    const std::string text = gainTableText(table.data());

    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // 127 commas for 128 values: the last value of a line is ended by the line break alone.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), kGainColumns - 1);
        // Searches for any character other than a digit or comma, so a blank, a sign or a CR
        // before the LF would fail here.
        EXPECT_EQ(line.find_first_not_of("0123456789,"), std::string::npos) << "line " << count;
    }
    EXPECT_EQ(count, kGainRows);
    // The closing line break matters to the reader, which drops a last value that no separator
    // ends: without it cell 8191 would read 0.
    EXPECT_EQ(text.back(), '\n');

    const auto values = parseGainTable(text);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kGainFileValues));
    for (int i = 0; i < kGainCells; ++i)
        ASSERT_EQ(values[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(i)]) << "cell " << i;
    // The reader returns more values than a table has cells; those past the cells must stay 0.
    EXPECT_TRUE(std::all_of(values.begin() + kGainCells, values.end(), [](std::int32_t v) { return v == 0; }));
}

TEST(GainTableTextTest, ReaderCases)
{
    struct Case {
        const char* name;
        std::string text;
        // The expected start of the result. A closing 0 shows that nothing more was stored:
        // "1,2,3" gives 1, 2, 0 because no separator ends the 3. In the CR LF case a 0 between 2
        // and 3 would mean the pair had counted as two separators. In the six-character case the
        // surplus 7 is skipped up to the comma, so 8 still lands in cell 1.
        std::vector<std::int32_t> first;
    } cases[] = {
        {"a last value without a separator is dropped", "1,2,3", {1, 2, 0}},
        {"CR LF ends a line like LF", "1,2\r\n3,4\r\n5\r\n", {1, 2, 3, 4, 5, 0}},
        {"a lone CR ends a value", "1\r2,", {1, 2, 0}},
        {"an empty value reads 0", ",5,,6\n", {0, 5, 0, 6}},
        {"blanks, a sign and trailing characters", " 12x, -7,+3\n", {12, -7, 3}},
        {"a value keeps six characters", "1234567,8,", {123456, 8}},
        {"no text", "", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstValues(parseGainTable(c.text), c.first.size()), c.first);
    }
}

TEST(GainTableTextTest, MoreThan8192ValuesGiveTheFirst8192)
{
    std::string text;
    for (int i = 0; i < kGainCells + 10; ++i)
        text += std::to_string(i % 200 + 1) + ",";
    // The text's values run from 1 to 200 and are never 0, so a 0 past the table means "not
    // stored". Cell 8191 holds 8191 % 200 + 1 = 192; the next value, 193, would show up at index
    // 8192 if the reader went on.
    const auto values = parseGainTable(text);
    EXPECT_EQ(values[kGainCells - 1], (kGainCells - 1) % 200 + 1);
    EXPECT_EQ(values[kGainCells], 0);
    EXPECT_EQ(values[kGainCells + 5], 0);
}

TEST(GainTableTextTest, AMissingFileReadsAsZeros)
{
    // A missing file still yields a vector of full size, so callers can index it without testing
    // for failure.
    const auto values = readGainTableFile("/nonexistent/table.csv");
    EXPECT_EQ(values.size(), static_cast<std::size_t>(kGainFileValues));
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](std::int32_t v) { return v == 0; }));
}

TEST(GainTableTextTest, FilesThatAreNoTablesAreLoggedAndReadAsZeros)
{
    testsupport::UnendingFiles files;
    const std::string large = files.dir.file("large.csv");
    // Two bytes over the size limit. The leading 7 would appear in cell 0 if the reader kept the
    // start of an oversized file, so the zeros expected below show that it is dropped whole.
    testsupport::writeFile(large, "7," + std::string(kGainFileMaxBytes, ' '));
    for (const std::string& path : {files.fifo(), files.zeroLink(), large}) {
        SCOPED_TRACE(path);
        platform::testing::CapturingLogSink log;
        // Declared after the sink it installs, so it is destroyed first and the service never
        // refers to a dead sink.
        platform::Services::Override<platform::LogSink> useLog(log);
        const auto values = readGainTableFile(path);
        EXPECT_EQ(values.size(), static_cast<std::size_t>(kGainFileValues));
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](std::int32_t v) { return v == 0; }));
        EXPECT_TRUE(log.contains("gain table not read: " + path + ": "));
    }
}

TEST(GainTableTextTest, ATableStartingACombinationIsReadWholeOrAsMissing)
{
    testsupport::UnendingFiles files;
    std::string text;
    for (int i = 0; i < kGainCells; ++i)
        text += "9,";
    const struct {
        const char* name;
        // Built from 8192 times "9,". Cutting two characters removes the last cell, cutting one
        // removes only its comma; the reader ends up with 8191 values in both cases.
        std::string text;
        bool read;
        // Kept apart from `read` because an empty file also gives zeros but without a log line.
        bool logged;
    } cases[] = {
        {"every cell", text, true, false},
        {"one cell short", text.substr(0, text.size() - 2), false, true},
        {"last value without its separator", text.substr(0, text.size() - 1), false, true},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.dir.file("table.csv");
        testsupport::writeFile(path, c.text);
        platform::testing::CapturingLogSink log;
        platform::Services::Override<platform::LogSink> useLog(log);
        const auto values = readWholeGainTableFile(path);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(kGainFileValues));
        // Cell 0 is the telling one: a table that is one value short would still start with 9 if
        // its readable part were kept.
        EXPECT_EQ(values[0], c.read ? 9 : 0);
        EXPECT_EQ(values[kGainCells - 1], c.read ? 9 : 0);
        EXPECT_EQ(log.contains("read as missing"), c.logged);
    }
}

TEST(GainTableTextTest, ALaterFirstRowShiftsTheLinesAndWritesZerosPastTheTable)
{
    std::vector<std::uint8_t> table(kGainCells);
    // Each row holds its number plus one, so a value read back names the row it came from and 0
    // can only mean that no row was written there.
    for (int r = 0; r < kGainRows; ++r)
        std::fill_n(table.begin() + r * kGainColumns, kGainColumns, static_cast<std::uint8_t>(r + 1));
    // Starting at row 2, the last two lines would come from index 8192 on, past the end of the
    // vector; the writer has to put zeros there instead of reading on.
    const auto values = parseGainTable(gainTableText(table.data(), 2));
    EXPECT_EQ(values[0], 3);                          // line 0 holds row 2
    EXPECT_EQ(values[61 * kGainColumns + 127], 64);   // line 61 holds row 63
    EXPECT_EQ(values[62 * kGainColumns], 0);          // rows 64 and 65
    EXPECT_EQ(values[63 * kGainColumns + 127], 0);
}

TEST(GainTableDisplayTest, CellsAreHeldTo15To230AndZeroStaysZero)
{
    std::vector<std::int32_t> file(kGainFileValues, 0);
    // File value and expected cell. Only positive values are raised to 15, so 1 becomes 15 while 0
    // and -3 give 0; the values around both limits show that 15 and 230 themselves are kept.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{7, 15}, {0, 0}, {250, 230}, {-3, 0}, {1, 15},
                                                             {14, 15}, {15, 15}, {229, 229}, {230, 230}};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        file[i] = cases[i].first;
    const auto table = displayGainTable(file, false);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(kGainCells));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(table[i], cases[i].second) << "file value " << cases[i].first;
}

TEST(GainTableDisplayTest, TheOlderModelsOffTheCeilingMoveTheTableDownThreeRows)
{
    std::vector<std::int32_t> file(kGainFileValues, 0);
    // Row r holds 20 + r throughout, so one cell is enough to identify a row after the move.
    for (int r = 0; r < kGainRows; ++r)
        std::fill_n(file.begin() + r * kGainColumns, kGainColumns, 20 + r);
    const auto table = displayGainTable(file, true);
    const auto row = [&](int r) { return table[static_cast<std::size_t>(r * kGainColumns + 5)]; };
    // Rows 0 to 2 are vacated by the move. Rows 61 to 63 are empty too, although a plain move by
    // three would put the file's rows 58 to 60 (78 to 80) there.
    for (int r : {0, 1, 2, 61, 62, 63})
        EXPECT_EQ(row(r), 0u) << "row " << r;
    EXPECT_EQ(row(3), 20u);   // the file's row 0
    EXPECT_EQ(row(60), 77u);  // the file's row 57
}

// Builds a time point from a local calendar date. Noon keeps it clear of midnight, so an hour's
// shift could not change the day.
std::chrono::system_clock::time_point localNoon(int year, int month, int day)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

TEST(GainTableDumpNameTest, TheNameCarriesTheCalendarDateAndTheCounter)
{
    // 31 December 2025 lies in the first week of 2026: the name still says 2025.
    EXPECT_EQ(gainTableDumpName(localNoon(2025, 12, 31), 0), "2025-12-31-ReadGainTable-0.csv");
    // The opposite case: 2 January 2027 still belongs to the last ISO week of 2026. Month and day
    // are padded to two digits, the counter is not.
    EXPECT_EQ(gainTableDumpName(localNoon(2027, 1, 2), 12), "2027-01-02-ReadGainTable-12.csv");
}

} // namespace
} // namespace tessivane::calib
