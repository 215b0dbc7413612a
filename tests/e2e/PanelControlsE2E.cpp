// The settings panel's calibration, touch-area and maintenance buttons on a real desktop, with
// a simulated kit of edition 8 (a panel edition of hardware variant 1, skin "b") and a
// simulated camera: the program runs as shipped (runTessivane) with the USB registry, the
// camera, the event poster and the sound swapped for test backends. A script in the program's
// own event loop clicks each button with XTest, as a user would, and sees its flow start:
//   - the installer's button shows popup 7 with its OK and Cancel buttons; each closes it and
//     leaves the panel on the screen;
//   - "Auto" under "Touch Area Setting" shows the automatic touch area's popup 3; Escape
//     abandons it;
//   - "Manual" in the calibration group starts the manual calibration: the full-screen window
//     with its first target; Escape cancels it and the panel is back;
//   - the camera picture in the calibration group starts the camera-assisted calibration: the
//     window with the first target's picture; Escape cancels it and the panel is back;
//   - the touch-area heading opens the touch-area window; Escape closes it and the panel is
//     back, and the next click opens the window again;
//   - the restore-defaults button sends the quantizer, the white balance, the mask and the
//     save to the device, in that order, stores the default sensitivity, shows it on the
//     panel's slider and says it is done ("Process is completed."), whose OK brings the panel
//     back;
//   - before any click the key panel holds the keyboard and the viewer's button, the
//     Calibration heading and "Manual" show their tool tips; the choice shows "Manual" chosen;
//   - § then L in the settings panel (which has the keyboard once clicked) runs nothing;
//     Escape closes the panel alone and gives the keys back to the key panel;
//   - § then L opens the laser-curtain window, and Escape closes it.
// With E2E_CAPTURES set to a folder, the panel and the popups are saved there as PNG files
// (panel-<language index>.png ...); E2E_LANGUAGE chooses the language (0, English, by default).
// Any failed check ends the program with a status other than 0.
#include "setup/app/SetupTexts.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/UvcAnalysisState.h"

#include "tests/e2e/SimulatedKit.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QToolTip>

#include <cstdio>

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
using e2e::control;
using e2e::fail;
using e2e::globalRect;
using e2e::shown;
using e2e::window;

constexpr int kEdition = 8;
constexpr std::uint16_t kProductId = 0x0108;

// Saves what the screen shows of the window's rectangle when captures are asked for.
void capture(const QWidget& w, const char* name)
{
    const QString folder = qEnvironmentVariable("E2E_CAPTURES");
    if (folder.isEmpty())
        return;
    const QString file = folder + "/" + QLatin1String(name) + ".png";
    if (!e2e::grabScreen(globalRect(w)).save(file))
        std::fprintf(stderr, "cannot save %s\n", file.toLocal8Bit().constData());
}

// The settings panel is on the screen again.
bool panelBack()
{
    QWidget* start = control("LightPanel", "StartCalibration");
    return shown("LightPanel") && start && e2e::drawnOnScreen(globalRect(*start));
}

} // namespace

int main(int argc, char** argv)
{
    e2e::SetupRun kit({.productId = kProductId, .edition = kEdition, .camera = true, .ownDataFolder = true});
    if (!kit.ready())
        return 2;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    kit.cameras.add({.name = "Tessivane Camera",
                     .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 8, 8, 8); },
                     .sizes = {}});
    device.setFpgaMain(2);
    device.setSensorSize(640, 480);
    // English, or the language index E2E_LANGUAGE gives (the captures then show that language).
    const int language = qEnvironmentVariableIntValue("E2E_LANGUAGE");
    kit.defaults.set("Language Setting", platform::PropertyList(language));
    e2e::CommandTrace trace(device);

    e2e::XTestMouse mouse;
    e2e::XTestKeyboard keys;
    e2e::Script script(20000);
    const auto clickOnce = [&](const char* windowName, const char* name, QElapsedTimer& clicked) {
        return e2e::clickOnce(mouse, windowName, name, clicked);
    };
    const auto pressEscapeUntil = [&](QElapsedTimer& pressed, const std::function<bool()>& done) {
        return e2e::pressEscapeUntil(keys, pressed, done);
    };
    using e2e::firstTargetShown;

    script.add("the device is ready and the panel open", [] {
        return e2e::deviceReady() && shown("LightPanel") && shown("MainCkey");
    });
    script.add("the panel is on the screen", [&, polls = 0]() mutable {
        QWidget* start = control("LightPanel", "StartCalibration");
        if (!start || !e2e::drawnOnScreen(globalRect(*start)) || ++polls < 10)
            return false;
        capture(*window("LightPanel"), ("panel-" + std::to_string(language)).c_str());
        return true;
    });
    // Tool tips with the key panel holding the keyboard, before any click on the panel: the
    // pointer rests on the control until its tip shows with its text.
    const auto tipShows = [&](const char* first, const char* orElse = nullptr) {
        return [&, first, orElse, moved = QElapsedTimer(), polls = 0]() mutable {
            QWidget* c = control("LightPanel", first);
            const char* name = first;
            if (orElse && (!c || !c->isVisible())) {
                name = orElse;
                c = control("LightPanel", name);
            }
            if (!c || !c->isVisible() || c->toolTip().isEmpty()) {
                fail(std::string(name) + " is not shown or has no tool tip");
                return false;
            }
            QWidget* keyPanel = window("MainCkey");
            if (QGuiApplication::focusWindow() != keyPanel->windowHandle()) {
                fail("the key panel does not hold the keyboard");
                return false;
            }
            if (!moved.isValid() || moved.elapsed() > 3000) {
                const QPoint centre = globalRect(*c).center();
                mouse.moveTo(centre + QPoint(-3, 0));
                mouse.moveTo(centre);
                moved.start();
            }
            if (!QToolTip::isVisible() || QToolTip::text() != c->toolTip()) {
                if (++polls > 200)
                    fail(std::string("no tool tip over ") + name);
                return false;
            }
            if (const QString folder = qEnvironmentVariable("E2E_CAPTURES"); !folder.isEmpty())
                e2e::grabScreen(globalRect(*c).adjusted(-40, -20, 360, 80))
                    .save(folder + "/tip-" + QLatin1String(name) + ".png");
            std::printf("%s: tool tip \"%s\"\n", name, c->toolTip().toStdString().c_str());
            return true;
        };
    };
    script.add("the key panel holds the keyboard", [] {
        return QGuiApplication::focusWindow() == window("MainCkey")->windowHandle();
    });
    script.add("the viewer's button shows its tool tip", tipShows("TroubleshootingViewer1", "TroubleshootingViewer2"));
    script.add("the Calibration heading shows its tool tip", tipShows("Chelp3"));
    script.add("\"Manual\" shows its tool tip", tipShows("Start2Calibration"));
    script.add("the choice shows \"Manual\" chosen, the way \"Start\" runs", [] {
        auto* manual = control<QRadioButton>("LightPanel", "manualP2");
        auto* automatic = control<QRadioButton>("LightPanel", "autoP1");
        if (!manual || !automatic || !manual->isChecked() || automatic->isChecked()) {
            fail("no calibration way shows chosen");
            return false;
        }
        return true;
    });
    script.add("the installer's button shows popup 7 with OK and Cancel", [&, clicked = QElapsedTimer(), polls = 0]() mutable {
        if (!clickOnce("LightPanel", "InstallerNotice", clicked) || !shown("InfoWindow") ||
            tessivane::ui::popupCode.load() != 7)
            return false;
        QWidget* ok = control("InfoWindow", "InfoOKButton");
        QWidget* cancel = control("InfoWindow", "InfoCancelButton");
        if (!ok->isVisible() || !cancel->isVisible() || !e2e::drawnOnScreen(globalRect(*cancel)) || ++polls < 10)
            return false;
        capture(*window("InfoWindow"), ("popup-7-" + std::to_string(language)).c_str());
        return true;
    });
    script.add("Cancel closes it", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("InfoWindow", "InfoCancelButton", clicked) && !shown("InfoWindow") &&
               tessivane::ui::popupCode.load() == 0 && shown("LightPanel");
    });
    script.add("the installer's button shows popup 7 again", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LightPanel", "InstallerNotice", clicked) && shown("InfoWindow") &&
               tessivane::ui::popupCode.load() == 7 && !shown("LightPanel");
    });
    script.add("OK closes it and the panel stays", [&, clicked = QElapsedTimer(), polls = 0]() mutable {
        if (!clickOnce("InfoWindow", "InfoOKButton", clicked) || shown("InfoWindow") || !shown("LightPanel"))
            return false;
        // The panel is on the screen, not only mapped.
        return e2e::drawnOnScreen(globalRect(*control("LightPanel", "StartCalibration"))) && ++polls >= 10;
    });
    script.add("\"Auto\" under the touch-area heading shows popup 3", [&, clicked = QElapsedTimer(), polls = 0]() mutable {
        if (!clickOnce("LightPanel", "AutoTouchArea", clicked) || !shown("InfoWindow") ||
            tessivane::ui::popupCode.load() != 3 || tessivane::ui::mashAutoFlag.load() != 1)
            return false;
        if (!e2e::drawnOnScreen(globalRect(*control("InfoWindow", "InfoOKButton"))) || ++polls < 10)
            return false;
        capture(*window("InfoWindow"), ("popup-3-" + std::to_string(language)).c_str());
        return true;
    });
    script.add("Escape abandons it", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] { return !shown("InfoWindow") && tessivane::ui::popupCode.load() == 0; });
    });
    script.add("\"Manual\" in the calibration group shows the first target", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LightPanel", "Start2Calibration", clicked) && firstTargetShown("ins-ico-calibrate-p") &&
               tessivane::ui::instructionMode.load() == 1;
    });
    script.add("Escape cancels the manual calibration", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] { return calibrationWindow() == nullptr; });
    });
    script.add("the panel is back", [] { return panelBack(); });
    script.add("the camera picture starts the camera-assisted calibration", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LightPanel", "UVCCalibration", clicked) && firstTargetShown("ins-ico-calibrate-p") &&
               tessivane::uvc::cameraAssistedRun.load() == 1;
    });
    script.add("Escape cancels it", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] { return calibrationWindow() == nullptr; });
    });
    script.add("the panel is back after the camera-assisted calibration", [] { return panelBack(); });
    for (const char* opening : {"first", "second"}) {
        script.add(std::string("the touch-area heading opens the touch-area window, ") + opening,
                   [&, opening, clicked = QElapsedTimer(), polls = 0]() mutable {
                       if (!clickOnce("LightPanel", "Chelp2", clicked) || !shown("TouchAreaWindows") ||
                           !e2e::drawnOnScreen(globalRect(*window("TouchAreaWindows"))) || ++polls < 10)
                           return false;
                       capture(*window("TouchAreaWindows"),
                               ("touch-area-" + std::to_string(language) + "-" + opening).c_str());
                       return true;
                   });
        script.add("Escape closes it", [&, pressed = QElapsedTimer()]() mutable {
            return pressEscapeUntil(pressed, [] { return !shown("TouchAreaWindows"); });
        });
        script.add("the panel is back after the touch-area window", [] { return panelBack(); });
    }
    script.add("the restore-defaults button sends the defaults and saves them", [&, clicked = QElapsedTimer()]() mutable {
        if (!clicked.isValid()) {
            // The user's sensitivity, 10, on the slider and stored.
            kit.defaults.set("Touch Sensitivity", platform::PropertyList(10));
            control<QSlider>("LightPanel", "Chelp_A_8")->setValue(10);
            trace.mark();
        }
        if (!clickOnce("LightPanel", "RestoreDefaults", clicked))
            return false;
        return trace.sentInOrderSinceMark(e2e::kRestoreDefaultsCommands) &&
               kit.defaults.integer("Touch Sensitivity") == 3 &&
               kit.defaults.integer("Calibration") == 0 && kit.defaults.integer("StartMode") == 0;
    });
    script.add("the restore says it is done", [&, polls = 0]() mutable {
        auto* text = control<QLabel>("InfoWindow", "Info1TextField");
        auto* ok = control("InfoWindow", "InfoCancelButton");
        if (!shown("InfoWindow") || !text || text->text() != QString::fromUtf8(tessivane::texts::ProcessCompleted.data()) ||
            !ok->isVisible() || !e2e::drawnOnScreen(globalRect(*text)) || ++polls < 10)
            return false;
        capture(*window("InfoWindow"), ("popup-21-" + std::to_string(language)).c_str());
        return true;
    });
    script.add("its OK brings the panel back, its slider at the restored 3", [&, clicked = QElapsedTimer()]() mutable {
        if (!clickOnce("InfoWindow", "InfoCancelButton", clicked) || shown("InfoWindow") || !panelBack())
            return false;
        const auto* slider = control<QSlider>("LightPanel", "Chelp_A_8");
        const auto* small = control<QSlider>("minUI", "Chelp_A_8_1");
        return slider->value() == 3 && (!small || small->value() == 3);
    });
    script.add("a click on the settings panel gives it the keyboard", [&, clicked = QElapsedTimer()]() mutable {
        QWidget* panel = window("LightPanel");
        if (QGuiApplication::focusWindow() == panel->windowHandle())
            return true;
        if (!clicked.isValid() || clicked.elapsed() > 1500) {
            mouse.click(panel->geometry().topLeft() + QPoint(4, 4));
            clicked.start();
        }
        return false;
    });
    // The settings panel has the keyboard since it was clicked: its keys are its own.
    script.add("§ then L in the settings panel runs no hidden command", [&, typed = QElapsedTimer(), presses = 0]() mutable {
        if (QGuiApplication::focusWindow() != window("LightPanel")->windowHandle())
            return false;
        if (!typed.isValid() || (typed.elapsed() > 1500 && presses < 2)) {
            keys.press(XK_section);
            keys.press(XK_l);
            typed.start();
            ++presses;
        }
        if (shown("Laseritem") || tessivane::ui::prefixArmed.load() != 0) {
            fail("a hidden command ran from the settings panel");
            return false;
        }
        return presses == 2 && typed.elapsed() > 1500;
    });
    script.add("Escape closes the settings panel alone and the key panel takes the keys", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] {
            return !shown("LightPanel") && shown("MainCkey") &&
                   QGuiApplication::focusWindow() == window("MainCkey")->windowHandle();
        });
    });
    script.add("§ then L opens the laser-curtain window", [&, typed = QElapsedTimer()]() mutable {
        if (!typed.isValid() || typed.elapsed() > 2000) {
            keys.press(XK_section);
            keys.press(XK_l);
            typed.start();
        }
        return shown("Laseritem") && e2e::drawnOnScreen(globalRect(*window("Laseritem")));
    });
    script.add("Escape closes it", [&, pressed = QElapsedTimer()]() mutable {
        return pressEscapeUntil(pressed, [] { return !shown("Laseritem"); });
    });
    script.add("the program ends", [] {
        QCoreApplication::exit(0);
        return true;
    });

    return kit.run(argc, argv, [&] { script.start(); }, mouse.ok() && keys.ok());
}
