#pragma once
// The main camera window (`window`): the camera's picture in `CustomView`, and the second
// camera view `preview1View` over it. The capture attaches one of them when it opens.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class CameraWindow : public SetupWindow {
public:
    CameraWindow();
};

} // namespace tessivane
