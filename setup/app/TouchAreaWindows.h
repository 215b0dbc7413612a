#pragma once
// The touch-area window.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class TouchAreaWindows : public SetupWindow {
public:
    TouchAreaWindows();
};

} // namespace tessivane
