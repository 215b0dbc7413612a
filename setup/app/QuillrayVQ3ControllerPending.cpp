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
void QuillrayVQ3Controller::toggleAutoCalibration(int) { notBuiltYet("toggleAutoCalibration"); }
// What the guided setup and the key panel start.
void QuillrayVQ3Controller::AutoMaskOrCalibrationForm(int form)
{
    notBuiltYet(("AutoMaskOrCalibrationForm " + std::to_string(form)).c_str());
}
void QuillrayVQ3Controller::ResetMaskandClib(int value)
{
    notBuiltYet(("ResetMaskandClib " + std::to_string(value)).c_str());
}
void QuillrayVQ3Controller::TouchAreaAdjust() { notBuiltYet("TouchAreaAdjust"); }

} // namespace tessivane
