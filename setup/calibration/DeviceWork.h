#pragma once
// The calibration and touch-area windows send their device commands from the program's one
// device thread: the program installs how work gets there. A window's handler hands the
// device part of its work over and comes back to the interface thread for the window changes
// that follow. Without a runner (tests of the windows alone) the work runs on the calling
// thread.
#include <functional>

namespace tessivane::calib {

using DeviceWorkRunner = std::function<void(std::function<void()>)>;

// Installs the runner (null: none). Any thread.
void setDeviceWorkRunner(DeviceWorkRunner runner);
// The work on the device thread, after what was asked before it.
void runDeviceWork(std::function<void()> work);

} // namespace tessivane::calib
