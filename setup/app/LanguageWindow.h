#pragma once
// The language window.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class LanguageWindow : public SetupWindow {
public:
    LanguageWindow();
};

} // namespace tessivane
