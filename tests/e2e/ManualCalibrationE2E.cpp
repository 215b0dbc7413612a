// A manual calibration on a real desktop with the simulated kit: the program runs as shipped
// (runTessivane) with the USB registry, the event poster and the sound swapped for test
// backends. A script in the program's own event loop uses it as a user would: "Calibration" in
// the status menu opens the full-screen calibration window, whose first target shows on the
// screen at its pixel; the device then sends a touch report at each target's device position,
// and after the ninth the window is gone and the device holds the record. A second run is
// cancelled with an Escape key press through XTest: nothing is written and the desktop has the
// keyboard back. Any failed check ends the program with a status other than 0.
#include "setup/app/SetupTexts.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/device/LinkState.h"
#include "setup/device/TouchReport.h"

#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

namespace {

using e2e::calibrationWindow;
using e2e::devicePosition;
using e2e::displayedTarget;
using e2e::fail;
// The status icon: the stand-in window, as this desktop has no tray.
using e2e::statusIconWidget;

// Where the centre of a target is on the screen (y down), as the calibration window shows it.
QPoint screenPixel(const tessivane::calib::PercentPoint& t, const QRect& screen)
{
    return QPoint(screen.x() + static_cast<int>(std::trunc(t.x / 100 * screen.width())),
                  screen.y() + screen.height() - static_cast<int>(std::trunc(t.y / 100 * screen.height())));
}

// Whether the red cross-hair of the target's picture is centred at p on the screen.
bool targetShownAt(QPoint p)
{
    const QRect box(p.x() - 30, p.y() - 30, 61, 61);
    const QImage shot = e2e::grabScreen(box);
    if (shot.isNull())
        return false;
    long n = 0, sx = 0, sy = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110) {
                ++n;
                sx += x;
                sy += y;
            }
        }
    if (n < 40)
        return false;
    const double cx = box.x() + double(sx) / double(n), cy = box.y() + double(sy) / double(n);
    return std::abs(cx - p.x()) <= 3 && std::abs(cy - p.y()) <= 3;
}

int recordWrites(tessivane::testing::SimulatedVQ3Device& device)
{
    const auto writes = device.hid().writes();
    return static_cast<int>(std::count_if(writes.begin(), writes.end(), [](const platform::HidReport& w) {
        return w[0] == 0xFE && w[1] == 0x01 && w[2] == 0x20;
    }));
}

} // namespace

int main(int argc, char** argv)
{
    // The kit: a device of the build's first edition (product id 1280) on a simulated bus.
    e2e::SetupRun kit;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;

    e2e::XTestMouse input;
    e2e::XTestKeyboard keyboard;
    e2e::Script script;
    QRect icon;
    QRect screen;
    std::array<std::uint8_t, 60> expected{};
    e2e::PenTap pen(device);

    const auto openCalibration = [&](const std::string& run) {
        script.add(run + ": the status menu opens", [&, clicked = false]() mutable {
            QWidget* w = statusIconWidget();
            if (!w)
                return false;
            if (!clicked) {
                icon = e2e::globalRect(*w);
                input.click(icon.center());
                clicked = true;
            }
            return e2e::openMenu() != nullptr;
        });
        script.add(run + ": \"Calibration\" opens the full-screen window", [&, polls = 0]() mutable {
            // A menu takes clicks once it is shown and placed: from the second poll on.
            if (++polls == 2 || polls % 40 == 0) {
                QMenu* menu = e2e::openMenu();
                QAction* item = menu ? e2e::actionNamed(*menu, tessivane::texts::Calibration) : nullptr;
                if (item)
                    input.click(e2e::centreOf(*menu, item));
            }
            tessivane::KVLCalibrationWindow* window = calibrationWindow();
            screen = QGuiApplication::primaryScreen()->geometry();
            return window && window->isFullScreen() && window->geometry() == screen;
        });
        script.add(run + ": the screen shows the first target at its pixel", [&] {
            const auto t = displayedTarget(0);
            const auto pixel = tessivane::calib::calibrationWindowTables().snapshot().targetPixel;
            // The pixel of the start: the inset moved by the first offset, y from the bottom.
            if (screenPixel(t, screen) != QPoint(int(pixel.x), screen.height() - int(pixel.y))) {
                fail("the first target's pixel is not that of the first displayed target");
                return false;
            }
            return targetShownAt(screenPixel(t, screen));
        });
    };

    script.add("the device is ready", [] { return e2e::deviceReady(); });
    openCalibration("first run");
    constexpr std::array<int, 9> slotOfTap{0, 4, 2, 7, 6, 5, 1, 8, 3};
    for (int i = 0; i < 9; ++i) {
        // A pen tap at the target (PenTap), tapped again only when the link took no point.
        script.add("a tap at target " + std::to_string(i + 1) + " moves on", [&, i, sent = QElapsedTimer()]() mutable {
            const bool taken = tessivane::link::points.calibrationPointIndex.load() != i
                               || tessivane::calib::calibrationStep.load() > i;
            if (!taken && !pen.running() && (!sent.isValid() || sent.elapsed() > 1000)) {
                const auto [x, y] = devicePosition(displayedTarget(i));
                const auto nominal = tessivane::calib::calibrationSnapshot().manualTargetTable[static_cast<std::size_t>(i)];
                const std::array<int, 6> slot{x & 0xFF, x >> 8, y & 0xFF, y >> 8, int(nominal.x), int(100 - nominal.y)};
                std::copy(slot.begin(), slot.end(), expected.begin() + 6 * slotOfTap[static_cast<std::size_t>(i)]);
                pen.start(i, {x, y});
                sent.start();
            }
            if (i < 8)
                return tessivane::calib::calibrationStep.load() == i + 1 && targetShownAt(screenPixel(displayedTarget(i + 1), screen));
            return calibrationWindow() == nullptr;
        });
    }
    script.add("the device holds the record and the beeps were heard", [&] {
        if (device.recordBytes() != expected)
            return false;
        if (kit.sound.clicks() != 9) {
            fail("beeps: " + std::to_string(kit.sound.clicks()));
            return false;
        }
        return keyboard.keyboardFree();
    });

    // The link ends the save with the camera profile, which rebuilds the menu on the main
    // thread: the next run starts once that is done.
    script.add("the link is back to touches", [&, quiet = 0]() mutable {
        if (tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3().delegate() != nullptr)
            return false;
        return ++quiet > 20;
    });

    int writesBefore = 0;
    openCalibration("second run");
    script.add("Escape cancels the second run", [&, pressed = false]() mutable {
        if (!pressed) {
            writesBefore = recordWrites(device);
            keyboard.press(XK_Escape);
            pressed = true;
        }
        return calibrationWindow() == nullptr;
    });
    script.add("nothing was written and the desktop has the keyboard back", [&] {
        if (recordWrites(device) != writesBefore) {
            fail("a calibration record was written after Escape");
            return false;
        }
        if (!keyboard.keyboardFree())
            return false;
        QCoreApplication::exit(0);
        return true;
    });

    const int status = kit.run(argc, argv, [&] { script.start(); }, input.ok() && keyboard.ok());
    pen.join();
    return status;
}
