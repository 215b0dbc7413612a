#pragma once
// Locale-independent number text. Archives, SVG, property lists and CSV files are written and
// read with these, never with printf/strtod, whose decimal separator follows the C locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::numbers {

// "%f": fixed notation with six decimals ("1.500000", "-0.000001").
std::string fixed6(double value);
// Fixed notation with the given number of decimals.
std::string fixed(double value, int decimals);
// The shortest text that reads back to exactly the same value ("1.5", "0.1", "1e+20").
std::string shortest(double value);
std::string shortest(float value);

// The text less its leading and trailing blanks (space, tab, line feed, carriage return).
std::string_view trimmedBlanks(std::string_view text);

// Parsing accepts the whole text or nothing: surrounding blanks are allowed, any other
// trailing character, an empty text or an out-of-range value gives nullopt. A leading '+' is
// accepted. Reals accept "inf"/"nan" only when allowSpecial is set.
std::optional<double> parseDouble(std::string_view text, bool allowSpecial = false);
std::optional<float> parseFloat(std::string_view text, bool allowSpecial = false);
std::optional<std::int64_t> parseInt64(std::string_view text);
std::optional<int> parseInt(std::string_view text);

// The leading decimal number of a text, as a C-style conversion (strtod) reads it, less its
// hexadecimal, "inf" and "nan" forms: blanks skipped, one optional sign, digits with an
// optional fraction and exponent; whatever follows is ignored (" -0.5e1x" reads -5, "2e"
// reads 2). nullopt when no number starts the text or its value is out of range.
std::optional<double> parseLeadingDouble(std::string_view text);

} // namespace platform::numbers
