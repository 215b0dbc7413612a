#pragma once
// Program-wide state of the calibration window, shared by every calibration centre.
//
// The points thread hands the targets over (calibrationTargetCount, calibrationTargets) and
// the main thread steps through them; the up-arrow key steps back on the main thread while
// the link's point index steps back on its own side. Coordinates follow the window's sense:
// `targetPixel` and the targets have y from the bottom (targets in percent of the window).
#include "setup/device/CalibrationTables.h"

#include "platform/foundation/Guarded.h"

#include <QRect>

#include <atomic>

namespace tessivane::calib {

// Index of the target on screen: 0 at the start of a run.
inline std::atomic<int> calibrationStep{0};
// The target count the points thread last handed over.
inline std::atomic<int> calibrationTargetCount{0};

struct WindowPoint {
    double x = 0;
    double y = 0;
    bool operator==(const WindowPoint&) const = default;
};

struct CalibrationWindowTables {
    TargetTable calibrationTargets{};   // percent of the window, y from the bottom
    double calibrationInset = 0;        // percent
    PercentPoint firstTargetOffset;     // percent
    QRect calibrationWindowFrame;       // the window's frame at the start (window system, y down)
    WindowPoint targetPixel{60, 38};    // the current target's centre, window coordinates, y up
};

platform::Guarded<CalibrationWindowTables>& calibrationWindowTables();

// Back to the values at program start.
void resetCalibrationWindowState();

} // namespace tessivane::calib
