// The controller's answers to the device link's callbacks: the device read-out every newly
// attached device goes through, its set-up after an arrival, the teardown after a removal, the
// command echo of the debug window, the curtain indicators and the sleep primitive.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/CameraWindow.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/ControllerState.h"
#include "setup/app/Coordwindow.h"
#include "setup/app/CurtainTouch.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/MainCkey.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/Laseritem.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/SetupImages.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/CameraState.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/SetupDefaults.h"
#include "setup/device/ThreadEnd.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessivane {

namespace {

void showStatusImage(QLabel* led, bool available)
{
    if (!led)
        return;
    const std::string_view name = available ? images::StatusAvailable : images::StatusNone;
    led->setPixmap(images::systemImage(name));
    led->setProperty("statusImage", QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace

// ---- Sleep and small answers ---------------------------------------------------------------

std::chrono::microseconds QuillrayVQ3Controller::sleepTwoTimeDuration(double x)
{
    return EventGeneratorVQ3::ticksDuration(x, std::chrono::microseconds{100});
}

void QuillrayVQ3Controller::sleepTwoTime(double x) { platform::sleepFor(sleepTwoTimeDuration(x)); }

platform::Rect QuillrayVQ3Controller::GetRect(double a, double b, int n, double c, double d)
{
    return platform::makeRect(static_cast<float>(c), static_cast<float>(d), static_cast<float>(std::min(a, double(n))),
                              static_cast<float>(b));
}

int QuillrayVQ3Controller::GetMessagelength(const std::string& key) const
{
    std::string text = platform::Services::get<platform::Bundle>().localizedString(key);
    if (!text.empty())
        text.pop_back();
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString decoded = decode(QByteArray::fromStdString(text));
    return 4 * (decode.hasError() ? 0 : static_cast<int>(decoded.size())) + 100;
}

void QuillrayVQ3Controller::Leasecount(int value, EventGeneratorVQ3&) { ui::leaseCount = value; }

void QuillrayVQ3Controller::noiseDetectedCallback(EventGeneratorVQ3&) {}

// ---- The device read-out -------------------------------------------------------------------

int QuillrayVQ3Controller::ReadDefValue()
{
    auto& l = deviceLink();
    // A start of the link under way on its own thread ends first: the read-out follows it.
    l.waitForLinkStarts();
    // 1. Up to 50 waits of 100 ms for the HID link.
    for (int wait = 1; wait <= 50; ++wait) {
        sleepTwoTime(10);
        if (wait < 50 && l.HidStart() != 0)
            break;
        // The program ends (or the link does): nothing more to wait for.
        if (closing_.load() || l.linkEnding()) {
            ui::uiReady = 0;
            return 0;
        }
    }
    if (l.HidStart() == 0) {
        ui::uiReady = 0;
        return 0;
    }
    // The read-out follows the model of the device the link started, from its first command
    // on: at start-up this runs before the controller has taken the edition's product id.
    if (const int pid = l.getPIDnumber(); pid > 0)
        ui::devicePid = pid;

    // 2-3. The firmware version; editions 6 and 12 follow the FPGA main version.
    const std::array<int, 64> firmware = l.GetFWVersion();
    // A device that gave no valid reply tells nothing about its edition: it is not ready until
    // it answers again (the monitor asks it meanwhile, and sets it up once it answers).
    if (const auto outcome = EventGeneratorVQ3::lastReplyOutcome(); outcome != EventGeneratorVQ3::ReplyOutcome::Answered) {
        using Outcome = EventGeneratorVQ3::ReplyOutcome;
        const char* what = outcome == Outcome::Garbage   ? "gives garbage replies to its firmware-version read"
                           : outcome == Outcome::Refused ? "refuses its firmware-version read"
                           : outcome == Outcome::Silent  ? "does not answer its firmware-version read"
                                                         : "cannot be asked its firmware version";
        platform::log::error(std::string("The device ") + what + "; the read-out waits until it answers.");
        ui::uiReady = 0;
        ui::silentKitNotReady = 1;
        return 0;
    }
    ui::with([&](ui::Tables& t) { t.firmwareVersionRecord = firmware; });
    const int fpgaMain = firmware[9];
    const int edition = editionForFpgaMain(ui::editionIndex.load(), fpgaMain);
    ui::editionIndex = edition;

    // 4. A device of another product line: the link has ended the program with a failure
    // status and a log line as it read the version. Nothing more is sent.
    const auto lists = ui::editionLists();
    if (lists->intAt("fpgaVerMain", edition) != fpgaMain) {
        platform::log::error("The device's FPGA main version " + std::to_string(fpgaMain)
                             + " does not belong to edition " + std::to_string(edition) + "; nothing is read or written.");
        ui::uiReady = 0;
        return 0;
    }

    // 5. The edition's values.
    ui::logLevel = static_cast<long>(lists->vq().integer("LogMessage"));
    ui::pidRangeLimit = static_cast<int>(lists->vq().integer("PIDrange"));
    ui::hardwareVariant = static_cast<int>(lists->intAt("TessivaneType", edition));
    ui::autoCalibrationOffered = lists->boolAt("AutoCalibrationNo", edition) ? 1 : 0;

    // 6. The settings read back.
    readOutCommands(l);
    return ui::uiReady.load();
}

void QuillrayVQ3Controller::readOutCommands(EventGeneratorVQ3& l)
{
    const int edition = ui::editionIndex.load();
    const auto lists = ui::editionLists();
    l.UpdateExposureTime(16, 0);
    l.ADGAGC(32, 64);
    l.AWBGain(48, 0);
    if (newerModel()) {
        l.SnrGain(96, 0);
        l.gainMain(112, 0);
        if (lists->boolAt("Projector_with_HDMI3", edition))
            l.Projector_with_HDMI3();
        l.SW_INFO(0, 0);
    }
    l.UpdatePhotoMode(240, 0, 0, 0);
    l.CeilingFrontProjection(64, 0, 0);
    l.ExposureTrigger(0, 0, ui::curtainTypeCode.load());

    // Hardware variants 3 to 6 write the touch area back and have the device store its
    // settings. Only a table read from this device since it was connected is written: before
    // that the host holds zeros or the default rectangle, and writing them would overwrite the
    // touch area the device has stored. So the first read-out of a connection reads the table
    // first; the read-back keeps the device's table, or puts the default rectangle in place of
    // one that does not fit the model.
    if (const int variant = ui::hardwareVariant.load(); variant >= 3 && variant <= 6) {
        if (l.maskTableReadFromDevice(ui::maskReadThisConnection))
            l.ImageMask(1, 1, 0, nullptr);
        sleepTwoTime(44.95);
        l.SaveActiveSetting(1);
        sleepTwoTime(44.95);
    }
    l.ImageMask(0, 1, 0, nullptr);
    if (l.lastCommandAccepted())
        ui::maskReadThisConnection = 1;
    l.QuantizerSetting(0, 0, 0, 0, 0);
    l.RegionGain(0, 0);
    l.DeviceModeTP(0, 0, 1);
    l.BackgroundRenoval(0, 0, 0);
    l.PixelThreshold(0, 4);
    l.LensCalibrationDriverlessModeEnable(0, 0, 0, 0, 0);
    l.Projector_Features(0);
}

bool QuillrayVQ3Controller::newerModel() const
{
    return isNewGeneration(ui::devicePid.load(), ui::pidRangeLimit.load());
}

// ---- The device thread ----------------------------------------------------------------------

namespace {
thread_local bool deviceThread = false;
} // namespace

bool QuillrayVQ3Controller::onDeviceThread() { return deviceThread; }

std::thread::id QuillrayVQ3Controller::deviceThreadId() const
{
    std::lock_guard lock(deviceWorkMutex_);
    return deviceWorkerId_;
}

void QuillrayVQ3Controller::runDeviceWork(std::function<void()> work)
{
    std::lock_guard lock(deviceWorkMutex_);
    if (deviceWorkStopped_ || closing_.load())
        return;
    deviceWork_.push_back(std::move(work));
    if (!deviceWorker_.joinable()) {
        deviceWorker_ = WorkerThread([this] {
            deviceThread = true;
            deviceWorkLoop();
        });
        deviceWorkerId_ = deviceWorker_.get_id();
    }
    deviceWorkChanged_.notify_all();
}

void QuillrayVQ3Controller::deviceWorkLoop()
{
    std::unique_lock lock(deviceWorkMutex_);
    for (;;) {
        deviceWorkChanged_.wait(lock, [this] { return deviceWorkStopped_ || !deviceWork_.empty(); });
        if (deviceWorkStopped_)
            return;
        std::function<void()> work = std::move(deviceWork_.front());
        deviceWork_.pop_front();
        deviceWorkRunning_ = true;
        lock.unlock();
        try {
            work();
        } catch (const std::exception& e) {
            platform::log::error(std::string("The device set-up failed: ") + e.what());
        }
        lock.lock();
        deviceWorkRunning_ = false;
        deviceWorkChanged_.notify_all();
    }
}

void QuillrayVQ3Controller::finishDeviceWork()
{
    std::unique_lock lock(deviceWorkMutex_);
    deviceWorkChanged_.wait(lock, [this] { return deviceWorkStopped_ || (deviceWork_.empty() && !deviceWorkRunning_); });
}

bool QuillrayVQ3Controller::deviceWorkIdle() const
{
    std::lock_guard lock(deviceWorkMutex_);
    return deviceWorkStopped_ || (deviceWork_.empty() && !deviceWorkRunning_);
}

void QuillrayVQ3Controller::dropDeviceWorkLocked()
{
    deviceWorkStopped_ = true;
    if (!deviceWork_.empty())
        platform::log::info("The program ends: " + std::to_string(deviceWork_.size())
                            + " waiting device step(s) dropped.");
    deviceWork_.clear();
    deviceWorkChanged_.notify_all();
}

namespace {
constexpr std::chrono::milliseconds kDeviceThreadEndBound{3000};
} // namespace

bool QuillrayVQ3Controller::stopDeviceWork()
{
    WorkerThread worker;
    {
        std::lock_guard lock(deviceWorkMutex_);
        dropDeviceWorkLocked();
        worker = std::move(deviceWorker_);
    }
    // The step that runs ends soon: once the end began, the link sends nothing more. A command
    // under way still takes its attempts (about 1.4 s on a slow kit) and the step its pauses
    // after it, so its bound is longer than other threads'.
    return worker.joinWithin("device thread", kDeviceThreadEndBound);
}

// ---- Device added and removed --------------------------------------------------------------

void QuillrayVQ3Controller::deviceDidAddCallback(EventGeneratorVQ3& sender)
{
    // The read-out waits for the device's replies: never on the main thread, and after the
    // link's own start (the start thread hands it on).
    if (platform::isMainThread() || sender.onLinkStartThread()) {
        runDeviceWork([this, &sender] { setUpAddedDevice(sender); });
        return;
    }
    setUpAddedDevice(sender);
}

void QuillrayVQ3Controller::setUpAddedDevice(EventGeneratorVQ3& sender)
{
    // 1-2.
    ui::logLevel = getStandDefautlts("LogMessage");
    if (sender.isDevicePlugIn()) {
        const int edition = sender.modeTypePid();
        ui::editionIndex = edition;
        const QString name = QString::fromStdString(ui::editionLists()->textAt("AppNameType", edition));
        onMain([this, name] {
            if (auto* label = LightPanel_ ? LightPanel_->control<QLabel>("Glintmesh") : nullptr)
                label->setText(name);
        });
    }
    // 3.
    ui::uiReady = 1;
    onMain([this] {
        PopEnabled(true);
        if (auto* slider = LightPanel_ ? LightPanel_->control<QSlider>("Chelp_A_8") : nullptr)
            slider->setEnabled(true);
    });
    // 4. Not ready when the link did not come up; the next arrival or start tries again.
    if (ReadDefValue() != 1)
        return;
    // 5-8.
    if (ui::uiReady.load() != 0)
        sender.setInfoMessage(shared_from_this());
    sender.setImageQueue(423, 0);
    if (ui::popupCode.load() != 1)
        sender.opmess1(0);
    sender.SetmouseTest(0);
    // 9-10.
    onMain([this] { setStatusMenu(); });
    sleepTwoTime(1);
    if (ui::fullReadbackRequested.load() == 0) {
        sleepTwoTime(1);
        ui::fullReadbackRequested = 1;
        sender.AllDataArray_(0);
    }
    // 11. The camera profile.
    const int variant = ui::hardwareVariant.load();
    PenModeType(variant >= 3 && variant <= 6 ? 2 : 0);
    // 12.
    onMain([this] {
        orderOut(DebugWindows_.get());
        mainWin();
    });
    onMain([this] { LightPanelFrame(); });
    // 13.
    if (ui::editionLists()->boolAt("Projector_with_HDMI3", ui::editionIndex.load()))
        sender.Projector_with_HDMI3();
}

void QuillrayVQ3Controller::deviceDidRemoveCallback(EventGeneratorVQ3& sender)
{
    ui::uiReady = 0;
    ui::silentKitNotReady = 0;   // the next device is set up by its arrival
    ui::fullReadbackRequested = 0;
    ui::maskReadThisConnection = 0;
    // closePreview clears the flag: it closes only an open camera.
    const bool cameraWasOpen = ui::cameraOpen.load() != 0;
    WrideStandDefautlts("Trouble-shooting Viewer", 1);
    endPreviewLoops();
    // The preview window goes with the device: the capture leaves its continuous style.
    camera::previewWindowMode = 0;
    stopCurtainTest();
    sender.Touchwindowrelease();
    sender.TouchAdjwindowrelease();
    onMain([this, cameraWasOpen] {
        setStatusMenu();
        icon_name_type("disconn", "png", nullptr);
        if (cameraWasOpen)
            closePreview();
        orderOut(AboutWindows_.get());
        orderOut(CameraWindow_.get());
        orderOut(PreviewPanel_.get());
        orderOut(TouchAreaWindows_.get());
        orderOut(keyPanel_.get());
        platform::postNotification("kCalibrationDidCanceled", this);
        for (QWidget* w : std::initializer_list<QWidget*>{DebugWindows_.get(), InfoWindow_.get(), Coordwindow_.get(),
                                                          LanguageWindow_.get(), LightPanel_.get()})
            orderOut(w);
        const bool ready = ui::uiReady.load() != 0;
        PopEnabled(ready);
        if (auto* slider = LightPanel_ ? LightPanel_->control<QSlider>("Chelp_A_8") : nullptr)
            slider->setEnabled(ready);
    });
}

void QuillrayVQ3Controller::ResetWindows()
{
    endPreviewLoops();
    deviceLink().Touchwindowrelease();
    deviceLink().TouchAdjwindowrelease();
    onMain([this] {
        orderOut(AboutWindows_.get());
        orderOut(CameraWindow_.get());
        orderOut(PreviewPanel_.get());
        for (QWidget* w : std::initializer_list<QWidget*>{TouchAreaWindows_.get(), DebugWindows_.get(),
                                                          Coordwindow_.get(), InfoWindow_.get(), LanguageWindow_.get(),
                                                          CurtainTouch_.get()})
            orderOut(w);
        if (ui::panelMode.load() != 0)
            panel_minimize();
    });
}

// ---- Command echo and curtain indicators ----------------------------------------------------

std::string QuillrayVQ3Controller::commandOutText(const std::uint8_t* b)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "%x %x %x %x - %x %x %x %x - %x %x %x %x \n%x %x %x %x - %x %x %x %x - %x %x %x %x", b[0], b[1], b[2],
                  b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15], b[16], b[17],
                  b[18], b[19], b[20], b[21], b[22], b[23]);
    return text;
}

void QuillrayVQ3Controller::Command_outValue(const std::uint8_t* reply64)
{
    if (!reply64)
        return;
    const QString text = QString::fromStdString(commandOutText(reply64));
    onMain([this, text] {
        if (auto* field = DebugWindows_ ? DebugWindows_->control<QLabel>("Command_Code2") : nullptr) {
            field->setText(" ");
            field->setText(text);
        }
    });
}

void QuillrayVQ3Controller::CurtainProgectorType()
{
    const bool code192 = ui::curtainTypeCode.load() == 192;
    onMain([this, code192] {
        if (!Laseritem_)
            return;
        showStatusImage(Laseritem_->control<QLabel>("LED_2"), code192);
        showStatusImage(Laseritem_->control<QLabel>("LED_1"), !code192);
    });
}

} // namespace tessivane
