#pragma once
// The laser-curtain window: the two curtain-type buttons and their indicators.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class Laseritem : public SetupWindow {
public:
    Laseritem();
};

} // namespace tessivane
