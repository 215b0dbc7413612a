// The controller's calibration entries: the manual calibration and its calibration centre,
// and the link's questions about them (the target icon, a step back, user defaults).
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/calibration/DeviceWork.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/calibration/MenuCalibrationView.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"
#include "setup/device/ThreadEnd.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/UserDefaults.h"

#include <QLabel>
#include <QPixmap>

#include <chrono>

namespace tessivane {

using namespace std::chrono_literals;

namespace {
// "Please re-plug ... USB Driver.": the device does not answer.
constexpr int kDeviceNotAnsweringPopup = 103;
const QString kTouchAreaResetNote = QStringLiteral("touchAreaResetNote");
constexpr const char* kTouchAreaResetText =
    "On this model a calibration resets the touch area: set the touch area again afterwards.";

int calibrationNumber()
{
    return static_cast<int>(ui::editionLists()->intAt("Calibration_Number", ui::editionIndex.load()));
}

int userDefault(const char* key)
{
    return static_cast<int>(platform::Services::get<platform::UserDefaults>().integer(key));
}

// Hardware variants 3 to 6 take the whole camera picture as the touch area while the user taps
// (calibrationCommands): the calibration window says, under its hint, that the touch area is
// to be set again afterwards.
void showTouchAreaResetNote(KVLCalibrationCenter* centre, const std::string& text)
{
    KVLCalibrationWindow* window = centre ? centre->calibrationWindow() : nullptr;
    if (!window)
        return;
    auto* note = window->findChild<QLabel*>(kTouchAreaResetNote);
    const int variant = ui::hardwareVariant.load();
    if (variant < 3 || variant > 6) {
        if (note)
            note->hide();
        return;
    }
    if (!note) {
        note = new QLabel(window);
        note->setObjectName(kTouchAreaResetNote);
        note->setWordWrap(true);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setStyleSheet(QStringLiteral("color: white;"));
        QFont font("Times");
        font.setPointSize(14);
        note->setFont(font);
    }
    note->setText(QString::fromStdString(text));
    const QRect hint = centre->hintView() ? centre->hintView()->geometry() : QRect(50, 50, 160, 95);
    note->setGeometry(hint.left(), hint.bottom() + 12, 480, 90);
    note->show();
    note->raise();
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

void QuillrayVQ3Controller::installDeviceWorkRunner()
{
    std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
    calib::setDeviceWorkRunner([self](std::function<void()> work) {
        auto c = self.lock();
        // On the device thread already the work goes on in order; without a controller (the
        // program's end) it runs where it was asked.
        if (!c || onDeviceThread())
            work();
        else
            c->runDeviceWork(std::move(work));
    });
}

bool QuillrayVQ3Controller::calibrationRunning() const
{
    if (calibrationEntryRunning_.load())
        return true;
    // A calibration window up (manual or camera-assisted), or an automatic form on the pattern.
    for (const auto& centre : calibrationCentres_)
        if (centre && centre->calibrationWindow() && centre->calibrationWindow()->isVisible())
            return true;
    return link::points.pointsThreadMode.load() == link::PointsMode::ParkPointer;
}

bool QuillrayVQ3Controller::runCalibrationEntry(std::function<void()> work)
{
    // One calibration of any kind at a time: a click while one runs does nothing.
    if (calibrationRunning() || calibrationEntryRunning_.exchange(true))
        return false;
    std::lock_guard lock(calibrationEntryMutex_);
    calibrationEntry_.join("last calibration entry");
    calibrationEntry_ = WorkerThread(std::move(work));
    return true;
}

bool QuillrayVQ3Controller::joinCalibrationEntry()
{
    WorkerThread entry;
    {
        std::lock_guard lock(calibrationEntryMutex_);
        entry = std::move(calibrationEntry_);
    }
    // At the program's end the entry's commands are no longer sent: it ends soon, and the
    // end does not wait longer than its bound for it.
    if (closing_.load())
        return entry.joinWithin("calibration entry");
    entry.join("calibration entry");
    return true;
}

bool QuillrayVQ3Controller::calibrationEntryReadDevice(int readOut)
{
    if (readOut == 1 && !deviceLink().kitNotAnswering())
        return true;
    return calibrationEntryGiveUp();
}

bool QuillrayVQ3Controller::calibrationEntryGiveUp()
{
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
    if (calibrationRunning())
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
        if (!automatic && !calibrationCommands())
            return;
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
    if (calibrationRunning())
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
        if (!calibrationCommands())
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
    // One calibration at a time, as from the panel; the device's set-up for tapping waits for
    // its replies: on the device thread. A device that did not take it shows no targets.
    if (calibrationRunning() || calibrationEntryRunning_.exchange(true))
        return;
    runDeviceWork([this] {
        if (!calibrationCommands())
            return;
        onMain([this] {
            calibrationStart();
            finishCalibrationEntry();
        });
    });
}

bool QuillrayVQ3Controller::calibrationCommands()
{
    uvc::cameraAssistedRun = 0;
    auto& defaults = platform::Services::get<platform::UserDefaults>();
    defaults.set("Calibration", platform::PropertyList(1));
    EventGeneratorVQ3& link = deviceLink();

    // The set-up sends back the device's anti-IR level (and, for the pen, its background-removal
    // frames): read again where the read-back did not get them; while unread nothing is sent.
    std::vector<int> read{41};
    if (userDefault("Operation Mode") != 0)
        read.push_back(4);
    if (!deviceValuesRead(link, read))
        return calibrationEntryGiveUp();

    // Every command of the set-up counts: a device that missed one would not take the taps.
    bool taken = true;
    const auto sent = [&] { taken = link.lastCommandAccepted() && taken; };
    const int variant = ui::hardwareVariant.load();
    if (variant >= 3 && variant <= 6) {
        // The whole camera frame as the touch area while the user taps.
        link.MaskConError(ui::sensorWidth.load() * 16.0, ui::sensorHeight.load() * 16.0);
        link.ImageMask(1, 1, 0, nullptr);
        sent();
        platform::sleepFor(449500us);
    }
    if (userDefault("Operation Mode") != 0) {
        link.BackgroundRenoval(1, 0, ui::deviceSettingsBlock()[4]);
        sent();
    }
    // Until the camera profile puts it back, the program's end restores the normal mode.
    link::device.setUpFor = link::SetUpForCalibration;
    link.DeviceModeTP(1, 0, 0);
    sent();
    ui::with([](ui::Tables& t) { t.deviceSettingsBlock[19] = 6; });
    link.LensCalibrationDriverlessModeEnable(1, 1, 0, 6, ui::antiIrLevel.load());
    sent();
    if (!taken || link.kitNotAnswering())
        return calibrationEntryGiveUp();
    return true;
}

void QuillrayVQ3Controller::calibrationStart()
{
    cameraAssistedCalibration_ = false;
    chackScreen();
    styleCalibrationTarget(0);
    ui::instructionMode = 1;
    calibrationCenter_->setTotalPoints(calibrationNumber());
    calibrationCenter_->startCalibration(0);
    showTouchAreaResetNote(calibrationCenter_.get(), localizedText(kTouchAreaResetText));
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
