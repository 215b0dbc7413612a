#pragma once
// The About window.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class AboutWindows : public SetupWindow {
public:
    AboutWindows();
};

} // namespace tessivane
