// The monitor on virtual time: the link's status code taken once and cleared, the popup
// time-out and the gain-table popup that never times out; the display step on the main
// thread: a second screen, a fourth one, and the return to one screen.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/InfoWindow.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/ScreenCoordinates.h"
#include "platform/desktop/WindowStack.h"
#include "platform/testing/VirtualClock.h"

namespace tessivane::testing {
namespace {

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

class ControllerMonitorTest : public ControllerEnvironment {
protected:
    ControllerMonitorTest() : useClock_(time), useSleeper_(time)
    {
        EventGeneratorVQ3::sharedEventGeneratorVQ3();   // made on the main thread, without a device
        controller().makeWindows();
    }
    // The monitor sleeps on virtual time: it is run to its end before the link goes.
    void TearDown() override
    {
        ui::monitorStopFlag = 1;
        while (controller().monitorRunning())
            if (time.waitForSleepers(1, 50ms))
                time.advance(time.nextDeadline() - time.now());
        ControllerEnvironment::TearDown();
    }

    // The monitor's next sleeps, each run to its end; only the monitor sleeps here.
    std::vector<us> nextSleeps(int count)
    {
        std::vector<us> sleeps;
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(time.waitForSleepers(1));
            const us d = time.nextDeadline() - time.now();
            time.advance(d);
            sleeps.push_back(d);
        }
        return sleeps;
    }
    // Runs the monitor until virtual time reaches t (the sleep under way at t is left asleep).
    void runUntil(us t)
    {
        while (time.now() < t) {
            ASSERT_TRUE(time.waitForSleepers(1));
            time.advance(std::min(time.nextDeadline(), t) - time.now());
        }
    }

    platform::testing::VirtualClock time;

private:
    platform::Services::Override<platform::Clock> useClock_;
    platform::Services::Override<platform::Sleeper> useSleeper_;
};

TEST_F(ControllerMonitorTest, ALinkCodeIsTakenOnceAndCleared)
{
    link::transport.linkInfoCode = 24;
    controller().startMonitor();
    // The record's wait, 5 ms, the time-out step, 5 ms; then passes without a code.
    EXPECT_EQ(nextSleeps(6), (std::vector<us>{224'700us, 5'000us, 3'146'400us, 5'000us, 224'700us, 224'700us}));
    EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
    EXPECT_EQ(ui::uiReady.load(), 0);   // no popup count was up
}

TEST_F(ControllerMonitorTest, AProcessingPopupTimesOutAfterAboutSixPointSevenSecondsAndStaysUp)
{
    platform::WindowStack::shared().orderFront(*controller().infoWindow());
    ui::popupCode = 201;
    ui::processingPopupCount = 1;
    controller().startMonitor();
    runUntil(6'700ms);
    EXPECT_EQ(ui::processingPopupCount.load(), 1);
    EXPECT_EQ(ui::popupCode.load(), 201);
    runUntil(6'800ms);
    EXPECT_EQ(ui::processingPopupCount.load(), 0);
    EXPECT_EQ(ui::popupCode.load(), 0);
    EXPECT_EQ(ui::uiReady.load(), 1);
    mainThread.runPending();
    EXPECT_TRUE(controller().infoWindow()->isVisible());
}

TEST_F(ControllerMonitorTest, TheGainTableUploadPopupNeverTimesOut)
{
    ui::popupCode = 21;
    ui::processingPopupCount = 1;
    controller().startMonitor();
    const auto sleeps = nextSleeps(200);   // about 36 s of passes
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 3'146'400us), 0);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 134'800us), 100);
    EXPECT_EQ(ui::processingPopupCount.load(), 1);
    EXPECT_EQ(ui::popupCode.load(), 21);
}

TEST_F(ControllerMonitorTest, TheRestartWaitsForTheAutomaticFormAndTheProfileThenStartsTheMonitor)
{
    ui::monitorStopFlag = 1;
    ui::popupCode = 11;
    link::points.pointsThreadMode = link::PointsMode::TouchAreaView;   // an automatic form runs
    controller().startTouchUVCadj();
    EXPECT_EQ(nextSleeps(3), (std::vector<us>{449'500us, 53'400us, 53'400us}));
    ASSERT_TRUE(time.waitForSleepers(1));   // the third poll has read the mode
    link::points.pointsThreadMode = link::PointsMode::Touches;
    EXPECT_EQ(nextSleeps(3), (std::vector<us>{53'400us, 5'300us, 5'300us}));   // now the profile
    EXPECT_FALSE(controller().monitorRunning());
    ASSERT_TRUE(time.waitForSleepers(1));
    ui::profileLoaded = 1;
    nextSleeps(1);
    // The restart thread has cleared the popup and the flag and started the monitor, which
    // now sleeps on its first pass.
    EXPECT_EQ(nextSleeps(1), (std::vector<us>{224'700us}));
    EXPECT_TRUE(controller().monitorRunning());
    EXPECT_EQ(ui::popupCode.load(), 0);
    EXPECT_EQ(ui::monitorStopFlag.load(), 0);
}

TEST_F(ControllerMonitorTest, ASecondScreenWithExtendedRunsTheDisplaySwitchOnce)
{
    defaults.set("Extended", 1);
    controller().startMonitor();
    const QRect main(0, 0, 1920, 1080), second(1920, 0, 1280, 1024);
    desktop.setScreenFrames({main, second});
    for (int pass = 0; pass < 3; ++pass)
        controller().followDisplays();
    EXPECT_EQ(loggedLines(QuillrayVQ3Controller::kToExtendedDisplay), 1);
    EXPECT_EQ(loggedLines(QuillrayVQ3Controller::kToBuiltInDisplay), 0);
    const auto t = ui::snapshot();
    EXPECT_EQ(t.screenCount, 2);
    EXPECT_EQ(t.screenTable[1], platform::ScreenCoordinates(main).fromQt(second));
    EXPECT_EQ(ui::handledScreenCount.load(), 2);

    // Back to one screen: the windows go to the built-in display, once.
    desktop.setScreenFrames({QRect(0, 0, 1600, 900)});
    for (int pass = 0; pass < 3; ++pass)
        controller().followDisplays();
    EXPECT_EQ(loggedLines(QuillrayVQ3Controller::kToBuiltInDisplay), 1);
    EXPECT_EQ(ui::snapshot().screenCount, 1);
    EXPECT_EQ(ui::snapshot().uiScreen, QRect(0, 0, 1600, 900));
}

TEST_F(ControllerMonitorTest, AFourthScreenIsNotStored)
{
    controller().startMonitor();
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024),
                                        QRect(3200, 0, 800, 600), QRect(4000, 0, 640, 480)};
    desktop.setScreenFrames(screens);
    controller().followDisplays();
    const auto t = ui::snapshot();
    const platform::ScreenCoordinates coords(screens[0]);
    EXPECT_EQ(t.screenTable[2], coords.fromQt(screens[2]));
    EXPECT_EQ(t.screenTable.size(), 3u);
    EXPECT_EQ(loggedLines(QuillrayVQ3Controller::kToBuiltInDisplay), 1);   // "Extended" is 0
    EXPECT_EQ(t.screenList.size(), 4u);
}

TEST_F(ControllerMonitorTest, TheDisplayStepRestsWhileTheMonitorIsStopped)
{
    desktop.setScreenFrames({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    controller().followDisplays();
    EXPECT_EQ(ui::snapshot().screenCount, 1);   // as the class initialiser found them
    EXPECT_EQ(loggedLines(QuillrayVQ3Controller::kToBuiltInDisplay) + loggedLines(QuillrayVQ3Controller::kToExtendedDisplay), 0);
}

} // namespace
} // namespace tessivane::testing
