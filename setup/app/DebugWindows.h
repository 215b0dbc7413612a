#pragma once
// The engineering debug window: the last command's reply and the device settings read back.
// Made by the controller, empty of behaviour until its operations are built.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class DebugWindows : public SetupWindow {
public:
    DebugWindows();

    // The read-back fields (text) and switches (check boxes), by outlet name.
    static const char* const kFields[];
    static const char* const kSwitches[];
    static constexpr int kFieldCount = 14;
    static constexpr int kSwitchCount = 9;
};

} // namespace tessivane
