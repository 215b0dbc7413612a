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

// The automatic forms' thread bodies.
void EventGeneratorVQ3::checkCeilingFront(int) { notBuiltYet("checkCeilingFront"); }
void EventGeneratorVQ3::AutoForm_9(int) { notBuiltYet("AutoForm_9"); }
void EventGeneratorVQ3::AutoForm_VQ12(int) { notBuiltYet("AutoForm_VQ12"); }

} // namespace tessivane
