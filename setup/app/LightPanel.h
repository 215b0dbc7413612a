#pragma once
// The settings panel: product label and About logo, the calibration, operation-mode,
// sensitivity, touch-area and language groups with their step pictures, the trouble-shooting
// viewer, the display and input buttons, the close buttons and the busy indicator.
// The controller lays it out for the edition (PanelLayout) and wires it (PanelWiring).
#include "setup/app/SetupWindow.h"

namespace tessivane {

class LightPanel : public SetupWindow {
public:
    LightPanel();
};

} // namespace tessivane
