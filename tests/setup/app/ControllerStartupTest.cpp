// The controller's start-up against the simulated device: the wait for the HID link with and
// without a device, the set-up of a device whose link comes up only after a re-plug, the
// driverless exit, the second start, and the windows' places.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/InfoWindow.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/minUI.h"
#include "setup/app/RadioMatrix.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/WindowStack.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace tessivane::testing {
namespace {

using namespace std::chrono_literals;

class ControllerStartupTest : public ControllerEnvironment {
protected:
    int waitsOfThisThread(std::chrono::microseconds d) const
    {
        const auto sleeps = clock.sleepsOfThisThread();
        return static_cast<int>(std::count(sleeps.begin(), sleeps.end(), d));
    }
};

TEST_F(ControllerStartupTest, WithoutADeviceOnePassEndsNotReady)
{
    controller().awakeFromNib();
    // The main thread waits for no device: the wait for the link is the device thread's.
    EXPECT_EQ(waitsOfThisThread(100ms), 0);
    EXPECT_EQ(waitsOfThisThread(50ms), 1);
    settle();

    EXPECT_EQ(waitsOfDeviceThread(5ms), 1);      // one pass: 5 ms, then the read-out's wait
    EXPECT_EQ(waitsOfDeviceThread(100ms), 50);   // which gives up after 5 s
    EXPECT_EQ(ui::uiReady.load(), 0);
    EXPECT_EQ(ui::appStarted.load(), 1);
    EXPECT_EQ(ui::firstReadoutDone.load(), 0);
    EXPECT_EQ(statusBar.itemsMade(), 1);
    EXPECT_TRUE(controller().lightPanel()->control<QWidget>("mainScreen_s")->isHidden());   // one screen
    EXPECT_TRUE(controller().lightPanel()->control<QWidget>("extendedScreen_s")->isHidden());
    EXPECT_FALSE(exit.status().has_value());
    EXPECT_TRUE(controller().monitorRunning());
    EXPECT_EQ(defaults.integer("Trouble-shooting Viewer"), 4);
}

TEST_F(ControllerStartupTest, ALinkThatNeverComesUpGetsThreePassesAndALaterArrivalFinishesTheSetUp)
{
    // The link is made before the device is plugged, so it does not start it; the device is
    // there all the same.
    auto& l = link();
    SimulatedVQ3Device device(usb, 1280);
    ASSERT_TRUE(l.isDevicePlugIn());
    ASSERT_EQ(l.HidStart(), 0);

    controller().awakeFromNib();
    settle();
    // Three passes, and the device-added call of the start-up waits once more.
    EXPECT_EQ(waitsOfDeviceThread(5ms), 3);
    EXPECT_EQ(waitsOfDeviceThread(100ms), 4 * 50);
    EXPECT_EQ(waitsOfThisThread(100ms), 0);
    EXPECT_EQ(ui::uiReady.load(), 0);
    EXPECT_EQ(ui::profileLoaded.load(), 0);
    EXPECT_EQ(device.hid().writeCount(), 0u);

    device.unplug();
    replug(device);
    EXPECT_NE(l.HidStart(), 0);
    EXPECT_EQ(ui::uiReady.load(), 1);
    EXPECT_EQ(ui::firstReadoutDone.load(), 1);
    EXPECT_EQ(ui::profileLoaded.load(), 1);
    EXPECT_EQ(ui::fullReadbackRequested.load(), 1);
    EXPECT_EQ(l.VornDelegate(), controllerPointer());
    EXPECT_EQ(ui::editionIndex.load(), 1);
    EXPECT_EQ(controller().lightPanel()->control<QLabel>("Glintmesh")->text(), "Test Board");
    EXPECT_FALSE(controller().lightPanel()->isVisible());   // the first read-out hides the panel
    EXPECT_FALSE(exit.status().has_value());
}

TEST_F(ControllerStartupTest, ADeviceInDriverlessModeIsSwitchedBackSavedResetAndTheProgramEnds)
{
    SimulatedVQ3Device device(usb, 1280);
    // The device reports lens calibration 1, driverless 1, smoothing 6 and anti-IR 3.
    device.setReplyEdit([](const platform::HidReport& c, platform::HidReport& r) {
        if (c[0] == 0xFE && c[1] == 0x00 && c[2] == 0x10) {
            r[4] = 1;
            r[5] = 1;
            r[6] = 6;
            r[8] = 3;
        }
    });
    link();   // started off the interface thread, as the program starts it
    controller().awakeFromNib();
    settle();

    ASSERT_TRUE(exit.status().has_value());
    EXPECT_EQ(*exit.status(), 0);
    const auto writes = device.hid().writes();
    ASSERT_GE(writes.size(), 3u);
    const std::vector<platform::HidReport> last(writes.end() - 3, writes.end());
    EXPECT_EQ(signatures(last), (std::vector<std::vector<int>>{{0xFE, 0x01, 0x10}, {0xFE, 0x01, 0x30}, {0xFE, 0x01, 0xE0}}));
    // Lens calibration 1 and anti-IR 3 as the device reported them, driverless 0, and the
    // smoothing the block holds (the pen profile of this newer model took the edition's 3).
    const auto block = ui::deviceSettingsBlock();
    EXPECT_EQ(block[13], 1);
    EXPECT_EQ(block[19], 3);
    EXPECT_EQ((std::vector<int>{last[0][4], last[0][5], last[0][6], last[0][8]}), (std::vector<int>{1, 0, 3, 3}));
}

TEST_F(ControllerStartupTest, TheFirstReadOutOfANewerDeviceReadsItsNewerRegisters)
{
    // Product id 1280 is a newer model in the test lists: its read-out reads SNR (96) and the
    // main gain (112) already in the first one, before the start-up records the product id.
    SimulatedVQ3Device device(usb, 1280);
    link();   // started off the interface thread, as the program starts it
    controller().awakeFromNib();
    settle();
    ASSERT_EQ(ui::uiReady.load(), 1);
    const auto s = signatures(device.hid().writes());
    const auto firmware = std::vector<int>{0x04, 0x00, 0x00};
    const auto first = std::find(s.begin(), s.end(), firmware);
    ASSERT_NE(first, s.end());
    const auto second = std::find(first + 1, s.end(), firmware);
    const auto snr = std::find(first, s.end(), std::vector<int>{0x03, 96, 0x00});
    const auto main = std::find(first, s.end(), std::vector<int>{0x03, 112, 0x00});
    EXPECT_LT(snr, second);
    EXPECT_LT(main, second);
}

TEST_F(ControllerStartupTest, ASecondStartAfterTheFirstReadOutMakesNoSecondItemAndDoesNotWait)
{
    SimulatedVQ3Device device(usb, 1280);
    link();   // started off the interface thread, as the program starts it
    controller().awakeFromNib();
    settle();
    ASSERT_EQ(ui::firstReadoutDone.load(), 1);
    ASSERT_EQ(ui::uiReady.load(), 1);
    controller().languageWindow()->move(5, 6);
    QPointer<QMenu> menu = statusBar.lastItem()->menu();
    KVLCalibrationCenter* centre = controller().calibrationCenter();
    ASSERT_NE(centre, nullptr);
    clock.clear();

    controller().awakeFromNib();
    settle();
    EXPECT_EQ(statusBar.itemsMade(), 1);
    EXPECT_EQ(waitsOfDeviceThread(5ms), 0);
    EXPECT_EQ(controller().languageWindow()->pos(), QPoint(5, 6));   // not placed again
    EXPECT_NE(statusBar.lastItem()->menu(), menu.data());   // a menu of its own
    EXPECT_NE(controller().calibrationCenter(), centre);   // a new calibration centre
    EXPECT_FALSE(exit.status().has_value());
}

TEST_F(ControllerStartupTest, WindowsArePlacedOnTheChosenScreenInItsCoordinates)
{
    // The main screen and a second one to its right; the windows go on the main one.
    desktop.setScreenFrames({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    controller().awakeFromNib();
    auto& c = controller();
    // Placement rules are y up; Qt's frames y down from the top of the main screen.
    EXPECT_EQ(c.languageWindow()->geometry(), QRect(790, 1080 - 410 - 300, 380, 300));
    EXPECT_EQ(c.infoWindow()->geometry(), QRect(726, 1080 - 455 - 169, 460, 169));
    EXPECT_EQ(c.lightPanel()->geometry(), QRect(660, 340, 600, 400));
    EXPECT_EQ(c.smallWindow()->geometry(), QRect(1840, 1080 - 440 - 200, 80, 200));
    EXPECT_FALSE(c.lightPanel()->isVisible());   // placed, not shown
    ASSERT_NE(c.smallWindow()->windowHandle(), nullptr);
    EXPECT_TRUE(desktopWindows.hint(*c.smallWindow()->windowHandle(), platform::WindowHint::Sticky));
    EXPECT_EQ(platform::WindowStack::shared().level(*c.infoWindow()), platform::WindowLevel::ScreenSaver);
    // Two screens keep the display buttons.
    EXPECT_FALSE(c.lightPanel()->control<QWidget>("mainScreen_s")->isHidden());
    EXPECT_FALSE(c.lightPanel()->control<QWidget>("extendedScreen_s")->isHidden());
    // The link asks for the chosen screen as a plain frame.
    const auto chosen = c.nsreencopy_();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->width, 1920);
    EXPECT_EQ(ui::snapshot().screenCount, 2);
}

TEST(OsVersion, MinorIsTheTextAfterTheFirstThreeCharacters)
{
    struct Case {
        const char* text;
        int major;
        int minor;
    };
    for (const Case& c : {Case{"10.9.5", 10, 9}, Case{"10.10", 10, 10}, Case{"10.12.6", 10, 12},
                          Case{"10.13.6", 10, 13}, Case{"10", 10, 0}, Case{"", 0, 0}}) {
        const OsVersion v = osVersionFromProductVersion(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
    }
}


// A model that offers the automatic calibration (a newer one of hardware variant 3, an older
// one of variant 1 with the panel) shows the "Auto"/"Manual" choice once its read-out arrives,
// though the panel was built before it; Auto and Start run the automatic calibration (its hint,
// popup 10), also after a re-plug.
struct OfferingModel {
    const char* name;
    int pid;
    int fpga;
    int variant;
};

class ControllerCalibrationChoiceTest : public ControllerStartupTest,
                                        public ::testing::WithParamInterface<OfferingModel> {};

TEST_P(ControllerCalibrationChoiceTest, TheChoiceFollowsTheReadOutAndAutoStartsTheAutomaticCalibration)
{
    const OfferingModel& m = GetParam();
    vq.set("pidTypesum", platform::PropertyList::Array{1290, m.pid, 1300});
    vq.set("fpgaVerMain", platform::PropertyList::Array{m.fpga, m.fpga, m.fpga});
    vq.set("TessivaneType", platform::PropertyList::Array{m.variant, m.variant, m.variant});
    vq.set("Projector_with_HDMI3", platform::PropertyList::Array{true, true, true});   // the panel
    writeLists();
    SimulatedVQ3Device device(usb, m.pid);
    device.setFpgaMain(m.fpga);
    link();   // started off the interface thread, as the program starts it
    controller().awakeFromNib();
    settle();
    ASSERT_EQ(ui::uiReady.load(), 1);
    ASSERT_EQ(ui::autoCalibrationOffered.load(), 1);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first arrival" : "after a re-plug");
        LightPanel& panel = *controller().lightPanel();
        auto* choice = panel.control<RadioMatrix>("CalibrationPnambur");
        ASSERT_NE(choice, nullptr);
        EXPECT_TRUE(choice->isVisibleTo(&panel));
        EXPECT_TRUE(panel.control<QWidget>("StartCalibration")->isVisibleTo(&panel));
        choice->selectCellAtRow(0);
        ui::popupCode = 0;
        panel.control<QAbstractButton>("StartCalibration")->click();
        controller().joinCalibrationEntry();
        settle();
        EXPECT_EQ(ui::popupCode.load(), 10);
        controller().offInfoWindow();
        settle();

        link().setDeviceDelegate(controllerPointer());
        device.unplug();
        settle();
        replug(device);
        ASSERT_EQ(ui::uiReady.load(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ControllerCalibrationChoiceTest,
                         ::testing::Values(OfferingModel{"NewerVariant3", 1280, 3, 3},
                                           OfferingModel{"OlderVariant1", 1300, 2, 1}),
                         [](const ::testing::TestParamInfo<OfferingModel>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessivane::testing
