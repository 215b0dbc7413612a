// The camera's picture in the touch-area window and in the trouble-shooting viewer, opened
// again and again, on the three kinds of model: an eight-point model (edition 0), an older
// four-corner model (edition 8, 640 x 480) and a newer model of hardware variant 3 that keeps
// four corners and whose camera sends two stacked half-frames of a 640 x 480 picture (edition 13). The program runs as shipped (runTessivane) with a simulated kit
// whose device keeps what is written into it, and a simulated camera that sees a bright left
// part and a grey right part. A script in the program's own event loop:
// - opens the touch-area window, checks on a screenshot that its image area shows the
//   camera's picture (bright left, grey right, neither plain white nor black) and the
//   editor's green outline, and leaves it with its Exit button, which saves the mask;
// - after the first save reads the device out: the device keeps the mask saved and it comes
//   back as the table and the camera mask;
// - opens the window three times and the viewer twice (window, window, viewer, window,
//   viewer): the viewer's `Mask_Image` shows the picture inside the mask (white where it is
//   bright, black where it is grey) and its outline runs along the mask's top edge and has no
//   corner at the picture's top left;
// - with E2E_CAPTURES set, saves the screen at every opening there.
// Usage: e2e_touch_area_models_driver --edition 0|8|13. Any failed check ends the program
// with a status other than 0.
#include "setup/app/CameraImageView.h"
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskView.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>

// Last: it brings in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using e2e::fail;
using e2e::globalRect;

struct Model {
    int edition;
    std::uint16_t productId;
    int fpgaMain;
    int width, height;
    bool fourCorners;   // what the device keeps
    int outlineAbove;   // camera pixels the viewer's outline runs above the mask's top edge
    bool stackedHalfFrames;   // the camera sends two half-frames one above the other
};

// The older models' outline runs 12 pixels outside their corners.
constexpr Model kModels[] = {
    {0, 1280, 3, 1280, 720, false, 0, false},
    {8, 0x0108, 2, 640, 480, true, 12, false},
    {13, 1283, 3, 640, 480, true, 0, true},
};

// The camera's picture: bright (230) left of 45 % of the width, grey (70) right of it.
constexpr int kBright = 230, kGrey = 70;
constexpr double kSplit = 0.45;

platform::RgbFrame picture(int w, int h)
{
    platform::RgbFrame f = platform::testing::solidFrame(w, h, kGrey, kGrey, kGrey);
    const int split = static_cast<int>(w * kSplit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < split; ++x)
            for (int k = 0; k < 3; ++k)
                f.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3 +
                         static_cast<std::size_t>(k)] = kBright;
    return f;
}

const Model* modelFrom(int& argc, char** argv)
{
    const int edition = e2e::takeEditionArgument(argc, argv);
    for (const Model& m : kModels)
        if (m.edition == edition)
            return &m;
    return nullptr;
}

void capture(const char* name)
{
    const QString folder = qEnvironmentVariable("E2E_CAPTURES");
    if (folder.isEmpty())
        return;
    const QString file = folder + "/" + QLatin1String(name) + ".png";
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file))
        std::fprintf(stderr, "cannot save %s\n", file.toLocal8Bit().constData());
}

bool isGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100; }

// A green pixel within 3 px of the point of the shot.
bool greenNear(const QImage& shot, QPoint p)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (shot.rect().contains(p + QPoint(dx, dy)) && isGreen(shot.pixel(p + QPoint(dx, dy))))
                return true;
    return false;
}

// The mask the device keeps, in camera pixels: top left and top right corner.
struct TopEdge {
    QPointF left, right;
};
TopEdge topEdge(const tessivane::calib::MaskCells& cells, bool fourCorners)
{
    const auto p1 = tessivane::calib::maskPoint(cells, 1);
    const auto p3 = tessivane::calib::maskPoint(cells, fourCorners ? 2 : 3);
    return {{p1.x / 16, p1.y / 16}, {p3.x / 16, p3.y / 16}};
}

tessivane::calib::MaskCells lastMaskWrite(tessivane::testing::SimulatedVQ3Device& device, bool& found)
{
    tessivane::calib::MaskCells cells{};
    found = false;
    for (const auto& w : device.hid().writes())
        if (w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x04) {
            std::copy(w.begin() + 4, w.begin() + 64, cells.begin());
            found = true;
        }
    return cells;
}

} // namespace

int main(int argc, char** argv)
{
    const Model* model = modelFrom(argc, argv);
    if (!model) {
        std::fprintf(stderr, "FAIL: usage: %s --edition 0|8|13\n", argv[0]);
        return 2;
    }
    e2e::SetupRun setup({.productId = model->productId, .edition = model->edition, .camera = true,
                         .ownDataFolder = true});
    if (!setup.ready())
        return 2;
    tessivane::testing::SimulatedVQ3Device& device = setup.device;
    device.setFpgaMain(model->fpgaMain);
    device.setSensorSize(model->width, model->height);
    if (model->fourCorners)
        device.setMaskCells(tessivane::testing::SimulatedVQ3Memory::fourCornerMask(model->width, model->height));
    platform::testing::SimulatedCaptureDevices& cameras = setup.cameras;
    const std::string kit = cameras.add(
        {.name = "Tessivane Camera", .source = picture, .sizes = {}, .stackedHalfFrames = model->stackedHalfFrames});

    e2e::Script script(25000);
    e2e::XTestMouse mouse;
    std::shared_ptr<tessivane::QuillrayVQ3Controller> controller;
    const std::string edition = "edition-" + std::to_string(model->edition);
    int touchAreaOpenings = 0, viewerOpenings = 0;

    script.add("the device is ready", [&] {
        controller = e2e::readyController();
        if (!controller)
            return false;
        std::printf("edition %d, product id 0x%x, hardware variant %d, sensor %dx%d\n", tessivane::ui::editionIndex.load(),
                    tessivane::ui::devicePid.load(), tessivane::ui::hardwareVariant.load(),
                    tessivane::ui::sensorWidth.load(), tessivane::ui::sensorHeight.load());
        return true;
    });

    // The touch-area window's image view: `ImagePriver` on hardware variants 3 and 5.
    auto imageView = [&]() -> tessivane::CameraImageView* {
        tessivane::TouchAreaWindows* w = controller->touchAreaWindows();
        const int variant = tessivane::ui::hardwareVariant.load();
        return w ? w->findChild<tessivane::CameraImageView*>(variant == 3 || variant == 5 ? "ImagePriver" : "preview2View")
                 : nullptr;
    };
    // Where a camera pixel lies on the screen in a view that shows the whole picture.
    auto onScreen = [&](const tessivane::CameraImageView& view, double x, double y) {
        const QRectF r = tessivane::CameraImageView::imageRect(QSize(model->width, model->height), view.size(),
                                                                view.gravity());
        return view.mapToGlobal(QPointF(r.x() + x * r.width() / model->width, r.y() + y * r.height() / model->height).toPoint());
    };
    auto greyAt = [](QPoint p) { return qGray(e2e::grabScreen(QRect(p, QSize(1, 1))).pixel(0, 0)); };

    auto openTouchArea = [&] {
        const int opening = ++touchAreaOpenings;
        script.add("touch-area window, opening " + std::to_string(opening) + ": the camera's picture and the outline",
                   [&, opening, opened = false, shownBefore = 0, settled = 0]() mutable {
            if (!opened) {
                opened = true;
                shownBefore = imageView() ? imageView()->imagesShown() : 0;
                controller->ManualTouchAreaAdjust();
            }
            tessivane::TouchAreaWindows* w = controller->touchAreaWindows();
            tessivane::CameraImageView* view = imageView();
            auto* editor = tessivane::calib::maskEditorWindows().touchAreaEditorView.data();
            // Stills of this opening, not the last image of an earlier one.
            if (!w || !w->isVisible() || !view || !view->isVisible() || view->imagesShown() < shownBefore + 2 || !editor ||
                tessivane::calib::maskOutlineVisible.load() != 1 || ++settled < 10)
                return false;
            // The editor maps the whole picture onto the whole image area: the picture fills it,
            // near its top and bottom edges too, outside the touch area (inset by an eighth)
            // as well as inside it.
            auto inArea = [&](double fx, double fy) {
                return greyAt(view->mapToGlobal(QPoint(int(fx * view->width()), int(fy * view->height()))));
            };
            const int bright[] = {inArea(0.3, 0.15), inArea(0.3, 0.85), inArea(0.05, 0.04), inArea(0.3, 0.96)};
            const int grey[] = {inArea(0.7, 0.15), inArea(0.7, 0.85), inArea(0.95, 0.04), inArea(0.7, 0.96)};
            static int polls = 0;
            if (++polls % 20 == 1)
                std::printf("opening %d: %s shows %d images; bright part %d, %d, grey part %d, %d\n", opening,
                            view->objectName().toUtf8().constData(), view->imagesShown(), bright[0], bright[1],
                            grey[0], grey[1]);
            for (int k = 0; k < 4; ++k)
                if (std::abs(bright[k] - kBright) > 25 || std::abs(grey[k] - kGrey) > 25)
                    return false;
            // The editor's outline along the top edge, between P1 and the top-right corner.
            const auto points = std::get<0>(tessivane::calib::touchAreaSnapshot().touchAreaPoints);
            const auto top = tessivane::calib::EditorPtUp{(points[0].x + points[2].x) / 2, (points[0].y + points[2].y) / 2};
            const QPoint edge = editor->mapToGlobal(editor->toWidget(top).toPoint());
            if (!greenNear(e2e::grabScreen(QRect(edge - QPoint(3, 3), QSize(7, 7))), QPoint(3, 3)))
                return false;
            capture(("touch-area-" + edition + "-opening-" + std::to_string(opening)).c_str());
            return true;
        });
        script.add("touch-area window, opening " + std::to_string(opening) + ": Exit saves and closes it",
                   [&, clicked = false]() mutable {
            tessivane::TouchAreaWindows* w = controller->touchAreaWindows();
            if (!clicked) {
                auto* exit = w->control<QPushButton>("TouchCancelButton");
                device.hid().clearWrites();
                mouse.click(globalRect(*exit).center());
                clicked = true;
                return false;
            }
            bool saved = false;
            lastMaskWrite(device, saved);
            return saved && !w->isVisible() && !controller->touchAreaContinuationPending() &&
                   !controller->infoWindow()->isVisible();
        });
    };

    auto openViewer = [&] {
        const int opening = ++viewerOpenings;
        script.add("viewer, opening " + std::to_string(opening) + ": the picture inside the mask and its outline",
                   [&, opening, opened = false, shownBefore = 0, settled = 0]() mutable {
            if (!opened) {
                opened = true;
                shownBefore = controller->previewPanel() ? controller->previewPanel()->maskImage()->imagesShown() : 0;
                controller->TroubleshootingViewer();
            }
            tessivane::PreviewPanel* panel = controller->previewPanel();
            if (!panel || !panel->isVisible() || !cameras.isOpen(kit) ||
                panel->maskImage()->imagesShown() < shownBefore + 2 ||
                panel->outlineImage()->imagesShown() < 1 || ++settled < 10)
                return false;
            tessivane::CameraImageView& view = *panel->maskImage();
            const QImage shot = e2e::grabScreen(globalRect(view));
            auto at = [&](double x, double y) { return view.mapFromGlobal(onScreen(view, x, y)); };
            const int bright = qGray(shot.pixel(at(model->width * 0.3, model->height * 0.5)));
            const int grey = qGray(shot.pixel(at(model->width * 0.7, model->height * 0.5)));
            static int polls = 0;
            if (++polls % 20 == 1)
                std::printf("viewer %d: %d images; bright part %d, grey part %d (threshold %d)\n", opening,
                            view.imagesShown(), bright, grey, tessivane::ui::deviceSettingsBlock()[6]);
            if (bright < 200 || grey > 40)
                return false;
            tessivane::calib::MaskCells cells{};
            tessivane::link::tables().with([&](const tessivane::link::Tables& t) { cells = t.maskTable; });
            const TopEdge top = topEdge(cells, model->fourCorners);
            const QPointF middle = (top.left + top.right) / 2 - QPointF(0, model->outlineAbove);
            if (!greenNear(shot, at(middle.x(), middle.y()))) {
                fail("the viewer's outline does not run along the mask's top edge");
                return false;
            }
            // Nothing runs from the picture's top left corner to P1.
            const QPointF towardsP1 = top.left / 2;
            if (greenNear(shot, at(towardsP1.x(), towardsP1.y()))) {
                fail("the viewer's outline has a corner at the picture's top left");
                return false;
            }
            capture(("viewer-" + edition + "-opening-" + std::to_string(opening)).c_str());
            return true;
        });
        script.add("viewer, opening " + std::to_string(opening) + ": PreviewExit closes it", [&, clicked = false]() mutable {
            tessivane::PreviewPanel* panel = controller->previewPanel();
            auto* exit = panel->control<QPushButton>("PreviewExit");
            if (!clicked) {
                if (!exit || exit->isHidden())
                    return false;
                mouse.click(globalRect(*exit).center());
                clicked = true;
            }
            return !panel->isVisible() && !cameras.isOpen(kit) && tessivane::camera::previewWindowMode.load() == 0;
        });
    };

    openTouchArea();
    script.add("the mask saved comes back from the device on the next read-out", [&] {
        bool found = false;
        const auto saved = lastMaskWrite(device, found);
        const auto kept = device.memory().mask();
        if (!found || !std::equal(saved.begin(), saved.end(), kept.begin())) {
            fail("the device does not keep the mask written");
            return false;
        }
        controller->ReadDefValue();
        tessivane::calib::MaskCells read{};
        tessivane::link::tables().with([&](const tessivane::link::Tables& t) { read = t.maskTable; });
        if (!std::equal(saved.begin(), saved.begin() + 32, read.begin())) {
            fail("the mask read back differs from the mask saved");
            return false;
        }
        if (model->fourCorners)
            for (int k = 5; k <= 8; ++k)
                if (tessivane::calib::maskPoint(saved, k) != tessivane::calib::MaskUnits{0, 0}) {
                    fail("a four-corner model saved point " + std::to_string(k));
                    return false;
                }
        // The camera mask comes from the read-back.
        const auto m1 = tessivane::ui::snapshot().cameraMask[0];
        const auto p1 = tessivane::calib::maskPoint(saved, 1);
        std::printf("saved P1 (%g, %g) in mask units; the camera mask's M1 (%u, %u)\n", p1.x, p1.y, m1.x, m1.y);
        if (m1.x != static_cast<unsigned>(p1.x / 16) || m1.y != static_cast<unsigned>(p1.y / 16)) {
            fail("the camera mask is not the mask saved");
            return false;
        }
        return true;
    });
    openTouchArea();
    openViewer();
    openTouchArea();
    openViewer();
    script.add("the program ends", [&] {
        controller.reset();
        QCoreApplication::exit(0);
        return true;
    });

    const int status = setup.run(argc, argv, [&] { script.start(); });
    controller.reset();
    return status;
}
