#pragma once
// One step of strict UTF-8 decoding, shared by the property-list code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::utf8 {

struct CodePoint {
    std::uint32_t value;
    std::size_t length; // bytes taken
};

// Decodes the code point that starts at text[i]. Truncated sequences, bad continuation
// bytes, overlong forms, surrogates and values beyond U+10FFFF give nullopt.
inline std::optional<CodePoint> decodeAt(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::uint32_t cp;
    std::size_t length;
    if (lead < 0x80) {
        cp = lead;
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        cp = lead & 0x1F;
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        cp = lead & 0x0F;
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        cp = lead & 0x07;
        length = 4;
    } else {
        return std::nullopt;
    }
    if (i + length > text.size())
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto cont = static_cast<std::uint8_t>(text[i + k]);
        if ((cont & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (cont & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return CodePoint{cp, length};
}

} // namespace platform::utf8
