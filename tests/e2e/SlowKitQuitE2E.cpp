// Quitting the setup program at moments of its flows, on a slow kit (every reply 85 ms late,
// just under the gap after which a command is sent again, so each command is on its way twice
// and the link's threads are busy for a long time) and on a healthy one. The program runs as
// shipped (runTessivane) with the simulated kit and camera; the script starts a flow and asks
// the program to quit at the moment its argument names, in one of four ways:
//   exit     the status menu's Exit
//   escape   the hidden Escape command (the prefix key, then Escape) on the key panel
//   removal  the device is unplugged and the installed setup application takes over
//   sigterm  the process gets SIGTERM
// From the request on, the program must have ended within 5 s; a watchdog ends the process
// with status 4 when it has not.
//
//   e2e_slow_kit_quit_driver <flow> <kit> <way> <moment>   one run
//   e2e_slow_kit_quit_driver <flow> <kit> <way>...          every moment of the flow, one run
//                                                            each (a child process per run)
// Flows and their moments:
//   startup          <ms> after the program started (the read-out at start-up)
//   calibration      readout (300 ms into the entry's read-out), taps (after the fourth target),
//                    after-<ms> (after the window has gone and the device is ready again)
//   autocalibration  <ms> after OK on the automatic calibration's popup
//   autotoucharea    <ms> after OK on the automatic touch area's popup
//   mounting         <ms> after the mounting check (TouchAreaAdjust) started
//   dump             <ms> after the gain-table dump started
//   touchareaexit    <ms> after the touch-area window's Exit
//   touchpen         <ms> after the Touch/Pen choice
#include "setup/app/ControllerState.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/device/ApplicationLauncher.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/SimulatedKit.h"

#include "platform/foundation/ProgramExit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/e2e/XTestScript.h"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> quitAsked{false};

double timeFactor()
{
    const char* f = std::getenv("TEST_TIME_FACTOR");
    const double v = f ? std::atof(f) : 1.0;
    return v >= 1.0 ? v : 1.0;
}

// The end must come within 5 s of the request.
void startWatchdog(const std::string& what)
{
    if (quitAsked.exchange(true))
        return;
    std::printf("quit asked (%s)\n", what.c_str());
    std::fflush(stdout);
    const auto bound = std::chrono::milliseconds(static_cast<long>(5000 * timeFactor()));
    std::thread([bound] {
        std::this_thread::sleep_for(bound);
        std::fprintf(stderr, "FAIL: the program has not ended 5 s after it was asked to quit\n");
        std::fflush(stderr);
        std::_Exit(4);
    }).detach();
}

// The installed setup application is there and starts: a removal ends this program.
class TakingOverLauncher final : public tessivane::ApplicationLauncher {
public:
    std::string installedApplicationPath(const std::string& name) const override { return "/installed/" + name; }
    bool isInstalled(const std::string&) const override { return true; }
    int runningInstances(const std::string&) const override { return 0; }
    bool launchDetached(const std::string&) override { return true; }
};

// Asks the program to quit in the way named, and starts the watchdog of the end.
void quitNow(const std::string& way, const std::string& moment, tessivane::testing::SimulatedVQ3Device& device)
{
    if (quitAsked.load())
        return;
    startWatchdog(way + " at " + moment);
    auto controller = std::dynamic_pointer_cast<tessivane::QuillrayVQ3Controller>(
        tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3().deviceDelegate());
    if (way == "exit") {
        if (controller)
            controller->appexit();
        else
            platform::exitProgram(0, "Exit");
    } else if (way == "escape") {
        if (controller) {
            controller->keyDown(Qt::Key_section);
            controller->keyDown(Qt::Key_Escape);
        } else {
            platform::exitProgram(0, "the key panel's quit");
        }
    } else if (way == "removal") {
        device.unplug();
    } else {
        ::kill(::getpid(), SIGTERM);
    }
}

struct FlowMoments {
    std::vector<std::string> moments;
};

const std::map<std::string, FlowMoments>& flows()
{
    static const std::map<std::string, FlowMoments> table{
        {"startup", {{"200", "1500"}}},
        {"calibration", {{"readout", "taps", "after-0", "after-50", "after-100", "after-200"}}},
        {"autocalibration", {{"300", "2500"}}},
        {"autotoucharea", {{"300", "2500"}}},
        {"mounting", {{"300", "2500"}}},
        {"dump", {{"300", "1500"}}},
        {"touchareaexit", {{"100", "700"}}},
        {"touchpen", {{"50", "400"}}},
    };
    return table;
}

// Every moment of the flow in each way named, each run in a process of its own.
int runAll(const char* self, const std::string& flow, const std::string& kit, const std::vector<std::string>& ways)
{
    int failed = 0;
    for (const std::string& way : ways)
        for (const std::string& moment : flows().at(flow).moments) {
            const std::string line = std::string("'") + self + "' " + flow + " " + kit + " " + way + " " + moment;
            std::printf("=== %s %s %s %s\n", flow.c_str(), kit.c_str(), way.c_str(), moment.c_str());
            std::fflush(stdout);
            const int status = std::system(line.c_str());
            const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::printf("=== %s: %s %s %s %s\n", passed ? "passed" : "FAILED", flow.c_str(), kit.c_str(), way.c_str(),
                        moment.c_str());
            std::fflush(stdout);
            failed += passed ? 0 : 1;
        }
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || !flows().count(argv[1]) || (std::string(argv[2]) != "slow" && std::string(argv[2]) != "healthy")) {
        std::fprintf(stderr, "FAIL: usage: %s <flow> slow|healthy <way>... [<moment>]\n", argv[0]);
        return 2;
    }
    const std::string flow = argv[1], kitName = argv[2];
    std::vector<std::string> ways;
    std::string moment;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "exit" || a == "escape" || a == "removal" || a == "sigterm")
            ways.push_back(a);
        else
            moment = a;
    }
    if (ways.empty()) {
        std::fprintf(stderr, "FAIL: no way to quit named\n");
        return 2;
    }
    if (moment.empty())
        return runAll(argv[0], flow, kitName, ways);
    const auto& known = flows().at(flow).moments;
    if (ways.size() != 1 || std::find(known.begin(), known.end(), moment) == known.end()) {
        std::fprintf(stderr, "FAIL: one way and a moment of the flow, please\n");
        return 2;
    }
    const std::string way = ways.front();
    const bool calibration = flow == "calibration";
    int afterMs = -1;
    if (calibration && moment.rfind("after-", 0) == 0)
        afterMs = std::atoi(moment.c_str() + 6);
    const int atMs = calibration ? 0 : std::atoi(moment.c_str());

    e2e::SetupRun kit({.camera = true});
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    if (kitName == "slow")
        device.setReplyDelay(85ms);
    // A camera that sees a dim, even picture: the forms run their picture series and fail.
    kit.cameras.add({.name = "Tessivane Camera",
                     .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 20, 20, 20); },
                     .sizes = {}});
    TakingOverLauncher launcher;
    platform::Services::Override<tessivane::ApplicationLauncher> useLauncher(launcher);
    e2e::PenTap pen(device);
    e2e::Script script(60000);
    const auto quitIn = [&](int ms, const std::string& what) {
        QTimer::singleShot(ms, [&, what] { quitNow(way, what, device); });
    };
    const auto controller = [] { return e2e::readyController(); };

    if (flow == "startup") {
        script.add("the program started", [&] {
            quitIn(atMs, "start-up + " + moment + " ms");
            return true;
        });
    } else {
        script.add("the device is ready", [] { return e2e::deviceReady(); });
    }

    if (calibration) {
        script.add("the manual calibration starts", [&] {
            auto c = controller();
            if (!c)
                return false;
            c->ManualCalibration();
            if (moment == "readout")
                quitIn(300, "the calibration's read-out");
            return true;
        });
        if (moment != "readout") {
            script.add("the calibration window shows", [] { return e2e::calibrationWindow() != nullptr; });
            for (int i = 0; i < 9; ++i) {
                script.add("a tap at target " + std::to_string(i + 1) + " is taken",
                           [&, i, sent = QElapsedTimer()]() mutable {
                    const bool taken = tessivane::link::points.calibrationPointIndex.load() != i
                                       || tessivane::calib::calibrationStep.load() > i;
                    if (!taken && !pen.running() && (!sent.isValid() || sent.elapsed() > 1000)) {
                        pen.start(i, e2e::devicePosition(e2e::displayedTarget(i)));
                        sent.start();
                    }
                    const bool done = i < 8 ? tessivane::calib::calibrationStep.load() == i + 1
                                            : e2e::calibrationWindow() == nullptr;
                    if (done && i == 3 && moment == "taps")
                        quitNow(way, "after four taps", device);
                    return done;
                });
                if (i == 3 && moment == "taps")
                    break;
            }
            if (afterMs >= 0)
                script.add("the device is ready again", [&] {
                    if (e2e::calibrationWindow() != nullptr || !e2e::deviceReady())
                        return false;
                    quitIn(afterMs, "after the calibration");
                    return true;
                });
        }
    } else if (flow != "startup") {
        script.add("the flow starts", [&] {
            auto c = controller();
            if (!c)
                return false;
            if (flow == "autocalibration") {
                c->toggleAutoCalibration(0);
                c->InfoOk();
            } else if (flow == "autotoucharea") {
                c->toggleAutoTouchArea(0);
                c->InfoOk();
            } else if (flow == "mounting") {
                c->TouchAreaAdjust();
            } else if (flow == "dump") {
                tessivane::ui::debugWindowEnabled = 1;
                c->ReadGainTable_SW();
            } else if (flow == "touchareaexit") {
                c->touchOpenImage(0, nullptr);
                QTimer::singleShot(1500, [&] {
                    if (auto again = controller()) {
                        again->TouchAreaExit();
                        quitIn(atMs, "the touch-area Exit + " + moment + " ms");
                    }
                });
                return true;
            } else if (flow == "touchpen") {
                c->OperationMode();
            }
            quitIn(atMs, flow + " + " + moment + " ms");
            return true;
        });
    }
    // The script's own time-out ends a run that never reached its moment.
    script.add("the program ends", [] { return false; });

    const int status = kit.run(argc, argv, [&] { script.start(); });
    pen.join();
    if (!quitAsked.load()) {
        std::fprintf(stderr, "FAIL: the program ended before it was asked to quit\n");
        return 3;
    }
    // A device that still answers is left in its normal mode, not in the calibration mode of
    // taps and forms (FE05 0 0).
    if (way != "removal") {
        const auto mode = device.memory().systemSetting(0x05);
        std::printf("device mode %s\n",
                    mode.empty() ? "never written" : (std::to_string(mode[0]) + " " + std::to_string(mode[1])).c_str());
        if (!mode.empty() && mode[0] == 0 && mode[1] == 0) {
            std::fprintf(stderr, "FAIL: the program ended with the device in its calibration mode\n");
            return 5;
        }
    }
    std::printf("PASS: the program ended after the quit (%s %s %s %s)\n", flow.c_str(), kitName.c_str(), way.c_str(),
                moment.c_str());
    return status;
}
