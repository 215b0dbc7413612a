#pragma once
// The coordinate window of the debug tools.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class Coordwindow : public SetupWindow {
public:
    Coordwindow();
};

} // namespace tessivane
