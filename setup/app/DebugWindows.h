#pragma once
// The engineering debug window: the device's settings with a stepper beside each register
// that can be stepped, the switches, the driverless-mode rows, the version line, the mask and
// calibration grids of the read-back, the region gains, the raw command and its echo, and the
// buttons of the debug tools. Laid out in code; the controller connects the controls.
#include "setup/app/SetupWindow.h"

#include <array>

class QSpinBox;

namespace tessivane {

// The registers the debug window steps, in the order of the stepper table.
enum class RegisterStepper { exposureTime, ADGAGC, AWB, SNR, gainM, QS_T, QS_D, PixelThreshold };
inline constexpr int kRegisterStepperCount = 8;

class DebugWindows : public SetupWindow {
public:
    DebugWindows();

    // The read-back fields (text) and switches (check boxes), by outlet name.
    static const char* const kFields[];
    static const char* const kSwitches[];
    static constexpr int kFieldCount = 14;
    static constexpr int kSwitchCount = 10;
    // The buttons of the debug tools, by outlet name (each sends the action of its name).
    static const char* const kButtons[];
    static constexpr int kButtonCount = 13;
    static constexpr int kRegionFieldCount = 24;

    // The field a stepper steps and the stepper's outlet name.
    static const char* fieldOf(RegisterStepper stepper);
    static const char* stepperOutlet(RegisterStepper stepper);
    QSpinBox* stepper(RegisterStepper which) const;
    // Steppers count from 0 to this value and wrap; the upper half counts downwards.
    static constexpr int kStepperRange = 4095;
};

} // namespace tessivane
