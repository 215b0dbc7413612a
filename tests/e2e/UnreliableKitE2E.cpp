// The setup program with a kit that answers garbage, does not answer or answers late: the
// program runs as shipped (runTessivane) with the simulated kit, and a 10 ms timer in its own
// event loop watches how long the main loop is held. Start-up, the recovery once the kit answers
// again, each calibration entry and a re-plug must each hold it for less than 1 s: the device's
// read-out and set-up wait for replies on threads of their own. Any failed check ends the
// program with a status other than 0.
//
// With "garbage-from-start" or "silent-from-start" as its argument, the kit gives garbage (or
// does not answer) from the very first command, the link's own start included, at start-up and
// again at a re-plug.
#include "setup/app/ControllerState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/SimulatedKit.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/SystemVersion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <X11/keysym.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/MainLoopWatch.h"

namespace {

using e2e::calibrationWindow;
using e2e::fail;
using e2e::MainLoopWatch;
using e2e::runQueueWaitMs;
using tessivane::EventGeneratorVQ3;
using tessivane::QuillrayVQ3Controller;

// The system's version, and the moment start-up asked for it (its first step).
class TimedSystemVersion : public platform::SystemVersion {
public:
    std::string productVersion() const override
    {
        // Start-up's own read, on the main thread (the link reads it on its threads too).
        const QCoreApplication* app = QCoreApplication::instance();
        if (!asked.isValid() && app && QThread::currentThread() == app->thread()) {
            asked.start();
            waitedWhenAsked = runQueueWaitMs();
        }
        return real_->productVersion();
    }
    mutable QElapsedTimer asked;
    mutable qint64 waitedWhenAsked = 0;

private:
    std::unique_ptr<platform::SystemVersion> real_ = platform::SystemVersion::makeDefault();
};

EventGeneratorVQ3& link() { return EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

std::shared_ptr<QuillrayVQ3Controller> controller()
{
    return std::dynamic_pointer_cast<QuillrayVQ3Controller>(link().deviceDelegate());
}

// The kit answers again (answer) in the watched phase, and is set up.
void addRecovery(e2e::Script& script, MainLoopWatch& watch, const std::string& step, const std::string& phase,
                 std::function<void()> answer)
{
    script.add(step, [&watch, phase, answer = std::move(answer)] {
        watch.phase(phase);
        answer();
    }, [] { return e2e::deviceReady(); });
}

// The kit goes; it comes back faulty (makeFaulty before the re-plug) until back holds; then it
// answers again and is set up.
void addReplug(e2e::Script& script, MainLoopWatch& watch, tessivane::testing::SimulatedVQ3Device& device,
               const std::string& comesBack, std::function<void()> makeFaulty, e2e::Script::Step back,
               std::function<void()> answer)
{
    script.add("re-plug: the kit goes", [&watch, &device] {
        watch.phase("re-plug");
        device.unplug();
    }, [] { return tessivane::ui::uiReady.load() == 0; });
    script.add("re-plug: the kit comes back " + comesBack, [&device, makeFaulty = std::move(makeFaulty)] {
        makeFaulty();
        device.replug();
    }, std::move(back));
    addRecovery(script, watch, "re-plug: the kit answers again and is set up", "recovery after the re-plug",
                std::move(answer));
}

// Ends the script with the main-loop report and runs the program; start-up is counted from the
// system-version read (awakeFromNib's first step) to the loop's start.
int runWatched(e2e::SetupRun& kit, int argc, char** argv, e2e::Script& script, MainLoopWatch& watch,
               const TimedSystemVersion& version, const e2e::XTestKeyboard& keyboard)
{
    script.add("no phase held the main loop for a second", [&watch] {
        if (watch.report())
            QCoreApplication::exit(0);
        return true;
    });
    QElapsedTimer run;
    run.start();
    const qint64 waitedAtRun = runQueueWaitMs();
    return kit.run(argc, argv, [&] {
        watch.hold("start-up", version.asked.isValid() ? version.asked.elapsed() : run.elapsed(),
                   runQueueWaitMs() - (version.asked.isValid() ? version.waitedWhenAsked : waitedAtRun));
        watch.start();
        script.start();
    }, keyboard.ok());
}

} // namespace

// The kit is faulty from its first command: start-up and a re-plug each hold the main loop
// for less than a second, and the kit is set up once it answers again.
int runFaultyFromStart(int argc, char** argv, bool garbage)
{
    e2e::SetupRun kit;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    TimedSystemVersion version;
    platform::Services::Override<platform::SystemVersion> useVersion(version);
    e2e::XTestKeyboard keyboard;
    e2e::Script script(40000);
    MainLoopWatch watch;
    const auto setFault = [&device, garbage](bool on) {
        if (garbage)
            device.setGarbageReplies(on);
        else
            device.setSilent(on);
    };
    setFault(true);

    script.add("start-up: the kit is found not answering, and the program is not ready", [] {
        return link().kitNotAnswering() && tessivane::ui::uiReady.load() == 0;
    });
    addRecovery(script, watch, "recovery: the kit answers again and is set up", "recovery", [&] { setFault(false); });
    addReplug(script, watch, device, "faulty from its first command", [&] { setFault(true); },
              [] { return link().HidStart() != 0 && link().kitNotAnswering() && tessivane::ui::uiReady.load() == 0; },
              [&] { setFault(false); });
    return runWatched(kit, argc, argv, script, watch, version, keyboard);
}

int main(int argc, char** argv)
{
    if (argc > 1) {
        const std::string mode = argv[1];
        if (mode != "garbage-from-start" && mode != "silent-from-start") {
            fail("unknown mode " + mode);
            return 2;
        }
        return runFaultyFromStart(1, argv, mode == "garbage-from-start");
    }
    e2e::SetupRun kit;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    TimedSystemVersion version;
    platform::Services::Override<platform::SystemVersion> useVersion(version);

    e2e::XTestKeyboard keyboard;
    // A slow kit's calibration entry reads some 30 commands at a resend gap each.
    e2e::Script script(40000);
    MainLoopWatch watch;

    // The link's own start reads the calibration points; from the controller's first
    // firmware-version read on, every reply is garbage.
    std::atomic<bool> garbageAtFirmwareRead{true};
    device.setOnCommand([&](const platform::HidReport& c) {
        if (c[0] == 0x04 && c[1] == 0 && c[2] == 0 && c[3] == 0 && garbageAtFirmwareRead.exchange(false))
            device.setGarbageReplies(true);
    });

    script.add("start-up: the kit is found answering garbage, and the program is not ready", [] {
        return link().kitNotAnswering() && tessivane::ui::uiReady.load() == 0;
    });
    addRecovery(script, watch, "recovery: the kit answers again and is set up", "recovery",
                [&] { device.setGarbageReplies(false); });

    enum class Fault { Garbage, Silent, Slow };
    const auto setFault = [&device](Fault f, bool on) {
        switch (f) {
        case Fault::Garbage: device.setGarbageReplies(on); break;
        case Fault::Silent: device.setSilent(on); break;
        case Fault::Slow: device.setReplyDelay(on ? std::chrono::milliseconds(85) : std::chrono::milliseconds(0)); break;
        }
    };
    const struct {
        const char* name;
        void (QuillrayVQ3Controller::*entry)();
        Fault fault;
    } entries[] = {
        {"ManualCalibration, garbage replies", &QuillrayVQ3Controller::ManualCalibration, Fault::Garbage},
        {"ManualCalibration, a silent kit", &QuillrayVQ3Controller::ManualCalibration, Fault::Silent},
        {"ManualCalibration, replies 85 ms late", &QuillrayVQ3Controller::ManualCalibration, Fault::Slow},
        {"CalibrationSelect, garbage replies", &QuillrayVQ3Controller::CalibrationSelect, Fault::Garbage},
        {"Menucalibration, a silent kit", &QuillrayVQ3Controller::Menucalibration, Fault::Silent},
    };
    for (const auto& e : entries) {
        const std::string name = e.name;
        script.add(name + ": the entry starts on a ready device", [&, name, e, since = QElapsedTimer()]() mutable {
            if (!e2e::deviceReady() || calibrationWindow())
                return false;
            if (!since.isValid()) {
                since.start();   // the set-up's last window changes settle first
                return false;
            }
            if (since.elapsed() < 500)
                return false;
            watch.phase(name);
            setFault(e.fault, true);
            (controller().get()->*e.entry)();
            return true;
        });
        // Garbage and silence: the entry's read-out gives up; a slow kit: its window opens.
        script.add(name + ": the entry's device work is over", [&, e, since = QElapsedTimer()]() mutable {
            if (!since.isValid())
                since.start();
            if (e.fault == Fault::Slow)
                return calibrationWindow() != nullptr;
            return since.elapsed() > 7000 || (calibrationWindow() != nullptr && since.elapsed() > 3000);
        });
        script.add(name + ": the kit answers again and the program is ready", [&, e, pressed = false]() mutable {
            if (!pressed) {
                watch.phase("recovery after " + std::string(e.name));
                setFault(e.fault, false);
                pressed = true;
            }
            if (calibrationWindow()) {
                keyboard.press(XK_Escape);
                return false;
            }
            return e2e::deviceReady();
        });
    }

    addReplug(script, watch, device, "answering garbage", [&] { garbageAtFirmwareRead = true; },
              [] { return link().HidStart() != 0 && link().kitNotAnswering(); },
              [&] { device.setGarbageReplies(false); });
    return runWatched(kit, argc, argv, script, watch, version, keyboard);
}
