#pragma once
// The mounting panel: the two choices, ceiling (`Front_1`) and desktop (`Front_2`), each with
// the status dot that shows the device's mounting.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class CeilingFrontPanel : public SetupWindow {
public:
    CeilingFrontPanel();
};

} // namespace tessivane
