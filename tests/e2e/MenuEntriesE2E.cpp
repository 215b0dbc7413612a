// The status menu of an edition without the settings panel (edition 0, the build's first) on a
// real desktop, with a simulated kit and camera: the program runs as shipped (runTessivane)
// with the USB registry, the camera, the event poster and the sound swapped for test backends.
// A script in the program's own event loop chooses each calibration entry with XTest, as a
// user would, and sees its flow start:
//   - "Calibration": the full-screen window with the first target; Escape cancels it;
//   - "Camera-assisted calibration": the window with the first target's picture; Escape
//     cancels it;
//   - "Automatic touch area": popup 3; Escape abandons it;
//   - "Restore Defaults": the quantizer, the white balance, the mask and the save reach the
//     device in that order, the default sensitivity is stored and checked in the menu, and
//     "Process is completed." says it is done; its OK closes it.
// Any failed check ends the program with a status other than 0.
#include "setup/app/ControllerState.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/SetupTexts.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/UvcAnalysisState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/e2e/SimulatedKit.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

#include <X11/keysym.h>

namespace {

using e2e::calibrationWindow;
using e2e::globalRect;
using e2e::shown;

} // namespace

int main(int argc, char** argv)
{
    // Edition 0 as shipped: the resources are the build's own.
    e2e::SetupRun kit({.camera = true, .ownDataFolder = true});
    if (!kit.ready())
        return 2;
    kit.cameras.add({.name = "Tessivane Camera",
                     .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 8, 8, 8); },
                     .sizes = {}});
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    kit.defaults.set("Language Setting", platform::PropertyList(0));
    e2e::CommandTrace trace(device);

    e2e::XTestMouse mouse;
    e2e::XTestKeyboard keys;
    e2e::Script script(20000);
    const auto pressEscapeUntil = [&](QElapsedTimer& pressed, const std::function<bool()>& done) {
        return e2e::pressEscapeUntil(keys, pressed, done);
    };
    // The status menu, once it has been on screen for 300 ms (a menu takes clicks once it is
    // shown and placed); the icon is clicked again every 2 s while no menu opens.
    QElapsedTimer sinceIconClick, sinceMenuShown;
    QPointer<QMenu> shownMenu;
    const auto openStatusMenu = [&]() -> QMenu* {
        QMenu* open = e2e::openMenu();
        if (!open) {
            QWidget* icon = e2e::statusIconWidget();
            if (icon && (!sinceIconClick.isValid() || sinceIconClick.elapsed() > 2000)) {
                mouse.click(globalRect(*icon).center());
                sinceIconClick.start();
            }
            return nullptr;
        }
        if (open != shownMenu) {
            shownMenu = open;
            sinceMenuShown.start();
        }
        return sinceMenuShown.elapsed() >= 300 ? open : nullptr;
    };
    // Chooses the entry of the status menu (once the menu is open) until the flow has begun.
    // A click on the entry that the menu did not take (a busy machine) is made again after 1.5 s.
    QElapsedTimer sinceEntryClick;
    const auto choose = [&](std::string_view key, QPointer<QMenu>& chosenIn, const std::function<bool()>& begun) {
        if (begun())
            return true;
        if (chosenIn && !chosenIn->isVisible())
            return false;   // chosen: the flow is on its way
        QMenu* menu = openStatusMenu();
        QAction* item = menu ? e2e::actionNamed(*menu, key) : nullptr;
        if (item && (chosenIn != menu || sinceEntryClick.elapsed() > 1500)) {
            mouse.click(e2e::centreOf(*menu, item));
            chosenIn = menu;
            sinceEntryClick.start();
        }
        return false;
    };
    const auto firstTargetShown = [] { return e2e::firstTargetShown("ins-ico-calibrate-p"); };

    script.add("the device is ready without the settings panel", [] {
        return tessivane::ui::uiReady.load() == 1 && tessivane::ui::profileLoaded.load() == 1 &&
               tessivane::ui::panelMode.load() == 0;
    });
    script.add("\"Calibration\" shows the first target", [&, chosen = QPointer<QMenu>()]() mutable {
        return choose(tessivane::texts::Calibration, chosen,
                      [&] { return firstTargetShown() && tessivane::uvc::cameraAssistedRun.load() == 0; });
    });
    script.add("Escape cancels the manual calibration", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] { return calibrationWindow() == nullptr; });
    });
    script.add("\"Camera-assisted calibration\" shows the first target", [&, chosen = QPointer<QMenu>()]() mutable {
        return choose(tessivane::texts::CameraAssistedCalibration, chosen,
                      [&] { return firstTargetShown() && tessivane::uvc::cameraAssistedRun.load() == 1; });
    });
    script.add("Escape cancels it", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] { return calibrationWindow() == nullptr; });
    });
    script.add("\"Automatic touch area\" shows popup 3", [&, chosen = QPointer<QMenu>()]() mutable {
        return choose(tessivane::texts::AutomaticTouchArea, chosen, [] {
            return shown("InfoWindow") && tessivane::ui::popupCode.load() == 3 && tessivane::ui::mashAutoFlag.load() == 1;
        });
    });
    script.add("Escape abandons it", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] { return !shown("InfoWindow") && tessivane::ui::popupCode.load() == 0; });
    });
    script.add("\"Restore Defaults\" sends the defaults and saves them", [&, chosen = QPointer<QMenu>(),
                                                                      set = false]() mutable {
        if (!set) {
            set = true;
            // The user's sensitivity, 5, stored and checked in the menu.
            kit.defaults.set("Touch Sensitivity", platform::PropertyList(5));
            if (auto controller = e2e::readyController())
                controller->setStatusMenu();
            trace.mark();
        }
        return choose(tessivane::texts::RestoreDefaults, chosen, [&] {
            return trace.sentInOrderSinceMark(e2e::kRestoreDefaultsCommands) &&
                   kit.defaults.integer("Touch Sensitivity") == 3 &&
                   kit.defaults.integer("StartMode") == 0;
        });
    });
    script.add("the restore says it is done", [&] {
        auto* text = e2e::control<QLabel>("InfoWindow", "Info1TextField");
        return shown("InfoWindow") && text && text->text() == QString::fromUtf8(tessivane::texts::ProcessCompleted.data()) &&
               e2e::drawnOnScreen(globalRect(*text));
    });
    script.add("its OK closes it", [&, clicked = QElapsedTimer()]() mutable {
        return e2e::clickOnce(mouse, "InfoWindow", "InfoCancelButton", clicked) && !shown("InfoWindow") &&
               tessivane::ui::popupCode.load() == 0;
    });
    script.add("the menu checks the restored sensitivity", [&] {
        QMenu* menu = openStatusMenu();
        QAction* sensitivity = menu ? e2e::actionNamed(*menu, tessivane::texts::TouchSensitivity) : nullptr;
        if (!sensitivity || !sensitivity->menu())
            return false;
        std::string checked;
        for (const QAction* level : sensitivity->menu()->actions())
            if (level->isChecked())
                checked += level->text().toStdString();
        if (checked != "3")
            return false;
        menu->close();
        return true;
    });
    script.add("the program ends", [] {
        QCoreApplication::exit(0);
        return true;
    });

    return kit.run(argc, argv, [&] { script.start(); }, mouse.ok() && keys.ok());
}
