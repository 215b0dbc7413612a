#pragma once
// Work that must never run on the interface thread (the thread of the Qt application object):
// whatever waits for a device. Such work calls refuseInterfaceThread() first. Without an
// application object there is no interface thread and nothing is checked.
//
// The shipped program logs the first refusal of each kind of work (with what it was) and lets
// the work go on. Test mains turn the failing mode on with one call:
//
//     platform::failInterfaceThreadWork([](const std::string& what) { ADD_FAILURE() << what; });
//
// after which every refusal is a programming error: it is handed to the reporter (the test
// fails there) and logged; without a reporter it is thrown as a ProgrammingError.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Whether the caller runs on the thread of the application object (false without one).
bool onInterfaceThread();

// Turns the failing mode on (with a reporter, or none to throw); logInterfaceThreadWork turns
// it off again (and each kind of work is logged once more from then on).
void failInterfaceThreadWork(std::function<void(const std::string&)> reporter);
void logInterfaceThreadWork();
bool interfaceThreadWorkFails();

// Answers true when the caller is on the interface thread: `kind` names the work ("A device
// command"), `detail` what it was ("03 10 00 00"). In the logging mode each kind is logged
// once; in the failing mode every call is a programming error.
bool refuseInterfaceThread(std::string_view kind, std::string_view detail, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE());

// While one lives, the calling test stands for a program without an application object: the
// check sees no interface thread. Tests of the layers below the application (which call the
// device directly, as a worker does) hold one; nests.
class InterfaceThreadCheckSuspension {
public:
    InterfaceThreadCheckSuspension();
    ~InterfaceThreadCheckSuspension();
    InterfaceThreadCheckSuspension(const InterfaceThreadCheckSuspension&) = delete;
    InterfaceThreadCheckSuspension& operator=(const InterfaceThreadCheckSuspension&) = delete;
};

} // namespace platform
