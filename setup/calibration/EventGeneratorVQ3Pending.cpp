// Operations of the device link whose windows and forms are not built yet: each logs that at
// debug level and does nothing. They move to their own files as they are built.
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Log.h"

#include <string>

namespace tessivane {

namespace {
void notBuiltYet(const char* operation)
{
    platform::log::debug(std::string(operation) + ": not built yet");
}
} // namespace

void EventGeneratorVQ3::setImageQueue(int, int) { notBuiltYet("setImageQueue"); }
void EventGeneratorVQ3::Touchwindowrelease() { notBuiltYet("Touchwindowrelease"); }
void EventGeneratorVQ3::TouchAdjwindowrelease() { notBuiltYet("TouchAdjwindowrelease"); }
void EventGeneratorVQ3::MouseCenter() { notBuiltYet("MouseCenter"); }
void EventGeneratorVQ3::Autowindowrelease() { notBuiltYet("Autowindowrelease"); }
void EventGeneratorVQ3::closeTouchPriview(int) { notBuiltYet("closeTouchPriview"); }
void EventGeneratorVQ3::TouchPriverwindow() { notBuiltYet("TouchPriverwindow"); }
void EventGeneratorVQ3::AutowindowChTwoPoint() { notBuiltYet("AutowindowChTwoPoint"); }
// The pattern state is kept, so that the forms' workers can switch it before the panel exists.
int EventGeneratorVQ3::startPointOpen() const { return PointOpen_.load(); }
int EventGeneratorVQ3::AutoPointOpen(int value)
{
    PointOpen_ = value;
    return value;
}
void EventGeneratorVQ3::panelDisplay(int set, int state, int)
{
    if (set == 1)
        AutoPointOpen(state);
    sleepTime(10);
    notBuiltYet("panelDisplay redraw");
}

} // namespace tessivane
