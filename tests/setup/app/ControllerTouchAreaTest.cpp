// The touch-area window on the simulated device and camera: its layout by screen size, the
// point buttons of four-point devices, the mounting choices with their read-back, the
// commands around the opening and the exit, the exit that saves the dragged points while the
// event loop keeps running and shows "Processing…" meanwhile, the bounded camera retries, and
// the editor's keys handled once, and the camera's picture at every opening on every kind of
// model.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/BusyIndicator.h"
#include "setup/app/CameraImageView.h"
#include "setup/app/CeilingFrontPanel.h"
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskView.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/testing/SimulatedCaptureDevices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace tessivane::testing {
namespace {

using platform::testing::SimulatedCaptureDevices;
using Trace = std::vector<std::vector<int>>;

TEST(TouchAreaLayoutTest, TheImageAndItsFrameScaleWithTheScreen)
{
    struct Case {
        double w, h;
        AreaRect image, frame;
    } cases[] = {
        {1920, 1080, {576, 324, 960, 540}, {566, 314, 980, 560}},
        {1280, 720, {384, 216, 640, 360}, {384 - 10 * (1280 / 1920.0), 216 - 10 * (720 / 1080.0),
                                          640 + 20 * (1280 / 1920.0), 360 + 20 * (720 / 1080.0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        const TouchAreaLayout l = touchAreaLayout(c.w, c.h);
        EXPECT_EQ(l.imageView, c.image);
        EXPECT_EQ(l.frame, c.frame);
        EXPECT_DOUBLE_EQ(l.ceilingFront.width, 320);
        EXPECT_DOUBLE_EQ(l.ceilingFront.height, 112 * c.h / 1080);
        EXPECT_DOUBLE_EQ(l.pointMatrix.width, 185 * c.w / 1920);
        EXPECT_DOUBLE_EQ(l.cellWidth, 160 * c.w / 1920 / 3);
    }
    const std::pair<double, int> sizes[] = {{2560, 20}, {1920, 20}, {1600, 16}, {1361, 16}, {1360, 15}, {1281, 15},
                                            {1280, 14}, {1100, 13}, {1024, 12}, {800, 9}};
    for (auto [w, s] : sizes)
        EXPECT_EQ(touchAreaFontSize(w), s) << w;
}

class ControllerTouchAreaTest : public ControllerEnvironment {
protected:
    ControllerTouchAreaTest()
    {
        camera::resetCameraState();
        calib::resetMaskEditorState();
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string("Tessivane Camera"))});
        writeLists();
        link_ = &link();
        link_->stopLinkThreads();
        controller().makeWindows();
        link_->setDeviceDelegate(controllerPointer());
        link_->setInfoMessage(controllerPointer());
        ui::editionIndex = 1;
        link::device.linkEditionIndex = 1;
        link::device.devicePid = 1280;
        link::device.pidRangeLimit = 1296;
        link::device.hardwareVariant = 1;
        link::device.sensorWidth = 960;
        link::device.sensorHeight = 540;
        ui::devicePid = 1280;
        ui::pidRangeLimit = 1296;
        ui::hardwareVariant = 1;
        ui::sensorWidth = 960;
        ui::sensorHeight = 540;
        ui::uiReady = 1;
        // The device's touch area: eight points on a rectangle inset by an eighth.
        link::tables().with([](link::Tables& t) {
            const double w = 960 * 16, h = 540 * 16;
            const double xs[8] = {w / 8, w / 2, w * 7 / 8, w * 7 / 8, w * 7 / 8, w / 2, w / 8, w / 8};
            const double ys[8] = {h / 8, h / 8, h / 8, h / 2, h * 7 / 8, h * 7 / 8, h * 7 / 8, h / 2};
            for (int k = 0; k < 8; ++k)
                calib::storeMaskPoint(t.maskTable, k + 1, {xs[k], ys[k]});
        });
        setScreen(QRect(0, 0, 1920, 1080));
        // The device keeps the mounting it was given and reads it back.
        device.setReplyEdit([this](const platform::HidReport& c, platform::HidReport& r) {
            if (c[0] == 0x03 && c[1] == 0x41)
                ceiling_ = c[2];
            if (c[0] == 0x03 && c[1] == 0x40)
                r[2] = static_cast<std::uint8_t>(ceiling_.load());
        });
        device.hid().clearWrites();
        device.setOnCommand([this](const platform::HidReport&) {
            if (mainThread.isMainThread())
                ++fromInterfaceThread_;
        });
    }
    void TearDown() override
    {
        EXPECT_EQ(fromInterfaceThread_.load(), 0) << "commands sent from the interface thread";
        controller().closePreview();
        ControllerEnvironment::TearDown();
        camera::resetCameraState();
        calib::resetMaskEditorState();
    }
    void setScreen(QRect r)
    {
        ui::with([&](ui::Tables& t) {
            t.uiScreen = r;
            t.uiScreenFrame = {{0, 0}, {static_cast<float>(r.width()), static_cast<float>(r.height())}};
        });
        link::setSelectedScreen({0, 0, static_cast<double>(r.width()), static_cast<double>(r.height()), true});
    }
    std::string addCamera()
    {
        return cameras.add({.name = "Tessivane Camera",
                            .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 90, 90, 90); },
                            .sizes = {}});
    }
    // Runs the device thread, the main thread's queue and the event loop until the window's
    // retries and waits are over (at most 5 s).
    void runUntilSettled()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            settle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while ((controller().touchAreaContinuationPending() || mainThread.pending() > 0) &&
                 std::chrono::steady_clock::now() < deadline);
    }
    Trace writes(int group)
    {
        Trace t;
        for (const auto& w : device.hid().writes())
            if (w[0] == group)
                t.push_back({w[0], w[1], w[2], w[3]});
        return t;
    }
    // The first write that begins with these bytes, as far as the command goes (8 bytes).
    std::vector<int> firstWrite(std::initializer_list<int> prefix)
    {
        for (const auto& w : device.hid().writes())
            if (std::equal(prefix.begin(), prefix.end(), w.begin(), [](int a, std::uint8_t b) { return a == b; }))
                return {w.begin(), w.begin() + (w[0] == 0x03 ? 5 : 8)};
        return {};
    }
    QRect frameOf(const char* outlet) { return controller().touchAreaWindows()->findChild<QWidget*>(outlet)->geometry(); }

    SimulatedVQ3Device device{usb, 1280};
    EventGeneratorVQ3* link_ = nullptr;
    SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
    std::atomic<int> ceiling_{0};
    std::atomic<int> fromInterfaceThread_{0};
};

TEST_F(ControllerTouchAreaTest, TheWindowIsLaidOutOncePerScreenSizeWithTheEditorOverTheImage)
{
    addCamera();
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    controller().offTouchAreaWindows();
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    auto* window = controller().touchAreaWindows();
    EXPECT_EQ(window->layoutPasses(), 1);
    EXPECT_TRUE(window->isVisible());
    // y up in the layout: the image's top edge is 1080 - 324 - 540 = 216 from the top.
    EXPECT_EQ(frameOf("preview2View"), QRect(576, 216, 960, 540));
    EXPECT_EQ(frameOf("colorWell_2"), QRect(566, 206, 980, 560));
    const link::ScreenFrame area = controller().AreaImageNsRct();
    EXPECT_EQ((std::vector<double>{area.x, area.y, area.width, area.height}), (std::vector<double>{576, 324, 960, 540}));
    QWidget* host = calib::maskEditorWindows().maskEditorPanel;
    ASSERT_TRUE(host);
    EXPECT_EQ(host->geometry(), QRect(576, 216, 960, 540));
    ASSERT_TRUE(calib::maskEditorWindows().touchAreaEditorView);
    EXPECT_EQ(calib::maskEditorWindows().touchAreaEditorView->size(), QSize(960, 540));
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::TouchAreaView);
    EXPECT_EQ(ui::touchAreaEditOpen.load(), 1);

    setScreen(QRect(0, 0, 1280, 720));
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    EXPECT_EQ(window->layoutPasses(), 2);
    EXPECT_EQ(frameOf("preview2View"), QRect(384, 144, 640, 360));
}

// The button lit and pressed is the point the editor marks: one mark, the corners' cells on a
// four-point device.
TEST_F(ControllerTouchAreaTest, PointButtonsOfFourPointDevicesNameTheCorners)
{
    controller().makeWindows();
    struct Case {
        int variant, button, devicePoint, markedCell;
    } cases[] = {{3, 1, 1, 1}, {3, 3, 2, 3}, {3, 5, 3, 5}, {3, 2, 4, 7}, {3, 7, 4, 7}, {1, 2, 2, 2}, {1, 7, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + ": " + std::to_string(c.button));
        link::device.hardwareVariant = c.variant;
        ui::hardwareVariant = c.variant;
        controller().pnumberVoid(c.button);
        EXPECT_EQ(calib::selectedMaskPoint.load(), c.devicePoint);
        EXPECT_EQ(ui::selectedAreaPoint.load(), c.button);
        for (int k = 1; k <= 8; ++k) {
            auto* cell = controller().touchAreaWindows()->findChild<QPushButton*>(QString("P%1").arg(k));
            EXPECT_EQ(cell->property("image").toString(), k == c.markedCell ? "onpop" : "offpop") << k;
            EXPECT_EQ(cell->isChecked(), k == c.markedCell) << k;
        }
    }
}

// From the opening on, the buttons mark the point the editor marks, and a digit key moves both.
TEST_F(ControllerTouchAreaTest, TheButtonsAndTheEditorMarkOnePointFromTheOpeningOn)
{
    addCamera();
    const auto marked = [this] {
        std::vector<int> lit, pressed;
        for (int k = 1; k <= 8; ++k) {
            auto* cell = controller().touchAreaWindows()->findChild<QPushButton*>(QString("P%1").arg(k));
            if (cell->property("image").toString() == "onpop")
                lit.push_back(k);
            if (cell->isChecked())
                pressed.push_back(k);
        }
        EXPECT_EQ(lit, pressed) << "the lit and the pressed button";
        return lit;
    };
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    EXPECT_EQ(marked(), std::vector<int>{1});
    EXPECT_EQ(calib::selectedMaskPoint.load(), 1);
    MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
    ASSERT_TRUE(view);
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QCoreApplication::sendEvent(view, &five);
    EXPECT_EQ(marked(), std::vector<int>{5});
    EXPECT_EQ(calib::selectedMaskPoint.load(), 5);

    // Reopened on a four-corner model after the corner "3" (P5) was chosen: P5 in both.
    controller().offTouchAreaWindows();
    link::device.hardwareVariant = 3;
    ui::hardwareVariant = 3;
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    EXPECT_EQ(marked(), std::vector<int>{5});
    EXPECT_EQ(calib::selectedMaskPoint.load(), 3);
}

// After a click into the exposure field the keys come back to the editor with a press anywhere
// else in the window, or with Enter in the field.
TEST_F(ControllerTouchAreaTest, LeavingTheExposureFieldGivesTheKeysBackToTheEditor)
{
    addCamera();
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    TouchAreaWindows& window = *controller().touchAreaWindows();
    MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
    ASSERT_TRUE(view);
    auto* field = window.control<QLineEdit>("Photo2Exposure");
    ASSERT_TRUE(field);
    const auto pressOn = [](QWidget& w) {
        const QPointF at(3, 3);
        QMouseEvent down(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, {}, {});
        QCoreApplication::sendEvent(&w, &up);
    };
    for (const char* outlet : {"P3", "t1A_image", "preview2View", "Return"}) {
        SCOPED_TRACE(outlet);
        pressOn(*field);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(window.focusWidget(), field);
        // Digits are the field's while it has the keys.
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2");
        QCoreApplication::sendEvent(field, &digit);
        if (std::string(outlet) == "Return") {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(field, &enter);
        } else {
            QWidget* other = window.findChild<QWidget*>(outlet);
            ASSERT_TRUE(other);
            pressOn(*other);
        }
        EXPECT_EQ(window.focusWidget(), view);
        // Digits choose points again; Escape closes the editor.
        QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
        QCoreApplication::sendEvent(window.focusWidget(), &five);
        EXPECT_EQ(ui::selectedAreaPoint.load(), 5);
        controller().pnumberVoid(1);
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.focusWidget(), &escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ControllerTouchAreaTest, MountingChoicesWriteTheRegisterAndTakeTheModeFromItsReadBack)
{
    ui::autoCalibrationOffered = 1;
    controller().CeilingFrontPanel();
    struct Case {
        const char* choice;
        int modeBefore;
        int changed;
        Trace sent;
        int modeAfter;
        const char* front1;
    } cases[] = {
        {"Ceiling", 3, 0, {{3, 0x41, 1, 1}, {3, 0x40, 0, 0}}, 3, "NSStatusAvailable"},
        {"Ceiling", 1, 1, {{3, 0x41, 1, 1}, {3, 0x40, 0, 0}}, 3, "NSStatusAvailable"},
        {"Desktop", 3, 1, {{3, 0x41, 0, 1}, {3, 0x40, 0, 0}}, 1, "NSStatusNone"},
        {"Desktop", 1, 0, {{3, 0x41, 0, 1}, {3, 0x40, 0, 0}}, 1, "NSStatusNone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " from " + std::to_string(c.modeBefore));
        link::device.mountingMode = c.modeBefore;
        device.hid().clearWrites();
        if (std::string(c.choice) == "Ceiling")
            controller().CeilingFront();
        else
            controller().DesktopFrpnt();
        settle();
        EXPECT_EQ(ui::mountingChanged.load(), c.changed);
        EXPECT_EQ(writes(0x03), c.sent);
        EXPECT_EQ(link::device.mountingMode.load(), c.modeAfter);
        auto* panel = controller().ceilingFrontPanel();
        EXPECT_EQ(panel->control<QPushButton>("Front_1")->property("statusImage").toString(), c.front1);
        EXPECT_NE(panel->control<QPushButton>("Front_2")->property("statusImage").toString(), c.front1);
    }
    ui::autoCalibrationOffered = 0;
    link::device.mountingMode = 3;
    controller().DesktopFrpnt();
    settle();
    EXPECT_EQ(ui::mountingChanged.load(), 0) << "without automatic calibration nothing is to be done again";
}

TEST_F(ControllerTouchAreaTest, TheExitSavesTheDraggedPointsWhileTheEventLoopKeepsRunning)
{
    addCamera();
    int uploads = 0;
    link_->setGainTableUpload([&](EventGeneratorVQ3&) { ++uploads; });
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    calib::maskOutlineVisible = 1;
    MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
    ASSERT_TRUE(view);
    view->grab();   // the first drawing with the outline shown sizes the hit boxes
    const calib::EditorPtUp p1 = std::get<0>(calib::touchAreaSnapshot().touchAreaPoints)[0];
    calib::MaskCells before;
    link::tables().with([&](const link::Tables& t) { before = t.maskTable; });

    const QPointF start = view->toWidget(p1);
    const QPointF end = start + QPointF(40, 30);
    QMouseEvent press(QEvent::MouseButtonPress, start, view->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &press);
    QMouseEvent move(QEvent::MouseMove, end, view->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, view->mapToGlobal(end), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(view, &release);
    EXPECT_EQ(std::get<0>(calib::touchAreaSnapshot().touchAreaPoints)[0], (calib::EditorPtUp{p1.x + 40, p1.y - 30}));

    device.hid().clearWrites();
    controller().keywork(120);
    settle();
    EXPECT_EQ(ui::popupCode.load(), 201);
    EXPECT_TRUE(controller().infoWindow()->isVisible());
    EXPECT_FALSE(controller().touchAreaWindows()->isVisible());
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::Touches);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(ui::touchAreaEditOpen.load(), 0);

    // The mask written: P1 moved by the drag, the others as they were.
    const calib::MaskScale scale = link_->MaskPoint();
    calib::MaskCells expected = before;
    calib::storeMaskPoint(expected, 1, calib::toMask(calib::EditorPtUp{p1.x + 40, p1.y - 30}, scale));
    std::vector<int> sent;
    for (const auto& w : device.hid().writes())
        if (w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x04 && w[3] == 0x01)
            sent.assign(w.begin() + 4, w.begin() + 64);
    EXPECT_EQ(sent, std::vector<int>(expected.begin(), expected.end()));
    EXPECT_NE(calib::maskPoint(expected, 1), calib::maskPoint(before, 1));

    // The wait for the monitor is a timer: a queued call runs meanwhile, then the monitor's
    // time-out clears the popup and the wait ends.
    ASSERT_TRUE(controller().touchAreaContinuationPending());
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    QTimer::singleShot(100, [&] {
        EXPECT_TRUE(served);
        EXPECT_TRUE(controller().touchAreaContinuationPending());
        controller().inTmInfo(0, 0, 0);
    });
    runUntilSettled();
    EXPECT_TRUE(served);
    EXPECT_FALSE(controller().touchAreaContinuationPending());
    EXPECT_EQ(ui::processingPopupCount.load(), 0);
    EXPECT_EQ(link_->mouseEvents().mouseTest(), 0);
}

// Every opening shows the camera's picture: on an eight-point model, on an older model and on
// a newer model of hardware variant 3, whose stills go to `ImagePriver`. The last two keep four
// corners: the camera mask's points 5 to 8 are zero, as their saves leave them.
TEST_F(ControllerTouchAreaTest, EveryOpeningShowsTheCamerasPictureOnEveryModel)
{
    addCamera();
    link_->setGainTableUpload([](EventGeneratorVQ3&) {});
    struct Case {
        const char* name;
        int pid, variant;
        const char* view;
        bool fourCorners;
    };
    const Case cases[] = {
        {"eight points", 1280, 1, "preview2View", false},
        {"older", 0x108, 1, "preview2View", true},
        {"variant 3", 1283, 3, "ImagePriver", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link::device.devicePid = c.pid;
        ui::devicePid = c.pid;
        link::device.hardwareVariant = c.variant;
        ui::hardwareVariant = c.variant;
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            // The camera mask as the device's read-back leaves it.
            ui::with([&](ui::Tables& t) {
                const std::uint32_t l = 120, r = 840, top = 68, b = 472, cx = 480, cy = 270;
                if (c.fourCorners)
                    t.cameraMask = {{{l, top}, {r, top}, {r, b}, {l, b}, {}, {}, {}, {}}};
                else
                    t.cameraMask = {{{l, top}, {cx, top}, {r, top}, {r, cy}, {r, b}, {cx, b}, {l, b}, {l, cy}}};
            });
            auto* view = controller().touchAreaWindows()->findChild<CameraImageView*>(c.view);
            ASSERT_TRUE(view);
            const int before = view->imagesShown();
            controller().touchOpenImage(0, nullptr);
            runUntilSettled();
            ASSERT_TRUE(view->isVisible());
            // Two frames come within a second on a quiet machine; a sanitizer build among other
            // runs takes several times that.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (view->imagesShown() < before + 2 && std::chrono::steady_clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                mainThread.runPending();
            }
            ASSERT_GE(view->imagesShown(), before + 2);
            const QImage image = view->image();
            EXPECT_EQ(qGray(image.pixel(image.width() / 2, image.height() / 2)), 90);
            controller().TouchAreaExit();
            settle();
            controller().inTmInfo(0, 0, 0);
            runUntilSettled();
        }
        controller().closePreview();
    }
}

TEST_F(ControllerTouchAreaTest, TheOpeningTakesTheProfilesQuantizerAndLeavesPhotoModeOffAndTheIndicatorStill)
{
    addCamera();
    // The profile loaded last is in the settings block; the last read-back is another.
    ui::with([](ui::Tables& t) {
        t.deviceSettingsBlock[5] = 1;
        t.deviceSettingsBlock[7] = 0x21;
        t.deviceSettingsBlock[8] = 0x2C;
        t.deviceSettingsBlock[10] = 9;
        t.deviceSettingsBlock[11] = 12;
    });
    commands::readBackValues().with(
        [](commands::ReadBack& r) { r.registerCache[5] = r.registerCache[7] = r.registerCache[8] = 0; });
    ui::areaAdjustLatch = 0;
    controller().ManualTouchAreaAdjust();
    runUntilSettled();
    ASSERT_TRUE(controller().touchAreaWindows()->isVisible());
    EXPECT_EQ(firstWrite({0x03, 0xF1}), (std::vector<int>{0x03, 0xF1, 0, 0, 0}));
    EXPECT_EQ(firstWrite({0x04, 0x01, 0x10}), (std::vector<int>{0x04, 0x01, 0x10, 0, 1, 255, 0x21, 0x2C}));
    // The indicator goes after its pause.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (controller().busyIndicator().stopPending() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(controller().busyIndicator().counting());
    EXPECT_FALSE(controller().busyIndicator().cursorHidden());
}

TEST_F(ControllerTouchAreaTest, TheExitTurnsPhotoModeOffAndShowsProcessingUntilTheMonitorClearsIt)
{
    addCamera();
    ui::with([](ui::Tables& t) {
        t.deviceSettingsBlock[10] = 9;
        t.deviceSettingsBlock[11] = 12;
    });
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    device.hid().clearWrites();
    controller().TouchAreaExit();
    settle();
    EXPECT_EQ(firstWrite({0x03, 0xF1}), (std::vector<int>{0x03, 0xF1, 0, 0, 0}));

    // Past the pause and a dozen looks of the wait: "Processing…" is up all the time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    int looks = 0;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        mainThread.runPending();
        looks += controller().infoWindow()->isVisible() && ui::popupCode.load() == 201 ? 1 : 0;
        ASSERT_TRUE(controller().infoWindow()->isVisible());
    }
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(controller().touchAreaContinuationPending());
    // The monitor's time-out: the wait ends and the popup goes.
    controller().inTmInfo(0, 0, 0);
    runUntilSettled();
    EXPECT_FALSE(controller().touchAreaContinuationPending());
    EXPECT_FALSE(controller().infoWindow()->isVisible());
}

// A popup that took the place of "Processing…" (the device did not answer the points, so
// whether it took them is not known) is the user's to close: neither the monitor's time-out nor the end of the exit's wait takes it down.
TEST_F(ControllerTouchAreaTest, AMessageThatReplacedProcessingStaysUntilItsOk)
{
    addCamera();
    link_->setGainTableUpload([](EventGeneratorVQ3&) {});
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x04 && c[1] == 0x01 && c[2] == 0x04; });
    controller().TouchAreaExit();
    settle();
    EXPECT_EQ(ui::popupCode.load(), 108);
    controller().inTmInfo(0, 0, 0);
    runUntilSettled();
    EXPECT_FALSE(controller().touchAreaContinuationPending());
    EXPECT_TRUE(controller().infoWindow()->isVisible());
    EXPECT_EQ(controller().infoWindow()->shownCode, 108);
    controller().infoWindow()->control<QPushButton>("InfoCancelButton")->click();
    EXPECT_FALSE(controller().infoWindow()->isVisible());
}

TEST_F(ControllerTouchAreaTest, TheExitsWaitEndsWhenTheMonitorHasStopped)
{
    addCamera();
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    ui::monitorStopFlag = 1;
    controller().processingWaitLimit = std::chrono::milliseconds(300);
    controller().TouchAreaExit();
    ASSERT_TRUE(controller().touchAreaContinuationPending());
    runUntilSettled();
    EXPECT_FALSE(controller().touchAreaContinuationPending());
    EXPECT_EQ(loggedLines("The processing popup was not cleared in time; the touch-area setting ends anyway."), 1);
}

TEST_F(ControllerTouchAreaTest, WithoutACameraTheRetriesEndAndTheEditorIsReleased)
{
    controller().touchAreaCameraWait = std::chrono::milliseconds(1);
    controller().touchOpenImage(0, nullptr);
    settle();
    EXPECT_EQ(ui::popupCode.load(), 301);
    ASSERT_TRUE(controller().touchAreaContinuationPending()) << "the retries are timers, not a loop";
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    runUntilSettled();
    EXPECT_TRUE(served);
    EXPECT_FALSE(controller().touchAreaContinuationPending());
    EXPECT_EQ(ui::popupCode.load(), 301);
    EXPECT_TRUE(controller().infoWindow()->isVisible());
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::Touches);
    EXPECT_EQ(link_->mouseEvents().mouseTest(), 0);
    EXPECT_EQ(loggedLines("No camera was found for the touch-area setting; giving up."), 1);

    // A camera that appears during the retries ends them.
    controller().touchAreaCameraWait = std::chrono::milliseconds(20);
    controller().touchOpenImage(0, nullptr);
    addCamera();
    runUntilSettled();
    EXPECT_EQ(ui::cameraOpen.load(), 1);
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::TouchAreaView);
}

TEST_F(ControllerTouchAreaTest, TheEditorsKeysReachTheLinkAndTheController)
{
    addCamera();
    auto press = [](QWidget* view, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(view, &event);
    };
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
    ASSERT_TRUE(view);
    // A digit by its text: the keypad and other layouts give the same.
    press(view, Qt::Key_unknown, "5");
    EXPECT_EQ(ui::selectedAreaPoint.load(), 5);
    // The prefix (the grave key where there is no section key), then Escape: the editor closes
    // and the prefix is gone.
    press(view, Qt::Key_QuoteLeft, "`");
    EXPECT_EQ(calib::maskPrefixArmed.load(), 1);
    press(view, Qt::Key_Escape);
    EXPECT_EQ(calib::maskPrefixArmed.load(), 0);
    EXPECT_FALSE(controller().touchAreaWindows()->isVisible());
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::Touches);

    // §, §, R: the device's settings reset and saved, the device restarted, the program ends.
    settle();   // the profile the Escape loads has been sent
    controller().touchOpenImage(0, nullptr);
    runUntilSettled();
    view = calib::maskEditorWindows().touchAreaEditorView;
    device.hid().clearWrites();
    press(view, Qt::Key_section, QStringLiteral("\u00a7"));
    press(view, Qt::Key_section, QStringLiteral("\u00a7"));
    EXPECT_EQ(exit.calls(), 0);
    press(view, Qt::Key_R, "r");
    settle();
    EXPECT_EQ(writes(0xFE), (Trace{{0xFE, 2, 0x30, 0}, {0xFE, 1, 0x30, 0}, {0xFE, 1, 0xE0, 0}}));
    EXPECT_EQ(exit.status(), std::optional<int>(0));
}

// The window opened from the settings panel: Escape in its editor closes it and the panel
// comes back, and the panel's next request opens the window again.
TEST_F(ControllerTouchAreaTest, EscapeInTheEditorReturnsToThePanelWhoseNextRequestOpensTheWindowAgain)
{
    addCamera();
    // An edition with the settings panel.
    vq.set("Projector_with_HDMI3", platform::PropertyList::Array{true, true, true});
    writeLists();
    ui::with([](ui::Tables& t) { t.editionLists = std::make_shared<EditionConfig>(EditionConfig::load()); });
    ui::panelMode = 1;
    ui::firstReadoutDone = 1;   // the device was read out (the first profile load hides the panel)
    QWidget& panel = *controller().lightPanel();
    panel.show();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        controller().ManualTouchAreaAdjust();
        runUntilSettled();
        ASSERT_TRUE(controller().touchAreaWindows()->isVisible());
        EXPECT_FALSE(panel.isVisible());
        MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
        ASSERT_TRUE(view);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &escape);
        settle();
        EXPECT_FALSE(controller().touchAreaWindows()->isVisible());
        EXPECT_TRUE(panel.isVisible());
    }
}

// However the window went (its exit, its Escape, a removal of the device), the panel's first
// request afterwards opens it again.
TEST_F(ControllerTouchAreaTest, TheFirstRequestAfterTheWindowWentOpensItWhateverTookItDown)
{
    addCamera();
    link_->setGainTableUpload([](EventGeneratorVQ3&) {});
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"removal", [this] { controller().deviceDidRemoveCallback(*link_); }},
        {"windows reset", [this] { controller().ResetWindows(); }},
        {"exit", [this] {
             controller().TouchAreaExit();
             settle();
             controller().inTmInfo(0, 0, 0);
         }},
    };
    for (const auto& [name, takeDown] : ways) {
        SCOPED_TRACE(name);
        ui::uiReady = 1;
        ui::areaAdjustLatch = 0;
        controller().ManualTouchAreaAdjust();
        runUntilSettled();
        ASSERT_TRUE(controller().touchAreaWindows()->isVisible());
        takeDown();
        runUntilSettled();
        ASSERT_FALSE(controller().touchAreaWindows()->isVisible());
        // The device is back and ready (its arrival sets the ready state).
        ui::uiReady = 1;
        controller().ManualTouchAreaAdjust();
        runUntilSettled();
        EXPECT_TRUE(controller().touchAreaWindows()->isVisible());
        controller().offTouchAreaWindows();
        runUntilSettled();
    }
}

// The mounting panel opened over the editor: Escape there, or a choice, closes the small panel
// alone, and the editor keeps the front and the keys (the settings panel does not come up).
TEST_F(ControllerTouchAreaTest, TheMountingPanelOverTheEditorGivesTheEditorBackTheFrontAndTheKeys)
{
    addCamera();
    ui::panelMode = 1;
    controller().mainWin();
    auto* window = controller().touchAreaWindows();
    auto* panel = controller().ceilingFrontPanel();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Escape", [this, panel] {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(panel->windowHandle(), &escape);
         }},
        {"Ceiling", [this] { controller().CeilingFront(); }},
        {"Desktop", [this] { controller().DesktopFrpnt(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        controller().touchOpenImage(0, nullptr);
        runUntilSettled();
        MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
        ASSERT_TRUE(view);
        window->control<QPushButton>("CeilingFront")->click();
        ASSERT_TRUE(panel->isVisible());
        leave();
        runUntilSettled();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(controller().lightPanel()->isVisible());
        EXPECT_EQ(window->focusWidget(), view);
        // The keys are the editor's: a digit chooses a point.
        QKeyEvent six(QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, "6");
        QCoreApplication::sendEvent(window->focusWidget(), &six);
        EXPECT_EQ(ui::selectedAreaPoint.load(), 6);
        controller().offTouchAreaWindows();
        runUntilSettled();
    }
}

// The keys come to the touch-area window as the keyboard gives them; with the key panel up
// (and its decoder hearing the controller's windows) the editor alone handles them, once each.
TEST_F(ControllerTouchAreaTest, TheEditorsKeysAreHandledOnceWhileTheKeyPanelIsUp)
{
    addCamera();
    auto press = [](QObject& target, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&target, &event);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&target, &release);
    };
    auto sent = [this] {
        Trace t;
        for (const auto& w : device.hid().writes())
            t.push_back({w[0], w[1], w[2], w[3]});
        return t;
    };
    controller().mainWin();
    auto openEditor = [this] {
        settle();   // what the last Escape asked of the device has been sent
        controller().touchOpenImage(0, nullptr);
        runUntilSettled();
        MenuMaskView* view = calib::maskEditorWindows().touchAreaEditorView;
        EXPECT_TRUE(view);
        EXPECT_EQ(controller().touchAreaWindows()->focusWidget(), view);
        device.hid().clearWrites();
        return view;
    };

    // Escape: what the editor sends when it has the key to itself, and no more through the
    // window (the key panel's Escape would close every window and load the profile again).
    // (The first profile load also reads the device's own mask table: it is left out.)
    press(*openEditor(), Qt::Key_Escape);
    settle();
    press(*openEditor(), Qt::Key_Escape);
    settle();
    const Trace byTheEditor = sent();
    ASSERT_FALSE(byTheEditor.empty());
    openEditor();
    press(*controller().touchAreaWindows()->windowHandle(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(sent(), byTheEditor);
    EXPECT_FALSE(controller().touchAreaWindows()->isVisible());

    // A click on a point button leaves the keyboard with the editor.
    MenuMaskView* view = openEditor();
    auto* p3 = controller().touchAreaWindows()->findChild<QPushButton*>("P3");
    const QPointF centre = p3->rect().center();
    QMouseEvent down(QEvent::MouseButtonPress, centre, p3->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(p3, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, centre, p3->mapToGlobal(centre), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(p3, &up);
    EXPECT_EQ(ui::selectedAreaPoint.load(), 3);
    EXPECT_EQ(controller().touchAreaWindows()->focusWidget(), view);

    // §, §, R: reset, save and restart once, and one end of the program.
    QWindow& window = *controller().touchAreaWindows()->windowHandle();
    press(window, Qt::Key_section, QStringLiteral("\u00a7"));
    press(window, Qt::Key_section, QStringLiteral("\u00a7"));
    press(window, Qt::Key_R, "r");
    settle();
    EXPECT_EQ(writes(0xFE), (Trace{{0xFE, 2, 0x30, 0}, {0xFE, 1, 0x30, 0}, {0xFE, 1, 0xE0, 0}}));
    EXPECT_EQ(exit.calls(), 1);
    EXPECT_EQ(ui::prefixArmed.load(), 0);
}

TEST_F(ControllerTouchAreaTest, ReturnInTheEditorOkaysAndClosesThePopup)
{
    ui::popupCode = 0;
    controller().keywork(36);
    // With no popup up, OK starts the automatic calibration.
    EXPECT_EQ(loggedLines("automatic form 1"), 1);
    controller().keywork(31);
    EXPECT_TRUE(controller().touchAreaWindows()->control<QWidget>("Pnambur")->isVisibleTo(controller().touchAreaWindows()));
}

// The mounting button keeps the layout's size and speaks in the Exit button's type, whose size
// follows the screen's width.
TEST_F(ControllerTouchAreaTest, TheMountingButtonSpeaksInTheExitButtonsType)
{
    addCamera();
    const std::pair<QRect, int> screens[] = {{QRect(0, 0, 1920, 1080), 20}, {QRect(0, 0, 1280, 1024), 14},
                                             {QRect(0, 0, 1024, 768), 12}};
    for (const auto& [screen, size] : screens) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        setScreen(screen);
        controller().touchOpenImage(0, nullptr);
        runUntilSettled();
        TouchAreaWindows& w = *controller().touchAreaWindows();
        auto* mounting = w.control<QPushButton>("CeilingFront");
        auto* exit = w.control<QPushButton>("TouchCancelButton");
        ASSERT_TRUE(mounting && exit);
        EXPECT_EQ(exit->font().pointSize(), size);
        EXPECT_EQ(mounting->font().pointSize(), size);
        EXPECT_EQ(mounting->font().family().toStdString(), exit->font().family().toStdString());
        EXPECT_EQ(mounting->width(), 320);
        EXPECT_EQ(mounting->height(), qRound(112.0 * screen.height() / 1080));
        controller().offTouchAreaWindows();
        runUntilSettled();
    }
}

} // namespace
} // namespace tessivane::testing
