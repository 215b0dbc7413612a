// The program's end against the simulated device: the device thread drops what waits and is
// joined within a bound, the read-out's and the monitor's waits end with it, and a device that
// a cut calibration or form left in its calibration set-up is put back in its normal mode.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/foundation/SystemVersion.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include <algorithm>
#include <future>
#include <thread>

namespace tessivane::testing {
namespace {

using namespace std::chrono_literals;

class ControllerEndTest : public ControllerEnvironment {
protected:
    std::chrono::microseconds sleptOnThisThread() const { return clock.sleptByThisThread(); }
};

TEST_F(ControllerEndTest, TheDeviceThreadDropsWhatWaitsTakesNothingNewAndIsJoinedWithinABound)
{
    std::promise<void> entered, release;
    std::atomic<int> ran{0};
    controller().runDeviceWork([&] {
        entered.set_value();
        release.get_future().wait();
    });
    controller().runDeviceWork([&] { ++ran; });
    entered.get_future().wait();
    controller().beginProgramEnd();
    controller().runDeviceWork([&] { ++ran; });
    // A step that never ends must not hold the end: it is left, and said.
    std::thread releaser([&] {
        std::this_thread::sleep_for(6s);
        release.set_value();
    });
    const auto before = std::chrono::steady_clock::now();
    const bool allEnded = controller().endProgram();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(allEnded);
    EXPECT_LT(took, 4s);
    EXPECT_TRUE(log.contains("The device thread did not end within"));
    EXPECT_TRUE(log.contains("1 waiting device step(s) dropped"));
    releaser.join();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ran.load(), 0);
}

// Without a device the read-out waits 50 x 100 ms for the link; once the end began it waits
// no more.
TEST_F(ControllerEndTest, TheReadOutsWaitForTheLinkEndsWithTheProgram)
{
    controller().ReadDefValue();
    const auto whole = sleptOnThisThread();
    EXPECT_GE(whole, 5s);
    clock.clear();
    controller().beginProgramEnd();
    EXPECT_EQ(controller().ReadDefValue(), 0);
    EXPECT_LE(sleptOnThisThread(), 100ms);
}

// The monitor's time-out step waits 3.1 s; a stop of the monitor ends that wait.
TEST_F(ControllerEndTest, TheMonitorsTimeOutWaitEndsWhenTheMonitorStops)
{
    ui::monitorStopFlag = 0;
    controller().inTmInfo(0, 0, 0);
    EXPECT_GE(sleptOnThisThread(), 3s);
    clock.clear();
    ui::monitorStopFlag = 1;
    controller().inTmInfo(0, 0, 0);
    EXPECT_EQ(sleptOnThisThread(), 0us);
}

class ControllerEndDeviceTest : public ControllerEndTest {
protected:
    void start()
    {
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string()),
                                                           platform::PropertyList(std::string("Tessivane Camera"))});
        cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
        writeLists();
        link_ = &link();
        ASSERT_NE(link_->HidStart(), 0);
        ui::editionIndex = 1;
        ui::uiReady = 1;
        ui::devicePid = 1280;
        ui::pidRangeLimit = 1296;
        link::device.devicePid = 1280;
        // The automatic forms' threads are caught, not run.
        link_->setFormThreadStarter([](EventGeneratorVQ3::FormThread) {});
    }
    std::vector<std::vector<int>> written() { return signatures(device.hid().writes()); }

    SimulatedVQ3Device device{usb, 1280};
    platform::testing::SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
    EventGeneratorVQ3* link_ = nullptr;
};

// A calibration's set-up (FE05 and FE10 for taps) or a form's (FE10 and photo mode) cut by
// the end: the end writes the normal mode back, unless the device does not answer; after a camera
// profile that put the normal mode back, the end writes nothing.
TEST_F(ControllerEndDeviceTest, TheEndPutsADeviceLeftInItsCalibrationSetUpBackInItsNormalMode)
{
    start();
    const std::vector<std::vector<int>> normal{{0xFE, 0x01, 0x05}, {0xFE, 0x01, 0x10}};
    const std::vector<std::vector<int>> formNormal{{0xFE, 0x01, 0x10}, {0x03, 0xF1, 0x00}};
    struct Case {
        const char* name;
        std::function<void()> flow;
        bool silent;
        std::vector<std::vector<int>> expected;
    };
    // The calibration's set-up runs on the device thread; the form and the profile start from
    // their controls on the interface thread.
    const auto setUp = [this] { onWorker([this] { controller().calibrationCommands(); }); };
    const std::vector<Case> cases{
        {"manual calibration", setUp, false, normal},
        {"automatic form",
         [this] {
             controller().AutoMaskOrCalibrationForm(1);
             settle();
         },
         false, formNormal},
        {"silent device", setUp, true, {}},
        {"profile loaded after the calibration",
         [this, setUp] {
             setUp();
             controller().PenModeType(1);
             settle();
         },
         false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.flow();
        if (c.silent) {
            device.setSilent(true);
            link::transport.kitSilent = 1;
        }
        device.hid().clearWrites();
        controller().restoreNormalModeAtEnd();
        const auto w = device.hid().writes();
        EXPECT_EQ(written(), c.expected);
        for (const auto& command : w) {
            // Normal mode: the device mode of the system, lens calibration on, the driverless
            // mode as set, photo mode off.
            const platform::VersionNumbers os{ui::osMajorVersion.load(), ui::osMinorVersion.load()};
            if (command[2] == 0x05)
                EXPECT_EQ((std::vector<int>{command[3], command[4]}),
                          (std::vector<int>{ui::deviceModeSetting.load(), os.atLeast(10, 10) ? 2 : 1}));
            if (command[2] == 0x10)
                EXPECT_EQ((std::vector<int>{command[4], command[5]}), (std::vector<int>{1, ui::osTypeSetting.load()}));
        }
        EXPECT_EQ(link::device.setUpFor.load(), link::SetUpForNothing);
        device.setSilent(false);
        link::transport.kitSilent = 0;
    }
}

// The normal mode's lens command carries the device's anti-IR level: one the device has not
// reported is read first and the device's own goes back; a read it does not answer sends
// nothing that carries the level (nor the photo mode after it), whichever set-up was cut.
TEST_F(ControllerEndDeviceTest, TheEndSendsTheAntiIrLevelOnlyAsTheDeviceReportedIt)
{
    start();
    const std::vector<int> lensRead{0xFE, 0x00, 0x10};
    const auto isLensRead = [lensRead](const platform::HidReport& c) {
        return std::equal(lensRead.begin(), lensRead.end(), c.begin());
    };
    device.setReplyEdit([isLensRead](const platform::HidReport& c, platform::HidReport& r) {
        if (isLensRead(c))
            r[8] = 5;   // the device's anti-IR level
    });
    struct Case {
        const char* name;
        std::function<void()> flow;
        bool answered;
        std::vector<std::vector<int>> expected;
    };
    const auto setUp = [this] { onWorker([this] { controller().calibrationCommands(); }); };
    const auto form = [this] {
        controller().AutoMaskOrCalibrationForm(1);
        settle();
    };
    const std::vector<Case> cases{
        {"calibration, read answered", setUp, true, {{0xFE, 0x01, 0x05}, lensRead, {0xFE, 0x01, 0x10}}},
        {"form, read answered", form, true, {lensRead, {0xFE, 0x01, 0x10}, {0x03, 0xF1, 0x00}}},
        {"calibration, read unanswered", setUp, false, {{0xFE, 0x01, 0x05}}},
        {"form, read unanswered", form, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.flow();
        // Another device's level, or none reported: the read-back did not get this one's.
        ui::antiIrLevel = 9;
        commands::readBackValues().with([](commands::ReadBack& rb) { rb.registerKnown[41] = false; });
        if (!c.answered)
            device.setUnanswered(isLensRead);
        device.hid().clearWrites();
        controller().restoreNormalModeAtEnd();
        device.setUnanswered(nullptr);
        auto w = written();
        if (!c.answered) {
            // The read is asked (with its attempts) and nothing follows it.
            ASSERT_FALSE(w.empty());
            EXPECT_EQ(w.back(), lensRead);
            w.erase(std::remove(w.begin(), w.end(), lensRead), w.end());
        }
        EXPECT_EQ(w, c.expected);
        for (const auto& command : device.hid().writes()) {
            if (command[0] == 0xFE && command[1] == 0x01 && command[2] == 0x10) {
                EXPECT_EQ(command[8], 5);
            }
        }
        EXPECT_EQ(link::device.setUpFor.load(), link::SetUpForNothing);
    }
    device.setReplyEdit(nullptr);
}

} // namespace
} // namespace tessivane::testing
