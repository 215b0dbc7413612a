/*
 * Supplies the Linux backend as the default registry and reads an interface number out of a HID
 * device's physical path.
 */
#include "platform/usb/UsbRegistry.h"

#include "platform/usb/LinuxUsbRegistry.h"

#include <cctype>

namespace platform {

std::unique_ptr<UsbRegistry> UsbRegistry::makeDefault()
{
    return std::make_unique<LinuxUsbRegistry>();
}

int interfaceNumberFromHidPhys(std::string_view phys)
{
    constexpr std::string_view marker = "/input";
    const auto at = phys.rfind(marker);
    if (at == std::string_view::npos)
        return -1;
    std::size_t i = at + marker.size();
    if (i >= phys.size() || !std::isdigit(static_cast<unsigned char>(phys[i])))
        return -1;
    int value = 0;
    for (; i < phys.size() && std::isdigit(static_cast<unsigned char>(phys[i])); ++i) {
        value = value * 10 + (phys[i] - '0');
        // Tested after each digit, so a long run of digits cannot overflow: "/input255" gives 255,
        // "/input256" gives -1.
        if (value > 255)
            return -1;
    }
    return value;
}

} // namespace platform
