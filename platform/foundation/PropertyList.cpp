/*
 * Implements a variant-like property value with lenient reading and strict writing, plus its text
 * forms for binary data and dates. Readers do not fail on a wrong type or a missing entry: they
 * convert where they can, and otherwise give zero, an empty container or a shared null value. set,
 * remove and append turn a null into the container they need and throw a ProgrammingError on
 * another type. The Base64 and date functions form pairs, whose decoders return nullopt for
 * malformed text. The last two functions read character tables and leading integers.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/NumberText.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Utf8.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

// One shared null stands in for missing entries, so get() and at() can return a reference and
// lookups can be chained: get("a").get("b") works even when "a" is absent.
const PropertyList& nullValue()
{
    static const PropertyList value;
    return value;
}

// Converting a double outside the target's range is undefined behaviour in C++, so NaN becomes 0
// and values that are too large are clamped before the cast.
std::int64_t truncatedToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it is clamped.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // Strictly less, because -2^63 itself fits in an int64, whereas +2^63 does not.
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value); // truncates toward zero
}

} // namespace

// Booleans count as numbers, but numeric strings do not, even though integer() and real() convert
// them.
bool PropertyList::isNumber() const
{
    const Type t = type();
    return t == Type::Integer || t == Type::Real || t == Type::Boolean;
}

std::int64_t PropertyList::integer() const
{
    switch (type()) {
    case Type::Integer:
        return std::get<std::int64_t>(value_);
    case Type::Real:
        return truncatedToInt64(std::get<double>(value_));
    case Type::Boolean:
        return std::get<bool>(value_) ? 1 : 0;
    case Type::String: {
        const std::string& text = std::get<std::string>(value_);
        // The whole-number parse comes first because a double cannot hold every 64-bit integer
        // exactly. The real parse then catches the rest: "12.7" gives 12, and
        // "99999999999999999999" is clamped to the largest int64.
        if (const auto whole = numbers::parseInt64(text))
            return *whole;
        if (const auto real = numbers::parseDouble(text))
            return truncatedToInt64(*real);
        return 0;
    }
    default:
        return 0;
    }
}

double PropertyList::real() const
{
    switch (type()) {
    case Type::Integer:
        return static_cast<double>(std::get<std::int64_t>(value_));
    case Type::Real:
        return std::get<double>(value_);
    case Type::Boolean:
        return std::get<bool>(value_) ? 1.0 : 0.0;
    case Type::String:
        // The whole string must be a number: "12abc" gives 0, not 12.
        return numbers::parseDouble(std::get<std::string>(value_)).value_or(0.0);
    default:
        return 0.0;
    }
}

bool PropertyList::boolean() const
{
    switch (type()) {
    case Type::Integer:
        return std::get<std::int64_t>(value_) != 0;
    case Type::Real:
        return std::get<double>(value_) != 0.0;
    case Type::Boolean:
        return std::get<bool>(value_);
    case Type::String: {
        std::string_view text = std::get<std::string>(value_);
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // Skipping leading zeros leaves the first character that decides: "007" stops at 7 and is
        // true, "000" runs out and is false, and "0.5" stops at the point and is false. For words
        // only the first letter counts, so "Yes" and "true" are true and "no" is false.
        while (i < text.size() && text[i] == '0')
            ++i;
        if (i >= text.size())
            return false;
        const char c = text[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
        return false;
    }
}

// No conversion takes place: a number or any other type gives the shared empty string. The array,
// dictionary and data readers below follow the same rule.
const std::string& PropertyList::string() const
{
    static const std::string empty;
    const auto* p = std::get_if<std::string>(&value_);
    return p ? *p : empty;
}

const PropertyList::Array& PropertyList::array() const
{
    static const Array empty;
    const auto* p = std::get_if<Array>(&value_);
    return p ? *p : empty;
}

const PropertyList::Dictionary& PropertyList::dictionary() const
{
    static const Dictionary empty;
    const auto* p = std::get_if<Dictionary>(&value_);
    return p ? *p : empty;
}

const PropertyList::Data& PropertyList::data() const
{
    static const Data empty;
    const auto* p = std::get_if<Data>(&value_);
    return p ? *p : empty;
}

std::optional<PropertyList::Date> PropertyList::date() const
{
    if (const auto* p = std::get_if<Date>(&value_))
        return *p;
    return std::nullopt;
}

const PropertyList* PropertyList::find(std::string_view key) const
{
    const auto* dict = std::get_if<Dictionary>(&value_);
    if (!dict)
        return nullptr;
    const auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

// A missing key and a receiver that is not a dictionary both give the null value; use find() to
// get a null pointer instead.
const PropertyList& PropertyList::get(std::string_view key) const
{
    const PropertyList* found = find(key);
    return found ? *found : nullValue();
}

const PropertyList& PropertyList::at(std::size_t index) const
{
    const auto* arr = std::get_if<Array>(&value_);
    if (!arr || index >= arr->size())
        return nullValue();
    return (*arr)[index];
}

// Counts the entries of arrays and dictionaries only; a string or data value has size 0 whatever
// its length.
std::size_t PropertyList::size() const
{
    if (const auto* arr = std::get_if<Array>(&value_))
        return arr->size();
    if (const auto* dict = std::get_if<Dictionary>(&value_))
        return dict->size();
    return 0;
}

void PropertyList::set(std::string key, PropertyList value)
{
    if (isNull())
        value_ = Dictionary{};
    PLATFORM_ASSERT(isDictionary(), "PropertyList::set on a value that is not a dictionary");
    auto& dict = std::get<Dictionary>(value_);
    // Setting a null removes the key, so set() stores no null entries. On a null receiver this
    // still leaves an empty dictionary behind.
    if (value.isNull()) {
        const auto it = dict.find(key);
        if (it != dict.end())
            dict.erase(it);
        return;
    }
    dict.insert_or_assign(std::move(key), std::move(value));
}

void PropertyList::remove(std::string_view key)
{
    // Even when there is nothing to remove, a null value becomes an empty dictionary, just as in
    // set().
    if (isNull())
        value_ = Dictionary{};
    PLATFORM_ASSERT(isDictionary(), "PropertyList::remove on a value that is not a dictionary");
    auto& dict = std::get<Dictionary>(value_);
    const auto it = dict.find(key);
    if (it != dict.end())
        dict.erase(it);
}

void PropertyList::append(PropertyList value)
{
    if (isNull())
        value_ = Array{};
    PLATFORM_ASSERT(isArray(), "PropertyList::append on a value that is not an array");
    std::get<Array>(value_).push_back(std::move(value));
}

// Unlike set(), this does not throw on another type: it discards the current content and starts an
// empty dictionary. mutableArray() does the same with an array.
PropertyList::Dictionary& PropertyList::mutableDictionary()
{
    if (!isDictionary())
        value_ = Dictionary{};
    return std::get<Dictionary>(value_);
}

PropertyList::Array& PropertyList::mutableArray()
{
    if (!isArray())
        value_ = Array{};
    return std::get<Array>(value_);
}

// --- Base64 ---------------------------------------------------------------------------------

namespace {
// A digit's value is its position in this string; base64Digit must stay the exact inverse.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string encodeBase64(const PropertyList::Data& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Three bytes make 24 bits, written as four 6-bit digits: "Man" is 0x4D616E, which splits into
    // 19, 22, 5, 46 and gives "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8)
            | std::uint32_t(bytes[i + 2]);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += kBase64Alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // A single leftover byte needs two digits, with the low four bits of the second one zero: "M"
    // gives "TQ==". Two leftover bytes need three digits and one '='.
    if (rest == 1) {
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16;
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Whitespace may stand anywhere, and the final padding may be missing altogether, but if present
// it must be complete: "TWE=" and "TWE" both give "Ma", while "TQ=" is refused.
std::optional<PropertyList::Data> decodeBase64(std::string_view text)
{
    PropertyList::Data out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int digits = 0;   // digits in the current group of four
    int padding = 0;  // '=' seen
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            continue;
        // After a complete group the digit count is back at 0, so a stray '=' there fails this
        // test too.
        if (c == '=') {
            // Padding only completes a group of two or three digits.
            if (digits + padding < 2)
                return std::nullopt;
            ++padding;
            if (digits + padding > 4)
                return std::nullopt;
            continue;
        }
        const int d = base64Digit(c);
        if (d < 0 || padding > 0)
            return std::nullopt; // a digit after padding, or a character outside the alphabet
        group = (group << 6) | std::uint32_t(d);
        if (++digits == 4) {
            out.push_back(std::uint8_t(group >> 16));
            out.push_back(std::uint8_t(group >> 8));
            out.push_back(std::uint8_t(group));
            group = 0;
            digits = 0;
        }
    }
    if (padding > 0) {
        if (digits + padding != 4)
            return std::nullopt;
    } else if (digits == 1) {
        return std::nullopt; // one digit cannot carry a byte
    }
    // Left-aligns the partial group to 24 bits so that the bytes sit where they do in a full one.
    // For "TWE", 79236 shifted by 6 is 0x4D6100, giving 0x4D and 0x61; the spare low bits are
    // ignored.
    if (digits == 2) {
        group <<= 12;
        out.push_back(std::uint8_t(group >> 16));
    } else if (digits == 3) {
        group <<= 6;
        out.push_back(std::uint8_t(group >> 16));
        out.push_back(std::uint8_t(group >> 8));
    }
    return out;
}

// --- Dates ----------------------------------------------------------------------------------

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March here, which puts the leap day last; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, counted from March: April has index 1 and gives (153 + 2) / 5 = 31.
    // For January and March alike, the unsigned sum wraps or adds to an index in 0..11.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. That last
    // date gives era 4 and day 135080 within it, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, with the same March-based years; the last line moves January and
// February back into the following calendar year.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// 11323 days of 86400 seconds. Stored dates count from 2001 while the calendar functions count
// from 1970, so formatting adds this and parsing subtracts it.
constexpr std::int64_t kSecondsFrom1970To2001 = 978307200;
// The range of four-digit years, 0001-01-01T00:00:00Z .. 9999-12-31T23:59:59Z, since 2001.
constexpr double kEarliestDate = -63113904000.0;
constexpr double kLatestDate = 252423993599.0;

// Pads but does not cut, and expects a value that is not negative, since zeros would go in front
// of a minus sign.
void appendPadded(std::string& out, std::int64_t value, int width)
{
    std::string digits = std::to_string(value);
    while (static_cast<int>(digits.size()) < width)
        digits.insert(digits.begin(), '0');
    out += digits;
}

// Accepts digits only, so a sign or blank inside a field fails. On failure the value may hold a
// partial number, and the caller must not use it.
bool readDigits(std::string_view text, std::size_t pos, std::size_t count, int& value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::string formatPropertyListDate(PropertyList::Date date)
{
    // NaN compares false with both limits and would slip past the clamping, so it is first
    // replaced by 0, which is the start of 2001. The clamping must precede the integer conversion,
    // which has no defined result for infinities.
    double seconds = date.secondsSince2001;
    if (std::isnan(seconds))
        seconds = 0.0;
    // Outside four-digit years the text form cannot carry the date; keep the nearest one.
    if (seconds < kEarliestDate)
        seconds = kEarliestDate;
    if (seconds > kLatestDate)
        seconds = kLatestDate;
    // Fractions round down, also before 2001: -0.5 becomes -1 and prints as 2000-12-31T23:59:59Z.
    const std::int64_t whole = static_cast<std::int64_t>(std::floor(seconds)) + kSecondsFrom1970To2001;
    std::int64_t days = whole / 86400;
    std::int64_t rest = whole % 86400;
    // Integer division truncates toward zero, so times before 1970 leave a negative remainder. For
    // -1 the quotient is 0 and the remainder -1, corrected to day -1 and second 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    std::string out;
    appendPadded(out, y, 4);
    out += '-';
    appendPadded(out, m, 2);
    out += '-';
    appendPadded(out, d, 2);
    out += 'T';
    appendPadded(out, rest / 3600, 2);
    out += ':';
    appendPadded(out, rest / 60 % 60, 2);
    out += ':';
    appendPadded(out, rest % 60, 2);
    out += 'Z';
    return out;
}

std::optional<PropertyList::Date> parsePropertyListDate(std::string_view text)
{
    // Only surrounding blanks are tolerated. The length check comes first in the condition below,
    // which makes the fixed positions valid to index.
    text = numbers::trimmedBlanks(text);
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) || !readDigits(text, 8, 2, day)
        || !readDigits(text, 11, 2, hour) || !readDigits(text, 14, 2, minute)
        || !readDigits(text, 17, 2, second))
        return std::nullopt;
    // The month must be checked before it indexes the table of month lengths; the upper limit of
    // the day depends on that table and follows later. A leap second (60) is refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not, so 1900-02-29 is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int monthDays = kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > monthDays)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return PropertyList::Date{static_cast<double>(unixSeconds - kSecondsFrom1970To2001)};
}

// --- Data text tables -----------------------------------------------------------------------

std::optional<std::vector<int>> dataTextTable(const PropertyList& value)
{
    if (value.type() != PropertyList::Type::Data)
        return std::nullopt;
    const PropertyList::Data& bytes = value.data();
    std::vector<int> units;
    // The byte count is an upper bound: no UTF-8 sequence yields more UTF-16 units than it has
    // bytes.
    units.reserve(bytes.size());
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto decoded = utf8::decodeAt(text, i);
        // One undecodable sequence rejects the whole table, so later entries cannot shift to wrong
        // positions.
        if (!decoded)
            return std::nullopt;
        const std::uint32_t cp = decoded->value;
        const std::size_t length = decoded->length;
        // Code points above 0xFFFF take two entries, a surrogate pair: 0x1F600 leaves 0xF600 and
        // gives 0xD83D, 0xDE00. Positions in the result therefore count UTF-16 units, not
        // characters.
        if (cp >= 0x10000) {
            const std::uint32_t v = cp - 0x10000;
            units.push_back(static_cast<int>(0xD800 + (v >> 10)));
            units.push_back(static_cast<int>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<int>(cp));
        }
        i += length;
    }
    return units;
}

// Reads the integer at the start and ignores the rest: "12abc" gives 12, and text without a
// leading number gives 0. Results outside the range of int are clamped.
int leadingIntegerValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<int>::max()) + 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Once the value reaches 2^31 further digits are skipped without being added, which keeps
        // it far below int64 overflow. The limit is one above the largest int, so the magnitude of
        // the smallest int can still be reached.
        if (value < limit)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace platform
