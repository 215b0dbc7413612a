#pragma once
// The curtain-test window of the debug tools.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class CurtainTouch : public SetupWindow {
public:
    CurtainTouch();
};

} // namespace tessivane
