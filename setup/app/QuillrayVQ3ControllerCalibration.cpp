// The controller's calibration entries: the manual calibration and its calibration centre,
// and the link's questions about them (the target icon, a step back, user defaults).
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"
#include "setup/device/ThreadEnd.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/UserDefaults.h"

#include <QPixmap>

#include <chrono>

namespace tessivane {

using namespace std::chrono_literals;

namespace {
// "Please re-plug ... USB Driver.": the device does not answer.
constexpr int kDeviceNotAnsweringPopup = 103;

int calibrationNumber()
{
    return static_cast<int>(ui::editionLists()->intAt("Calibration_Number", ui::editionIndex.load()));
}

int userDefault(const char* key)
{
    return static_cast<int>(platform::Services::get<platform::UserDefaults>().integer(key));
}
} // namespace

void QuillrayVQ3Controller::makeCalibrationCenter()
{
    const int edition = ui::editionIndex.load();
    const calib::PercentPoint first = calib::calibrationSnapshot().manualTargetOffsets[0];
    if (calibrationCenter_)
        calibrationCenter_->calibrationOfset(
            static_cast<double>(ui::editionLists()->intAt("manuPatternXY", edition)), first);
    const QRect screen = ui::with([](ui::Tables& t) { return t.uiScreen; });
    calibrationCenter_ =
        KVLCalibrationCenter::initWithModeBackgroundColorTargetBezelStyleScreen(0, Qt::white, 2, screen);
    // Old centres stay: they go on answering the cancel notification.
    calibrationCentres_.push_back(calibrationCenter_);
}

bool QuillrayVQ3Controller::runCalibrationEntry(std::function<void()> work)
{
    // One entry at a time: a click while one runs does nothing.
    if (calibrationEntryRunning_.exchange(true))
        return false;
    std::lock_guard lock(calibrationEntryMutex_);
    calibrationEntry_.join("last calibration entry");
    calibrationEntry_ = WorkerThread(std::move(work));
    return true;
}

void QuillrayVQ3Controller::joinCalibrationEntry()
{
    WorkerThread entry;
    {
        std::lock_guard lock(calibrationEntryMutex_);
        entry = std::move(calibrationEntry_);
    }
    entry.join("calibration entry");
}

bool QuillrayVQ3Controller::calibrationEntryReadDevice(int readOut)
{
    if (readOut == 1 && !deviceLink().kitNotAnswering())
        return true;
    // The device could not be read (no reply, or replies that tell no edition): no targets go
    // up for a device that would not take the taps.
    platform::log::error("Calibration not started: the device could not be read.");
    onMain([this] {
        TmessageInfo(kDeviceNotAnsweringPopup, 0, 0);
        startProgressBar(1);
        finishCalibrationEntry();
    });
    return false;
}

void QuillrayVQ3Controller::finishCalibrationEntry() { calibrationEntryRunning_ = false; }

void QuillrayVQ3Controller::CalibrationSelect()
{
    if (calibrationEntryRunning_.load())
        return;
    startProgressBar(0);
    if (ui::uiReady.load() != 1) {
        startProgressBar(1);
        return;
    }
    const bool offered = ui::autoCalibrationOffered.load() != 0;
    auto* choice = LightPanel_ ? LightPanel_->control<RadioMatrix>("CalibrationPnambur") : nullptr;
    const bool automaticChosen = choice && choice->selectedRow() == 0;
    // The read-out and the device's set-up run off the main thread; the windows follow on it.
    runCalibrationEntry([this, offered, automaticChosen] {
        bool automatic = false;
        if (offered) {
            if (!calibrationEntryReadDevice(ReadDefValue()))
                return;
            automatic = automaticChosen && ReadtouchAndPen() == 1;
        }
        if (!automatic) {
            calibrationCommands();
            if (!calibrationEntryReadDevice(1))
                return;
        }
        onMain([this, automatic] {
            if (automatic)
                toggleAutoCalibration(0);
            else
                calibrationStart();
            startProgressBar(1);
            finishCalibrationEntry();
        });
    });
}

void QuillrayVQ3Controller::ManualCalibration()
{
    if (calibrationEntryRunning_.load())
        return;
    startProgressBar(0);
    if (ui::uiReady.load() != 1) {
        startProgressBar(1);
        return;
    }
    runCalibrationEntry([this] {
        if (!calibrationEntryReadDevice(ReadDefValue()))
            return;
        ui::uvcTarget = 0;
        calibrationCommands();
        if (!calibrationEntryReadDevice(1))
            return;
        onMain([this] {
            calibrationStart();
            startProgressBar(1);
            finishCalibrationEntry();
        });
    });
}

void QuillrayVQ3Controller::Menucalibration()
{
    // One entry at a time, as from the panel; the device's set-up for tapping waits for its
    // replies: on the device thread. A device that did not take it shows no targets.
    if (calibrationEntryRunning_.exchange(true))
        return;
    runDeviceWork([this] {
        calibrationCommands();
        if (!calibrationEntryReadDevice(deviceLink().lastCommandAccepted() ? 1 : 0))
            return;
        onMain([this] {
            calibrationStart();
            finishCalibrationEntry();
        });
    });
}

void QuillrayVQ3Controller::calibrationCommands()
{
    uvc::cameraAssistedRun = 0;
    auto& defaults = platform::Services::get<platform::UserDefaults>();
    defaults.set("Calibration", platform::PropertyList(1));
    EventGeneratorVQ3& link = deviceLink();

    const int variant = ui::hardwareVariant.load();
    if (variant >= 3 && variant <= 6) {
        // The whole camera frame as the touch area while the user taps.
        link.MaskConError(ui::sensorWidth.load() * 16.0, ui::sensorHeight.load() * 16.0);
        link.ImageMask(1, 1, 0, nullptr);
        platform::sleepFor(449500us);
    }
    if (userDefault("Operation Mode") != 0)
        link.BackgroundRenoval(1, 0, ui::deviceSettingsBlock()[4]);
    link.DeviceModeTP(1, 0, 0);
    ui::with([](ui::Tables& t) { t.deviceSettingsBlock[19] = 6; });
    link.LensCalibrationDriverlessModeEnable(1, 1, 0, 6, ui::antiIrLevel.load());
}

void QuillrayVQ3Controller::calibrationStart()
{
    chackScreen();
    styleCalibrationTarget(0);
    ui::instructionMode = 1;
    calibrationCenter_->setTotalPoints(calibrationNumber());
    calibrationCenter_->startCalibration(0);
    if (ui::panelMode.load() != 0 && LightPanel_)
        platform::WindowStack::shared().orderFront(*LightPanel_);
}

void QuillrayVQ3Controller::styleCalibrationTarget(int flag)
{
    styleCalibrationTargetImage(flag ? "ins-ico-calibrate-4" : "ins-ico-calibrate-p");
}

// An empty name takes the picture away.
void QuillrayVQ3Controller::styleCalibrationTargetImage(const std::string& name)
{
    if (!calibrationCenter_)
        return;
    KVLCalibrationTarget* target = calibrationCenter_->calibrationTarget();
    const QPixmap image = name.empty() ? QPixmap()
                                       : QPixmap(QString::fromStdString(
                                             platform::Services::get<platform::Bundle>().pathForResource(name, "png")));
    target->setImage(image);
    // The pressed and the normal picture differ in size: the target keeps its centre, which
    // is where the user taps.
    if (!image.isNull()) {
        const QPoint centre = target->geometry().center();
        target->resize(image.size());
        target->move(centre - QPoint(image.width() / 2, image.height() / 2));
    }
    target->setImagePosition(calibrationNumber());
    target->setFlat(true);
    target->setEnabled(false);
}

void QuillrayVQ3Controller::ManualCalibrationIco(int flag, EventGeneratorVQ3&)
{
    if (uvc::cameraAssistedRun.load() != 0) {
        ManualUVCCalibrationIco(flag);
        return;
    }
    onMain([this, flag] { styleCalibrationTarget(flag); });
}

void QuillrayVQ3Controller::themTargetold()
{
    onMain([this] {
        if (calibrationCenter_)
            calibrationCenter_->Targetold();
    });
}

int QuillrayVQ3Controller::GetStandDefautltsNumber(int n, int, int, EventGeneratorVQ3&)
{
    switch (n) {
    case 1: return userDefault("Operation Mode");
    case 2: return userDefault("Touch Mode");
    case 3: return userDefault("Calibration");
    default: return userDefault("Touch Sensitivity");
    }
}

} // namespace tessivane
