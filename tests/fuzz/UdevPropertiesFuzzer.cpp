// Feeds arbitrary text as the udev properties and attributes of a USB or HID device (PRODUCT,
// HID_ID, idVendor, ...). A text that reads must hold numbers that write back to a text
// reading the same.
#include "platform/usb/UdevPropertyText.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::udevtext;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = parseHex16(text)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", *value);
        if (parseHex16(hex) != value)
            std::abort();
    }
    platform::UsbDeviceInfo info;
    if (parseProductProperty(text, info)) {
        char product[32];
        std::snprintf(product, sizeof product, "%x/%x/%x", info.vendorId, info.productId, info.bcdDevice);
        platform::UsbDeviceInfo back;
        if (!parseProductProperty(product, back) || back.vendorId != info.vendorId ||
            back.productId != info.productId)
            std::abort();
    }
    std::uint16_t vendor = 0;
    std::uint16_t productId = 0;
    if (parseHidId(text, vendor, productId)) {
        char id[32];
        std::snprintf(id, sizeof id, "0003:%08X:%08X", vendor, productId);
        std::uint16_t v = 0;
        std::uint16_t p = 0;
        if (!parseHidId(id, v, p) || v != vendor || p != productId)
            std::abort();
    }
    return 0;
}
