// Operations of the controller that belong to windows and panels not built yet: each logs
// that at debug level and does nothing. They move to their own files as they are built.
#include "setup/app/ControllerState.h"
#include "setup/app/QuillrayVQ3Controller.h"

#include "platform/foundation/Log.h"

#include <string>

namespace tessivane {

namespace {
void notBuiltYet(const char* operation)
{
    platform::log::debug(std::string(operation) + ": not built yet");
}
} // namespace

void QuillrayVQ3Controller::AddBackground(int) { notBuiltYet("AddBackground"); }

} // namespace tessivane
