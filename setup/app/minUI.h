#pragma once
// The small window that replaces the settings panel, with its restore button `openMaxUI` and
// its own sensitivity slider.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class minUI : public SetupWindow {
public:
    minUI();
};

} // namespace tessivane
