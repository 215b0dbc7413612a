// The calibration entries on a kit that stops answering, with the program as shipped
// (runTessivane) and the simulated kit: once the device is ready it goes silent, and the
// manual calibration gives up with the popup of a device that does not answer ("Please
// re-plug ...", code 103) and puts up no targets, not even once the kit answers again; later
// the kit answers garbage, and the settings panel's "Start" entry gives up the same way. No
// calibration window shows at any moment of the run.
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <string>

#include "tests/e2e/XTestScript.h"

namespace {

constexpr int kDeviceNotAnsweringPopup = 103;

bool popupShown(int code)
{
    auto controller = std::dynamic_pointer_cast<tessivane::QuillrayVQ3Controller>(
        tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3().deviceDelegate());
    return controller && tessivane::ui::popupCode.load() == code && controller->infoWindow()
           && controller->infoWindow()->isVisible();
}

} // namespace

int main(int argc, char** argv)
{
    e2e::SetupRun kit;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    e2e::Script script(30000);

    // Targets on the screen at any moment fail the run.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (e2e::calibrationWindow() != nullptr) {
            e2e::fail("the calibration window shows on a kit that does not answer");
        }
    });

    const auto giveUp = [&](const std::string& run, const std::function<void()> fault,
                            const std::function<void(tessivane::QuillrayVQ3Controller&)> entry) {
        script.add(run + ": the device is ready", [] { return e2e::deviceReady(); });
        script.add(run + ": the entry starts on the faulty kit", [&, fault, entry] {
            auto controller = e2e::readyController();
            if (!controller)
                return false;
            tessivane::ui::popupCode = 0;
            fault();
            entry(*controller);
            return true;
        });
        script.add(run + ": the popup of a device that does not answer", [] { return popupShown(kDeviceNotAnsweringPopup); });
        script.add(run + ": the kit answers again and no targets come", [&, since = QElapsedTimer()]() mutable {
            if (!since.isValid()) {
                device.hid().setSilent(false);
                device.setGarbageReplies(false);
                since.start();
            }
            return since.elapsed() > 3000;
        });
    };

    giveUp("silent kit", [&] { device.hid().setSilent(true); },
           [](tessivane::QuillrayVQ3Controller& c) { c.ManualCalibration(); });
    giveUp("garbage replies", [&] { device.setGarbageReplies(true); },
           [](tessivane::QuillrayVQ3Controller& c) {
               tessivane::ui::autoCalibrationOffered = 1;   // the entry reads the device first
               c.CalibrationSelect();
           });
    script.add("the device is ready once more", [] {
        if (!e2e::deviceReady())
            return false;
        std::printf("PASS\n");
        QCoreApplication::exit(0);
        return true;
    });

    return kit.run(argc, argv, [&] {
        watch.start(20);
        script.start();
    });
}
