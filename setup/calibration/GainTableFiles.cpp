/*
 * Converts gain tables between comma-separated text and integer vectors. Reading runs from
 * readWholeGainTableFile through readGainTableFile into parseGainTable, and each stage answers a
 * full-length vector of zeros when it has nothing usable, so callers can index a table without
 * checking for failure. Writing runs from gainTableText through gainTableLine. The functions share
 * no state; the number of cells stored is what tells a short table from one that really holds
 * zeros.
 */
#include "setup/calibration/GainTableFiles.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iterator>

namespace tessivane::calib {

namespace {

constexpr std::size_t kValueCharacters = 6;

// A C-style integer conversion of at most six characters: blanks, a sign, digits.
std::int32_t valueOf(std::string_view token)
{
    std::size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    std::int32_t value = 0;
    // The sum cannot overflow, because the parser passes at most six characters, so 999999 is the
    // largest value reached here.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = value * 10 + (token[i] - '0');
    return negative ? -value : value;
}

} // namespace

std::vector<std::int32_t> parseGainTable(std::string_view text, std::size_t* cellsRead)
{
    std::vector<std::int32_t> values(kGainFileValues, 0);
    std::size_t stored = 0;
    std::string token;
    for (std::size_t i = 0; i < text.size() && stored < static_cast<std::size_t>(kGainCells); ++i) {
        const char c = text[i];
        if (c != ',' && c != '\n' && c != '\r') {
            // Characters beyond the sixth are skipped but still consumed, so "12345678," stores
            // 123456 and the next value starts cleanly. Blanks and the sign count towards the six:
            // three blanks and "-1234" give -12.
            if (token.size() < kValueCharacters)
                token.push_back(c);
            continue;
        }
        // A carriage return before a line feed ends the value with the line feed.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        // An empty token is stored as 0 and takes up a cell, so "5,,7" and a line feed give 5, 0,
        // 7, and a blank line moves all later cells on by one.
        values[stored++] = valueOf(token);
        token.clear();
    }
    if (cellsRead)
        *cellsRead = stored;
    return values;
}

std::vector<std::int32_t> readGainTableFile(const std::string& path, std::size_t* cellsRead)
{
    if (cellsRead)
        *cellsRead = 0;
    const platform::RegularFileRead file = platform::readRegularFile(path, kGainFileMaxBytes);
    if (!file.ok()) {
        // A missing file is passed over silently; other failures are logged.
        if (file.status != platform::RegularFileRead::Status::NotFound)
            platform::log::warning("gain table not read: " + file.error);
        return std::vector<std::int32_t>(kGainFileValues, 0);
    }
    return parseGainTable(file.bytes, cellsRead);
}

std::vector<std::int32_t> readWholeGainTableFile(const std::string& path)
{
    std::size_t cells = 0;
    std::vector<std::int32_t> values = readGainTableFile(path, &cells);
    // Even 8191 cells are too few, and then the cells that were read are cleared as well. A count
    // of 0 adds no warning here, since readGainTableFile has already logged what it logs.
    if (cells < static_cast<std::size_t>(kGainCells)) {
        if (cells > 0)
            platform::log::warning("gain table " + path + " holds " + std::to_string(cells) + " of its "
                                   + std::to_string(kGainCells) + " cells: read as missing");
        std::fill(values.begin(), values.end(), 0);
    }
    return values;
}

std::string gainTableLine(const std::int32_t* values, int count)
{
    std::string line;
    line.reserve(static_cast<std::size_t>(count) * 4);
    char digits[16];
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line.push_back(',');
        // to_chars writes no terminating null, so the end pointer marks the length. The longest
        // 32-bit value takes 11 characters and fits the buffer.
        const auto end = std::to_chars(digits, digits + sizeof digits, values[i]).ptr;
        line.append(digits, end);
    }
    line.push_back('\n');
    return line;
}

std::string gainTableText(const std::uint8_t* table, int firstRow)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(kGainCells) * 4);
    std::int32_t row[kGainColumns];
    for (int line = 0; line < kGainRows; ++line) {
        const int source = line + firstRow;
        for (int c = 0; c < kGainColumns; ++c)
            row[c] = source >= 0 && source < kGainRows ? table[source * kGainColumns + c] : 0;
        text += gainTableLine(row, kGainColumns);
    }
    return text;
}

std::vector<std::uint32_t> displayGainTable(const std::vector<std::int32_t>& file, bool shiftDown)
{
    const auto limited = [](std::int32_t v) -> std::uint32_t {
        if (v < 1)
            return 0;
        if (v < 15)
            return 15;
        return static_cast<std::uint32_t>(std::min(v, 230));
    };
    std::vector<std::uint32_t> table(kGainCells, 0);
    const int shift = shiftDown ? 3 : 0;
    // With the shift the last filled row is 60, which takes file row 57, so file rows 58 to 63 are
    // not shown.
    const int lastRow = shiftDown ? kGainRows - 4 : kGainRows - 1;
    for (int r = shift; r <= lastRow; ++r)
        for (int c = 0; c < kGainColumns; ++c) {
            const std::size_t from = static_cast<std::size_t>((r - shift) * kGainColumns + c);
            table[static_cast<std::size_t>(r * kGainColumns + c)] = from < file.size() ? limited(file[from]) : 0;
        }
    return table;
}

std::string gainTableDumpName(std::chrono::system_clock::time_point when, int counter)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    // %Y is the calendar year (a week-based year would name a dump of late December after
    // the next year).
    const std::size_t length = std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return std::string(date, length) + "-ReadGainTable-" + std::to_string(counter) + ".csv";
}

} // namespace tessivane::calib
