#pragma once
// Program-wide state of the automatic forms beside the link's own (setup/device/LinkState.h:
// `autoFormMode`, `mountingMode`).
#include <atomic>

namespace tessivane::calib {

// The routine the mounting check starts: 1 the automatic calibration, any other value the
// automatic touch area. Set by the dispatcher, cleared once a calibration was started.
inline std::atomic<int> mountCheckChoice{0};

// Consecutive failed captures after which a form gives up.
inline constexpr int kMaxFailedCaptures = 20;

// Failure codes the forms leave in `linkInfoCode`.
inline constexpr int kAutoCalibrationFailed = 24;
inline constexpr int kOlderDotsMissing = 8;

} // namespace tessivane::calib
