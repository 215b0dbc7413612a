#pragma once
// The texts udev gives for a USB or HID device, read into numbers. Every text comes from the
// kernel or from a udev rule and is checked: anything not of the expected form is refused.
#include "platform/usb/UsbDeviceInfo.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::udevtext {

// "1c4d" -> 0x1c4d (a trailing newline or blank is allowed); nullopt for anything that is not
// a hexadecimal number up to 0xFFFF.
std::optional<std::uint16_t> parseHex16(std::string_view s);

// "1c4d/501/100" (the PRODUCT property of a USB device event) -> vendor, product, release.
bool parseProductProperty(std::string_view s, UsbDeviceInfo& info);

// "0003:00001C4D:00000501" (HID_ID of a hid device) -> vendor and product.
bool parseHidId(std::string_view s, std::uint16_t& vendor, std::uint16_t& product);

} // namespace platform::udevtext
