#pragma once
// Gain tables as text: the comma-separated table files among the bundle's resources, the
// read-back dumps, and the loading of a table for display.
//
// A table has 64 rows of 128 cells (cell index row x 128 + column). Its text is 64 lines, line
// i holding row i: 128 decimal values joined by "," with no blanks, each line ended by a line
// feed, no header.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane::calib {

inline constexpr int kGainRows = 64;
inline constexpr int kGainColumns = 128;
inline constexpr int kGainCells = kGainRows * kGainColumns;
// What a table file reads into (zero beyond the values read).
inline constexpr int kGainFileValues = 16384;

// The table files (resource type "csv").
inline constexpr const char* kOlderBaseTable = "Demo-12";
inline constexpr const char* kOlderAdjustTable = "agjgain-12";
inline constexpr const char* kNewerCeilingTable = "Demo";
inline constexpr const char* kNewerOtherTable = "agjgain-15";
inline constexpr const char* kOlderResultTable = "result-12";
inline constexpr const char* kNewerResultTable = "result-15";
inline constexpr const char* kGainTableType = "csv";
// The dumps' folder among the writable resources.
inline constexpr const char* kMessageFolder = "message";

// Reads a table text: every carriage return, line feed or comma ends a value (a carriage
// return followed by a line feed is one line end); a value is converted as a C-style integer
// conversion does (blanks skipped, an optional sign, the digits up to the first other
// character; nothing readable gives 0) and keeps at most six characters. Reading stops after
// 8192 values; a value not followed by a separator at the end of the text is not stored.
// Answers 16,384 integers; cellsRead, when given, receives the number of values stored.
std::vector<std::int32_t> parseGainTable(std::string_view text, std::size_t* cellsRead = nullptr);
// A table file is read only when it is a regular file of at most this size (a table the
// program writes is about 25 KB).
inline constexpr std::size_t kGainFileMaxBytes = 1024 * 1024;
// The same from a file; a missing or unreadable file reads as all zeros, and one that is not a
// regular file or is larger than kGainFileMaxBytes is logged and read as all zeros too.
std::vector<std::int32_t> readGainTableFile(const std::string& path, std::size_t* cellsRead = nullptr);
// A table the combination starts from: a file with fewer than kGainCells values (cut short in a
// copy, or not a table) is unreadable and is logged and read as all zeros, as a missing one is;
// its zero cells would otherwise go to the device as if they were gains.
std::vector<std::int32_t> readWholeGainTableFile(const std::string& path);

// One line of the text format: the values joined by "," and a line feed.
std::string gainTableLine(const std::int32_t* values, int count);
// A byte table as text: line i holds row i + firstRow; rows past the table are zeros.
std::string gainTableText(const std::uint8_t* table, int firstRow = 0);

// The working table shown in the preview: a cell v becomes 0 below 1, 15 from 1 to 14, 230 from
// 230 on. With shiftDown (older models not mounted on the ceiling) row r takes the file's row
// r - 3, and rows 0 to 2 and 61 to 63 are 0.
std::vector<std::uint32_t> displayGainTable(const std::vector<std::int32_t>& file, bool shiftDown);

// The dump's file name: the local calendar date as "YYYY-MM-dd", "-ReadGainTable-", the
// counter and ".csv".
std::string gainTableDumpName(std::chrono::system_clock::time_point when, int counter);

} // namespace tessivane::calib
