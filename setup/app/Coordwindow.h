#pragma once
// The coordinate window of the debug tools: the label the next calibration-log rows start
// with (`CoordTextField`), a save button that does nothing and the exit button.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class Coordwindow : public SetupWindow {
public:
    Coordwindow();
};

} // namespace tessivane
