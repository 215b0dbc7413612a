#pragma once
// The calibration's operations on the link's calibration tables (setup/device/
// CalibrationTables.h): target geometry, offsets and record entries.
#include "setup/device/CalibrationTables.h"

#include <array>
#include <string_view>

namespace tessivane::calib {

// Back to the values at program start, the touch area's and the camera analysis's included.
void resetCalibrationState();

// ---- Pure geometry helpers ---------------------------------------------------------------

// The nine targets of inset d in tapping order: down the left column, up the middle column,
// down the right column.
std::array<PercentPoint, kNineTargets> nineTargets(double inset);

// The displayed manual targets: the nominal ones moved by their offsets (a coordinate at d
// becomes d + o, at 100 - d becomes 100 - d - o, at 50 becomes 50 + o); the centre stays.
std::array<PercentPoint, kNineTargets> displayedTargets(
    double inset, const std::array<PercentPoint, kNineTargets>& offsets);

// Parses an offset list "n,n,...," into the x (axis 0) or y (axis 1) of successive offsets:
// each number ends at a comma, a token keeps at most nine characters, an empty or
// unreadable token reads 0, text after the last comma is ignored, and numbers beyond the
// ninth are ignored. Answers how many offsets were set.
int parseOffsetList(std::string_view text, int axis, std::array<PercentPoint, kNineTargets>& offsets);

// The six record values of one tap.
CalibrationRecordSlot recordEntry(double deviceX, double deviceY, const PercentPoint& target);

} // namespace tessivane::calib
