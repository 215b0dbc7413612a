// The automatic calibration on a real desktop with the simulated kit and a camera that
// photographs the screen: the program runs as shipped (runTessivane) with the USB registry, the
// event poster and the sound swapped for test backends, and its camera photographs the
// selected screen through a keystone (platform/testing/ScreenCamera.h), as a camera beside a
// projector sees the projected picture. A script in the program's own event loop:
// - asks for the automatic calibration as the calibration choice does, and finds popup 10 on
//   the screen;
// - clicks its OK with XTest: the calibration runs on the real pattern panel;
// - looks at each picture the camera took: the screen went dark, showed the band over its
//   bottom fifth, went white and showed the nine dots, in this order (the hint the plain fields
//   carry on their bottom edge aside: the camera sees it, and the results below must not
//   suffer from it); the first picture of each is kept in the test's output folder
//   (E2E_OUTPUT_DIR), the dots also as the camera saw them;
// - waits for the run's end and checks that the device holds a record whose nine points lie
//   within 2 camera pixels (32 device units) of where the camera sees the dots' centres, with
//   the targets' percentages, and that the selected screen's size is stored;
// - checks that the touch area the run wrote reaches the projected screen's corners and the
//   middles of its edges within 4 camera pixels, and that the popup says the run is done;
// - runs it again with a camera that sees nothing: the failure's popup is on the screen, and
//   its Cancel clicked with XTest closes it (in panel mode the settings panel comes back).
// Any failed check ends the program with a status other than 0.
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/DotPattern.h"
#include "setup/calibration/PatternModel.h"
#include "setup/calibration/PatternPainting.h"
#include "setup/calibration/PatternState.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/testing/ScreenCamera.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Last but one and last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

namespace {

using e2e::fail;
using tessivane::EventGeneratorVQ3;
using tessivane::calib::CameraPx;

constexpr int kCameraWidth = 1280;
constexpr int kCameraHeight = 720;

EventGeneratorVQ3& deviceLink() { return EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

bool patternShown()
{
    tessivane::AutoPanel* panel = tessivane::calib::patternWindows().patternPanel;
    return panel && panel->isVisible();
}

// What a picture of the screen shows.
enum class Shown { Dark, Band, White, Dots, Other };
const char* nameOf(Shown s)
{
    switch (s) {
    case Shown::Dark: return "dark";
    case Shown::Band: return "band";
    case Shown::White: return "white";
    case Shown::Dots: return "dots";
    default: return "other";
    }
}

bool lit(QRgb c) { return qGray(c) > 128; }

// Dark: nothing lit. White: all of it lit. Band: the bottom fifth lit, nothing above. Dots:
// each dot's centre lit and little else. The hint's place on the bottom edge, where plain
// fields carry the hint, is left out.
Shown classify(const QImage& shot, const std::vector<QPointF>& dotCentres)
{
    const int w = shot.width(), h = shot.height(), bandTop = h - h / 5;
    const QRect hint = tessivane::calib::hintRect(w, h, tessivane::link::device.sensorHeight.load());
    long all = 0, litAll = 0, band = 0, litBand = 0, above = 0, litAbove = 0;
    for (int y = 2; y < h; y += 8)
        for (int x = 2; x < w; x += 8) {
            if (hint.contains(x, y))
                continue;
            const bool on = lit(shot.pixel(x, y));
            ++all;
            litAll += on;
            if (y >= bandTop + 4) {
                ++band;
                litBand += on;
            } else if (y < bandTop - 4) {
                ++above;
                litAbove += on;
            }
        }
    if (litAll == 0)
        return Shown::Dark;
    if (litAll * 100 >= all * 99)
        return Shown::White;
    if (litBand * 100 >= band * 99 && litAbove == 0)
        return Shown::Band;
    const bool dotsLit = std::all_of(dotCentres.begin(), dotCentres.end(), [&](QPointF p) {
        return lit(shot.pixel(p.toPoint()));
    });
    if (dotsLit && !dotCentres.empty() && litAll * 10 < all)
        return Shown::Dots;
    return Shown::Other;
}

std::string outputFolder()
{
    const QByteArray set = qgetenv("E2E_OUTPUT_DIR");
    const QString folder = set.isEmpty() ? QDir::current().filePath("auto-calibration-output") : QString::fromUtf8(set);
    QDir().mkpath(folder);
    return folder.toStdString();
}

void keep(const QImage& image, const std::string& file)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const std::string path = outputFolder() + "/" + file;
    const auto written = platform::writeFileAtomically(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    std::printf("%s %s\n", written.ok() ? "kept" : "could not keep", path.c_str());
}

QImage cameraView(const platform::RgbFrame& f)
{
    QImage image(f.width, f.height, QImage::Format_RGB888);
    for (int y = 0; y < f.height; ++y)
        std::copy_n(&f.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) * 3],
                    static_cast<std::size_t>(f.width) * 3, image.scanLine(y));
    return image;
}

// The nine dots' centres as the camera sees them, in grid slots (rows top to bottom, each left
// to right).
std::array<CameraPx, 9> slotsOf(std::vector<QPointF> centres)
{
    std::array<CameraPx, 9> grid{};
    if (centres.size() != 9)
        return grid;
    std::sort(centres.begin(), centres.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    for (int row = 0; row < 3; ++row) {
        auto first = centres.begin() + 3 * row;
        std::sort(first, first + 3, [](QPointF a, QPointF b) { return a.x() < b.x(); });
        for (int k = 0; k < 3; ++k)
            grid[static_cast<std::size_t>(3 * row + k)] = {first[k].x(), first[k].y()};
    }
    return grid;
}

} // namespace

int main(int argc, char** argv)
{
    // The kit: a device of the build's first edition (product id 1280, a newer model) on a
    // simulated bus, and its camera, which sees the 1280 x 1024 screen as a keystone widest at
    // the bottom in the middle of its 1280 x 720 frame.
    e2e::SetupRun kit({.camera = true});
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    platform::testing::SimulatedCaptureDevices& cameras = kit.cameras;

    platform::testing::ScreenCameraSetup camera;
    camera.quad = {{{330, 260}, {950, 260}, {965, 620}, {315, 620}}};
    camera.ambient = 8;   // the sensor's black: a picture of the dark screen is not empty
    std::vector<QPointF> dotCentres;            // on the screen
    std::vector<Shown> seen;                    // each state once, in the order first seen
    std::map<Shown, int> pictures;
    camera.photographed = [&](const QImage& shot) {
        const Shown s = classify(shot, dotCentres);
        ++pictures[s];
        if (std::find(seen.begin(), seen.end(), s) != seen.end())
            return;
        seen.push_back(s);
        std::printf("the camera sees the screen %s\n", nameOf(s));
        std::fflush(stdout);
        keep(shot, std::string("screen-") + nameOf(s) + ".png");
        if (s == Shown::Dots)
            keep(cameraView(platform::testing::photographScreen(shot, camera, kCameraWidth, kCameraHeight)),
                 "camera-dots.png");
    };
    std::string cameraId =
        cameras.add({.name = "Tessivane Camera", .source = platform::testing::screenCamera(camera), .sizes = {}});

    // The run takes some thirty pictures, each a real half second or more.
    e2e::Script script(60000);
    e2e::XTestMouse mouse;
    std::shared_ptr<tessivane::QuillrayVQ3Controller> controller;
    QRect screen;
    std::array<std::uint8_t, 60> recordBefore{};

    script.add("the device is ready", [&] {
        controller = e2e::readyController();
        return controller != nullptr;
    });
    script.add("the automatic calibration's popup 10 is on the screen", [&, asked = false]() mutable {
        if (!asked) {
            asked = true;
            recordBefore = device.recordBytes();
            controller->toggleAutoCalibration(0);
        }
        QWidget* ok = e2e::control("InfoWindow", "InfoOKButton");
        return tessivane::ui::popupCode.load() == 10 && e2e::shown("InfoWindow") && ok && ok->isVisible()
               && e2e::drawnOnScreen(e2e::globalRect(*ok));
    });
    script.add("its OK opens the pattern panel", [&, clicked = false]() mutable {
        if (!clicked) {
            clicked = true;
            mouse.click(e2e::globalRect(*e2e::control("InfoWindow", "InfoOKButton")).center());
        }
        if (!patternShown())
            return false;
        screen = tessivane::calib::patternWindows().patternPanel->geometry();
        const auto pattern = tessivane::calib::calibrationPattern(
            tessivane::calib::currentPatternInputs(deviceLink(), false), screen.width(), screen.height());
        if (pattern.spotCount != 9) {
            fail("the pattern has " + std::to_string(pattern.spotCount) + " dots");
            return false;
        }
        for (int i = 0; i < 9; ++i) {
            const auto& dot = pattern.dots[static_cast<std::size_t>(i)];
            dotCentres.push_back({dot.x + dot.width / 2, screen.height() - (dot.y + dot.height / 2)});
        }
        return true;
    });
    script.add("the camera saw the screen dark, with the band, white and with the dots", [&] {
        if (std::find(seen.begin(), seen.end(), Shown::Dots) == seen.end())
            return false;
        std::vector<Shown> order;
        for (Shown s : seen)
            if (s != Shown::Other)
                order.push_back(s);
        const std::vector<Shown> expected{Shown::Dark, Shown::Band, Shown::White, Shown::Dots};
        if (order != expected) {
            std::string got;
            for (Shown s : seen)
                got += std::string(" ") + nameOf(s);
            fail("the screen showed" + got);
            return false;
        }
        return true;
    });
    script.add("the run ends with the record in the device and the screen's size stored",
               [&, polls = 0, uploaded = false]() mutable {
        // The upload's code 21 says the gain table is in; it stays until the monitor took it.
        const int code = tessivane::link::transport.linkInfoCode.load();
        uploaded = uploaded || code == 21;
        const bool written = device.recordBytes() != recordBefore;
        const auto& defaults = platform::Services::get<platform::UserDefaults>();
        const bool sizeStored = defaults.integer("widthSize") == screen.width()
                                && defaults.integer("heightSize") == screen.height();
        if (++polls % 40 == 0) {
            std::printf("record written %d, panel shown %d, size stored %d, info code %d\n", written, patternShown(),
                        sizeStored, code);
            std::fflush(stdout);
        }
        if (code == tessivane::calib::kAutoCalibrationFailed) {
            fail("the calibration failed (code 24)");
            return false;
        }
        return written && !patternShown() && sizeStored && uploaded && code == 0;
    });
    script.add("the record's points lie within 2 camera pixels of the dots' centres", [&] {
        const platform::testing::Keystone toCamera = platform::testing::Keystone::between(
            {{{0, 0}, {double(screen.width()), 0}, {double(screen.width()), double(screen.height())},
              {0, double(screen.height())}}},
            camera.quad);
        std::vector<QPointF> seenCentres;
        for (QPointF p : dotCentres)
            seenCentres.push_back(toCamera.map(p));
        const auto expected = tessivane::calib::recordFromCentres(
            slotsOf(seenCentres), tessivane::calib::calibrationSnapshot().autoTargetTable);
        const auto record = device.recordBytes();
        bool good = true;
        for (std::size_t s = 0; s < 9; ++s) {
            const auto* b = &record[s * 6];
            const int x = b[0] | (b[1] << 8), y = b[2] | (b[3] << 8);
            const auto& e = expected[s];
            const int ex = e[0] | (e[1] << 8), ey = e[2] | (e[3] << 8);
            std::printf("record slot %zu: (%d, %d), the dot's centre x 16 (%d, %d); targets (%d, %d) for (%d, %d)\n", s,
                        x, y, ex, ey, b[4], b[5], e[4], e[5]);
            good = good && std::abs(x - ex) <= 32 && std::abs(y - ey) <= 32 && b[4] == e[4] && b[5] == e[5];
        }
        if (!good) {
            fail("the record is not where the camera sees the dots");
            return false;
        }
        std::printf("pictures:");
        for (const auto& [s, n] : pictures)
            std::printf(" %s %d", nameOf(s), n);
        std::printf("\n");
        return true;
    });
    // The touch area the run wrote reaches the projected screen's edges: its eight points lie
    // within a few camera pixels of where the camera sees the screen's corners and the middles
    // of its edges (clockwise from the top left).
    script.add("the touch area in the device reaches the screen's edges", [&] {
        const platform::testing::Keystone toCamera = platform::testing::Keystone::between(
            {{{0, 0}, {double(screen.width()), 0}, {double(screen.width()), double(screen.height())},
              {0, double(screen.height())}}},
            camera.quad);
        const double w = screen.width(), h = screen.height();
        const std::array<QPointF, 8> edges{{{0, 0}, {w / 2, 0}, {w, 0}, {w, h / 2}, {w, h}, {w / 2, h}, {0, h}, {0, h / 2}}};
        tessivane::calib::MaskCells cells{};
        const auto mask = device.memory().mask();
        std::copy(mask.begin(), mask.end(), cells.begin());
        bool good = true;
        for (int k = 1; k <= 8; ++k) {
            const auto m = tessivane::calib::maskPoint(cells, k);
            const QPointF expected = toCamera.map(edges[static_cast<std::size_t>(k - 1)]);
            const double x = m.x / 16.0, y = m.y / 16.0;
            std::printf("touch-area point %d: (%.1f, %.1f), the screen's edge at (%.1f, %.1f)\n", k, x, y, expected.x(),
                        expected.y());
            good = good && std::abs(x - expected.x()) <= 4 && std::abs(y - expected.y()) <= 4;
        }
        if (!good)
            fail("the touch area does not reach the screen's edges");
        return good;
    });
    // The user is told that the run is done.
    script.add("the popup says the process is completed", [&] {
        QWidget* text = e2e::control("InfoWindow", "Info1TextField");
        return tessivane::ui::popupCode.load() == 21 && e2e::shown("InfoWindow") && text && text->isVisible()
               && e2e::drawnOnScreen(e2e::globalRect(*text));
    });
    // A camera that sees nothing of the screen: the run fails, and says so.
    script.add("a run that sees no dots ends with its failure's popup on the screen", [&, asked = false]() mutable {
        if (!asked) {
            asked = true;
            cameras.remove(cameraId);
            cameraId = cameras.add({.name = "Tessivane Camera",
                                    .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 8, 8, 8); },
                                    .sizes = {}});
            controller->toggleAutoCalibration(0);
            controller->InfoOk();
            return false;
        }
        QWidget* text = e2e::control("InfoWindow", "Info1TextField");
        return tessivane::ui::popupCode.load() == tessivane::calib::kAutoCalibrationFailed && !patternShown()
               && e2e::shown("InfoWindow") && text && text->isVisible() && e2e::drawnOnScreen(e2e::globalRect(*text));
    });
    script.add("its Cancel closes it", [&, clicked = false]() mutable {
        if (!clicked) {
            clicked = true;
            mouse.click(e2e::globalRect(*e2e::control("InfoWindow", "InfoCancelButton")).center());
            return false;
        }
        if (e2e::shown("InfoWindow") || tessivane::ui::popupCode.load() != 0)
            return false;
        if (tessivane::ui::panelMode.load() != 0 && !e2e::shown("LightPanel"))
            return false;
        // The program's own reference is the last one: what it owns goes with the application.
        controller.reset();
        QCoreApplication::exit(0);
        return true;
    });

    const int status = kit.run(argc, argv, [&] { script.start(); }, mouse.ok());
    controller.reset();
    return status;
}
