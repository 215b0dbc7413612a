// The camera preview that the debug window's camera button opens lies beside the debug window:
// on no control of it, on the screen, with the whole picture at the camera's aspect, for the
// shipped editions' cameras on the screens the program meets.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/ControllerState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/PreviewPanel.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/PropertyList.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include <QWidget>

#include <string>

namespace tessivane::testing {
namespace {

// Runs the controller against a simulated device and camera, and compares window rectangles in
// screen coordinates. The fixture fills the shared ui state that the windows are opened under. The
// test then overwrites the variant, picture size and screen for each pairing of two screens with
// three editions, opens the debug window and then its preview, and measures both. Each round
// closes both windows before the next changes that state, and a last step opens the viewer to see
// that no debug placement remains.
class DebugPreviewPlacementTest : public ControllerEnvironment {
protected:
    DebugPreviewPlacementTest()
    {
        // Camera state is global and outlives a fixture, so it is reset here and again at the end
        // of TearDown.
        camera::resetCameraState();
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string("Tessivane Camera"))});
        writeLists();
        auto& l = link();   // started off the interface thread, as the program starts it
        controller().makeWindows();
        l.setInfoMessage(controllerPointer());
        ui::editionIndex = 1;
        ui::devicePid = 1280;
        ui::pidRangeLimit = 1296;
        ui::uiReady = 1;
        ui::debugWindowEnabled = 1;
    }
    void TearDown() override
    {
        // The flag drops before the join, and the join comes before the preview closes, so no mask
        // thread is still running when the panel goes.
        camera::liveViewActive = 0;
        controller().maskThreads().join();
        controller().closePreview();
        ControllerEnvironment::TearDown();
        camera::resetCameraState();
    }

    // Members are built in declaration order before the constructor's body, so the device and the
    // camera override are already in place when the body calls link().
    SimulatedVQ3Device device{usb, 1280};
    platform::testing::SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
};

TEST_F(DebugPreviewPlacementTest, ThePreviewCoversNoControlOfTheDebugWindow)
{
    // Read from the source tree, so the sizes are the shipped ones and not those of the list the
    // fixture wrote.
    const auto lists =
        platform::readPropertyList(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/icon/Tessivane/VQ.plist");
    ASSERT_TRUE(lists.ok()) << lists.error;
    // The name equals the CameraName entry set by the fixture.
    cameras.add({.name = "Tessivane Camera",
                 .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 90, 90, 90); },
                 .sizes = {}});
    for (const QRect screen : {QRect(0, 0, 1920, 1080), QRect(0, 0, 1280, 1024)})
        for (const int edition : {0, 8, 13}) {
            const auto e = static_cast<std::size_t>(edition);
            const int w = static_cast<int>(lists.value.get("ImageSize").get("IMAGE_WIDTH").at(e).integer());
            const int h = static_cast<int>(lists.value.get("ImageSize").get("IMAGE_HEIGHT").at(e).integer());
            SCOPED_TRACE("edition " + std::to_string(edition) + " (" + std::to_string(w) + "x" + std::to_string(h)
                         + ") on " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
            ui::hardwareVariant = static_cast<int>(lists.value.get("TessivaneType").at(e).integer());
            ui::sensorWidth = w;
            ui::sensorHeight = h;
            // All three screen entries must describe the same screen before a window opens.
            ui::with([&](ui::Tables& t) {
                t.screenList = {screen};
                t.uiScreen = screen;
                t.uiScreenFrame = platform::makeRect(0, 0, float(screen.width()), float(screen.height()));
            });
            controller().Dwindow();
            settle();
            DebugWindows& debug = *controller().debugWindows();
            ASSERT_TRUE(debug.isVisible());
            controller().PvieDebugwWindow();
            settle();
            const PreviewPanel& preview = *controller().previewPanel();
            ASSERT_TRUE(preview.isVisible());
            const QRect previewFrame = preview.geometry();
            EXPECT_TRUE(screen.contains(previewFrame)) << previewFrame.x() << "," << previewFrame.y();
            EXPECT_TRUE(screen.contains(debug.geometry()));
            int controls = 0;
            // The search is recursive, so labels and nested containers count as well as buttons.
            for (const QWidget* c : debug.findChildren<QWidget*>()) {
                if (!c->isVisibleTo(&debug) || c->width() <= 0)
                    continue;
                ++controls;
                // Child positions are relative to the window: a control at (10, 20) in a window at
                // (100, 50) is tested at (110, 70).
                const QRect onScreen(c->mapTo(&debug, QPoint(0, 0)) + debug.pos(), c->size());
                EXPECT_FALSE(onScreen.intersects(previewFrame)) << c->objectName().toStdString();
            }
            // Without a minimum count, the loop above would pass on a window with no visible
            // children.
            EXPECT_GT(controls, 60);
            // The whole picture, at the camera's aspect, large enough to see.
            const QRect picture = preview.findChild<QWidget*>("Mask_Image")->geometry();
            EXPECT_TRUE(QRect(QPoint(0, 0), preview.size()).contains(picture));
            // The tolerance leaves room for whole-pixel rounding: 640x480 reduced to 267x200 gives
            // 1.335 against 1.333.
            EXPECT_NEAR(double(picture.width()) / picture.height(), double(w) / h, 0.02);
            EXPECT_GE(picture.height(), 200);
            // The picture may be reduced but never enlarged beyond the camera's width.
            EXPECT_LE(picture.width(), w);
            if (screen.width() >= 1920 && w <= 640) {
                EXPECT_EQ(picture.size(), QSize(w, h));   // room for the camera's own size
            }
            controller().ExitPreview();
            settle();
            debug.hide();
        }
    // The viewer opened afterwards has its own layout again, not the debug preview's.
    ui::hardwareVariant = 1;
    ui::sensorWidth = 640;
    ui::sensorHeight = 480;
    ui::with([](ui::Tables& t) {
        t.screenList = {QRect(0, 0, 1280, 1024)};
        t.uiScreen = t.screenList.front();
        t.uiScreenFrame = platform::makeRect(0, 0, 1280, 1024);
    });
    controller().PPviewWindow(0);
    const PreviewPanel& viewer = *controller().previewPanel();
    // The top is 1024 - 145 - 580 = 299 and the left is (1280 - 640) / 2 = 320; the 480-pixel
    // picture leaves 100 rows of the panel below it.
    EXPECT_EQ(viewer.geometry(), QRect(320, 1024 - 145 - 580, 640, 580));
    EXPECT_EQ(viewer.findChild<QWidget*>("Mask_Image")->geometry(), QRect(0, 0, 640, 480));
}

} // namespace
} // namespace tessivane::testing
