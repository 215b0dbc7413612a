// Operations of the controller that belong to windows and panels not built yet: each logs
// that at debug level and does nothing. They move to their own files as they are built.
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

void QuillrayVQ3Controller::about() { notBuiltYet("about"); }
void QuillrayVQ3Controller::SW_control(bool) { notBuiltYet("SW_control"); }
void QuillrayVQ3Controller::UIFrame() { notBuiltYet("UIFrame"); }
void QuillrayVQ3Controller::LCopen(bool) { notBuiltYet("LCopen"); }
void QuillrayVQ3Controller::Languagetouch() { notBuiltYet("Languagetouch"); }
void QuillrayVQ3Controller::invokePreview(int) { notBuiltYet("invokePreview"); }
void QuillrayVQ3Controller::About_name_type() { notBuiltYet("About_name_type"); }
void QuillrayVQ3Controller::tCLingOpen(int) { notBuiltYet("tCLingOpen"); }
void QuillrayVQ3Controller::PopEnabled(bool) { notBuiltYet("PopEnabled"); }
void QuillrayVQ3Controller::ScreenHidden(bool) { notBuiltYet("ScreenHidden"); }
void QuillrayVQ3Controller::LightPanelFrame() { notBuiltYet("LightPanelFrame"); }
void QuillrayVQ3Controller::stopZrin() { notBuiltYet("stopZrin"); }
void QuillrayVQ3Controller::startProgressBar(int) { notBuiltYet("startProgressBar"); }
void QuillrayVQ3Controller::mainWin() { notBuiltYet("mainWin"); }
void QuillrayVQ3Controller::Dwindow() { notBuiltYet("Dwindow"); }
void QuillrayVQ3Controller::panel_minimize() { notBuiltYet("panel_minimize"); }
void QuillrayVQ3Controller::extendedScreen_SW() { notBuiltYet("extendedScreen_SW"); }
void QuillrayVQ3Controller::mainScreen_SW() { notBuiltYet("mainScreen_SW"); }
void QuillrayVQ3Controller::WriteRegionGainTData_() { notBuiltYet("WriteRegionGainTData_"); }
void QuillrayVQ3Controller::toggleAutoCalibration(int) { notBuiltYet("toggleAutoCalibration"); }

} // namespace tessivane
