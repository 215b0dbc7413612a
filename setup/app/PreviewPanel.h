#pragma once
// The camera preview panel (the trouble-shooting viewer), with the exposure step
// `Photo2Exposure` and its `dark32` and `light32` buttons.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class PreviewPanel : public SetupWindow {
public:
    PreviewPanel();
};

} // namespace tessivane
