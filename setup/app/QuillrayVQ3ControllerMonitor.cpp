// The monitor: a thread that polls the device link's status code and times out the message
// popup, and a main-thread timer at the same cadence that follows the display set (screens are
// the main thread's). The monitor thread never waits for the main thread, which may itself be
// waiting for the monitor.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/ScreenCoordinates.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

namespace tessivane {

namespace {
// One pass of the loop: the status record's wait (224.7 ms).
constexpr double kPassWait = 22.475;
constexpr double kPopupPassWait = 13.485;   // 134.8 ms more while a popup is up
constexpr double kCodeWait = 0.5;           // 5 ms around the time-out step
constexpr double kTimeOutWait = 314.65;     // 3.1464 s: the argument truncates to whole ticks
constexpr int kPopupPassesBeforeTimeOut = 9;
constexpr int kGainTableUploadPopup = 21;
} // namespace

void QuillrayVQ3Controller::startMonitor()
{
    {
        std::lock_guard lock(monitorMutex_);
        if (monitorRunning_.load())
            return;
        monitorThread_.join("last monitor thread");
        monitorRunning_ = true;
        monitorThread_ = WorkerThread([this] {
            TmessagtimeAdj();
            monitorRunning_ = false;
        });
    }
    onMain([this] {
        if (!displayTimer_) {
            displayTimer_ = std::make_unique<QTimer>();
            displayTimer_->setInterval(225);
            QObject::connect(displayTimer_.get(), &QTimer::timeout, [this] { followDisplays(); });
        }
        displayTimer_->start();
    });
}

void QuillrayVQ3Controller::wakeMonitor()
{
    {
        std::lock_guard lock(monitorWakeMutex_);
    }
    monitorWake_.notify_all();
}

bool QuillrayVQ3Controller::stopMonitor()
{
    ui::monitorStopFlag = 1;
    wakeMonitor();
    std::lock_guard lock(monitorMutex_);
    if (closing_.load())
        return monitorThread_.joinWithin("monitor thread");
    monitorThread_.join("monitor thread");
    return true;
}

void QuillrayVQ3Controller::TmessagtimeAdj()
{
    auto& l = deviceLink();
    int passes = 0;
    // The small window is on every desktop (start-up makes it sticky), so it needs no
    // ordering out and in to follow the one the user works on.
    while (ui::monitorStopFlag.load() != 1) {
        const EventGeneratorVQ3::InfoRecord record = l.InfoMessage(0);
        sleepTwoTime(kPassWait);
        followSilentKit(l);
        if (record.code != 0 && ui::monitorStopFlag.load() != 1) {
            sleepTwoTime(kCodeWait);
            inTmInfo(record.code, record.width, record.height);
            sleepTwoTime(kCodeWait);
            passes = 0;
            l.OutMessage(0);
        } else if (ui::popupCode.load() != 0 || ui::resolutionPopupCount.load() != 0) {
            sleepTwoTime(kPopupPassWait);
            if (passes < kPopupPassesBeforeTimeOut) {
                ++passes;
            } else {
                if (ui::popupCode.load() != kGainTableUploadPopup)
                    inTmInfo(record.code, record.width, record.height);
                ++passes;
            }
        }
    }
    l.OutMessage(0);
}

// A device that may have stopped answering: a command of it went without a valid reply, it was
// found silent, or the read-out could not finish. The pass asks it one question (one send and
// the wait of one resend gap). One that gives no valid reply is taken for silent and makes the
// program not ready; once it answers, a device whose read-out could not finish is set up again,
// on the device thread, as after a re-plug. A device that answers the question at once was only
// silent to one command: nothing more happens.
void QuillrayVQ3Controller::followSilentKit(EventGeneratorVQ3& l)
{
    if (l.HidStart() == 0)
        return;
    const bool missed = l.takeCommandMissed();
    if (!missed && !l.kitNotAnswering() && ui::silentKitNotReady.load() == 0)
        return;
    const auto answer = l.askSilentKit();
    if (answer == EventGeneratorVQ3::ProbeAnswer::NotAsked)
        return;   // a command had the device: no verdict, the question is asked next pass
    if (answer == EventGeneratorVQ3::ProbeAnswer::NotAnswering) {
        ui::silentKitNotReady = 1;
        if (ui::uiReady.exchange(0) != 0)
            onMain([this] {
                setStatusMenu();
                icon_name_type("disconn", "png", nullptr);
            });
        return;
    }
    if (ui::silentKitNotReady.exchange(0) != 0)
        runDeviceWork([this] { setUpAddedDevice(deviceLink()); });
}

void QuillrayVQ3Controller::inTmInfo(int, double, double)
{
    // The time-out's wait; a stop of the monitor (or the program's end) ends it.
    {
        std::unique_lock lock(monitorWakeMutex_);
        platform::Services::get<platform::Sleeper>().waitFor(lock, monitorWake_, sleepTwoTimeDuration(kTimeOutWait), [this] {
            return ui::monitorStopFlag.load() == 1 || closing_.load();
        });
    }
    if (ui::processingPopupCount.load() > 0 || ui::resolutionPopupCount.load() > 0) {
        ui::processingPopupCount = 0;
        ui::resolutionPopupCount = 0;
        ui::popupCode = 0;
        ui::uiReady = 1;
    }
}

void QuillrayVQ3Controller::TouchUVCadj()
{
    auto& l = deviceLink();
    sleepTwoTime(44.95);
    for (int poll = 1; !closing_.load(); ++poll) {
        const int running = l.read_startCPG();
        if (poll > 550) {
            // About 29.4 s: the automatic form is taken down.
            l.Touchwindowrelease();
            l.MouseCenter();
        }
        if (running == 0)
            break;
        sleepTwoTime(5.34);
    }
    while (ui::profileLoaded.load() != 1 && !closing_.load())
        sleepTwoTime(0.534);
    if (closing_.load())
        return;
    ui::popupCode = 0;
    ui::monitorStopFlag = 0;
    startMonitor();
}

void QuillrayVQ3Controller::startTouchUVCadj()
{
    std::lock_guard lock(restartMutex_);
    restartThread_.join("last monitor restart");
    restartThread_ = WorkerThread([this] { TouchUVCadj(); });
}

void QuillrayVQ3Controller::followDisplays()
{
    if (!monitorRunning_.load())
        return;
    const std::vector<QRect> frames = platform::Services::get<platform::DesktopGeometry>().screenFrames();
    const platform::ScreenCoordinates coords(frames.empty() ? QRect() : frames.front());
    const int count = static_cast<int>(frames.size());
    const auto sameFrame = [](const platform::Rect& a, const platform::Rect& b) {
        return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
            && a.size.height == b.size.height;
    };
    enum class Switch { None, Main, Extended } dispatch = Switch::None;
    const Switch named = getStandDefautlts("Extended") == 1 ? Switch::Extended : Switch::Main;

    ui::with([&](ui::Tables& t) {
        t.screenList = frames;
        const int index = ui::uiScreenIndex.load();
        const bool indexValid = index >= 0 && index < count;
        if (count >= 2) {
            if (count != t.screenCount)
                t.screenCount = count;
            if (t.screenCount != ui::handledScreenCount.load()) {
                t.screenTable = {};
                for (int i = 0; i < count && i < static_cast<int>(t.screenTable.size()); ++i)
                    t.screenTable[static_cast<std::size_t>(i)] = coords.fromQt(frames[static_cast<std::size_t>(i)]);
                if (indexValid) {
                    t.uiScreenFrame = coords.fromQt(frames[static_cast<std::size_t>(index)]);
                    t.uiScreen = frames[static_cast<std::size_t>(index)];
                }
                dispatch = named;
                ui::handledScreenCount = t.screenCount;
            }
            if (indexValid) {
                const platform::Rect frame = coords.fromQt(frames[static_cast<std::size_t>(index)]);
                if (!sameFrame(frame, t.uiScreenFrame)) {
                    t.uiScreenFrame = frame;
                    t.uiScreen = frames[static_cast<std::size_t>(index)];
                    dispatch = named;
                }
            }
        } else if (count == 1) {
            const platform::Rect frame = coords.fromQt(frames.front());
            if (!sameFrame(frame, t.uiScreenFrame)) {
                t.uiScreenFrame = frame;
                t.uiScreen = frames.front();
                t.screenCount = 1;
                ui::handledScreenCount = 1;
                dispatch = Switch::Main;
            }
        }
    });
    if (dispatch == Switch::Extended)
        extendedScreen_SW();
    else if (dispatch == Switch::Main)
        mainScreen_SW();
}

} // namespace tessivane
