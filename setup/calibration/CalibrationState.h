#pragma once
// Program-wide calibration state of the device link: the target geometry and the
// calibration record.
//
// Geometry is in percent of the screen, x from the left, y from the bottom. The record holds
// 25 slots of six one-byte values: device x low, device x high, device y low, device y high,
// target x percent (truncated), 100 - target y percent (truncated, i.e. percent from the top).
// The points thread fills the record during a manual calibration while the main thread may
// recompute the geometry, so everything here sits behind one mutex; readers take snapshots.
#include <array>
#include <atomic>
#include <mutex>
#include <string_view>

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

std::mutex& calibrationMutex();
CalibrationTables& calibrationTablesUnlocked();   // only with calibrationMutex() held
CalibrationTables calibrationSnapshot();
void resetCalibrationState();

// ---- Pure geometry helpers ---------------------------------------------------------------

// The record slot of the n-th tap: nine targets fill the slots in the order
// 0, 4, 2, 7, 6, 5, 1, 8, 3 (the device keeps the corners first); with 25 targets slot n
// holds tap n. -1 for a tap outside the count.
int calibrationSlotForTap(int tap, int count);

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
