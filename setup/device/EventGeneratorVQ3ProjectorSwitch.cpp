// The projector input switch.
#include "setup/device/EventGeneratorVQ3ProjectorSwitch.h"

#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/usb/UsbRegistry.h"

#include <chrono>

namespace tessivane::projector {

platform::HidReport switchReport(int input)
{
    // Zero-filled first, so the bytes after the code at index 6 go out as zeros.
    platform::HidReport r{};
    const std::uint8_t head[6] = {0x40, 0x00, 0x04, 0x00, 0x04, 0x02};
    std::copy(head, head + 6, r.begin());
    static constexpr std::uint8_t codes[4] = {0xA4, 0xA5, 0xA2, 0xA3};
    // Input 3 takes codes[2], 0xA2. The range test guards the table index: 0 or 5 gives code 0x00,
    // and initProject still sends that report.
    r[6] = (input >= 1 && input <= 4) ? codes[input - 1] : 0x00;
    return r;
}

std::uint32_t initProject(EventGeneratorVQ3& link, int input)
{
    const platform::HidReport report = switchReport(input);
    auto& usb = platform::Services::get<platform::UsbRegistry>();
    const platform::UsbMatch match{kSwitchVendor, kSwitchProduct};
    // A miss is asked a second time before the switch counts as absent. Absence returns 0 without
    // a usbError call, so a caller cannot tell it from a sent report.
    if (!usb.isPresent(match) && !usb.isPresent(match))
        return 0;
    auto& sleeper = platform::Services::get<platform::Sleeper>();
    sleeper.sleepFor(std::chrono::milliseconds(300));
    const auto info = usb.findHidInterface(kSwitchVendor, kSwitchProduct, kSwitchInterface);
    if (!info) {
        const auto io = static_cast<std::uint32_t>(platform::IoReturn::NoDevice);
        // The first argument tells the failed step: 314 finding the interface, 313 opening it, 312
        // writing. The last keeps the low 14 bits of the I/O code.
        link.usbError(314, io, io & 0x3FFF);
        return io;
    }
    auto opened = usb.openHid(*info);
    if (opened.result != platform::IoReturn::Success || !opened.device) {
        const auto io = static_cast<std::uint32_t>(opened.result);
        link.usbError(313, io, io & 0x3FFF);
        return io;
    }
    const platform::IoReturn sent = opened.device->write(report.data());
    // Closed before the result is tested, so a failed write also releases the device.
    opened.device->close();
    if (sent != platform::IoReturn::Success) {
        const auto io = static_cast<std::uint32_t>(sent);
        link.usbError(312, io, io & 0x3FFF);
        return io;
    }
    sleeper.sleepFor(std::chrono::milliseconds(300));
    return 0;
}

} // namespace tessivane::projector
