#pragma once
// The laser-curtain window with its two curtain indicators.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class Laseritem : public SetupWindow {
public:
    Laseritem();
};

} // namespace tessivane
