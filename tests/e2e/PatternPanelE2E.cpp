// The automatic forms' pattern panel on a real desktop with the simulated kit: the program runs
// as shipped (runTessivane) with the USB registry, the event poster and the sound swapped for
// test backends. A script in the program's own event loop opens the dot pattern as the
// automatic calibration does, then switches it from a worker thread as the calibration's worker
// does: the screen shows black over the whole selected screen, then the white dots where the
// pattern model puts them (within a pixel), then the band over the bottom fifth. An Escape key
// press through XTest closes the panel, the camera's close sequence reaches the device and the
// desktop has the keyboard back. Any failed check ends the program with a status other than 0.
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/PatternModel.h"
#include "setup/calibration/PatternState.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QScreen>

#include <X11/keysym.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

// Last: it brings in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"

namespace {

using e2e::fail;
using tessivane::EventGeneratorVQ3;

EventGeneratorVQ3& deviceLink() { return EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

tessivane::AutoPanel* shownPanel()
{
    tessivane::AutoPanel* panel = tessivane::calib::patternWindows().patternPanel;
    return panel && panel->isVisible() ? panel : nullptr;
}

bool isWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }
bool isBlack(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }

// Whether the screen shows a white dot centred within a pixel of where the model puts dot i
// (the model's y runs upwards from the bottom of the screen).
bool dotShown(const tessivane::calib::PatternRect& dot, const QRect& screen, std::string& why)
{
    const double cx = screen.x() + dot.x + dot.width / 2;
    const double cy = screen.y() + screen.height() - (dot.y + dot.height / 2);
    const QRect box(int(cx - dot.width), int(cy - dot.height), int(2 * dot.width), int(2 * dot.height));
    const QImage shot = e2e::grabScreen(box);
    if (shot.isNull())
        return false;
    double n = 0, sx = 0, sy = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (isWhite(shot.pixel(x, y))) {
                ++n;
                sx += x + 0.5;
                sy += y + 0.5;
            }
    const double area = M_PI / 4 * dot.width * dot.height;
    if (n < 0.8 * area || n > 1.2 * area) {
        why = "white pixels " + std::to_string(int(n)) + " for a dot of " + std::to_string(int(area));
        return false;
    }
    const double mx = box.x() + sx / n, my = box.y() + sy / n;
    if (std::abs(mx - cx) > 1 || std::abs(my - cy) > 1) {
        why = "dot centre (" + std::to_string(mx) + ", " + std::to_string(my) + ") for (" + std::to_string(cx) + ", "
              + std::to_string(cy) + ")";
        return false;
    }
    return true;
}

bool photoModeOffSent(tessivane::testing::SimulatedVQ3Device& device, std::size_t from)
{
    const auto writes = device.hid().writes();
    for (std::size_t i = from; i < writes.size(); ++i)
        if (writes[i][0] == 0x03 && writes[i][1] == 0xF1 && writes[i][2] == 0 && writes[i][3] == 0 && writes[i][4] == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The kit: a device of the build's first edition (product id 1280) on a simulated bus.
    e2e::SetupRun kit;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;

    e2e::XTestKeyboard keyboard;
    e2e::Script script;
    QRect screen;
    std::thread worker;
    std::atomic<bool> switched{false};
    std::size_t writesBefore = 0;

    // The pattern switch of the calibration's worker: the state, 50 ms, the redraw.
    const auto switchFromWorker = [&](int state) {
        if (worker.joinable())
            worker.join();
        switched = false;
        worker = std::thread([&, state] {
            deviceLink().panelDisplay(1, state, 1);
            switched = true;
        });
    };

    script.add("the device is ready", [] { return e2e::deviceReady(); });
    script.add("the dot pattern opens full screen, black", [&, opened = false]() mutable {
        if (!opened) {
            // As the automatic calibration starts: the targets on the selected screen, the
            // pattern blank, the panel.
            EventGeneratorVQ3& link = deviceLink();
            link.screenRatio(9);
            link.AutoPointOpen(0);
            link.TouchPriverwindow();
            opened = true;
        }
        tessivane::AutoPanel* panel = shownPanel();
        if (!panel)
            return false;
        screen = QGuiApplication::primaryScreen()->geometry();
        if (panel->geometry() != screen)
            return false;
        for (const QPoint p : {screen.topLeft() + QPoint(2, 2), screen.bottomRight() - QPoint(2, 2), screen.center()})
            if (!isBlack(e2e::grabScreen(QRect(p, QSize(1, 1))).pixel(0, 0)))
                return false;
        return true;
    });
    script.add("a worker switches to the dots", [&, started = false]() mutable {
        if (!started) {
            switchFromWorker(1);
            started = true;
        }
        return switched.load();
    });
    script.add("the screen shows the nine dots where the model puts them", [&, why = std::string()]() mutable {
        const auto pattern = tessivane::calib::calibrationPattern(
            tessivane::calib::currentPatternInputs(deviceLink(), false), screen.width(), screen.height());
        if (pattern.spotCount != 9) {
            fail("the model has " + std::to_string(pattern.spotCount) + " dots");
            return false;
        }
        for (int i = 0; i < 9; ++i)
            if (!dotShown(pattern.dots[static_cast<std::size_t>(i)], screen, why)) {
                std::printf("dot %d: %s\n", i, why.c_str());
                return false;
            }
        return isBlack(e2e::grabScreen(QRect(screen.center() + QPoint(0, screen.height() / 4), QSize(1, 1))).pixel(0, 0));
    });
    script.add("a worker switches to the band", [&, started = false]() mutable {
        if (!started) {
            switchFromWorker(2);
            started = true;
        }
        return switched.load();
    });
    script.add("the screen shows the band over the bottom fifth", [&] {
        const int x = screen.center().x();
        const int bottom = screen.y() + screen.height();
        return isWhite(e2e::grabScreen(QRect(x, bottom - 3, 1, 1)).pixel(0, 0))
               && isWhite(e2e::grabScreen(QRect(x, bottom - screen.height() / 5 + 3, 1, 1)).pixel(0, 0))
               && isBlack(e2e::grabScreen(QRect(x, bottom - screen.height() / 5 - 3, 1, 1)).pixel(0, 0))
               && isBlack(e2e::grabScreen(QRect(x, screen.y() + 3, 1, 1)).pixel(0, 0));
    });
    script.add("Escape closes the panel and the camera's close reaches the device", [&, pressed = false]() mutable {
        if (!pressed) {
            writesBefore = device.hid().writes().size();
            keyboard.press(XK_Escape);
            pressed = true;
        }
        return shownPanel() == nullptr && photoModeOffSent(device, writesBefore);
    });
    script.add("the desktop has the keyboard back", [&] {
        if (!keyboard.keyboardFree())
            return false;
        QCoreApplication::exit(0);
        return true;
    });

    const int status = kit.run(argc, argv, [&] { script.start(); }, keyboard.ok());
    if (worker.joinable())
        worker.join();
    return status;
}
