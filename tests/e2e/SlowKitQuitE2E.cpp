// Quitting the setup program at any moment of a manual calibration on a slow kit: every reply
// comes 85 ms late, just under the gap after which a command is sent again, so each command
// is on its way twice and the link's threads are busy for a long time. The program runs as
// shipped (runTessivane) with the simulated kit; the script starts the manual calibration,
// taps the nine targets with the simulated pen and asks the program to quit at the moment its
// argument names:
//   readout    300 ms into the entry's read-out of the device
//   taps       after the fourth target was taken
//   after-<n>  n ms after the calibration window has gone and the device is ready again
// From the request on, the program must have ended within 5 s; a watchdog ends the process
// with status 4 when it has not.
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/e2e/XTestScript.h"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> quitAsked{false};

// Asks the program to quit, as its Exit does, and starts the watchdog of the end.
void quitNow(const char* moment)
{
    if (quitAsked.exchange(true))
        return;
    std::printf("quit asked (%s)\n", moment);
    std::fflush(stdout);
    std::thread([] {
        std::this_thread::sleep_for(5s);
        std::fprintf(stderr, "FAIL: the program has not ended 5 s after it was asked to quit\n");
        std::fflush(stderr);
        std::_Exit(4);
    }).detach();
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string moment = argc > 1 ? argv[1] : "after-0";
    int afterMs = -1;
    if (moment.rfind("after-", 0) == 0)
        afterMs = std::atoi(moment.c_str() + 6);
    else if (moment != "readout" && moment != "taps") {
        std::fprintf(stderr, "FAIL: unknown moment %s\n", moment.c_str());
        return 2;
    }

    e2e::SetupRun kit;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    device.setReplyDelay(85ms);
    e2e::PenTap pen(device);
    e2e::Script script(60000);

    script.add("the device is ready", [] { return e2e::deviceReady(); });
    script.add("the manual calibration starts", [&] {
        auto controller = e2e::readyController();
        if (!controller)
            return false;
        controller->ManualCalibration();
        if (moment == "readout")
            QTimer::singleShot(300, [] { quitNow("readout"); });
        return true;
    });
    if (moment != "readout") {
        script.add("the calibration window shows", [] { return e2e::calibrationWindow() != nullptr; });
        for (int i = 0; i < 9; ++i) {
            script.add("a tap at target " + std::to_string(i + 1) + " is taken", [&, i, sent = QElapsedTimer()]() mutable {
                const bool taken = tessivane::link::points.calibrationPointIndex.load() != i
                                   || tessivane::calib::calibrationStep.load() > i;
                if (!taken && !pen.running() && (!sent.isValid() || sent.elapsed() > 1000)) {
                    pen.start(i, e2e::devicePosition(e2e::displayedTarget(i)));
                    sent.start();
                }
                const bool done = i < 8 ? tessivane::calib::calibrationStep.load() == i + 1 : e2e::calibrationWindow() == nullptr;
                if (done && i == 3 && moment == "taps")
                    quitNow("taps");
                return done;
            });
            if (i == 3 && moment == "taps")
                break;
        }
        if (afterMs >= 0)
            script.add("the device is ready again", [&] {
                if (e2e::calibrationWindow() != nullptr || !e2e::deviceReady())
                    return false;
                QTimer::singleShot(afterMs, [] { quitNow("after the calibration"); });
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
    std::printf("PASS: the program ended after the quit (%s)\n", moment.c_str());
    return status;
}
