/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale. Writers share toText, which picks fixed or shortest form by the sign of the precision.
 * The strict parsers go through numberBody for blanks and the plus sign, then demand that
 * from_chars consumes all that is left. parseLeadingDouble stands apart: it handles blanks and
 * sign itself and ignores what follows the number.
 */
#include "platform/foundation/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::numbers {

std::string_view trimmedBlanks(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

// The digits of a whole-text number: blanks trimmed and one leading '+' dropped; nullopt when
// nothing is left or a second sign follows the '+'.
std::optional<std::string_view> numberBody(std::string_view text)
{
    text = trimmedBlanks(text);
    // from_chars takes a leading '-' but not a '+', so the plus is dropped here. The second check
    // is needed because "+-5" would otherwise reach from_chars as "-5" and be accepted.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    return text;
}

// A negative precision selects the shortest round-trip form and leaves the format argument unused.
// Text that does not fit the 512-character buffer comes back empty; the largest double has 309
// integer digits, which leaves room for about 200 decimals.
template <class T>
std::string toText(T value, std::chars_format format, int precision)
{
    std::array<char, 512> buffer;
    const auto result = precision < 0
        ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value)
        : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer.data(), result.ptr);
}

template <class T>
std::optional<T> parseReal(std::string_view text, bool allowSpecial)
{
    const std::optional<std::string_view> body = numberBody(text);
    if (!body)
        return std::nullopt;
    text = *body;
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text: "1.5x" converts to 1.5 but stops at the x,
    // so it is refused.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    if (!allowSpecial && !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::string fixed(double value, int decimals)
{
    if (value == 0.0)
        value = 0.0; // no "-0.000000" for a negative zero
    // Negative decimals become 0, since toText would take them as a request for the shortest form.
    std::string text = toText(value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    // "%f" of a value that rounds to zero from below prints "-0.000000"; so does to_chars.
    return text;
}

std::string fixed6(double value)
{
    return fixed(value, 6);
}

std::string shortest(double value)
{
    return toText(value, std::chars_format::general, -1);
}

// Kept separate from the double overload: 0.1f gives "0.1" here, while widened to double it would
// print as "0.10000000149011612".
std::string shortest(float value)
{
    return toText(value, std::chars_format::general, -1);
}

std::optional<double> parseDouble(std::string_view text, bool allowSpecial)
{
    return parseReal<double>(text, allowSpecial);
}

std::optional<float> parseFloat(std::string_view text, bool allowSpecial)
{
    return parseReal<float>(text, allowSpecial);
}

std::optional<std::int64_t> parseInt64(std::string_view text)
{
    const std::optional<std::string_view> body = numberBody(text);
    if (!body)
        return std::nullopt;
    text = *body;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> parseInt(std::string_view text)
{
    const auto wide = parseInt64(text);
    // "3000000000" fits 64 bits but not an int, so it is refused here rather than wrapped by the
    // cast.
    if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*wide);
}

std::optional<double> parseLeadingDouble(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A digit or the decimal point starts the number: no second sign, no "inf" or "nan".
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.'))
        return std::nullopt;
    double value{};
    // The end pointer is not checked, so trailing text is ignored; the general format reads "0x1A"
    // as 0, stopping at the x. A lone "." passes the test above but fails here.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace platform::numbers
