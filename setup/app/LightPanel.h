#pragma once
// The settings panel: product label, calibration and operation-mode groups, sensitivity slider,
// display and input buttons.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class LightPanel : public SetupWindow {
public:
    LightPanel();
};

} // namespace tessivane
