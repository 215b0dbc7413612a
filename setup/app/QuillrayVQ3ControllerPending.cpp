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

void QuillrayVQ3Controller::Menucalibration() { notBuiltYet("Menucalibration"); }
void QuillrayVQ3Controller::invokePreview(int) { notBuiltYet("invokePreview"); }
void QuillrayVQ3Controller::LightPanelFrame() { notBuiltYet("LightPanelFrame"); }
void QuillrayVQ3Controller::mainWin() { notBuiltYet("mainWin"); }
void QuillrayVQ3Controller::Dwindow() { notBuiltYet("Dwindow"); }
void QuillrayVQ3Controller::CalibrationSelect() { notBuiltYet("CalibrationSelect"); }
void QuillrayVQ3Controller::ManualTouchAreaAdjust() { notBuiltYet("ManualTouchAreaAdjust"); }
void QuillrayVQ3Controller::TmessageInfo(int, double, double) { notBuiltYet("TmessageInfo"); }
void QuillrayVQ3Controller::PviewWindow(int) { notBuiltYet("PviewWindow"); }
void QuillrayVQ3Controller::chackCloseVideo(int) { notBuiltYet("chackCloseVideo"); }
void QuillrayVQ3Controller::WriteRegionGainTData_() { notBuiltYet("WriteRegionGainTData_"); }
// The calibration centre: the old one gets the manual inset and the target table, a new one
// (mode 0, white, bezel style 2) is made on `uiScreen`.
void QuillrayVQ3Controller::makeCalibrationCenter() { notBuiltYet("makeCalibrationCenter"); }

} // namespace tessivane
