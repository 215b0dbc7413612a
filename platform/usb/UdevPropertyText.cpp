/*
 * Parses the id texts of udev into 16-bit numbers. The two property parsers cut their text at the
 * separators and hand each piece to parseHex16(), which does the checking. They write their
 * results only once vendor and product are both valid, so a refused text leaves the caller's
 * values unchanged.
 */
#include "platform/usb/UdevPropertyText.h"

#include <charconv>

namespace platform::udevtext {

std::optional<std::uint16_t> parseHex16(std::string_view s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.remove_suffix(1);
    // Eight digits fit a 32-bit value and allow the padded HID_ID fields: "00001C4D" passes, while
    // "00011C4D" is refused below as too large.
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    // from_chars stops at the first character that is no digit, so the end test is what refuses
    // "1c4x".
    if (ec != std::errc() || end != s.data() + s.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

bool parseProductProperty(std::string_view s, UsbDeviceInfo& info)
{
    const auto a = s.find('/');
    if (a == std::string_view::npos)
        return false;
    const auto b = s.find('/', a + 1);
    auto vendor = parseHex16(s.substr(0, a));
    auto product = parseHex16(s.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
    if (!vendor || !product)
        return false;
    info.vendorId = *vendor;
    info.productId = *product;
    // The release is optional: "1c4d/501" succeeds and leaves bcdDevice as it was, while an
    // unreadable release gives 0.
    if (b != std::string_view::npos)
        info.bcdDevice = parseHex16(s.substr(b + 1)).value_or(0);
    return true;
}

bool parseHidId(std::string_view s, std::uint16_t& vendor, std::uint16_t& product)
{
    const auto a = s.find(':');
    if (a == std::string_view::npos)
        return false;
    const auto b = s.find(':', a + 1);
    if (b == std::string_view::npos)
        return false;
    auto v = parseHex16(s.substr(a + 1, b - a - 1));
    auto p = parseHex16(s.substr(b + 1));
    if (!v || !p)
        return false;
    vendor = *v;
    product = *p;
    return true;
}

} // namespace platform::udevtext
