// The controller's entries of the automatic forms: the hint popups, the device preparation
// before a form and the start of the form on the device link.
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/GainTableState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/UserDefaults.h"

#include <chrono>

namespace tessivane {

using namespace std::chrono_literals;

namespace {

constexpr int kNoCameraPopup = 301;
constexpr int kTouchAreaHint = 3;
constexpr int kCalibrationHint = 10;
constexpr int kProcessCompletedPopup = 21;

int calibrationNumber()
{
    return static_cast<int>(ui::editionLists()->intAt("Calibration_Number", ui::editionIndex.load()));
}

void chooseAutomaticForm(const char* defaultsKey, int value)
{
    platform::Services::get<platform::UserDefaults>().set(defaultsKey, platform::PropertyList(0));
    ui::mashAutoFlag = value;
}

} // namespace

void QuillrayVQ3Controller::toggleAutoTouchArea(int value)
{
    chooseAutomaticForm("Touch Area Setting", value);
    chackScreen();
    ui::instructionMode = 2;
    TmessageInfo(kTouchAreaHint, 0, 0);
}

void QuillrayVQ3Controller::toggleAutoCalibration(int value)
{
    chooseAutomaticForm("Calibration", value);
    chackScreen();
    ui::instructionMode = 2;
    TmessageInfo(kCalibrationHint, 0, 0);
}

void QuillrayVQ3Controller::text1()
{
    orderOut(InfoWindow_.get());
    AutoMaskOrCalibrationForm(1);
}

void QuillrayVQ3Controller::TouchAreaAdjust() { AutoMaskOrCalibrationForm(5); }

int QuillrayVQ3Controller::MashAuto(EventGeneratorVQ3&) { return ui::mashAutoFlag.load(); }

void QuillrayVQ3Controller::autoFormFailed(int code)
{
    platform::log::info("automatic form failed, popup " + std::to_string(code));
    onMain([this, code] { TmessageInfo(code, 0, 0); });
}

void QuillrayVQ3Controller::autoFormDone()
{
    platform::log::info("automatic form done");
    onMain([this] { TmessageInfo(kProcessCompletedPopup, 0, 0); });
}

void QuillrayVQ3Controller::AutoMaskOrCalibrationForm(int form)
{
    platform::log::debug("automatic form " + std::to_string(form));
    calib::regionGainSource = 2;
    if (!ZANCameraName()) {
        TmessageInfo(kNoCameraPopup, 0, 0);
        ui::uiReady = 0;
        return;
    }
    EventGeneratorVQ3& link = deviceLink();
    if (form == 6) {
        // The touch-area pattern alone: no register is touched.
        link.AutowindowChTwoPoint();
        link.setImageQueue(6, 6);
        return;
    }
    if (form != 0 && form != 1 && form != 5 && form != 7)
        return;
    // An automatic flow runs: the instruction text the pattern's hint shows is "Processing…",
    // not the manual calibration's, whichever way the form was reached.
    ui::instructionMode = 2;

    // The pattern panel goes up at once (black until the form shows its first pattern); the
    // device's set-up and the form's start wait for the device: on the device thread.
    link.SetmouseTest(0);
    link.AutoPointOpen(0);
    if (platform::isMainThread())
        link.TouchPriverwindow();
    else
        onMain([&link] { link.TouchPriverwindow(); });
    const auto setUp = [this, form, &link] {
        // The pattern's hint shows from the set-up on; the form's thread takes over.
        const calib::AutoFormRunning settingUp;
        // The set-up sends back values the device reported (the background-removal frames, the
        // anti-IR level, the curtain type, on older models the quantizer): those not read are
        // read again, and while one stays unread the form does not start and nothing is sent.
        std::vector<int> read = profileReadEntries();
        read.push_back(4);
        if (!newerModel())
            read.insert(read.end(), {6, 7, 8});
        if (!valuesReadBeforeWrite(link, read, "The automatic form's set-up")) {
            link.Touchwindowrelease();
            link.MouseCenter();
            return;
        }
        const auto block = ui::deviceSettingsBlock();
        // Until the form's end loads the camera profile, the program's end restores the normal
        // mode.
        link::device.setUpFor = link::SetUpForForm;
        link.screenRatio(calibrationNumber());
        link.LensCalibrationDriverlessModeEnable(1, 1, 0, block[19], ui::antiIrLevel.load());
        link.RegionGain(1, 0);
        link.BackgroundRenoval(1, 0, block[4]);
        link.ExposureTrigger(1, 0, ui::curtainTypeCode.load());
        if (!newerModel()) {
            link.QuantizerSetting(1, 1, block[6], block[7], block[8]);
            link.UpdatePhotoMode(241, 1, 1, 32);
            link.ShutterControl(225, 1);
        } else {
            link.SnrGain(97, 0);
            link.gainMain(113, 0);
            link.UpdateExposureTime(17, 160);
            link.AWBGain(49, 0);
            link.ADGAGC(33, 160);
            link.UpdatePhotoMode(241, 1, ReadArrayNsdata(0), ReadArrayNsdata(1));
        }
        switch (form) {
        case 0:
            link.setImageQueue(0, 3);
            break;
        case 1:
            link.setImageQueue(1, 1);
            break;
        case 5:
            link.extCheckCeilingFront(5);
            break;
        default:
            link.setImageQueue(7, 1);
            break;
        }
    };
    if (platform::isMainThread())
        runDeviceWork(setUp);
    else
        setUp();
}

void QuillrayVQ3Controller::ResetMaskandClib(int mode)
{
    platform::log::debug("touch area and calibration set up again, mode " + std::to_string(mode));
    EventGeneratorVQ3& link = deviceLink();
    if (mode == 0) {
        chackScreen();
        ui::uiReady = 0;
        // The restart of the link and the set-up wait for the device: on the device thread.
        auto restart = [this, &link] {
            link.startHIDMode();
            if (link.isDevicePlugIn())
                setUpAddedDevice(link);
        };
        if (platform::isMainThread())
            runDeviceWork(restart);
        else
            restart();
    }
    if (mode != 1 && ui::popupCode.load() != 1)
        link.opmess1(0);
    platform::sleepFor(5ms);
}

} // namespace tessivane
