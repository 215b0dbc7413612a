#pragma once
// The About window: the version and firmware labels and lines, the driver label, two fields
// kept empty, a picture and the OK button `AboutInExit`.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class AboutWindows : public SetupWindow {
public:
    AboutWindows();
};

} // namespace tessivane
