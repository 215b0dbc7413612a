#pragma once
// The message popup.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class InfoWindow : public SetupWindow {
public:
    InfoWindow();
};

} // namespace tessivane
