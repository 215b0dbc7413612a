// The automatic touch area on a real desktop, on a newer model of hardware variant 3 with the
// settings panel (edition 13, product id 1283, FPGA 3) whose camera sees nothing of the screen.
// The program runs as shipped (runTessivane) with the simulated kit. A script in the program's
// own event loop:
// - asks for the automatic touch area as its choice does, finds popup 3 on the screen and
//   clicks its OK with XTest: the run starts on the pattern panel;
// - while the panel shows a plain dark field and later a plain white one, looks at the screen:
//   the field is plain but for the one-line hint "Processing…" centred on its bottom edge, light
//   on the dark field and dark on the white one; each screenshot is kept in E2E_OUTPUT_DIR, and
//   how long each plain field stayed up is printed; from the panel's opening on, no plain field
//   stays up without the hint for more than half a second in all;
// - waits for the run's end: the pattern panel is gone and the failure's popup is on the
//   screen; its Cancel clicked with XTest closes it and brings the settings panel back.
// Any failed check ends the program with a status other than 0.
#include "setup/app/SetupTexts.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/PatternPainting.h"
#include "setup/calibration/PatternState.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>

#include <cstdio>
#include <map>
#include <string>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

namespace {

using e2e::control;
using e2e::fail;
using e2e::globalRect;
using e2e::shown;
using tessivane::EventGeneratorVQ3;

EventGeneratorVQ3& deviceLink() { return EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

tessivane::AutoPanel* patternPanel() { return tessivane::calib::patternWindows().patternPanel; }
bool patternShown() { return patternPanel() && patternPanel()->isVisible(); }

// The plain field the dot pattern shows now, if it shows one while a form runs.
enum class Field { Neither, Dark, White };
const char* nameOf(Field f) { return f == Field::Dark ? "dark" : f == Field::White ? "white" : "none"; }
Field fieldNow()
{
    if (!patternShown() || tessivane::calib::autoFormsRunning.load() <= 0 || deviceLink().startPointOpen() != 0)
        return Field::Neither;
    return tessivane::calib::patternFillFlag.load() == 1 ? Field::White : Field::Dark;
}

void keep(const QImage& image, const std::string& name)
{
    const QString folder = qEnvironmentVariable("E2E_OUTPUT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString file = folder + "/" + QString::fromStdString(name) + ".png";
    std::printf("%s %s\n", image.save(file) ? "kept" : "could not keep", file.toLocal8Bit().constData());
}

bool onScreen(const char* windowName, const char* name)
{
    QWidget* c = control(windowName, name);
    return c && c->isVisible() && e2e::drawnOnScreen(globalRect(*c));
}

// How a screenshot of the panel's screen shows the field and the hint: the hint's pixels
// (those inside its place that differ from the field by more than 60 grey levels), and the
// pixels elsewhere that are not the field's.
struct Look {
    int hintPixels = 0;
    int strayPixels = 0;
    QRect hintBounds;
};
Look look(const QImage& shot, Field field, const QRect& hintPlace)
{
    const int fieldGrey = field == Field::White ? 255 : 0;
    Look l;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int g = qGray(shot.pixel(x, y));
            const bool differs = std::abs(g - fieldGrey) > 60;
            if (!differs)
                continue;
            if (hintPlace.contains(x, y)) {
                ++l.hintPixels;
                l.hintBounds |= QRect(x, y, 1, 1);
            } else {
                ++l.strayPixels;
            }
        }
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    e2e::SetupRun kit({.productId = 1283, .edition = 13, .camera = true, .ownDataFolder = true});
    if (!kit.ready())
        return 2;
    kit.device.setFpgaMain(3);
    kit.device.setSensorSize(640, 480);
    // A camera that sees nothing of the screen: the run fails.
    kit.cameras.add({.name = "Tessivane Camera",
                     .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 8, 8, 8); },
                     .sizes = {},
                     .stackedHalfFrames = true});

    e2e::XTestMouse mouse;
    // A failed run takes its pictures, each a real half second or more.
    e2e::Script script(60000);
    std::shared_ptr<tessivane::QuillrayVQ3Controller> controller;

    // How long each plain field stayed up, and how long the panel showed a plain field without
    // the hint, as a watch every 20 ms sees it.
    std::map<Field, qint64> fieldTime;
    Field lastField = Field::Neither;
    QElapsedTimer fieldClock, watchClock;
    qint64 unhinted = 0, lastWatch = 0;
    QTimer fieldWatch;
    QObject::connect(&fieldWatch, &QTimer::timeout, [&] {
        const qint64 now = watchClock.elapsed();
        if (patternShown() && deviceLink().startPointOpen() == 0 && !tessivane::calib::patternHintShown.load())
            unhinted += now - lastWatch;
        lastWatch = now;
        const Field f = fieldNow();
        if (f == lastField)
            return;
        if (lastField != Field::Neither)
            fieldTime[lastField] += fieldClock.elapsed();
        lastField = f;
        fieldClock.start();
    });

    script.add("the device is ready", [&] {
        controller = e2e::readyController();
        if (!controller)
            return false;
        std::printf("edition %d, product id %d, hardware variant %d, sensor %dx%d\n", tessivane::ui::editionIndex.load(),
                    tessivane::ui::devicePid.load(), tessivane::ui::hardwareVariant.load(),
                    tessivane::ui::sensorWidth.load(), tessivane::ui::sensorHeight.load());
        return tessivane::ui::editionIndex.load() == 13;
    });
    script.add("the automatic touch area's popup 3 is on the screen", [&, asked = false, polls = 0]() mutable {
        if (!asked) {
            asked = true;
            controller->toggleAutoTouchArea(0);
        }
        return tessivane::ui::popupCode.load() == 3 && shown("InfoWindow") && onScreen("InfoWindow", "InfoOKButton")
               && ++polls >= 5;
    });
    script.add("its OK starts the run on the pattern panel", [&, clicked = QElapsedTimer()]() mutable {
        if (!e2e::clickOnce(mouse, "InfoWindow", "InfoOKButton", clicked) || !patternShown())
            return false;
        watchClock.start();
        fieldWatch.start(20);
        return true;
    });

    // The field is plain but for the hint, which is where it belongs and drawn.
    auto hintOn = [&](Field wanted) {
        return [&, wanted, polls = 0]() mutable {
            if (fieldNow() != wanted) {
                polls = 0;
                return false;
            }
            // A few polls into the field, so that the screen shows it.
            if (++polls < 4)
                return false;
            const QRect screen = patternPanel()->geometry();
            const QImage shot = e2e::grabScreen(screen);
            if (fieldNow() != wanted)
                return false;   // it changed while the picture was taken: the next one
            const QRect place = tessivane::calib::hintRect(screen.width(), screen.height(), tessivane::link::device.sensorHeight.load());
            const Look l = look(shot, wanted, place);
            std::printf("%s field: %d hint pixels within (%d, %d, %d x %d) of the place (%d, %d, %d x %d), %d "
                        "stray pixels\n",
                        nameOf(wanted), l.hintPixels, l.hintBounds.x(), l.hintBounds.y(), l.hintBounds.width(),
                        l.hintBounds.height(), place.x(), place.y(), place.width(), place.height(), l.strayPixels);
            keep(shot, std::string(nameOf(wanted)) + "-field");
            if (l.strayPixels != 0) {
                fail(std::string("the ") + nameOf(wanted) + " field is not plain outside the hint");
                return false;
            }
            // "Processing…" in one line of some 12 pixels: tens of pixels wide, within the
            // bottom rows, not the whole place.
            if (l.hintPixels < 40 || l.hintBounds.width() < 30 || l.hintBounds.height() < 6
                || l.hintBounds.bottom() >= screen.height() - tessivane::calib::kHintMargin) {
                fail(std::string("the ") + nameOf(wanted) + " field shows no hint on its bottom edge");
                return false;
            }
            return true;
        };
    };
    script.add("the plain dark field shows the hint", hintOn(Field::Dark));
    script.add("the plain white field shows the hint", hintOn(Field::White));
    script.add("the run ends with its failure's popup on the screen", [&, polls = 0]() mutable {
        if (patternShown() || tessivane::ui::popupCode.load() != tessivane::calib::kAutoCalibrationFailed
            || !shown("InfoWindow") || !onScreen("InfoWindow", "Info1TextField") || ++polls < 5)
            return false;
        keep(e2e::grabScreen(QGuiApplication::primaryScreen()->geometry()), "failed");
        if (lastField != Field::Neither)
            fieldTime[lastField] += fieldClock.elapsed();
        fieldWatch.stop();
        std::printf("plain fields with the hint: dark %lld ms, white %lld ms; without it: %lld ms\n",
                    static_cast<long long>(fieldTime[Field::Dark]), static_cast<long long>(fieldTime[Field::White]),
                    static_cast<long long>(unhinted));
        // Only the moment between the panel's opening and its first painting with the hint.
        if (unhinted > 500) {
            fail("the panel showed a plain field without the hint for " + std::to_string(unhinted) + " ms");
            return false;
        }
        return true;
    });
    script.add("its Cancel closes it and brings the panel back", [&, clicked = QElapsedTimer()]() mutable {
        if (!e2e::clickOnce(mouse, "InfoWindow", "InfoCancelButton", clicked))
            return false;
        if (shown("InfoWindow") || tessivane::ui::popupCode.load() != 0)
            return false;
        if (tessivane::ui::panelMode.load() != 0 && !onScreen("LightPanel", "StartCalibration"))
            return false;
        controller.reset();
        QCoreApplication::exit(0);
        return true;
    });

    const int status = kit.run(argc, argv, [&] { script.start(); }, mouse.ok());
    controller.reset();
    return status;
}
