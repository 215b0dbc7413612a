#pragma once
// The calibration tables the device link keeps: the target geometry and the calibration
// record, and the value types they are made of.
//
// Geometry is in percent of the screen, x from the left, y from the bottom. The record holds
// 25 slots of six one-byte values: device x low, device x high, device y low, device y high,
// target x percent (truncated), 100 - target y percent (truncated, i.e. percent from the top).
// The points thread fills the record during a manual calibration while the main thread may
// recompute the geometry, so the tables are only reached under their lock.
//
// The operations on these tables (target geometry, offsets, the save) are the calibration's:
// setup/calibration/CalibrationState.h.
#include "platform/foundation/Guarded.h"

#include <array>
#include <atomic>

namespace tessivane::calib {

struct PercentPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PercentPoint&) const = default;
};

inline constexpr int kMaxTargets = 25;
inline constexpr int kNineTargets = 9;
inline constexpr int kRecordValues = 6;

using TargetTable = std::array<PercentPoint, kMaxTargets>;
using CalibrationRecordSlot = std::array<int, kRecordValues>;
using CalibrationRecord = std::array<CalibrationRecordSlot, kMaxTargets>;

struct CalibrationTables {
    int calibrationPointCount = 0;
    double manualPatternInset = 0;
    double autoPatternInset = 0;
    std::array<PercentPoint, kNineTargets> manualTargetOffsets{};
    TargetTable manualTargetTable{};
    TargetTable displayedTargetTable{};
    TargetTable autoTargetTable{};
    PercentPoint selectedScreenSize;                 // points, not percent
    PercentPoint autoTargetSpotSize;                 // points
    std::array<PercentPoint, kMaxTargets> autoTargetSpots{};   // top-left corners, y down
    CalibrationRecord calibrationRecord{};
};

// The automatic forms' pass counter.
inline std::atomic<int> autoFormPassCount{0};
// The routine the mounting check starts: 1 the automatic calibration, another value the
// curtain-energy routine.
inline std::atomic<int> mountCheckChoice{0};

platform::Guarded<CalibrationTables>& calibrationTables();
CalibrationTables calibrationSnapshot();

// The record slot of the n-th tap: nine targets fill the slots in the order
// 0, 4, 2, 7, 6, 5, 1, 8, 3 (the device keeps the corners first); with 25 targets slot n
// holds tap n. -1 for a tap outside the count.
int calibrationSlotForTap(int tap, int count);

} // namespace tessivane::calib
