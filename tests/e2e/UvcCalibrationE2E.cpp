// The camera-assisted calibration on a real desktop with the simulated kit and a simulated
// camera. The program runs as shipped (runTessivane) with the USB registry, the camera, the
// event poster and the sound swapped for test backends. A script in the program's own event
// loop:
// - starts the interface's camera-assisted form: the full-screen calibration window shows the
//   first target with its progress picture, found on a screenshot;
// - for each of the nine targets, puts a bright spot into the camera's picture inside that
//   target's window: the measurement takes it and the target button shows stage 1's picture
//   (screenshot); then the device sends the pen's reports at the target, which moves on;
// - after the ninth target's measurement the device receives the gain table, and after its
//   tap the calibration record; the window is gone, the camera closed and the settings panel
//   back.
// Any failed check ends the program with a status other than 0.
#include "setup/app/ControllerState.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RegionGainFields.h"
#include "setup/calibration/CameraState.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/GainTableState.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/calibration/UvcAnalysis.h"
#include "setup/device/LinkState.h"
#include "setup/device/TouchReport.h"

#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

// Last: it brings in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

namespace {

using e2e::calibrationWindow;
using e2e::devicePosition;
using e2e::displayedTarget;
using e2e::fail;
using tessivane::UvcAnalysis;

constexpr int kEdition = 1;
constexpr std::uint16_t kProductId = 257;

// Whether the screen shows the picture on the button: every opaque pixel of the picture within
// a small difference of the screen's.
bool pictureShownOn(const QWidget& button, const char* name)
{
    const QImage picture(QString::fromStdString(platform::Services::get<platform::Bundle>().pathForResource(name, "png")));
    if (picture.isNull()) {
        fail(std::string("no picture ") + name);
        return false;
    }
    const QRect area = e2e::globalRect(button);
    if (area.size() != picture.size())
        return false;
    const QImage shot = e2e::grabScreen(area).convertToFormat(QImage::Format_RGB32);
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0, off = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const QRgb c = p.pixel(x, y);
            if (qAlpha(c) < 255)
                continue;
            ++opaque;
            const QRgb s = shot.pixel(x, y);
            off += std::abs(qRed(c) - qRed(s)) + std::abs(qGreen(c) - qGreen(s)) + std::abs(qBlue(c) - qBlue(s)) > 30;
        }
    return opaque > 20 && off * 20 < opaque;
}

// The spot of a target: a camera pixel inside its window and the camera mask, with a gain.
struct Spot {
    int x = -1;
    int y = -1;
    int half = 0;   // the spot is 2 half + 1 pixels square
};

Spot spotFor(tessivane::QuillrayVQ3Controller& controller, int target)
{
    tessivane::UvcInputs in;
    in.camera = controller.cameraSettings();
    in.productId = tessivane::ui::devicePid.load();
    const auto geometry = tessivane::camera::maskGeometry();
    const auto window = UvcAnalysis::clipped(
        UvcAnalysis::imageWindow(geometry.roiWindows[static_cast<std::size_t>(target)], in.camera.sensorHeight),
        in.camera.sensorWidth, in.camera.sensorHeight);
    platform::GreyFrame white(in.camera.sensorWidth, in.camera.sensorHeight);
    std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t{200});
    // From the window's centre outwards; the largest spot that fits (a window at the mask's
    // edge may hold a column of it only).
    const int cx = static_cast<int>((window.x0 + window.x1) / 2), cy = static_cast<int>((window.y0 + window.y1) / 2);
    const auto usable = [&](int x, int y) {
        return x >= window.x0 && y >= window.y0 && x < window.x1 && y < window.y1 &&
               tessivane::CameraCapture::maskValue(white, in.camera, x, y, static_cast<std::uint64_t>(white.width)) > 0 &&
               UvcAnalysis::pixelGain(in, x, y) >= 16;
    };
    for (int half = 2; half >= 0; --half)
        for (int r = 0; r < 128; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int x = cx + dx, y = cy + dy;
                    bool fits = true;
                    for (int sy = y - half; fits && sy <= y + half; ++sy)
                        for (int sx = x - half; fits && sx <= x + half; ++sx)
                            fits = usable(sx, sy);
                    if (fits)
                        return {x, y, half};
                }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // An older model: its gain table follows the region factors the spots give.
    e2e::SetupRun kit({.productId = kProductId, .edition = kEdition, .camera = true, .ownDataFolder = true});
    if (!kit.ready())
        return 2;
    platform::testing::SimulatedCaptureDevices& cameras = kit.cameras;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    device.setFpgaMain(2);
    device.setSensorSize(640, 480);   // the edition's sensor
    // The device is mounted on the ceiling: its mounting register reads back non-zero. Its
    // touch area is that of an older model: the four corners, clockwise from the top left.
    device.setReplyEdit([](const platform::HidReport& command, platform::HidReport& reply) {
        if (command[0] == 0x03 && command[1] == 0x40)
            reply[2] = 1;
        if (command[0] == 0x04 && command[1] == 0x00 && command[2] == 0x04) {
            const int w = 640 * 16, h = 480 * 16;
            const int xs[4] = {w / 8, w * 7 / 8, w * 7 / 8, w / 8};
            const int ys[4] = {h / 8, h / 8, h * 7 / 8, h * 7 / 8};
            std::fill(reply.begin() + 4, reply.begin() + 36, std::uint8_t{0});
            for (int k = 0; k < 4; ++k) {
                reply[static_cast<std::size_t>(4 + 4 * k)] = static_cast<std::uint8_t>(xs[k] & 0xFF);
                reply[static_cast<std::size_t>(5 + 4 * k)] = static_cast<std::uint8_t>(xs[k] >> 8);
                reply[static_cast<std::size_t>(6 + 4 * k)] = static_cast<std::uint8_t>(ys[k] & 0xFF);
                reply[static_cast<std::size_t>(7 + 4 * k)] = static_cast<std::uint8_t>(ys[k] >> 8);
            }
        }
    });

    // The camera's picture: dark, with a bright spot where the script puts it.
    std::mutex spotMutex;
    Spot spot;
    cameras.add({.name = "Tessivane Camera",
                 .source =
                     [&](int w, int h) {
                         platform::RgbFrame f = platform::testing::solidFrame(w, h, 8, 8, 8);
                         std::lock_guard lock(spotMutex);
                         for (int y = spot.y - spot.half; spot.x >= 0 && y <= spot.y + spot.half; ++y)
                             for (int x = spot.x - spot.half; x <= spot.x + spot.half; ++x)
                                 if (x >= 0 && y >= 0 && x < w && y < h)
                                     for (int c = 0; c < 3; ++c)
                                         f.pixels[static_cast<std::size_t>((y * w + x) * 3 + c)] = 250;
                         return f;
                     },
                 .sizes = {}});
    std::atomic<int> chunks{0}, commits{0};
    device.setOnCommand([&](const platform::HidReport& r) {
        if (r[0] == 0x12)
            ++(r[1] == 0x02 ? commits : chunks);
    });

    e2e::Script script(20000);
    // Not kept past the program's end: the link owns the controller.
    tessivane::QuillrayVQ3Controller* controller = nullptr;
    e2e::PenTap pen(device);
    std::array<Spot, 9> spots;

    script.add("the device is ready", [&] {
        controller = e2e::readyController().get();
        return controller != nullptr;
    });
    // The camera-assisted calibration measures the touches of the touch profiles: the settings
    // panel's touch choice loads one.
    script.add("the touch profile is loaded", [&, chosen = false]() mutable {
        if (!chosen) {
            chosen = true;
            controller->PenModeType(1);
        }
        return tessivane::ui::profileVariant.load() > 1;
    });
    script.add("the ceiling mounting is chosen", [&, chosen = false]() mutable {
        if (!chosen) {
            chosen = true;
            controller->CeilingFront();
        }
        return tessivane::link::device.mountingMode.load() == 3;
    });
    script.add("the form shows the calibration window with the first target's picture",
               [&, started = false, measured = false]() mutable {
        if (!started) {
            started = true;
            // The working gain table as a device whose table covers the whole touch area has it
            // (the bundle's result table leaves some targets' windows without gain).
            tessivane::calib::gainTable().set(std::vector<std::uint32_t>(8192, 64));
            controller->ManuUVC_Onecalibration();
            return false;
        }
        // The entry reads the device first; the targets' windows follow with the window.
        if (!calibrationWindow())
            return false;
        if (!measured) {
            measured = true;
            for (int k = 0; k < 9; ++k) {
                spots[static_cast<std::size_t>(k)] = spotFor(*controller, k);
                if (spots[static_cast<std::size_t>(k)].x < 0) {
                    const auto w = tessivane::camera::maskGeometry().roiWindows[static_cast<std::size_t>(k)];
                    const auto m = tessivane::ui::snapshot().cameraMask;
                    std::printf("window (%g, %g, %g, %g) of a %dx%d sensor; mask", w.x, w.y, w.width, w.height,
                                tessivane::ui::sensorWidth.load(), tessivane::ui::sensorHeight.load());
                    for (const auto& p : m)
                        std::printf(" (%u, %u)", p.x, p.y);
                    std::printf("; threshold %d, mounting %d; windows", tessivane::ui::deviceSettingsBlock()[6],
                                tessivane::link::device.mountingMode.load());
                    for (const auto& r : tessivane::camera::maskGeometry().roiWindows)
                        std::printf(" (%g, %g)", r.x, r.y);
                    {
                        tessivane::UvcInputs in;
                        in.camera = controller->cameraSettings();
                        in.productId = tessivane::ui::devicePid.load();
                        platform::GreyFrame white(in.camera.sensorWidth, in.camera.sensorHeight);
                        std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t{200});
                        std::printf("; newer %d, at (176, 598) mask %d gain %u, table %zu", in.camera.newerModel,
                                    tessivane::CameraCapture::maskValue(white, in.camera, 176, 598, 1280),
                                    UvcAnalysis::pixelGain(in, 176, 598), in.camera.gainTable.size());
                    }
                    std::printf("\n");
                    std::fflush(stdout);
                    fail("no camera pixel with a gain in the window of target " + std::to_string(k));
                    return false;
                }
            }
            return false;
        }
        tessivane::KVLCalibrationWindow* window = calibrationWindow();
        if (!window || !window->isFullScreen())
            return false;
        auto* target = controller->calibrationCenter()->calibrationTarget();
        return target->isVisible() && pictureShownOn(*target, "ins-ico-calibrate-p");
    });
    for (int i = 0; i < 9; ++i) {
        script.add("the spot in target " + std::to_string(i + 1) + "'s window is measured and its stage shows",
                   [&, i, placed = false]() mutable {
                       if (!placed) {
                           if (tessivane::link::points.calibrationPointIndex.load() != i)
                               return false;
                           std::lock_guard lock(spotMutex);
                           spot = spots[static_cast<std::size_t>(i)];
                           placed = true;
                       }
                       static int polls = 0;
                       if (++polls % 40 == 0) {
                           std::printf("target %d: measuring %d, done %d, next %d, run %d, profile %d\n", i,
                                       tessivane::uvc::analysisTarget.load(), tessivane::uvc::analysisDone.load(),
                                       tessivane::uvc::uvcTarget.load(), tessivane::uvc::cameraAssistedRun.load(),
                                       tessivane::ui::profileVariant.load());
                           std::fflush(stdout);
                       }
                       if (tessivane::uvc::analysisTarget.load() != i || tessivane::uvc::analysisDone.load() != 1)
                           return false;
                       const auto at = tessivane::uvc::spotSnapshot().spotPositions[static_cast<std::size_t>(i)];
                       const Spot s = spots[static_cast<std::size_t>(i)];
                       if (std::abs(at.x - s.x) > 0.5 || std::abs(at.y - s.y) > 0.5) {
                           std::printf("target %d: the spot at (%d, %d), measured at (%g, %g)\n", i, s.x, s.y, at.x, at.y);
                           fail("the measured spot is not the camera's");
                           return false;
                       }
                       auto* target = controller->calibrationCenter()->calibrationTarget();
                       return pictureShownOn(*target, "ins-ico-calibrate-1-1");
                   });
        if (i == 8)
            script.add("after the ninth target's measurement the region gains reach the device", [&] {
                static int polls = 0;
                if (++polls % 40 == 0) {
                    std::printf("source %d, chunks %d, commits %d, measured %d, stop %d\n",
                                tessivane::calib::regionGainSource.load(), chunks.load(), commits.load(),
                                tessivane::uvc::analysisTarget.load(), tessivane::uvc::analysisStop.load());
                    std::fflush(stdout);
                }
                if (tessivane::calib::regionGainSource.load() != 1 || chunks.load() < 249 || commits.load() < 1)
                    return false;
                // The table the device got was weighted by the nine factors the spots gave.
                const auto factors = tessivane::camera::regionFactors();
                const auto used = tessivane::camera::regionTables().factors;
                for (std::size_t k = 0; k < factors.size(); ++k)
                    if (factors[k] == 1.0 || used[k] != factors[k]) {
                        fail("target " + std::to_string(k) + "'s factor is not the measured one");
                        return false;
                    }
                return true;
            });
        script.add("a tap at target " + std::to_string(i + 1) + " moves on", [&, i, sent = QElapsedTimer()]() mutable {
            const bool taken = tessivane::link::points.calibrationPointIndex.load() != i;
            if (!taken && !pen.running() && (!sent.isValid() || sent.elapsed() > 1500)) {
                pen.start(i, devicePosition(displayedTarget(i)));
                sent.start();
            }
            if (i < 8)
                return tessivane::calib::calibrationStep.load() == i + 1 && !pen.running();
            return calibrationWindow() == nullptr;
        });
    }
    script.add("the device holds the calibration record and the run is over", [&] {
        std::array<std::uint8_t, 60> none{};
        if (device.recordBytes() == none)
            return false;
        return tessivane::uvc::cameraAssistedRun.load() == 0;
    });
    // As after a manual calibration: the camera closed, and the settings panel back where the
    // edition has one.
    script.add("the camera is closed and the settings panel is back", [&] {
        const bool panelBack = tessivane::ui::panelMode.load() == 0 ||
                               (controller->lightPanel() && controller->lightPanel()->isVisible());
        return tessivane::camera::cameraOpen.load() == 0 && panelBack;
    });
    script.add("the program ends", [&] {
        QCoreApplication::exit(0);
        return true;
    });

    const int status = kit.run(argc, argv, [&] { script.start(); });
    pen.join();
    return status;
}
