#pragma once
// Program-wide state of the automatic forms beside the link's own (setup/device/LinkState.h:
// `autoFormMode`, `mountingMode`).
#include "setup/device/CalibrationTables.h" // mountCheckChoice

#include <atomic>

namespace tessivane::calib {

// Consecutive failed captures after which a form gives up.
inline constexpr int kMaxFailedCaptures = 20;

// Failure codes the forms leave in `linkInfoCode`.
inline constexpr int kAutoCalibrationFailed = 24;
inline constexpr int kOlderDotsMissing = 8;
// The popup of a failed automatic touch area on older models (the link leaves no code for it).
inline constexpr int kOlderTouchAreaFailed = 9;

} // namespace tessivane::calib
