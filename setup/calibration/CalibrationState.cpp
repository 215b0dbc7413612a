/*
 * Provides the calibration's target geometry, the parsing of offset lists and the packing of a tap
 * into record values, along with the reset of all calibration state. Targets are percentages with
 * y from the bottom, and offsets share the targets' order, so index i means the same target in
 * every function here. Only the reset touches shared state; the others work on their arguments
 * alone.
 */
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/GainTableState.h"
#include "setup/calibration/PatternState.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/TouchAreaState.h"

#include "platform/foundation/NumberText.h"

#include <cmath>
#include <string>

namespace tessivane::calib {

namespace {
constexpr std::size_t kTokenLimit = 9;

// The leading decimal number of a token, as a C-style conversion reads it (exponent
// included): blanks skipped, then as much as forms a number; nothing readable gives 0.
double leadingNumber(const std::string& token)
{
    return platform::numbers::parseLeadingDouble(token).value_or(0);
}
} // namespace

void resetCalibrationState()
{
    autoFormPassCount = 0;
    mountCheckChoice = 0;
    resetPatternState();
    resetTouchAreaState();
    resetAnalysisState();
    resetGainTableState();
    resetCalibrationWindowState();
    calibrationTables().set(CalibrationTables{});
}

std::array<PercentPoint, kNineTargets> nineTargets(double d)
{
    // An inset of 10 gives e = 90, so the run starts at (10, 90), goes down to (10, 10) and ends
    // at (90, 10).
    const double e = 100.0 - d;
    return {{{d, e}, {d, 50}, {d, d}, {50, d}, {50, 50}, {50, e}, {e, e}, {e, 50}, {e, d}}};
}

std::array<PercentPoint, kNineTargets> displayedTargets(
    double d, const std::array<PercentPoint, kNineTargets>& o)
{
    const double e = 100.0 - d;
    // Offsets are subtracted on the far side, so a positive one moves an edge coordinate inwards:
    // with d = 10 and an offset of (2, 3), the first target becomes (12, 87) and the seventh (88,
    // 87). The centre's offset is ignored.
    return {{{d + o[0].x, e - o[0].y},
             {d + o[1].x, 50 + o[1].y},
             {d + o[2].x, d + o[2].y},
             {50 + o[3].x, d + o[3].y},
             {50, 50},
             {50 + o[5].x, e - o[5].y},
             {e - o[6].x, e - o[6].y},
             {e - o[7].x, 50 + o[7].y},
             {e - o[8].x, d + o[8].y}}};
}

int parseOffsetList(std::string_view text, int axis, std::array<PercentPoint, kNineTargets>& offsets)
{
    int stored = 0;
    std::string token;
    for (char c : text) {
        if (c != ',') {
            // Characters past the ninth are dropped, not carried over: "12.3456789," is read as
            // 12.345678.
            if (token.size() < kTokenLimit)
                token.push_back(c);
            continue;
        }
        // A number is stored only at its comma: "1.5,,2," sets 1.5, 0 and 2 and answers 3, while
        // "1.5,2" sets just 1.5. Offsets past the count keep their old values.
        if (stored < kNineTargets) {
            const double value = leadingNumber(token);
            (axis == 0 ? offsets[static_cast<std::size_t>(stored)].x
                       : offsets[static_cast<std::size_t>(stored)].y) = value;
            ++stored;
        }
        token.clear();
    }
    return stored;
}

CalibrationRecordSlot recordEntry(double deviceX, double deviceY, const PercentPoint& target)
{
    const auto x = static_cast<long>(std::trunc(deviceX));
    const auto y = static_cast<long>(std::trunc(deviceY));
    // Each coordinate is split low byte first, and bits above the sixteenth are lost: 300.7
    // becomes 300, stored as 44 and 1. The target's y is flipped to count from the top, so 90 is
    // stored as 10.
    return {static_cast<int>(x & 0xFF), static_cast<int>((x >> 8) & 0xFF),
            static_cast<int>(y & 0xFF), static_cast<int>((y >> 8) & 0xFF),
            static_cast<int>(std::trunc(target.x)), static_cast<int>(std::trunc(100.0 - target.y))};
}

} // namespace tessivane::calib
