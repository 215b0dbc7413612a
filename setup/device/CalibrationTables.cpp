/*
 * Keeps one locked set of tables and maps a tap to its record slot: of nine targets, tap 1 goes to
 * slot 4.
 */
#include "setup/device/CalibrationTables.h"

namespace tessivane::calib {

namespace {
constexpr std::array<int, kNineTargets> kNineSlotOrder{0, 4, 2, 7, 6, 5, 1, 8, 3};
} // namespace

platform::Guarded<CalibrationTables>& calibrationTables()
{
    static platform::Guarded<CalibrationTables> tables;
    return tables;
}

CalibrationTables calibrationSnapshot() { return calibrationTables().snapshot(); }

int calibrationSlotForTap(int tap, int count)
{
    // The limit of 25 also holds when `count` is larger, so a returned slot fits the record.
    if (tap < 0 || tap >= count || tap >= kMaxTargets)
        return -1;
    if (count == kNineTargets)
        return kNineSlotOrder[static_cast<std::size_t>(tap)];
    return tap;
}

} // namespace tessivane::calib
