// The preview panel on the simulated device and camera, on virtual time: photo mode on older
// and newer models, the continuous capture and then the outline thread, the layout kept per
// screen size, no camera, leaving the preview, the debug preview's tries, and the camera views
// the capture feeds.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/CameraImageView.h"
#include "setup/app/CameraWindow.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskView.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/WindowStack.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tessivane::testing {
namespace {

using platform::testing::SimulatedCaptureDevices;
using Trace = std::vector<std::vector<int>>;

constexpr int kSensorW = 64, kSensorH = 48;

class ControllerPreviewTest : public ControllerEnvironment {
protected:
    ControllerPreviewTest()
    {
        camera::resetCameraState();
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string("Tessivane Camera"))});
        writeLists();
        link_ = &link();
        controller().makeWindows();
        ui::editionIndex = 1;
        ui::devicePid = 1280;
        ui::pidRangeLimit = 1296;
        ui::hardwareVariant = 1;
        ui::sensorWidth = kSensorW;
        ui::sensorHeight = kSensorH;
        ui::uiReady = 1;
        device.hid().clearWrites();
        device.setOnCommand([this](const platform::HidReport&) {
            if (mainThread.isMainThread())
                ++fromInterfaceThread_;
        });
    }
    // The preview's threads end before the link they call goes.
    void TearDown() override
    {
        EXPECT_EQ(fromInterfaceThread_.load(), 0) << "commands sent from the interface thread";
        camera::liveViewActive = 0;
        controller().maskThreads().join();
        controller().closePreview();
        ControllerEnvironment::TearDown();
        camera::resetCameraState();
    }

    std::string addCamera()
    {
        return cameras.add({.name = "Tessivane Camera",
                            .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 90, 90, 90); },
                            .sizes = {}});
    }
    void setStep(int step)
    {
        controller().previewPanel()->control<QLineEdit>("Photo2Exposure")->setText(QString::number(step));
    }
    // The photo-mode, exposure and AD-gain writes: register code and three value bytes.
    Trace photoWrites()
    {
        Trace t;
        for (const auto& w : device.hid().writes())
            if (w[0] == 0x03 && (w[1] == 0xF1 || w[1] == 0x11 || w[1] == 0x21 || w[1] == 0xE1))
                t.push_back({w[1], w[2], w[3], w[4]});
        return t;
    }
    QRect frameOf(const char* outlet) { return controller().previewPanel()->findChild<QWidget*>(outlet)->geometry(); }
    // The exposure step lies inside the panel, on neither the picture nor another control.
    void expectExposureStepClear()
    {
        const QRect inside(QPoint(0, 0), controller().previewPanel()->size());
        for (const char* step : {"dark32", "Photo2Exposure", "light32"}) {
            SCOPED_TRACE(step);
            EXPECT_TRUE(inside.contains(frameOf(step)));
            for (const char* other : {"Mask_Image", "PreviewExit", "Stop_Start", "Chelp4_1", "Chelp_A_8_1", "Chelp8_1"})
                if (!controller().previewPanel()->findChild<QWidget*>(other)->isHidden()) {
                    EXPECT_FALSE(frameOf(step).intersects(frameOf(other))) << other;
                }
        }
        EXPECT_FALSE(frameOf("dark32").intersects(frameOf("Photo2Exposure")));
        EXPECT_FALSE(frameOf("Photo2Exposure").intersects(frameOf("light32")));
    }

    SimulatedVQ3Device device{usb, 1280};
    EventGeneratorVQ3* link_ = nullptr;
    SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
    std::atomic<int> fromInterfaceThread_{0};
};

TEST_F(ControllerPreviewTest, OpeningSendsPhotoModeByModel)
{
    // Once its start-up quiet period is over the points thread clears the mouse switch on every
    // empty pass, whoever set it; it is stopped here so that the switch checked is the one the
    // opening set (on a slow run the quiet period ended before the check).
    link_->stopLinkThreads();
    struct Case {
        int pid, step;
        Trace expected;
    };
    for (const Case& c : {Case{1100, 3, {{0xF1, 1, 1, 48}}}, Case{1100, 1, {{0xF1, 1, 1, 16}}},
                          // Newer: the step itself, then exposure 180 and AD gain 280.
                          Case{1280, 3, {{0xF1, 0, 1, 3}, {0x11, 180, 0, 0}, {0x21, 280 & 0xFF, 280 >> 8, 0}}}}) {
        SCOPED_TRACE(c.pid);
        ui::devicePid = c.pid;
        const auto kit = cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
        setStep(c.step);
        device.hid().clearWrites();
        controller().PviewWindow(0);
        settle();
        EXPECT_EQ(photoWrites(), c.expected);
        EXPECT_TRUE(cameras.isOpen(kit));
        EXPECT_EQ(link_->mouseEvents().mouseTest(), 1) << "no injected mouse events while the preview is up";
        camera::liveViewActive = 0;
        controller().maskThreads().join();
        controller().closePreview();
        camera::previewWindowMode = 0;
        cameras.remove(kit);
    }
}

TEST_F(ControllerPreviewTest, TheContinuousCaptureRunsBeforeTheOutlineThreadStarts449Point5MsLater)
{
    const auto kit = addCamera();
    setStep(4);
    // The opening's pauses are the device thread's: the interface thread waits in none of them.
    const std::size_t before = clock.sleepsOfThisThread().size();
    const std::size_t deviceBefore = clock.sleepsOf(controller().deviceThreadId()).size();   // the link's start
    controller().PviewWindow(0);
    settle();
    auto mainSleeps = clock.sleepsOfThisThread();
    mainSleeps.erase(mainSleeps.begin(), mainSleeps.begin() + static_cast<std::ptrdiff_t>(before));
    for (const auto wait : {5000us, 30000us, 449500us})
        EXPECT_EQ(std::count(mainSleeps.begin(), mainSleeps.end(), wait), 0) << wait.count();
    auto sleeps = clock.sleepsOf(controller().deviceThreadId());
    sleeps.erase(sleeps.begin(), sleeps.begin() + static_cast<std::ptrdiff_t>(deviceBefore));
    ASSERT_GE(sleeps.size(), 4u);
    // The panel: 5 ms, the layout's 5 ms, 30 ms; the capture's start; the last wait 449.5 ms.
    EXPECT_EQ(sleeps[0], 5000us);
    EXPECT_EQ(sleeps[1], 5000us);
    EXPECT_EQ(sleeps[2], 30000us);
    EXPECT_EQ(sleeps.back(), 449500us);
    EXPECT_EQ(camera::previewWindowMode.load(), 1);
    EXPECT_EQ(camera::captureState.load(), 2);
    EXPECT_TRUE(controller().cameraCapture().continuousRunning());
    EXPECT_EQ(camera::liveViewActive.load(), 1);

    // The outline thread shows the masks and, with the capture's stills, the live image.
    ASSERT_TRUE(mainThread.waitForPending(2));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    auto* panel = controller().previewPanel();
    while ((panel->maskImage()->imagesShown() == 0 || panel->outlineImage()->imagesShown() == 0) &&
           std::chrono::steady_clock::now() < deadline) {
        mainThread.runPending();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_GT(panel->outlineImage()->imagesShown(), 0);
    EXPECT_GT(panel->maskImage()->imagesShown(), 0);
    EXPECT_GE(cameras.stillRequests(kit), 1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(platform::WindowStack::shared().level(*panel), platform::WindowLevel::ScreenSaver);
    EXPECT_FALSE(panel->control<QPushButton>("PreviewExit")->isHidden());
}

TEST_F(ControllerPreviewTest, NoCameraGivesPopup301AndClearsReady)
{
    controller().PviewWindow(0);
    settle();
    EXPECT_EQ(ui::popupCode.load(), 301);
    EXPECT_EQ(ui::uiReady.load(), 0);
    EXPECT_EQ(camera::previewWindowMode.load(), 0);
    EXPECT_FALSE(controller().previewPanel()->isVisible());
    // Only the popup's cancel cascade: photo mode off, never on.
    const Trace photo = photoWrites();
    ASSERT_FALSE(photo.empty());
    for (const auto& w : photo) {
        EXPECT_EQ(w[0], 0xF1);
        EXPECT_EQ(w[1], 0) << "photo mode on";
    }
}

TEST_F(ControllerPreviewTest, LeavingThePreviewClosesTheCameraAndLetsMouseEventsThrough)
{
    // The points thread's quiet period would set the mouse switch on a touch report of its own.
    link_->stopLinkThreads();
    const auto kit = addCamera();
    setStep(2);
    controller().PviewWindow(0);
    settle();
    ui::uiReady = 0;
    device.hid().clearWrites();
    controller().ExitPreview();
    settle();
    EXPECT_FALSE(cameras.isOpen(kit));
    EXPECT_EQ(camera::cameraOpen.load(), 0);
    EXPECT_EQ(camera::liveViewActive.load(), 0);
    EXPECT_EQ(camera::previewWindowMode.load(), 0);
    EXPECT_EQ(link_->mouseEvents().mouseTest(), 0);
    EXPECT_EQ(ui::uiReady.load(), 1);
    EXPECT_FALSE(controller().previewPanel()->isVisible());
    EXPECT_EQ(controller().previewPanel()->control<QLineEdit>("Photo2Exposure")->text(), "4");
    const Trace photo = photoWrites();
    ASSERT_GE(photo.size(), 2u);
    EXPECT_EQ(photo[0], (std::vector<int>{0xF1, 0, 0, 0}));
    EXPECT_EQ(photo[1], (std::vector<int>{0xF1, 0, 0, 0}));
    EXPECT_FALSE(controller().cameraCapture().continuousRunning());
}

// The viewer's Start opens the touch-area editor in the viewer's place: after the editor's
// Escape no viewer with a still picture is left behind, and the viewer opens again.
TEST_F(ControllerPreviewTest, StartLeavesNoViewerBehindTheTouchAreaEditor)
{
    addCamera();
    ui::with([](ui::Tables& t) {
        t.uiScreen = QRect(0, 0, 1920, 1080);
        t.uiScreenFrame = {{0, 0}, {1920, 1080}};
    });
    link_->setDeviceDelegate(controllerPointer());
    link_->setInfoMessage(controllerPointer());
    controller().PviewWindow(0);
    settle();
    ASSERT_TRUE(controller().previewPanel()->isVisible());
    controller().previewPanel()->control<QPushButton>("Stop_Start")->click();
    settle();
    EXPECT_FALSE(controller().previewPanel()->isVisible());
    ASSERT_TRUE(controller().touchAreaWindows()->isVisible());
    MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
    ASSERT_TRUE(view);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &escape);
    settle();
    EXPECT_FALSE(controller().touchAreaWindows()->isVisible());
    EXPECT_FALSE(controller().previewPanel()->isVisible());
    EXPECT_EQ(camera::previewWindowMode.load(), 0);
    EXPECT_EQ(camera::liveViewActive.load(), 0);

    controller().PviewWindow(0);
    settle();
    EXPECT_TRUE(controller().previewPanel()->isVisible());
    EXPECT_EQ(camera::cameraOpen.load(), 1);
    controller().ExitPreview();
    settle();
}

TEST_F(ControllerPreviewTest, AnOlderModelLeavesWithTheShutterOff)
{
    ui::devicePid = 1100;
    addCamera();
    controller().PviewWindow(0);
    settle();
    device.hid().clearWrites();
    controller().ExitPreview();
    settle();
    const Trace photo = photoWrites();
    ASSERT_GE(photo.size(), 3u);
    EXPECT_EQ(photo[0], (std::vector<int>{0xF1, 0, 1, 32}));
    EXPECT_EQ(photo[1][0], 0xE1);
    EXPECT_EQ(photo[1][1], 0);
    EXPECT_EQ(photo[2], (std::vector<int>{0xF1, 0, 0, 0}));
    EXPECT_EQ(camera::previewWindowMode.load(), 0);
}

TEST_F(ControllerPreviewTest, ThePanelIsLaidOutOncePerScreenSize)
{
    ui::sensorWidth = 640;
    ui::sensorHeight = 480;
    controller().PPviewWindow(0);
    auto* panel = controller().previewPanel();
    // 640 x 580 at a quarter of the screen's width and (480 + 100) / 4 above its bottom.
    EXPECT_EQ(panel->geometry(), QRect(480, 1080 - 145 - 580, 640, 580));
    EXPECT_EQ(frameOf("Mask_Image"), QRect(0, 0, 640, 480));
    EXPECT_EQ(frameOf("Mask1_Image"), QRect(0, 0, 640, 480));
    EXPECT_EQ(frameOf("PreviewExit"), QRect(328, 550, 72, 30));
    EXPECT_EQ(frameOf("Stop_Start"), QRect(240, 550, 72, 30));
    EXPECT_EQ(frameOf("Chelp4_1"), QRect(0, 510, 640, 40));

    expectExposureStepClear();

    // Moved by the user, then opened again on the same screen: the frames stay.
    panel->move(10, 20);
    controller().PPviewWindow(0);
    EXPECT_EQ(panel->pos(), QPoint(10, 20));

    // Another screen size lays it out anew.
    ui::with([](ui::Tables& t) { t.uiScreenFrame.size = {1280, 1024}; });
    controller().PPviewWindow(0);
    EXPECT_EQ(panel->pos().x(), 320);
}

TEST_F(ControllerPreviewTest, VariantTwoGetsTheFullScreenForm)
{
    ui::hardwareVariant = 2;
    ui::sensorWidth = 640;
    ui::sensorHeight = 480;
    controller().PPviewWindow(0);
    auto* panel = controller().previewPanel();
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(frameOf("Mask_Image"), QRect(640, 300, 640, 480));
    EXPECT_EQ(frameOf("t2A_image"), QRect(0, 0, 1920, 1080));
    EXPECT_FALSE(panel->findChild<QWidget*>("t2A_image")->isHidden());
    EXPECT_FALSE(panel->findChild<QWidget*>("Chelp_A_8_1")->isHidden());
    // 25 right of the image, 40 above its bottom edge, grown by 10 x 5.
    EXPECT_EQ(frameOf("PreviewExit"), QRect(640 + 640 + 25, 780 - 40 - 35, 82, 35));
    expectExposureStepClear();
}

TEST_F(ControllerPreviewTest, TheDebugPreviewTakesAtMostTenPicturesAndThenOpensTheSecondView)
{
    // A dark camera: every picture sums to 0.
    const auto kit = cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
    link::device.autoFormMode = 100;
    link_->setInfoMessage(controllerPointer());
    controller().PVImage();
    settle();
    // Each try opens once and again after its third empty pass; then the last open.
    EXPECT_EQ(cameras.opens(kit), 2 * QuillrayVQ3Controller::kPictureTries + 1);
    EXPECT_TRUE(cameras.isOpen(kit));
    EXPECT_EQ(camera::previewTarget.load(), 1);
    EXPECT_EQ(controller().cameraView(PreviewView::preview1View)->gravity(), PreviewGravity::Resize);
}

TEST_F(ControllerPreviewTest, TheCameraViewsTakeTheCapturesStillsWithTheirGravities)
{
    const auto kit = addCamera();
    controller().cameraWindow()->show();
    ASSERT_TRUE(controller().applicationDidFinishLaunching(1));
    auto* second = controller().cameraView(PreviewView::preview1View);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gravity(), PreviewGravity::Resize);
    controller().starttakePicture();
    QCoreApplication::processEvents();
    ASSERT_EQ(second->imagesShown(), 1);
    EXPECT_EQ(second->image().size(), QSize(kSensorW, kSensorH));
    EXPECT_EQ(qGray(second->image().pixel(3, 3)), 90);

    // The main view for target 0, which also ends the touch-area live loop's stop.
    camera::liveImageStop = 1;
    ASSERT_TRUE(controller().applicationDidFinishLaunching(0));
    EXPECT_EQ(camera::liveImageStop.load(), 0);
    auto* main = controller().cameraView(PreviewView::CustomView);
    EXPECT_EQ(main->gravity(), PreviewGravity::ResizeAspectFill);
    controller().starttakePicture();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->imagesShown(), 1);
    EXPECT_EQ(second->imagesShown(), 1) << "one view at a time";
    controller().closePreview();
    EXPECT_FALSE(cameras.isOpen(kit));
}

TEST_F(ControllerPreviewTest, TheMaskOperationsUseTheControllersMask)
{
    ui::with([](ui::Tables& t) {
        t.cameraMask = {{{8, 6}, {32, 6}, {56, 6}, {56, 24}, {56, 42}, {32, 42}, {8, 42}, {8, 24}}};
        t.deviceSettingsBlock[6] = 30;
    });
    const auto g = controller().aTmask_valueArrey();
    EXPECT_EQ(g.cameraMaskOutline[0], (calib::CameraPx{8, kSensorH - 6}));
    EXPECT_EQ(controller().maskToallPoint(8, 24), 1);
    EXPECT_EQ(controller().maskToallPoint(7, 24), 0);
    controller().BrightnessAdjustment(2, 150, 0);
    EXPECT_DOUBLE_EQ(camera::regionFactors()[2], 2.0);
    ui::devicePid = 1100;   // older: T = 60 on the curtain-192 path
    EXPECT_EQ(controller().maskToallPoint(8, 24), 0);
    controller().BrightnessAdjustment(2, 150, 0);
    EXPECT_DOUBLE_EQ(camera::regionFactors()[2], 1.0);
}

} // namespace
} // namespace tessivane::testing
