// The automatic calibration started from the settings panel's calibration choice, as a user
// starts it, on the panel editions that offer it: an older model (edition 8) and a newer model
// of hardware variant 3 whose camera sends two stacked half-frames (edition 13). The program
// runs as shipped (runTessivane) with a simulated kit and a camera that sees nothing. A script
// in the program's own event loop, with XTest clicks:
// - waits for the device's read-out, opens the settings panel from the status menu where it
//   does not open by itself, and finds "Auto" and "Manual" on the screen, "Manual" chosen;
// - clicks "Auto", then "Start": popup 10, the automatic calibration's hint, is on the screen;
// - clicks its OK: the automatic calibration runs on the pattern panel;
// - the camera sees no dots: the run ends with its failure's popup (8 on the older model, 24
//   on the newer), whose Cancel brings the panel back.
// The screen is saved at each step into E2E_CAPTURES (or E2E_OUTPUT_DIR).
// Usage: e2e_auto_calibration_choice_driver --edition 8|13. Any failed check ends the program
// with a status other than 0.
#include "setup/app/RadioMatrix.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/PatternState.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QScreen>

#include <cstdio>
#include <string>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

namespace {

using e2e::control;
using e2e::fail;
using e2e::globalRect;
using e2e::shown;

struct Model {
    int edition;
    std::uint16_t productId;
    int fpgaMain;
    bool stackedHalfFrames;
    int failurePopup;   // the older models' run asks for the manual calibration
};

constexpr Model kModels[] = {
    {8, 0x0108, 2, false, 8},
    {13, 1283, 3, true, tessivane::calib::kAutoCalibrationFailed},
};

const Model* modelFrom(int& argc, char** argv)
{
    const int edition = e2e::takeEditionArgument(argc, argv);
    for (const Model& m : kModels)
        if (m.edition == edition)
            return &m;
    return nullptr;
}

// Saves the whole screen.
void capture(const std::string& name)
{
    QString folder = qEnvironmentVariable("E2E_CAPTURES");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("E2E_OUTPUT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString file = folder + "/" + QString::fromStdString(name) + ".png";
    if (!e2e::grabScreen(QGuiApplication::primaryScreen()->geometry()).save(file))
        std::fprintf(stderr, "cannot save %s\n", file.toLocal8Bit().constData());
}

bool patternShown()
{
    tessivane::AutoPanel* panel = tessivane::calib::patternWindows().patternPanel;
    return panel && panel->isVisible();
}

// The control is shown on the screen.
bool onScreen(const char* windowName, const char* name)
{
    QWidget* c = control(windowName, name);
    return c && c->isVisible() && e2e::drawnOnScreen(globalRect(*c));
}

} // namespace

int main(int argc, char** argv)
{
    const Model* model = modelFrom(argc, argv);
    if (!model) {
        std::fprintf(stderr, "FAIL: usage: %s --edition 8|13\n", argv[0]);
        return 2;
    }
    e2e::SetupRun kit({.productId = model->productId, .edition = model->edition, .camera = true, .ownDataFolder = true});
    if (!kit.ready())
        return 2;
    kit.device.setFpgaMain(model->fpgaMain);
    kit.device.setSensorSize(640, 480);
    kit.cameras.add({.name = "Tessivane Camera",
                     .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 8, 8, 8); },
                     .sizes = {},
                     .stackedHalfFrames = model->stackedHalfFrames});

    e2e::XTestMouse mouse;
    // A failed run takes its pictures, each a real half second or more.
    e2e::Script script(60000);
    const std::string prefix = "edition-" + std::to_string(model->edition) + "-";

    script.add("the device is ready", [] { return e2e::deviceReady(); });
    // Where the panel does not open by itself, the user opens it from the status menu.
    e2e::StatusMenu menu(mouse);
    script.add("\"Setting\" opens the settings panel", menu.settingOpensPanel());
    script.add("the panel is on the screen", [] { return onScreen("LightPanel", "StartCalibration"); });
    script.add("the panel shows \"Auto\" and \"Manual\", \"Manual\" chosen", [&, polls = 0]() mutable {
        auto* automatic = control<QRadioButton>("LightPanel", "autoP1");
        auto* manual = control<QRadioButton>("LightPanel", "manualP2");
        if (!automatic || !manual || !onScreen("LightPanel", "autoP1") || !onScreen("LightPanel", "manualP2")
            || !manual->isChecked() || automatic->isChecked() || ++polls < 10)
            return false;
        std::printf("edition %d, hardware variant %d, sensor %dx%d\n", tessivane::ui::editionIndex.load(),
                    tessivane::ui::hardwareVariant.load(), tessivane::ui::sensorWidth.load(),
                    tessivane::ui::sensorHeight.load());
        capture(prefix + "panel");
        return true;
    });
    script.add("a click on \"Auto\" chooses it", [&, clicked = QElapsedTimer()]() mutable {
        auto* automatic = control<QRadioButton>("LightPanel", "autoP1");
        if (!clicked.isValid() || clicked.elapsed() > 2000) {
            // On the round mark: the cell is wider than its mark and title.
            const QRect r = globalRect(*automatic);
            mouse.click(QPoint(r.left() + 8, r.center().y()));
            clicked.start();
        }
        auto* choice = control<tessivane::RadioMatrix>("LightPanel", "CalibrationPnambur");
        return choice && choice->selectedRow() == 0 && automatic->isChecked();
    });
    script.add("\"Start\" shows the automatic calibration's popup 10", [&, clicked = QElapsedTimer(), polls = 0]() mutable {
        if (!e2e::clickOnce(mouse, "LightPanel", "StartCalibration", clicked) || tessivane::ui::popupCode.load() != 10
            || !shown("InfoWindow") || !onScreen("InfoWindow", "InfoOKButton") || ++polls < 10)
            return false;
        capture(prefix + "popup-10");
        return true;
    });
    script.add("its OK runs the automatic calibration on the pattern panel", [&, clicked = QElapsedTimer(), polls = 0]() mutable {
        if (!e2e::clickOnce(mouse, "InfoWindow", "InfoOKButton", clicked) || !patternShown()
            || tessivane::link::device.autoFormMode.load() != 1)
            return false;
        if (e2e::calibrationWindow() != nullptr) {
            fail("the manual calibration's window is up");
            return false;
        }
        if (++polls < 10)
            return false;
        capture(prefix + "pattern");
        return true;
    });
    script.add("the run that sees no dots ends with its failure's popup on the screen", [&, polls = 0]() mutable {
        if (tessivane::ui::popupCode.load() != model->failurePopup || patternShown()
            || !shown("InfoWindow") || !onScreen("InfoWindow", "Info1TextField") || ++polls < 10)
            return false;
        capture(prefix + "failed");
        return true;
    });
    script.add("its Cancel brings the panel back", [&, clicked = QElapsedTimer()]() mutable {
        if (!e2e::clickOnce(mouse, "InfoWindow", "InfoCancelButton", clicked))
            return false;
        if (shown("InfoWindow") || tessivane::ui::popupCode.load() != 0 || !onScreen("LightPanel", "StartCalibration"))
            return false;
        capture(prefix + "panel-back");
        return true;
    });
    script.add("the program ends", [] {
        QCoreApplication::exit(0);
        return true;
    });

    return kit.run(argc, argv, [&] { script.start(); });
}
