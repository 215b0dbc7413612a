// The camera-assisted calibration on the simulated device and camera, on virtual time: the
// still-based measurement of a spot, the region-image measurement that leaves targets out, the
// finish after target 8 with its upload, the camera that never delivers, a profile reload that
// stops a running analysis, and the stage pictures on the target button.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/LightPanel.h"

#include "setup/app/RegionGainFields.h"
#include "setup/calibration/CameraMaskGeometry.h"
#include "setup/calibration/GainTableFiles.h"
#include "setup/calibration/GainTableState.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/calibration/UvcAnalysis.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/support/TestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tessivane::testing {
namespace {

using platform::testing::SimulatedCaptureDevices;

constexpr int kSensorW = 64, kSensorH = 48;
constexpr int kThreshold = 40;

// A dark frame with a 3 x 3 bright spot centred at (cx, cy).
platform::RgbFrame spotFrame(int w, int h, int cx, int cy, std::uint8_t level)
{
    platform::RgbFrame f = platform::testing::solidFrame(w, h, 10, 10, 10);
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (x >= 0 && y >= 0 && x < w && y < h)
                for (int c = 0; c < 3; ++c)
                    f.pixels[static_cast<std::size_t>((y * w + x) * 3 + c)] = level;
    return f;
}

// The sleeps of the test's thread, with a call at the n-th sleep of one length.
class TriggerSleeper final : public platform::Sleeper {
public:
    // Counts the waits of `thread` (the one that makes it when none is given; every thread's
    // for an empty id).
    TriggerSleeper(platform::Sleeper& inner, std::chrono::microseconds length, int at, std::function<void()> call,
                   std::thread::id thread = std::this_thread::get_id())
        : inner_(inner), length_(length), at_(at), call_(std::move(call)), thread_(thread)
    {
    }
    void sleepFor(std::chrono::microseconds d) override
    {
        const bool counted = thread_ == std::thread::id() || std::this_thread::get_id() == thread_;
        if (counted && d == length_ && !calling_.load() && ++count_ == at_) {
            calling_ = true;
            call_();
            calling_ = false;
        }
        inner_.sleepFor(d);
    }

private:
    platform::Sleeper& inner_;
    std::chrono::microseconds length_;
    int at_;
    std::function<void()> call_;
    std::thread::id thread_;
    std::atomic<int> count_{0};
    std::atomic<bool> calling_{false};
};

class ControllerUvcTest : public ControllerEnvironment {
protected:
    ControllerUvcTest()
    {
        camera::resetCameraState();
        uvc::resetUvcAnalysisState();
        calib::resetGainTableState();
        for (const char* picture : {"ins-ico-calibrate-p", "ins-ico-calibrate-1-1", "ins-ico-calibrate-4", "on1pop"})
            bundle.addResource(std::string(picture) + ".png",
                               testsupport::readFile(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/" + picture + ".png"));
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
        ui::profileVariant = 2;
        ui::uiReady = 1;
        ui::with([](ui::Tables& t) {
            t.deviceSettingsBlock[6] = kThreshold;
            t.deviceSettingsBlock[1] = 40;
            const std::uint32_t w = kSensorW, h = kSensorH;
            t.cameraMask = {{{0, 0}, {w / 2, 0}, {w, 0}, {w, h / 2}, {w, h}, {w / 2, h}, {0, h}, {0, h / 2}}};
        });
        // Target k's window: 16 x 16 from (4 + 6k, h - 4) downwards, y up.
        camera::MaskGeometry g;
        for (int k = 0; k < 9; ++k)
            g.roiWindows[static_cast<std::size_t>(k)] = {4.0 + 6 * k, kSensorH - 4.0, 16, -16};
        camera::setMaskGeometry(g);
        calib::gainTable().set(std::vector<std::uint32_t>(calib::kGainCells, 32));
        device.hid().clearWrites();
    }
    void TearDown() override
    {
        controller().uvcAnalysis().join();
        controller().closePreview();
        ControllerEnvironment::TearDown();
        camera::resetCameraState();
        uvc::resetUvcAnalysisState();
        calib::resetGainTableState();
    }

    std::string addCamera(int cx, int cy, std::uint8_t level)
    {
        return cameras.add({.name = "Tessivane Camera",
                            .source = [=](int w, int h) { return spotFrame(w, h, cx, cy, level); },
                            .sizes = {}});
    }
    int writesOf(std::initializer_list<int> signature)
    {
        const std::vector<int> want(signature);
        int n = 0;
        for (const auto& s : signatures(device.hid().writes()))
            n += std::equal(want.begin(), want.end(), s.begin());
        return n;
    }

    SimulatedVQ3Device device{usb, 1280};
    EventGeneratorVQ3* link_ = nullptr;
    SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
};

TEST_F(ControllerUvcTest, TheStillMeasurementWaitsThenTakesTheSpotAndItsFactor)
{
    // Target 2's window spans columns 16..32 and rows 4..20: the spot sits at (20, 12).
    addCamera(20, 12, 200);
    ASSERT_TRUE(controller().applicationDidFinishLaunching(1));
    uvc::uvcTarget = 2;
    clock.clear();

    controller().uvcAnalysis().measureStill();

    const auto sleeps = clock.sleepsOfThisThread();
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.front(), std::chrono::microseconds(1068000));
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_EQ(uvc::analysisTarget.load(), 2);
    // The best weighted value is 32 x 200 / 32 = 200, at the spot's nine pixels.
    EXPECT_EQ(uvc::spotSnapshot().spotCentroids[2], (uvc::SpotPoint{20, 12}));
    EXPECT_EQ(controller().TouchCalibrationPoint(), (uvc::SpotPoint{20, 12}));
    // One accepted value: its mean is the value itself (newer models: 300 / v).
    EXPECT_DOUBLE_EQ(camera::regionFactors()[2], 300.0 / 200.0);
    EXPECT_DOUBLE_EQ(camera::regionFactors()[1], 1.0);
    // The accepted value showed stage 1 on the target.
    mainThread.runPending();
    EXPECT_EQ(ui::uvcTarget.load(), 2);
}

TEST_F(ControllerUvcTest, ASpotBelowTheThresholdLeavesTheFactorFromNothing)
{
    addCamera(20, 12, 30);   // 32 x 30 / 32 = 30, below 40
    ASSERT_TRUE(controller().applicationDidFinishLaunching(1));
    uvc::uvcTarget = 2;
    controller().uvcAnalysis().measureStill();
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_EQ(uvc::spotSnapshot().spotPositions[2], (uvc::SpotPoint{0, 0}));
    EXPECT_DOUBLE_EQ(camera::regionFactors()[2], 1.0);
}

TEST_F(ControllerUvcTest, TheRegionImageMeasurementReadsOnlyTheTargetsItMeasures)
{
    const struct {
        int target;
        int mounting;
        bool reads;
    } cases[] = {{4, 3, false}, {5, 3, false}, {3, 1, false}, {3, 3, true}, {0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " in mode " + std::to_string(c.mounting));
        camera::resetCameraState();
        camera::MaskGeometry g;
        g.roiWindows[static_cast<std::size_t>(c.target)] = {0, kSensorH, 128, -128};
        camera::setMaskGeometry(g);
        link::device.mountingMode = c.mounting;
        link::device.sensorWidth = kSensorW;
        link::device.sensorHeight = kSensorH;
        uvc::analysisTarget = c.target;
        uvc::analysisDone = 0;
        device.hid().clearWrites();

        onWorker([&] { controller().uvcAnalysis().measureRoi(); });

        EXPECT_EQ(uvc::analysisDone.load(), 1);
        EXPECT_EQ(writesOf({0x04, 0x01, 0x02}) > 0, c.reads);
        // The mode goes off at the end whether or not the target read an image.
        ASSERT_FALSE(signatures(device.hid().writes()).empty());
        EXPECT_EQ(signatures(device.hid().writes()).back(), (std::vector<int>{0x04, 0x00, 0x02}));
        if (c.reads) {
            // Five reads of the tiles (bytes 1 to 250), each ended; the factor is 300 / best.
            EXPECT_EQ(writesOf({0x04, 0x00, 0x02}), 5 + 1);
            EXPECT_GT(camera::regionFactors()[static_cast<std::size_t>(c.target)], 1.0);
            EXPECT_LT(camera::regionFactors()[static_cast<std::size_t>(c.target)], 300.0 / kThreshold);
        } else {
            EXPECT_EQ(writesOf({0x04, 0x00, 0x02}), 1);
            EXPECT_DOUBLE_EQ(camera::regionFactors()[static_cast<std::size_t>(c.target)], 1.0);
        }
    }
}

TEST_F(ControllerUvcTest, TheSweepForTarget5EndsAfterOnePassWithTheFactor1)
{
    camera::setRegionFactor(5, 7.0);
    uvc::analysisTarget = 5;
    onWorker([&] { controller().uvcAnalysis().sweepThreshold(); });
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_DOUBLE_EQ(camera::regionFactors()[5], 1.0);
    // a + 32, the first pass's a + 31, and a back.
    std::vector<int> awb;
    for (const auto& w : device.hid().writes())
        if (w[0] == 0x03 && w[1] == 0x31)
            awb.push_back(w[2]);
    EXPECT_EQ(awb, (std::vector<int>{72, 71, 40}));
}

TEST_F(ControllerUvcTest, WithoutPointsTheSweepEndsAfterItsLastPass)
{
    // No point is ever seen: the quiet count cannot rise while c stays above a + 27.
    uvc::analysisTarget = 2;
    clock.clear();
    onWorker([&] { controller().uvcAnalysis().sweepThreshold(); });
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_EQ(clock.count(UvcAnalysis::kPass), 1 + UvcAnalysis::kSweepPasses);
    // The last value written was a + 31: (a + 33) / (0.1125 a).
    EXPECT_DOUBLE_EQ(camera::regionFactors()[2], 73 / (40 * 0.1125));
}

// The sweep steps the AWB gain from the device's own and writes that back at its end: a gain
// the device has not reported is read first, and the sweep runs from what the read gives; a
// read the device does not answer writes no AWB gain at all, keeps the target's factor and
// tells the user (107), and the finish still finds the sweep ended.
TEST_F(ControllerUvcTest, TheSweepStartsFromAndRestoresOnlyAnAwbGainTheDeviceReported)
{
    const auto awbWrites = [this] {
        std::vector<int> awb;
        for (const auto& w : device.hid().writes())
            if (w[0] == 0x03 && w[1] == 0x31)
                awb.push_back(w[2] | w[3] << 8);
        return awb;
    };
    const auto awbReads = [this] { return writesOf({0x03, 0x30}); };
    const auto forgetAwb = [] {
        commands::readBackValues().with([](commands::ReadBack& rb) { rb.registerKnown[1] = false; });
    };

    // Not reported (another device's 40 in the block): the device's 50 is read and restored.
    forgetAwb();
    device.setReplyEdit([](const platform::HidReport& c, platform::HidReport& r) {
        if (c[0] == 0x03 && c[1] == 0x30) {
            r[2] = 50;
            r[3] = 0;
        }
    });
    uvc::analysisTarget = 5;
    onWorker([&] { controller().uvcAnalysis().sweepThreshold(); });
    device.setReplyEdit(nullptr);
    EXPECT_EQ(awbReads(), 1);
    EXPECT_EQ(awbWrites(), (std::vector<int>{82, 81, 50}));
    EXPECT_EQ(ui::deviceSettingsBlock()[1], 50);
    EXPECT_EQ(uvc::analysisDone.load(), 1);

    // The read unanswered on every attempt: nothing is written on its strength.
    forgetAwb();
    device.hid().clearWrites();
    ui::popupCode = 0;
    camera::setRegionFactor(2, 7.0);
    uvc::analysisTarget = 2;
    uvc::analysisDone = 0;
    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x03 && c[1] == 0x30; });
    onWorker([&] { controller().uvcAnalysis().sweepThreshold(); });
    device.setUnanswered(nullptr);
    EXPECT_GE(awbReads(), 1);
    EXPECT_TRUE(awbWrites().empty());
    EXPECT_DOUBLE_EQ(camera::regionFactors()[2], 7.0);
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_EQ(ui::popupCode.load(), 107);
}

TEST_F(ControllerUvcTest, AfterTarget8TheFinishWritesTheRegionGains)
{
    auto& l = link();
    int uploads = 0;
    l.setGainTableUpload([&uploads](EventGeneratorVQ3&) { ++uploads; });
    camera::setRegionFactor(6, 1.25);
    uvc::analysisTarget = 8;
    uvc::uvcTarget = 8;
    uvc::analysisDone = 1;
    link::device.gainTableMode = 0;

    controller().uvcAnalysis().finish();
    settle();

    EXPECT_EQ(calib::regionGainSource.load(), 1);
    EXPECT_EQ(link::device.gainTableMode.load(), 1);
    EXPECT_GT(writesOf({0x04, 0x01, 0x04}), 0);   // the mask saved again
    EXPECT_EQ(uploads, 1);
    EXPECT_DOUBLE_EQ(camera::regionFactors()[6], 1.25);
    EXPECT_EQ(uvc::uvcTarget.load(), 0);

    // Any other target, or a stop, writes nothing.
    uploads = 0;
    calib::regionGainSource = 2;
    uvc::analysisTarget = 7;
    controller().uvcAnalysis().finish();
    uvc::analysisTarget = 8;
    uvc::analysisStop = 1;
    controller().uvcAnalysis().finish();
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(calib::regionGainSource.load(), 2);
    l.setGainTableUpload(nullptr);
}

TEST_F(ControllerUvcTest, ACameraThatNeverDeliversIsReopenedFourTimesThenTheCalibrationIsCancelled)
{
    const std::string id = addCamera(20, 12, 200);
    cameras.failStills(id);
    int cancelled = 0;
    auto token = platform::Services::get<platform::NotificationCenter>().addObserver(
        "kCalibrationDidCanceled", nullptr, [&](const platform::Notification&) { ++cancelled; });
    controller().chackScreen();
    link_->setDelegate(controller().calibrationCenter()->shared_from_this());

    onWorker([&] { controller().uvcAnalysis().prepare(); });

    EXPECT_EQ(cameras.opens(id), 5);
    EXPECT_EQ(cameras.closes(id), 5);
    EXPECT_EQ(cameras.stillRequests(id), 5 * 15);
    EXPECT_EQ(cancelled, 1);   // popup 301 cancels what uses the camera, once
    EXPECT_EQ(link_->delegate(), nullptr);
    EXPECT_EQ(ui::popupCode.load(), 301);
    EXPECT_EQ(uvc::cameraAssistedRun.load(), 0);
    // Photo mode on for a newer model (0xF1, 1, 2, 2), and off again; the mask rewritten.
    int on = 0, off = 0;
    for (const auto& w : device.hid().writes()) {
        on += w[0] == 0x03 && w[1] == 0xF1 && w[2] == 1 && w[3] == 2 && w[4] == 2;
        off += w[0] == 0x03 && w[1] == 0xF1 && w[2] == 0 && w[3] == 0 && w[4] == 1;
    }
    EXPECT_EQ(on, 1);
    EXPECT_GE(off, 1);
    EXPECT_EQ(writesOf({0x04, 0x01, 0x04}), 1);   // the mask rewritten once
    // No measurement was started.
    controller().uvcAnalysis().join();
    EXPECT_EQ(uvc::analysisDone.load(), 0);
}

TEST_F(ControllerUvcTest, WithAFrameThePreparationStartsTheWindowAndMeasuresTarget0)
{
    const std::string id = addCamera(7, 12, 200);   // inside target 0's window
    controller().chackScreen();
    uvc::uvcTarget = 0;
    onWorker([&] { controller().uvcAnalysis().prepare(); });
    EXPECT_EQ(cameras.opens(id), 1);
    EXPECT_TRUE(controller().calibrationCenter()->calibrationWindow()->isVisible());
    EXPECT_EQ(uvc::cameraAssistedRun.load(), 1);
    controller().uvcAnalysis().join();
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_EQ(uvc::spotSnapshot().spotCentroids[0], (uvc::SpotPoint{7, 12}));
    controller().calibrationCenter()->calibrationWindow()->close();
}

TEST_F(ControllerUvcTest, AProfileReloadEndsARunningAnalysisAtItsNextTest)
{
    addCamera(20, 12, 200);
    ASSERT_TRUE(controller().applicationDidFinishLaunching(1));
    // The trigger below stands in for every thread's sleeper and goes at the end of each case:
    // the link's own threads must not be sleeping in it then.
    link_->stopLinkThreads();
    struct Case {
        const char* name;
        std::chrono::microseconds length;   // the reload comes during the at-th wait of this length
        int at;
        std::function<void()> run;
        int passesAtMost;                  // the sweep's waits of one pass, with the stop
    } cases[] = {
        {"still", UvcAnalysis::kStillWait, 1,
         [&] {
             uvc::uvcTarget = 2;
             uvc::analysisDone = 0;
             controller().uvcAnalysis().measureStill();
         },
         0},
        // Without points seen the sweep would go on to its last pass.
        {"sweep", UvcAnalysis::kPass, 2,
         [&] {
             uvc::analysisTarget = 2;
             controller().uvcAnalysis().sweepThreshold();
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera::setRegionFactor(2, 1.0);
        uvc::analysisStop = 0;
        clock.clear();
        // The user's reload comes on the interface thread while the analysis waits on its own.
        TriggerSleeper trigger(
            sleeper, c.length, c.at, [&] { mainThread.postAndWait([&] { controller().PenModeType(1); }); },
            controller().deviceThreadId());
        platform::Services::Override<platform::Sleeper> useTrigger(trigger);
        onWorker(c.run);
        EXPECT_EQ(uvc::analysisStop.load(), 1);
        EXPECT_EQ(uvc::analysisDone.load(), 1);
        EXPECT_DOUBLE_EQ(camera::regionFactors()[2], 1.0);
        if (c.passesAtMost > 0) {
            EXPECT_LE(clock.count(UvcAnalysis::kPass), c.passesAtMost);
        }
    }
    mainThread.runPending();
}

TEST_F(ControllerUvcTest, TheFormShowsTheFirstTargetsPictureAndTheStagesFollow)
{
    addCamera(7, 12, 200);
    ui::with([](ui::Tables& t) { t.uiScreen = QRect(0, 0, 1920, 1080); });
    uvc::analysisStop = 1;   // the profile loaded at start-up
    controller().ManuUVC_Onecalibration();
    // The entry reads the device first, off the interface thread; then the window.
    controller().joinCalibrationEntry();
    mainThread.runPending();
    KVLCalibrationCenter* centre = controller().calibrationCenter();
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->calibrationWindow()->isVisible());
    EXPECT_EQ(centre->calibrationTarget()->size(), QSize(48, 48));   // "ins-ico-calibrate-p"
    EXPECT_EQ(calib::regionGainSource.load(), 1);
    EXPECT_EQ(uvc::cameraAssistedRun.load(), 1);

    // The preparation and the measurement of target 0 run on their threads.
    controller().uvcAnalysis().join();
    mainThread.runPending();
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_TRUE(showsPicture(*centre->calibrationTarget(), "ins-ico-calibrate-1-1"));   // stage 1
    EXPECT_EQ(centre->calibrationTarget()->size(), QSize(48, 48));
    EXPECT_FALSE(centre->calibrationTarget()->isEnabled());

    // A stage past the table takes the picture away; the target becomes the current one.
    controller().UVCIcoNumber(16, 3);
    mainThread.runPending();
    EXPECT_EQ(uvc::uvcTarget.load(), 3);
    EXPECT_EQ(uvc::analysisTarget.load(), 3);

    // The pen on the next target: "on1pop", then the pressed picture.
    controller().ManualCalibrationIco(1, *link_);
    controller().uvcAnalysis().join();
    mainThread.runPending();
    EXPECT_TRUE(showsPicture(*centre->calibrationTarget(), "ins-ico-calibrate-4"));
    centre->calibrationWindow()->close();
}

// Escape while the camera starts, or just before the first target would be put up, ends the
// run for good: the targets stay down, the camera is closed and no camera popup follows.
TEST_F(ControllerUvcTest, ACancelWhileThePreparationRunsKeepsTheTargetsDown)
{
    const std::string id = addCamera(7, 12, 200);
    ui::with([](ui::Tables& t) { t.uiScreen = QRect(0, 0, 1920, 1080); });
    // Each moment's trigger stands in for every thread's sleeper and goes at the end of it:
    // the link's own threads must not be sleeping in it then.
    link_->stopLinkThreads();
    struct Moment {
        const char* name;
        int failedStills;   // pictures the camera gives nothing for first
        std::chrono::microseconds length;   // the cancel comes during the at-th wait of this length
        int at;
    } moments[] = {
        {"while the camera starts", 10, UvcAnalysis::kCameraPause, 3},
        {"after the first picture", 0, UvcAnalysis::kPass, 1},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.name);
        cameras.failStills(id, m.failedStills);
        ui::popupCode = 0;
        uvc::analysisStop = 1;   // the profile loaded at start-up
        std::atomic<bool> cancelled{false};
        TriggerSleeper trigger(
            sleeper, m.length, m.at,
            [&] {
                mainThread.postAndWait([&] {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(controller().calibrationCenter()->calibrationWindow(), &escape);
                });
                cancelled = true;
            },
            std::thread::id());
        platform::Services::Override<platform::Sleeper> useTrigger(trigger);
        controller().ManuUVC_Onecalibration();
        controller().joinCalibrationEntry();
        mainThread.runPending();
        ASSERT_TRUE(controller().calibrationCenter()->calibrationWindow()->isVisible());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cancelled.load() && std::chrono::steady_clock::now() < until) {
            mainThread.waitForPending(1, std::chrono::milliseconds(2));
            mainThread.runPending();
        }
        ASSERT_TRUE(cancelled.load()) << "the preparation never reached the moment";
        controller().uvcAnalysis().join();
        settle();
        controller().uvcAnalysis().join();
        settle();
        EXPECT_FALSE(controller().calibrationCenter()->calibrationWindow()->isVisible());
        EXPECT_FALSE(cameras.isOpen(id)) << cameras.opens(id) << " opens, " << cameras.closes(id) << " closes";
        EXPECT_NE(ui::popupCode.load(), 301);
        EXPECT_EQ(uvc::cameraAssistedRun.load(), 0);
    }
}

// A camera-assisted calibration whose last target is done leaves as the manual one does: the
// camera closed and the settings panel back (the camera's opening took it away).
TEST_F(ControllerUvcTest, ACompletedCalibrationClosesTheCameraAndBringsThePanelBack)
{
    const std::string id = addCamera(7, 12, 200);
    ui::with([](ui::Tables& t) { t.uiScreen = QRect(0, 0, 1920, 1080); });
    ui::panelMode = 1;
    controller().ManuUVC_Onecalibration();
    controller().joinCalibrationEntry();
    mainThread.runPending();
    controller().uvcAnalysis().join();
    settle();
    ASSERT_TRUE(cameras.isOpen(id));
    controller().lightPanel()->hide();
    // The centre's last target: its window closes and it says the calibration is complete.
    controller().calibrationCenter()->calibrationWindow()->close();
    platform::postNotification("kCalibrationCompleted", controller().calibrationCenter());
    settle();
    EXPECT_FALSE(cameras.isOpen(id));
    EXPECT_EQ(ui::cameraOpen.load(), 0);
    EXPECT_TRUE(controller().lightPanel()->isVisible());

    // A manual calibration's end leaves the camera as it is.
    ASSERT_TRUE(controller().applicationDidFinishLaunching(1));
    controller().calibrationStart();
    controller().calibrationCenter()->calibrationWindow()->close();
    platform::postNotification("kCalibrationCompleted", controller().calibrationCenter());
    settle();
    EXPECT_TRUE(cameras.isOpen(id));
}

TEST_F(ControllerUvcTest, TheReleaseOfATargetStartsTheNextMeasurement)
{
    addCamera(13, 12, 200);   // inside target 1's window
    ASSERT_TRUE(controller().applicationDidFinishLaunching(1));
    controller().chackScreen();
    uvc::cameraAssistedRun = 1;
    uvc::analysisDone = 1;   // target 0 was measured
    link::points.calibrationPointIndex = 1;

    controller().ManualCalibrationIco(0, *link_);
    controller().uvcAnalysis().join();

    EXPECT_EQ(uvc::uvcTarget.load(), 1);
    EXPECT_EQ(uvc::analysisTarget.load(), 1);
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    EXPECT_EQ(uvc::spotSnapshot().spotCentroids[1], (uvc::SpotPoint{13, 12}));

    // Past the last target nothing is measured and the run ends.
    link::points.calibrationPointIndex = 9;
    controller().ManualCalibrationIco(0, *link_);
    controller().uvcAnalysis().join();
    EXPECT_EQ(uvc::cameraAssistedRun.load(), 0);
    EXPECT_EQ(uvc::analysisDone.load(), 1);
    mainThread.runPending();
}

TEST_F(ControllerUvcTest, TheStandardPreviewTakesTheBackgroundAndStartsTheScan)
{
    const std::string id = addCamera(20, 12, 200);
    link_->setInfoMessage(controllerPointer());
    controller().StandPrivew();
    const auto background = uvc::spotSnapshot().backgroundBuffer;
    EXPECT_EQ(background.size(), std::size_t{kSensorW} * kSensorH * 8);
    EXPECT_TRUE(std::all_of(background.begin(), background.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_GE(cameras.stillRequests(id), 1);   // the background's picture
    EXPECT_EQ(camera::liveViewActive.load(), 1);
    ASSERT_NE(camera::gainViewMap(), nullptr);
    EXPECT_EQ(camera::gainViewMap()->size(), std::size_t{kSensorW} * kSensorH * 8);
    EXPECT_EQ(camera::cameraOpen.load(), 1);
    EXPECT_EQ(controller().uvcfpsSwitch(), 0);
    camera::liveViewActive = 0;
    controller().maskThreads().join();
    link_->setInfoMessage(nullptr);
}

} // namespace
} // namespace tessivane::testing
