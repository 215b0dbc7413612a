#pragma once
// Program-wide state of the automatic forms beside the link's own (setup/device/LinkState.h:
// `autoFormMode`, `mountingMode`).
#include "setup/device/CalibrationTables.h" // mountCheckChoice

#include <atomic>

namespace tessivane::calib {

// How many automatic forms run now, their set-up included; the dot pattern's hint shows while
// it is above 0.
inline std::atomic<int> autoFormsRunning{0};
// The dot pattern on the screen carries the hint (set by its painting).
inline std::atomic<bool> patternHintShown{false};

// Counts a form (or its set-up) as running for as long as it lives. When the first one starts,
// the dot pattern is painted again, with its hint; when the last one ends, a dot pattern that
// shows the hint is painted again without it: a panel a form leaves up stays plain.
class AutoFormRunning {
public:
    AutoFormRunning();
    ~AutoFormRunning();
    AutoFormRunning(const AutoFormRunning&) = delete;
    AutoFormRunning& operator=(const AutoFormRunning&) = delete;
};

// Consecutive failed captures after which a form gives up.
inline constexpr int kMaxFailedCaptures = 20;

// Failure codes the forms leave in `linkInfoCode`.
inline constexpr int kAutoCalibrationFailed = 24;
inline constexpr int kOlderDotsMissing = 8;
// The popup of a failed automatic touch area on older models (the link leaves no code for it).
inline constexpr int kOlderTouchAreaFailed = 9;

} // namespace tessivane::calib
