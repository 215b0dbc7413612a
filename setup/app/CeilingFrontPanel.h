#pragma once
// The ceiling and front mounting panel.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class CeilingFrontPanel : public SetupWindow {
public:
    CeilingFrontPanel();
};

} // namespace tessivane
