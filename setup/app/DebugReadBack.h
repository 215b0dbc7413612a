#pragma once
// The debug window's read-back: the mask and calibration points decoded from the link's
// hand-over, their grid texts, and the calibration log "ZAN_25p calibration.csv" in the
// writable data folder's "message" (a header line when the file is new, then one row per
// armed read-back).
#include "setup/app/ControllerState.h"

#include <array>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tessivane::debugtools {

struct ReadBackPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ReadBackPoint&) const = default;
};
using MaskPoints = std::array<ReadBackPoint, 8>;
using CalibrationPoints = std::array<ReadBackPoint, 25>;

// The mask table's points 1 to 8 from the mask words (ints 4 to 35: x low, x high, y low,
// y high per point).
MaskPoints maskPoints(const std::array<int, 64>& words);
// The calibration points of the read buffer (6 bytes per point from byte 4: x low, x high,
// y low, y high, two target bytes). Points past the edition's count, or past the buffer,
// are 0.
CalibrationPoints calibrationPoints(const std::vector<std::uint8_t>& buffer, int count);

// The grid `MS_1` shows: points 1 2 3 / 8 4 / 7 6 5.
std::string maskGridText(const MaskPoints& points);
// The grid `CP_1` shows: five columns in the device's serpentine order (1-5 down, 6-10 up,
// ...), each point under its number.
std::string calibrationGridText(const CalibrationPoints& points);

inline constexpr const char* kCalibrationLogName = "ZAN_25p calibration.csv";
// A log larger than this (some 80,000 rows) is not read, and no row is added to it.
inline constexpr std::size_t kCalibrationLogMaxBytes = 16u * 1024u * 1024u;
extern const char* const kCalibrationLogHeader;
// "yyyy.MM.dd  hh:mm " in local time, on a 12-hour clock without a day-half mark.
std::string calibrationLogDate(std::chrono::system_clock::time_point when);
// One row, line feed included: the label, the date, the 25 points, the settings 0 to 19, 28,
// 29 and 30, and the camera mask's 16 coordinates.
std::string calibrationLogRow(const std::string& label, const std::string& date, const CalibrationPoints& points,
                              const std::array<int, 64>& settings, const std::array<ui::CameraMaskPoint, 8>& cameraMask);
// Appends the row to the log, with the header first when the file is new. One attempt: a log
// that cannot be written is reported and the row is dropped (false); what the file held is
// kept.
bool appendCalibrationLogRow(const std::string& row);

} // namespace tessivane::debugtools
