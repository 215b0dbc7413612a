#pragma once
// The projector's input switch: a separate HID device (interface 0) that takes one output
// report per input selection. Its failures are reported on their own and never close the
// touch device's command path.
#include "platform/usb/HidReportQueue.h"

#include <cstdint>

namespace tessivane {

class EventGeneratorVQ3;

namespace projector {

constexpr std::uint16_t kSwitchVendor = 0x0451;
constexpr std::uint16_t kSwitchProduct = 0x4421;
constexpr int kSwitchInterface = 0;

// 40 00 04 00 04 02 code, code 0xA4, 0xA5, 0xA2, 0xA3 for inputs 1 to 4, else 0.
platform::HidReport switchReport(int input);

// Selects the projector input: when the switch is present, pauses 300 ms, opens it, sends the
// report, closes it and pauses 300 ms. Returns the failure's I/O code, 0 when sent or absent.
std::uint32_t initProject(EventGeneratorVQ3& link, int input);

} // namespace projector
} // namespace tessivane
