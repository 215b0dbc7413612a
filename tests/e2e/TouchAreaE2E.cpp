// The manual touch-area setting on a real desktop with a simulated kit and a simulated camera.
// The program runs as shipped (runTessivane) with the USB registry, the camera, the event
// poster and the sound swapped for test backends. A script in the program's own event loop:
// - opens the touch-area window as the settings panel's button does, and checks on a
//   screenshot that the image area shows the camera's grey picture;
// - shows the editor's outline with the hidden command (the key left of "1", then O), typed
//   through XTest, and finds it green on the screen;
// - drags P1 by (+40, +30) screen pixels with XTest and finds the outline at its new place;
// - presses F2 and checks that the device received a mask whose P1 moved by the drag, the
//   other points as they were read; "Processing…" is on the screen until the monitor clears it;
// - without a camera opens the window again: popup 301 shows, the retries end, the editor is
//   released, and the program still answers.
// Any failed check ends the program with a status other than 0.
#include "setup/app/CameraImageView.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskView.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTimer>

// Last: it brings in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"

#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using e2e::fail;
using tessivane::calib::EditorPtUp;

bool isGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100; }

// A green pixel within 3 px of the screen point.
bool greenNear(QPoint p)
{
    const QImage shot = e2e::grabScreen(QRect(p - QPoint(3, 3), QSize(7, 7)));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (isGreen(shot.pixel(x, y)))
                return true;
    return false;
}

void drag(QPoint from, QPoint to)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    XTestFakeMotionEvent(d, -1, from.x(), from.y(), 0);
    XTestFakeButtonEvent(d, 1, True, 30);
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = from + (to - from) * i / 10;
        XTestFakeMotionEvent(d, -1, p.x(), p.y(), 20);
    }
    XTestFakeButtonEvent(d, 1, False, 60);
    XFlush(d);
    XCloseDisplay(d);
}

std::array<std::uint8_t, 60> lastMaskWrite(tessivane::testing::SimulatedVQ3Device& device, bool& found)
{
    std::array<std::uint8_t, 60> cells{};
    found = false;
    for (const auto& w : device.hid().writes())
        if (w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x04 && w[3] == 0x01) {
            std::copy(w.begin() + 4, w.begin() + 64, cells.begin());
            found = true;
        }
    return cells;
}

} // namespace

int main(int argc, char** argv)
{
    e2e::SetupRun setup({.camera = true});
    tessivane::testing::SimulatedVQ3Device& device = setup.device;
    platform::testing::SimulatedCaptureDevices& cameras = setup.cameras;
    std::string kit = cameras.add({.name = "Tessivane Camera",
                                   .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 128, 128, 128); },
                                   .sizes = {}});

    e2e::Script script(20000);
    e2e::XTestMouse mouse;
    e2e::XTestKeyboard keys;
    std::shared_ptr<tessivane::QuillrayVQ3Controller> controller;
    tessivane::TouchAreaWindows* window = nullptr;
    QPointer<tessivane::MenuMaskView> editor;
    EditorPtUp p1, p2;
    tessivane::calib::MaskCells before{};
    auto onScreen = [&](EditorPtUp p) { return editor->mapToGlobal(editor->toWidget(p).toPoint()); };
    auto point = [](int k) {
        return std::get<0>(tessivane::calib::touchAreaSnapshot().touchAreaPoints)[static_cast<std::size_t>(k - 1)];
    };

    script.add("the device is ready", [&] {
        controller = e2e::readyController();
        return controller != nullptr;
    });
    script.add("the touch-area window shows the camera's picture", [&, opened = false]() mutable {
        if (!opened) {
            opened = true;
            tessivane::link::tables().with([&](const tessivane::link::Tables& t) { before = t.maskTable; });
            if (controller->ReadtouchAndPen() == 1)
                controller->ManualTouchAreaAdjust();
            else
                controller->touchOpenImage(0, nullptr);
        }
        window = controller->touchAreaWindows();
        editor = tessivane::calib::maskEditorWindows().touchAreaEditorView;
        auto* image = window ? window->findChild<tessivane::CameraImageView*>("preview2View") : nullptr;
        static int polls = 0;
        if (++polls % 40 == 0)
            std::printf("window %d visible %d editor %d image %d shown %d camera open %d popup %d\n", window != nullptr,
                        window && window->isVisible(), editor != nullptr, image != nullptr,
                        image ? image->imagesShown() : -1, tessivane::ui::cameraOpen.load(),
                        tessivane::ui::popupCode.load());
        std::fflush(stdout);
        if (!window || !window->isVisible() || !editor || !image || image->imagesShown() < 2)
            return false;
        const QRect area = e2e::globalRect(*image);
        const QImage shot = e2e::grabScreen(area);
        const QRgb middle = shot.pixel(shot.width() / 2, shot.height() / 2);
        std::printf("image area at (%d, %d) %dx%d, its middle grey %d\n", area.x(), area.y(), area.width(),
                    area.height(), qGray(middle));
        return std::abs(qGray(middle) - 128) < 20;
    });
    script.add("the hidden command shows the outline", [&, typed = 0]() mutable {
        if (typed == 0) {
            // A click on the window's background gives it the keyboard, as a user's would.
            mouse.click(window->mapToGlobal(QPoint(20, 20)));
            ++typed;
            return false;
        }
        if (typed == 1) {
            editor->setFocus();
            keys.press(XK_grave);
            keys.press(XK_o);
            ++typed;
            return false;
        }
        if (tessivane::calib::maskOutlineVisible.load() != 1)
            return false;
        p1 = point(1);
        p2 = point(2);
        const EditorPtUp top{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        return greenNear(onScreen(top));
    });
    script.add("an XTest drag moves P1 by (+40, +30)", [&, dragged = false]() mutable {
        if (!dragged) {
            dragged = true;
            const QPoint from = onScreen(p1);
            std::printf("P1 at (%g, %g) in the editor, (%d, %d) on the screen\n", p1.x, p1.y, from.x(), from.y());
            std::fflush(stdout);
            drag(from, from + QPoint(40, 30));
            return false;
        }
        const EditorPtUp moved = point(1);
        static int polls = 0;
        if (++polls % 40 == 0) {
            const EditorPtUp t{(moved.x + p2.x) / 2, (moved.y + p2.y) / 2};
            std::printf("P1 now (%g, %g), drag active %d, green at the new edge (%d, %d): %d\n", moved.x, moved.y,
                        tessivane::link::points.maskDragActive.load(), onScreen(t).x(), onScreen(t).y(),
                        greenNear(onScreen(t)));
            std::fflush(stdout);
        }
        if (std::abs(moved.x - (p1.x + 40)) > 0.5 || std::abs(moved.y - (p1.y - 30)) > 0.5)
            return false;
        const EditorPtUp top{(moved.x + p2.x) / 2, (moved.y + p2.y) / 2};
        const EditorPtUp oldTop{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        // The outline runs through its new place, and no longer through the old one.
        if (!greenNear(onScreen(top)))
            return false;
        const QPoint old = onScreen(oldTop);
        if (greenNear(old) && (onScreen(top) - old).manhattanLength() > 12) {
            fail("the outline still runs through P1's old place");
            return false;
        }
        return true;
    });
    script.add("F2 saves P1's new place into the device", [&, pressed = false]() mutable {
        if (!pressed) {
            pressed = true;
            device.hid().clearWrites();
            keys.press(XK_F2);
            return false;
        }
        bool found = false;
        const auto cells = lastMaskWrite(device, found);
        if (!found)
            return false;
        const auto scale = tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3().MaskPoint();
        const auto expected = tessivane::calib::toMask(point(1), scale);
        if (std::abs(point(1).x - (p1.x + 40)) > 0.5 || std::abs(point(1).y - (p1.y - 30)) > 0.5) {
            fail("P1 is not where the drag left it");
            return false;
        }
        const auto sent = tessivane::calib::maskPoint(cells, 1);
        const auto old = tessivane::calib::maskPoint(before, 1);
        std::printf("P1 in mask units: (%g, %g) before, (%g, %g) sent, (%g, %g) expected\n", old.x, old.y, sent.x,
                    sent.y, expected.x, expected.y);
        if (std::abs(sent.x - std::trunc(expected.x)) > 0.5 || std::abs(sent.y - std::trunc(expected.y)) > 0.5) {
            fail("the device did not receive P1's new place");
            return false;
        }
        // The points not dragged are saved exactly as they were read.
        for (int k = 2; k <= 8; ++k) {
            const auto sentK = tessivane::calib::maskPoint(cells, k);
            const auto readK = tessivane::calib::maskPoint(before, k);
            if (sentK != readK) {
                std::printf("P%d: read (%g, %g), sent (%g, %g)\n", k, readK.x, readK.y, sentK.x, sentK.y);
                fail("point " + std::to_string(k) + " moved");
                return false;
            }
        }
        return !window->isVisible();
    });
    script.add("\"Processing…\" is on the screen while the exit waits", [&] {
        auto* popup = controller->infoWindow();
        auto* text = popup ? popup->findChild<QWidget*>("Info1TextField") : nullptr;
        if (!controller->touchAreaContinuationPending()) {
            fail("the wait ended before the popup was seen");
            return false;
        }
        return tessivane::ui::popupCode.load() == 201 && popup->isVisible() && text && text->isVisible()
               && e2e::drawnOnScreen(e2e::globalRect(*text));
    });
    script.add("the exit's wait for the processing popup ends and the popup goes", [&] {
        return !controller->touchAreaContinuationPending() && !controller->infoWindow()->isVisible();
    });
    bool served = false;
    script.add("without a camera popup 301 shows and the retries end", [&, opened = false]() mutable {
        if (!opened) {
            opened = true;
            cameras.remove(kit);
            controller->touchOpenImage(0, nullptr);
            QTimer::singleShot(1000, [&] { served = true; });
            return false;
        }
        // Popup 301 counts as a processing popup: the monitor's time-out clears its code (and
        // may do so right after the last try) while the popup stays up. It is told by its text.
        auto* popup = controller->infoWindow();
        const auto* text = popup ? popup->findChild<QLabel*>("Info1TextField") : nullptr;
        if (!popup || !popup->isVisible() || !text || text->text() != "Capture Device is not set..")
            return false;
        if (controller->touchAreaContinuationPending())
            return false;
        if (!served) {
            fail("the program did not answer during the retries");
            return false;
        }
        // Shown, it is drawn on the screen soon (a busy machine paints late): the step's own
        // time bound fails a popup that never comes on the screen.
        if (!e2e::drawnOnScreen(e2e::globalRect(*popup)))
            return false;
        return tessivane::link::points.pointsThreadMode.load() == tessivane::link::PointsMode::Touches;
    });
    script.add("the program ends", [&] {
        controller.reset();
        window = nullptr;
        QCoreApplication::exit(0);
        return true;
    });

    const int status = setup.run(argc, argv, [&] { script.start(); });
    controller.reset();
    return status;
}
