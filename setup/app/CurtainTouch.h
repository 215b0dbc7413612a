#pragma once
// The full-screen window of the curtain test: fifteen touch markers `CurtainP0` to
// `CurtainP14` and the toggle button `CurtainControl` that starts and stops the test.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class CurtainTouch : public SetupWindow {
public:
    CurtainTouch();
    static constexpr int kMarkerCount = 15;
};

} // namespace tessivane
