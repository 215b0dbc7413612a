#pragma once
// What the gadget-side device and the guest tests agree on: the answers the device gives
// (firmware record, calibration record) and the lines of its control channel and log.
//
// Control (lines written to the device's FIFO):
//   touch <x> <y> <count> <interval ms>   one finger down at (x, y), <count> reports
//   stroke <x0> <y0> <x1> <y1> <count> <interval ms>   one finger moving in a straight line
// each followed by three reports with the finger lifted (state 0) where it ended.
// Log (lines appended to the device's log file, times in microseconds of CLOCK_MONOTONIC):
//   ready
//   command <first 8 bytes in hex> <time>
//   reply <first 8 bytes in hex> <time the host took it>
//   touches <reports sent, the lift included> <time>
//   error <text>
#include <array>
#include <cstdint>

namespace tessivane::e2e {

inline constexpr std::uint16_t kGadgetVendor = 0x1C4D;
inline constexpr std::uint16_t kGadgetProduct = 0x0500;   // edition 0: product id 1280

// The firmware read's reply: the command echoed, bytes 4..15 the version record.
inline constexpr int kFirmwareMcu[4] = {2, 7, 1, 9};   // record integers 7, 6, 5, 4
inline constexpr int kFirmwareFpgaMain = 3;
inline constexpr int kFirmwareFpgaSub = 5;
inline constexpr int kFirmwareDay = 21;
inline constexpr int kFirmwareMonth = 11;
inline constexpr int kFirmwareYear = 0x2026;   // shown in hexadecimal

// Calibration slot k of the nine-point record: device point (1000 + 700 k, 3000 + 300 k),
// target (10 + 5 k, 90 - 5 k) in percent.
inline std::array<std::uint8_t, 60> calibrationRecordBytes()
{
    std::array<std::uint8_t, 60> bytes{};
    for (int k = 0; k < 9; ++k) {
        const int x = 1000 + 700 * k, y = 3000 + 300 * k;
        const int at = 6 * k;
        bytes[at] = static_cast<std::uint8_t>(x & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>(x >> 8);
        bytes[at + 2] = static_cast<std::uint8_t>(y & 0xFF);
        bytes[at + 3] = static_cast<std::uint8_t>(y >> 8);
        bytes[at + 4] = static_cast<std::uint8_t>(10 + 5 * k);
        bytes[at + 5] = static_cast<std::uint8_t>(90 - 5 * k);
    }
    return bytes;
}

} // namespace tessivane::e2e
