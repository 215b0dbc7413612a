#pragma once
// The camera preview panel.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class PreviewPanel : public SetupWindow {
public:
    PreviewPanel();
};

} // namespace tessivane
