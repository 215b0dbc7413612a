#pragma once
// The small window that replaces the settings panel, with its own sensitivity slider.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class minUI : public SetupWindow {
public:
    minUI();
};

} // namespace tessivane
