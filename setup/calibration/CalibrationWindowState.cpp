/*
 * Owns the calibration window's guarded tables, built on first use, and resets them together with
 * the step and target count.
 */
#include "setup/calibration/CalibrationWindowState.h"

namespace tessivane::calib {

platform::Guarded<CalibrationWindowTables>& calibrationWindowTables()
{
    static platform::Guarded<CalibrationWindowTables> tables;
    return tables;
}

void resetCalibrationWindowState()
{
    calibrationStep = 0;
    calibrationTargetCount = 0;
    calibrationWindowTables().set(CalibrationWindowTables{});
}

} // namespace tessivane::calib
