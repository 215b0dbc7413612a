// The screen geometry the decoder maps touches with: following the controller's screen,
// keeping its values without one, every screen layout, and the thread across a pause.
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/setup/device/LinkTestSupport.h"

#include "platform/testing/RecordingEventPoster.h"

#include <functional>

namespace tessivane::testing {
namespace {

// Stands in for the controller that supplies the screen. The geometry thread asks for the frame
// while the test thread changes it, so both sides take the mutex. An empty optional means that the
// controller has no screen to offer.
class ScreenController final : public EventGeneratorVQ3DeviceCallbackProtocol {
public:
    std::optional<link::ScreenFrame> nsreencopy_() override
    {
        std::lock_guard lock(mutex);
        return screen;
    }
    void choose(std::optional<link::ScreenFrame> s)
    {
        std::lock_guard lock(mutex);
        screen = s;
    }
    std::mutex mutex;
    std::optional<link::ScreenFrame> screen;
};

// Polls in real time, since the geometry thread runs on its own: up to 400 waits of 5 ms, about 2
// seconds, then one last check after the final wait.
bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 400; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// Builds an encoded one-finger report in device coordinates. They are cast to 16 bits unsigned,
// and the tests use 0 to 32767 as the full range of an axis.
platform::HidReport touchAt(int x, int y)
{
    return TouchReport::of(TouchReport::kTouchKind,
                           {{0, TouchReport::kTouching, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)}})
        .encode();
}

class ScreenGeometryTest : public LinkEnvironment {
protected:
    ScreenGeometryTest() : usePoster_(poster) {}
    // Decodes a report directly with the geometry currently held, without the points thread, so
    // the result depends only on the last refresh.
    TouchPoint decodeAt(int x, int y)
    {
        const auto r = touchAt(x, y);
        return l.pointFromHIDEvent(r.data(), r.size()).point;
    }
    platform::testing::RecordingEventPoster poster;
    // Declared before the link object and therefore destroyed after it, so the link never outlives
    // the controller it was handed without ownership.
    ScreenController controller;
    EventGeneratorVQ3 l;

private:
    platform::Services::Override<platform::EventPoster> usePoster_;
};

TEST_F(ScreenGeometryTest, FollowsTheControllersScreenAndKeepsItsValuesWithoutOne)
{
    link::setSelectedScreen({0, 0, 1920, 1080, true});
    l.refreshScreenGeometry();
    EXPECT_DOUBLE_EQ(l.touchGeometry().scaleX, 1920 / 32767.0);
    EXPECT_DOUBLE_EQ(l.touchGeometry().scaleY, 1080 / 32767.0);
    EXPECT_EQ(l.selectedScreenSize(), (TouchPoint{1920, 1080}));
    EXPECT_EQ(l.screenResolution(), (TouchPoint{1920, 1080}));

    // The selected screen is still 1920 x 1080 at this point. The expectations below hold only if
    // the frame from the controller takes precedence over it.
    controller.choose(link::ScreenFrame{1920, 312, 1280, 768, true});
    l.setDeviceDelegate(unowned(controller));
    l.refreshScreenGeometry();
    EXPECT_EQ(l.touchGeometry(), TouchGeometry::forFrame(1920, 312, 1280, 768));
    EXPECT_EQ(l.screenResolution(), (TouchPoint{1280, 768}));

    // No screen from the controller and none selected: everything stays.
    controller.choose(std::nullopt);
    // An empty frame counts as no selection, so neither source has a screen and the refresh must
    // leave the previous geometry alone.
    link::setSelectedScreen({});
    l.refreshScreenGeometry();
    EXPECT_EQ(l.touchGeometry(), TouchGeometry::forFrame(1920, 312, 1280, 768));
    EXPECT_EQ(l.selectedScreenSize(), (TouchPoint{1280, 768}));
    l.setDeviceDelegate(nullptr);
}

TEST_F(ScreenGeometryTest, TouchesLandOnTheSelectedScreenInEveryLayout)
{
    // The main screen is 1920 x 1080 at (0, 0); the selected one is listed with its frame.
    struct Case {
        const char* layout;
        link::ScreenFrame screen;
        // The expected corners are the frame's origin and its origin plus size, not size minus
        // one. For the bottom-aligned screen, x = 1920 + 32767 * 1280 / 32767 = 3200 and y = 312 +
        // 768 = 1080.
        TouchPoint topLeft, bottomRight;
    } cases[] = {
        {"main screen", {0, 0, 1920, 1080, true}, {0, 0}, {1920, 1080}},
        {"stacked below, taller", {0, 1080, 1280, 1200, true}, {0, 1080}, {1280, 2280}},
        {"beside, bottom-aligned, shorter", {1920, 312, 1280, 768, true}, {1920, 312}, {3200, 1080}},
        {"beside, top-aligned, shorter", {1920, 0, 1280, 768, true}, {1920, 0}, {3200, 768}},
        {"left of the main screen", {-1280, 0, 1280, 1024, true}, {-1280, 0}, {0, 1024}},
    };
    for (const auto& c : cases) {
        link::setSelectedScreen(c.screen);
        l.refreshScreenGeometry();
        EXPECT_EQ(decodeAt(0, 0), c.topLeft) << c.layout;
        EXPECT_EQ(decodeAt(32767, 32767), c.bottomRight) << c.layout;
    }
}

TEST_F(ScreenGeometryTest, TheThreadFollowsTheScreenAndRunsAgainAfterAPause)
{
    controller.choose(link::ScreenFrame{0, 0, 1920, 1080, true});
    l.setDeviceDelegate(unowned(controller));
    // From here the geometry is refreshed in the background, so the test no longer calls the
    // refresh itself and has to wait for each change to appear.
    l.setUpPointQueue();
    ASSERT_TRUE(l.screenGeometryRunning());
    ASSERT_TRUE(eventually([&] { return l.touchGeometry().width == 1920; }));

    controller.choose(link::ScreenFrame{1920, 0, 1280, 1024, true});
    EXPECT_TRUE(eventually([&] { return l.touchGeometry().left == 1920; }));

    // The newer models' automatic calibration holds the geometry; a link start (or the end of
    // the calibration) lets it follow the screen again.
    l.pauseScreenGeometry();
    // Gives a refresh already under way time to finish before the screen changes; otherwise it
    // could still pick up the new frame and upset the check below.
    std::this_thread::sleep_for(100ms);
    controller.choose(link::ScreenFrame{0, 1080, 800, 600, true});
    // Leaves time for a thread that wrongly kept running to show itself: it would move left from
    // 1920 to 0.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(l.touchGeometry().left, 1920);
    EXPECT_FALSE(l.screenGeometryRunning());
    l.startHIDMode();   // no device here: the start fails, the geometry resumes all the same
    EXPECT_TRUE(l.screenGeometryRunning());
    EXPECT_TRUE(eventually([&] { return l.touchGeometry().top == 1080; }));
    // The threads stop before the controller is detached, so no background refresh is running
    // while the delegate is cleared.
    l.stopLinkThreads();
    l.setDeviceDelegate(nullptr);
}

} // namespace
} // namespace tessivane::testing
