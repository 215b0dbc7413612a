// The controller's camera capture: the edition's camera values handed to CameraCapture, the
// window work of opening and closing the camera, and the forwards of the camera operations.
#include "setup/app/CameraWindow.h"
#include "setup/app/ControllerState.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/calibration/GainTableState.h"

#include "platform/foundation/Log.h"

namespace tessivane {

namespace {

// An entry of "CameraName" as text (a number is written as one).
std::string entryText(const platform::PropertyList& entry)
{
    if (entry.isString())
        return entry.string();
    if (entry.isNumber())
        return std::to_string(entry.integer());
    // An entry of any other type still yields a name, the empty one, so cameraNames keeps one
    // element for each list entry and the indexes of the two match. A list holding "A", 5 and true
    // gives "A", "5" and "".
    return {};
}

} // namespace

// Gathers the values afresh on each call. makeCapture hands this method to CameraCapture as a
// callback, so a caller gets the state at that moment, not the state when the capture was built.
CameraSettings QuillrayVQ3Controller::cameraSettings() const
{
    CameraSettings s;
    const auto lists = ui::editionLists();
    const auto& names = lists->vq().get("CameraName");
    if (names.isArray())
        for (std::size_t i = 0; i < names.size(); ++i)
            s.cameraNames.push_back(entryText(names.at(i)));
    s.sensorWidth = ui::sensorWidth.load();
    s.sensorHeight = ui::sensorHeight.load();
    s.hardwareVariant = ui::hardwareVariant.load();
    s.newerModel = newerModel();
    // A model that is not newer takes the four-corner mask whatever its variant; a newer one takes
    // it for variants 3 to 5 alone. A newer model with variant 2 gives false, with variant 5 true.
    s.fourCornerMask = !s.newerModel || (s.hardwareVariant >= 3 && s.hardwareVariant <= 5);
    const auto tables = ui::snapshot();
    for (std::size_t k = 0; k < s.cameraMask.size(); ++k)
        s.cameraMask[k] = {static_cast<double>(tables.cameraMask[k].x), static_cast<double>(tables.cameraMask[k].y)};
    // Entry 6 is also the one stepRegister changes after a QS_T step, so the next call here picks
    // up the stepped threshold.
    s.quantizerThreshold = tables.deviceSettingsBlock[6];
    s.gainTable = calib::gainTable().snapshot();
    return s;
}

std::unique_ptr<CameraCapture> QuillrayVQ3Controller::makeCapture()
{
    // The callback and the hooks below hold a bare pointer to the controller, so the controller
    // must outlive any call the capture makes to them.
    auto capture = std::make_unique<CameraCapture>([this] { return cameraSettings(); });
    CameraCapture::Hooks hooks;
    // The panel is minimized for target 1 alone. The lists are tested for null before panelMode
    // gets a reference to them.
    hooks.opened = [this](int target) {
        if (target == 1 && ui::editionLists() &&
            panelMode(*ui::editionLists(), ui::editionIndex.load(), ui::hardwareVariant.load()))
            onMain([this] { panel_minimize(); });
    };
    hooks.previewAttached = [this](PreviewChoice choice) { onMain([this, choice] { attachPreview(choice); }); };
    hooks.previewClosed = [this](bool hideWindows) {
        // The preview is detached first, then the windows that may have held it are ordered out.
        // With hideWindows false both windows stay as they are.
        onMain([this, hideWindows] {
            detachPreview();
            if (hideWindows) {
                orderOut(CameraWindow_.get());
                orderOut(PreviewPanel_.get());
            }
        });
    };
    capture->setHooks(std::move(hooks));
    return capture;
}

std::optional<platform::CaptureDeviceInfo> QuillrayVQ3Controller::ZANCameraName() const
{
    // This forward and those below use capture_ untested, so the controller must hold its capture
    // before one of them is called.
    return capture_->ZANCameraName();
}
bool QuillrayVQ3Controller::setupAVCapture(int target) { return capture_->setupAVCapture(target); }
bool QuillrayVQ3Controller::applicationDidFinishLaunching(int target)
{
    return capture_->applicationDidFinishLaunching(target);
}
void QuillrayVQ3Controller::startapplicationDidFinishLaunching() { capture_->startapplicationDidFinishLaunching(); }
signed char QuillrayVQ3Controller::starttakePicture() { return capture_->starttakePicture(); }
signed char QuillrayVQ3Controller::takeExe() { return capture_->takeExe(); }
void QuillrayVQ3Controller::avTakeImage() { capture_->avTakeImage(); }
std::shared_ptr<const platform::GreyFrame> QuillrayVQ3Controller::GetimageBuffer() { return capture_->GetimageBuffer(); }
std::uint32_t QuillrayVQ3Controller::sumImagedata() { return capture_->sumImagedata(); }
signed char QuillrayVQ3Controller::takeGood() { return capture_->takeGood(); }
int QuillrayVQ3Controller::maskToRegtion(std::uint64_t x, std::uint64_t y, std::uint64_t rowWidth) const
{
    return capture_->maskToRegtion(x, y, rowWidth);
}
void QuillrayVQ3Controller::closePreview() { capture_->closePreview(); }
std::vector<platform::CaptureDeviceInfo> QuillrayVQ3Controller::refreshDevices() { return capture_->refreshDevices(); }

} // namespace tessivane
