// The engineering debug window on a real desktop with a simulated kit: the program runs as
// shipped (runTessivane) with the USB registry, the event poster and the sound swapped for
// test backends, and without the user default "Debug Window", so nothing opens the debug
// window at start-up. A script in the program's own event loop then opens it and uses it with
// XTest key presses and clicks, as a user would:
//   - the device's arrival puts up the key panel, which takes the keyboard;
//   - § then B, typed on the keyboard, arm the debug window and open it, and the screen shows it
//     with its version line (the firmware the kit reports);
//   - a click on the exposure stepper's up arrow sends the exposure register, one more than the
//     field showed, to the device (the device's trace), and the field shows the new value;
//   - the "Curtain Test" button covers the screen with the curtain test's window: the screen
//     shows its markers and its start button where the test's layout puts them.
// Any failed check ends the program with a status other than 0.
#include "tests/e2e/SimulatedKit.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <cstdlib>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

#include <X11/keysym.h>

namespace {

using e2e::control;
using e2e::fail;
using e2e::globalRect;
using e2e::Script;
using e2e::shown;
using e2e::window;
using e2e::XTestKeyboard;
using e2e::XTestMouse;

// The share of the screen's pixels in the rectangle for which near(colour) holds.
template <class Near>
double shareOnScreen(const QRect& r, Near near)
{
    const QImage shot = e2e::grabScreen(r);
    if (shot.isNull() || shot.width() * shot.height() == 0)
        return 0;
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            n += near(shot.pixelColor(x, y));
    return double(n) / double(shot.width() * shot.height());
}
bool white(const QColor& c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }
bool black(const QColor& c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; }
bool red(const QColor& c) { return c.red() > 160 && c.green() < 90 && c.blue() < 90; }

// Whether the screen shows the widget as it draws itself (at least 90% of its pixels).
bool onScreenAsDrawn(QWidget& w)
{
    const QImage own = w.grab().toImage();
    const QImage shot = e2e::grabScreen(globalRect(w));
    if (shot.size() != own.size() || own.isNull())
        return false;
    int same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QColor a = own.pixelColor(x, y), b = shot.pixelColor(x, y);
            same += std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
                    std::abs(a.blue() - b.blue()) < 24;
        }
    return same >= own.width() * own.height() * 9 / 10;
}

// The up arrow of a spin box, in global coordinates.
QPoint upArrow(QSpinBox& spin)
{
    QStyleOptionSpinBox option;
    option.initFrom(&spin);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.buttonSymbols = spin.buttonSymbols();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = spin.hasFrame();
    const QRect up = spin.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &spin);
    return spin.mapToGlobal(up.center());
}

} // namespace

int main(int argc, char** argv)
{
    // A device of the build's first edition; MCU 1.2.3.4, FPGA 3.5, dated 0x2019-7-30.
    e2e::SetupRun kit;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    device.setReplyEdit([](const platform::HidReport& command, platform::HidReport& reply) {
        if (command[0] == 0x04 && command[1] == 0 && command[2] == 0 && command[3] == 0) {
            const int bytes[] = {4, 3, 2, 1, 5, 3, 0, 0, 30, 7, 0x19, 0x20};
            for (std::size_t i = 0; i < std::size(bytes); ++i)
                reply[4 + i] = std::uint8_t(bytes[i]);
        }
    });

    XTestMouse mouse;
    XTestKeyboard keys;
    Script script;
    // Clicks the point, and again every 2 s while done() is false (a click can come before a
    // window just shown takes it).
    const auto clickUntil = [&](QElapsedTimer& clicked, QPoint at, const std::function<bool()>& done) {
        if (done())
            return true;
        if (!clicked.isValid() || clicked.elapsed() > 2000) {
            mouse.click(at);
            clicked.start();
        }
        return false;
    };

    script.add("the device is ready and its key panel has the keyboard; no debug window yet", [] {
        if (!e2e::deviceReady() || !shown("MainCkey"))
            return false;
        if (shown("DebugWindows") || tessivane::ui::debugWindowEnabled.load() != 0) {
            fail("the debug window is armed before any key");
            return false;
        }
        QWidget* panel = window("MainCkey");
        return QGuiApplication::focusWindow() != nullptr && QGuiApplication::focusWindow() == panel->windowHandle();
    });
    script.add("§ typed on the keyboard arms the key panel's prefix", [&, typed = QElapsedTimer()]() mutable {
        // Again every 2 s: the first press can come before the program has the keyboard
        // mapping that puts § on its key.
        if (!typed.isValid() || typed.elapsed() > 2000) {
            keys.press(XK_section);
            typed.start();
        }
        return tessivane::ui::prefixArmed.load() == 1;
    });
    script.add("B then arms the debug window and opens it", [&, typed = false]() mutable {
        if (!typed) {
            if (shown("DebugWindows")) {
                fail("the debug window opened before B");
                return false;
            }
            keys.press(XK_b);
            typed = true;
        }
        return tessivane::ui::prefixArmed.load() == 0 && tessivane::ui::debugWindowEnabled.load() == 1 &&
               shown("DebugWindows");
    });
    script.add("the screen shows the debug window with its version line", [&, polls = 0]() mutable {
        auto* version = control<QLabel>("DebugWindows", "verDada");
        const QString expected = QStringLiteral(" FW  MCU : 1.2.3.4   FPGA : 3.5   FPGA Date : 2019-7-30   SW:1.0.0  2026-12-15");
        if (!version || version->text() != expected) {
            fail("verDada reads \"" + (version ? version->text().toStdString() : std::string()) + "\"");
            return false;
        }
        if (onScreenAsDrawn(*version) && e2e::drawnOnScreen(globalRect(*version)))
            return true;
        if (++polls > 60)   // 3 s for the window manager and the compositor
            fail("the version line is not on screen");
        return false;
    });

    int sentBefore = 0, expectedValue = 0;
    script.add("a click on the exposure stepper sends the exposure register", [&, clicked = QElapsedTimer()]() mutable {
        auto* spin = control<QSpinBox>("DebugWindows", "ExposureTimeStepper");
        auto* field = control<QLineEdit>("DebugWindows", "ExposureTime");
        if (!spin || !field)
            return false;
        if (!clicked.isValid()) {
            expectedValue = field->text().toInt() + 1;
            sentBefore = int(device.hid().writeCount());
        }
        const auto sent = [&] {
            const auto writes = device.hid().writes();
            for (std::size_t i = std::size_t(sentBefore); i < writes.size(); ++i)
                if (writes[i][0] == 0x03 && writes[i][1] == 0x11 &&
                    (writes[i][2] | (writes[i][3] << 8)) == expectedValue)
                    return true;
            return false;
        };
        if (!clickUntil(clicked, upArrow(*spin), sent))
            return false;
        if (field->text() != QString::number(expectedValue)) {
            fail("the field shows " + field->text().toStdString() + ", wanted " + std::to_string(expectedValue));
            return false;
        }
        return true;
    });

    script.add("\"Curtain Test\" covers the screen with the test's markers where the layout puts them",
               [&, clicked = QElapsedTimer(), polls = 0]() mutable {
        auto* button = control("DebugWindows", "CurtainMeassage");
        if (!button || !clickUntil(clicked, globalRect(*button).center(), [] { return shown("CurtainTouch"); }))
            return false;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Computed here from the screen: cw = width / 6, ch = height / 10, y counted from the
        // bottom; P0 at (cw / 2, 9 ch), P7 at (3 cw, 5 ch), P14 at (5.5 cw, ch / 2), the start
        // button's centre at (3 cw, 2 ch).
        const double cw = screen.width() / 6.0, ch = screen.height() / 10.0;
        const auto fromTop = [&](double x, double y) { return QPoint(int(x), int(screen.height() - y)); };
        const std::pair<const char*, QPoint> markers[] = {
            {"P0", fromTop(0.5 * cw, 9 * ch)}, {"P7", fromTop(3 * cw, 5 * ch)}, {"P14", fromTop(5.5 * cw, 0.5 * ch)}};
        std::string failed;
        for (const auto& [name, c] : markers) {
            // A white disc with a red ring, on black.
            const double disc = shareOnScreen(QRect(c.x() - 8, c.y() - 18, 16, 6), white);
            const double ring = shareOnScreen(QRect(c.x() - 4, c.y() - 24, 8, 3), red);
            const double around = shareOnScreen(QRect(c.x() - 50, c.y() - 10, 20, 20), black);
            if (disc < 0.8 || ring < 0.3 || around < 0.95)
                failed += std::string(name) + " disc " + std::to_string(disc) + " ring " + std::to_string(ring) +
                          " around " + std::to_string(around) + "; ";
        }
        const QPoint start = fromTop(3 * cw, 2 * ch);
        if (!e2e::drawnOnScreen(QRect(start.x() - 30, start.y() - 20, 60, 40)) ||
            shareOnScreen(QRect(start.x() - 30, start.y() - 20, 60, 40), black) > 0.5)
            failed += "the start button; ";
        if (failed.empty())
            return true;
        if (++polls > 60)
            fail("not on screen where expected: " + failed);
        return false;
    });
    script.add("the program ends", [] {
        QCoreApplication::exit(0);
        return true;
    });

    return kit.run(argc, argv, [&] { script.start(); }, mouse.ok());
}
