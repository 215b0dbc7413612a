#pragma once
// The setup program's run: the application, the controller and its event loop. The shipped
// program and the end-to-end tests (which first swap in a simulated kit) both call it.

#include <functional>

namespace tessivane {

// Makes the QApplication, starts the controller and runs until the program is asked to end;
// answers the exit status. The caller names the program (Bundle, UserDefaults) first.
// `started`, when given, runs once the controller is up, before the event loop (tests).
int runTessivane(int argc, char** argv, const std::function<void()>& started = {});

// Whether the last run left a thread of the program running past its bound (it is logged).
// Such a thread may still use the program's shared objects: the caller then ends the process
// without running their destructors (std::_Exit) instead of returning from main.
bool threadsLeftRunning();

} // namespace tessivane
