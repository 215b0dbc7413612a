#pragma once
// What the USB layer knows about a USB device and about one HID interface of it.
#include <cstdint>
#include <string>

namespace platform {

struct UsbDeviceInfo {
    std::uint16_t vendorId = 0;    // "idVendor"
    std::uint16_t productId = 0;   // "idProduct"
    std::uint16_t bcdDevice = 0;   // device release
    std::string manufacturer;      // "USB Vendor Name"; empty when the device gives none
    std::string product;
    std::string serial;
    std::string location;          // port path such as "1-4.2" ("sim-N" when simulated)
    std::string identity;          // unique while plugged: the sysfs path on Linux
};

struct HidInterfaceInfo {
    std::uint16_t vendorId = 0;    // "VendorID"
    std::uint16_t productId = 0;   // "ProductID"
    int interfaceNumber = -1;      // the USB interface's bInterfaceNumber; -1 when unknown
    std::string manufacturer;      // "Manufacturer"
    std::string node;              // what UsbRegistry::openHid opens: /dev/hidrawN on Linux
    std::string deviceIdentity;    // UsbDeviceInfo::identity of the USB device it belongs to
};

struct UsbMatch {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    bool matches(const UsbDeviceInfo& d) const { return d.vendorId == vendorId && d.productId == productId; }
    bool operator==(const UsbMatch&) const = default;
};

} // namespace platform
