#pragma once
// Program-wide state of the debug tools: the register steppers' counts (main thread only),
// the calibration log's arming and the curtain test's running flag.
#include "setup/app/ControllerState.h"
#include "setup/app/DebugWindows.h"

#include <array>
#include <atomic>

namespace tessivane::ui {

// Per register stepper: the field's value when stepping began, and that base plus the
// stepper's signed count (0 while nothing is stepped).
struct StepperCount {
    int stepperBase = 0;
    int stepperValue = 0;
};
inline std::array<StepperCount, kRegisterStepperCount> registerSteppers{};

// Set by the debug window's opening; the next calibration read-back appends one log row and
// clears it.
inline std::atomic<int> calibrationLogArmed{0};
inline std::atomic<int> curtainTestRunning{0};

// The debug tools act only while the program is idle with a device and the window is armed.
inline bool debugToolsArmed() { return uiReady.load() == 1 && debugWindowEnabled.load() == 1; }

// Back to the values at program start (tests).
void resetDebugToolsState();

} // namespace tessivane::ui
