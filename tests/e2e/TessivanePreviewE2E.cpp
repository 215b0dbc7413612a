// The camera preview on a real desktop with a simulated kit and a simulated camera that shows
// a known picture: a bright square on a dark ground. The program runs as shipped (runTessivane)
// with the USB registry, the camera, the event poster and the sound swapped for test backends.
// A script in the program's own event loop then:
// - opens the trouble-shooting viewer, which opens the preview panel;
// - checks on a screenshot that `Mask_Image` shows the camera's picture (the bright square
//   white inside the touch mask, the dark ground black) and the green outline at the mask's
//   place, within 2 px;
// - measures the CPU the program uses while the preview is open (one still per 494.4 ms) and
//   prints it as % of one core;
// - clicks `PreviewExit` with XTest and checks that the panel is gone and the camera closed.
// Any failed check ends the program with a status other than 0.
#include "setup/app/CameraImageView.h"
#include "setup/app/PreviewPanel.h"

#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// Last: it brings in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using tessivane::calib::CameraPx;

// The known picture, in camera pixels.
constexpr int kSquareLeft = 200, kSquareTop = 200, kSquareRight = 500, kSquareBottom = 400;

platform::RgbFrame knownPicture(int w, int h)
{
    platform::RgbFrame f;
    f.width = w;
    f.height = h;
    f.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    for (int y = kSquareTop; y < std::min(h, kSquareBottom); ++y)
        for (int x = kSquareLeft; x < std::min(w, kSquareRight); ++x) {
            std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 3];
            p[0] = p[1] = p[2] = 250;
        }
    return f;
}

using e2e::fail;

void clickAt(QPoint p)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    XTestFakeMotionEvent(d, -1, p.x(), p.y(), 0);
    XTestFakeButtonEvent(d, 1, True, 20);
    XTestFakeButtonEvent(d, 1, False, 40);
    XFlush(d);
    XCloseDisplay(d);
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

using e2e::Script;

bool isGreen(QRgb c) { return qGreen(c) > 180 && qRed(c) < 90 && qBlue(c) < 90; }

// A green pixel within 2 px of (x, y) of the shot.
bool greenNear(const QImage& shot, int x, int y)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (shot.rect().contains(p) && isGreen(shot.pixel(p)))
                return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The kit: a device of the build's first edition (product id 1280) on a simulated bus, and
    // a simulated camera.
    e2e::SetupRun setup({.camera = true});
    platform::testing::SimulatedCaptureDevices& cameras = setup.cameras;
    // A YUYV camera hands its frames over undecoded: what is measured is the program's own work.
    const std::string kit = cameras.add({.name = "Tessivane Camera",
                                         .source = knownPicture,
                                         .format = platform::CapturePixelFormat::Yuyv,
                                         .sizes = {}});

    Script script(20000);
    std::shared_ptr<tessivane::QuillrayVQ3Controller> controller;
    tessivane::PreviewPanel* panel = nullptr;
    double cpuStart = 0;
    QElapsedTimer wall;

    script.add("the device is ready", [&] {
        controller = e2e::readyController();
        return controller != nullptr;
    });
    // What the program uses with the kit attached and idle, for comparison.
    double idlePercent = 0;
    script.add("CPU with the kit idle", [&, started = false]() mutable {
        if (!started) {
            started = true;
            cpuStart = processCpuSeconds();
            wall.start();
        }
        if (wall.elapsed() < 5000)
            return false;
        idlePercent = 100.0 * (processCpuSeconds() - cpuStart) / (double(wall.elapsed()) / 1000.0);
        std::printf("cpu with the kit idle: %.2f%% of one core\n", idlePercent);
        return true;
    });
    script.add("the trouble-shooting viewer opens the preview panel", [&, opened = false]() mutable {
        if (!opened) {
            opened = true;
            controller->TroubleshootingViewer();
        }
        panel = controller->previewPanel();
        return panel && panel->isVisible() && cameras.isOpen(kit) && panel->maskImage()->imagesShown() > 1 &&
               panel->outlineImage()->imagesShown() > 0;
    });
    script.add("Mask_Image shows the camera's picture and the green outline at the mask", [&, settled = 0]() mutable {
        if (++settled < 10)
            return false;   // a few repaints
        tessivane::CameraImageView* view = panel->maskImage();
        const QPoint origin = view->mapToGlobal(QPoint(0, 0));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, origin.x(), origin.y(), view->width(), view->height())
                                .toImage();
        const auto mask = tessivane::ui::snapshot().cameraMask;
        const CameraPx m1{double(mask[0].x), double(mask[0].y)}, m2{double(mask[1].x), double(mask[1].y)},
            m8{double(mask[7].x), double(mask[7].y)};
        std::printf("mask M1 (%g, %g), M2 (%g, %g); Mask_Image at (%d, %d) %dx%d; threshold %d\n", m1.x, m1.y,
                    m2.x, m2.y, origin.x(), origin.y(), view->width(), view->height(),
                    tessivane::ui::deviceSettingsBlock()[6]);
        // Only what lies on the screen can be seen: the panel may reach beyond its right edge.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        auto onScreen = [&](int x, int y) { return screen.contains(origin + QPoint(x, y)); };
        const int bx = (kSquareLeft + kSquareRight) / 2, by = (kSquareTop + kSquareBottom) / 2;
        if (!onScreen(bx, by) || qGray(shot.pixel(bx, by)) < 200) {
            fail("the bright square is not white in Mask_Image");
            return false;
        }
        const int threshold = tessivane::ui::deviceSettingsBlock()[6];
        const int dx = kSquareRight + 60;
        if (threshold > 0 && onScreen(dx, by) && qGray(shot.pixel(dx, by)) > 40) {
            fail("the dark ground inside the mask is not black");
            return false;
        }
        // The top edge at the middle of M1-M2, and the left edge at M8.
        const int topX = int((m1.x + m2.x) / 2), topY = int((m1.y + m2.y) / 2);
        if (!onScreen(topX, topY) || !greenNear(shot, topX, topY)) {
            fail("no green outline at the mask's top edge (" + std::to_string(topX) + ", " + std::to_string(topY) + ")");
            return false;
        }
        if (!onScreen(int(m8.x), int(m8.y)) || !greenNear(shot, int(m8.x), int(m8.y))) {
            fail("no green outline at the mask's left edge");
            return false;
        }
        // Well inside the mask and away from the square: no green.
        if (greenNear(shot, kSquareRight + 100, by)) {
            fail("green where the outline is not");
            return false;
        }
        cpuStart = processCpuSeconds();
        wall.start();
        return true;
    });
    script.add("CPU while the preview is open", [&] {
        if (wall.elapsed() < 10000)
            return false;
        const double used = processCpuSeconds() - cpuStart;
        const double percent = 100.0 * used / (double(wall.elapsed()) / 1000.0);
        std::printf("cpu while the preview is open: %.2f%% of one core over %.1f s (%.2f%% above idle)\n", percent,
                    double(wall.elapsed()) / 1000.0, percent - idlePercent);
        return true;
    });
    script.add("PreviewExit closes the panel and the camera", [&, clicked = false]() mutable {
        auto* exit = panel->control<QPushButton>("PreviewExit");
        if (!clicked) {
            if (!exit || exit->isHidden())
                return false;
            clickAt(exit->mapToGlobal(exit->rect().center()));
            clicked = true;
        }
        return !panel->isVisible() && !cameras.isOpen(kit) && tessivane::camera::previewWindowMode.load() == 0 &&
               tessivane::camera::liveViewActive.load() == 0;
    });
    script.add("the program ends", [&] {
        // The controller goes with the program's run, before its application.
        controller.reset();
        panel = nullptr;
        QCoreApplication::exit(0);
        return true;
    });

    const int status = setup.run(argc, argv, [&] { script.start(); });
    controller.reset();
    return status;
}
