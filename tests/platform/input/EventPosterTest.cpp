/*
 * Checks how input events are narrowed to 16-bit coordinates, recorded, and refused when there is
 * nowhere to send them. The recorder tests install a recording poster through Services or call it
 * directly, then compare what it kept with what was posted, including from two threads at once.
 * The last test takes the display away from the process, builds the default poster and reads the
 * captured log, so it must put the environment back afterwards.
 */
#include "platform/foundation/Services.h"
#include "platform/input/EventPoster.h"
#include "platform/testing/RecordingEventPoster.h"
#include "platform/testing/TestingBackends.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>

using platform::EventLocation;
using platform::KeyEvent;
using platform::MouseEvent;
using platform::MouseEventType;
using platform::PostedKey;

TEST(EventLocation, TruncatesTowardZeroAndKeepsTheLow16Bits)
{
    struct Case {
        double in;
        int out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The fraction is dropped first, then the value wraps modulo 65536: 40000 - 65536 = -25536,
    // and 65543.2 becomes 65543, whose low 16 bits are 7. NaN, infinities and 1e300 need their own
    // path to 0, because converting a double to an integer type that cannot hold it is undefined
    // in C++.
    for (const Case& c : {Case{10.9, 10}, Case{20.9, 20}, Case{-10.9, -10}, Case{-0.5, 0}, Case{32767.9, 32767},
                          Case{32768, -32768}, Case{40000, -25536}, Case{-40000, 25536}, Case{65536 + 7.2, 7},
                          Case{-32769, 32767}, Case{1e300, 0}, Case{nan, 0}, Case{inf, 0}, Case{-inf, 0}}) {
        EXPECT_EQ(EventLocation::wrap16(c.in), c.out) << c.in;
    }
    EXPECT_EQ(EventLocation::fromPoint(10.9, 20.9), (EventLocation{10, 20}));
    EXPECT_EQ(EventLocation::fromPoint(-10.9, 5), (EventLocation{-10, 5}));
}

TEST(RecordingEventPoster, KeepsEveryEventWithItsFieldsInOrder)
{
    platform::testing::RecordingEventPoster recorder;
    // The recorder is declared before the override, so it is destroyed after it and outlives its
    // registration. The poster is looked up only once the override is in place.
    platform::Services::Override<platform::EventPoster> use(recorder);
    auto& poster = platform::Services::get<platform::EventPoster>();

    const MouseEvent down{MouseEventType::LeftDown, {10, 20}, 1, 1, 255};
    const MouseEvent drag{MouseEventType::LeftDragged, {11, -3}, 1, 1, 255};
    const MouseEvent up{MouseEventType::LeftUp, {11, -3}, 0, 0, 0};
    EXPECT_TRUE(poster.postMouseEvent(down));
    EXPECT_TRUE(poster.postKeyEvent(PostedKey::PageDown, true));
    EXPECT_TRUE(poster.postMouseEvent(drag));
    EXPECT_TRUE(poster.postKeyEvent(PostedKey::PageDown, false));
    EXPECT_TRUE(poster.postMouseEvent(up));

    EXPECT_EQ(recorder.mouseEvents(), (std::vector<MouseEvent>{down, drag, up}));
    EXPECT_EQ(recorder.keyEvents(), (std::vector<KeyEvent>{{PostedKey::PageDown, true}, {PostedKey::PageDown, false}}));
    ASSERT_EQ(recorder.count(), 5u);
    // The combined list keeps mouse and key events in one sequence. Index 1 is the key press
    // posted between down and drag, an order the two separate lists cannot show.
    EXPECT_EQ(std::get<KeyEvent>(recorder.events()[1]), (KeyEvent{PostedKey::PageDown, true}));
    EXPECT_EQ(recorder.mouseEventTypes(),
              (std::vector<MouseEventType>{MouseEventType::LeftDown, MouseEventType::LeftDragged, MouseEventType::LeftUp}));

    // While disconnected, posts answer false and are not stored, so the count stays at 5; the
    // earlier events remain until clear().
    recorder.setConnected(false);
    EXPECT_FALSE(poster.isConnected());
    EXPECT_FALSE(poster.postMouseEvent(down));
    EXPECT_FALSE(poster.postKeyEvent(PostedKey::PageUp, true));
    EXPECT_EQ(recorder.count(), 5u);
    recorder.clear();
    EXPECT_EQ(recorder.count(), 0u);
}

TEST(RecordingEventPoster, TakesEventsFromSeveralThreads)
{
    platform::testing::RecordingEventPoster recorder;
    auto post = [&recorder](std::int16_t x) {
        for (int i = 0; i < 1000; ++i)
            recorder.postMouseEvent({MouseEventType::LeftDragged, {x, 0}, 1, 1, 255});
    };
    // Each thread tags its events with its own x. A total of 2000 with 1000 ones shows that no
    // event was lost or had its tag overwritten; both joins must come before the reading.
    std::thread a(post, 1), b(post, 2);
    a.join();
    b.join();
    int ones = 0;
    for (const MouseEvent& e : recorder.mouseEvents())
        ones += e.location.x == 1;
    EXPECT_EQ(recorder.count(), 2000u);
    EXPECT_EQ(ones, 1000);
}

// The machines that run the tests have no /dev/uinput; with no X display either, the default
// poster posts nothing and says why once.
TEST(EventPosterDefault, WithoutUinputOrDisplayReportsOneClearError)
{
    if (::access("/dev/uinput", W_OK) == 0)
        GTEST_SKIP() << "/dev/uinput is writable here";
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // after unsetenv.
    std::optional<std::string> display;
    if (const char* d = std::getenv("DISPLAY"))
        display = d;
    unsetenv("DISPLAY");
    platform::testing::CapturingLogSink sink;
    {
        // The override lasts only for this block. The poster is declared after it and so is
        // destroyed first, while the sink is still installed.
        platform::Services::Override<platform::LogSink> useSink(sink);
        auto poster = platform::EventPoster::makeDefault();
        EXPECT_EQ(poster->backendName(), "none");
        EXPECT_FALSE(poster->isConnected());
        EXPECT_FALSE(poster->postMouseEvent({MouseEventType::LeftDown, {1, 1}, 1, 1, 255}));
        EXPECT_FALSE(poster->postKeyEvent(PostedKey::PageUp, true));
    }
    // DISPLAY is restored only if it was set, so later tests in this process find the environment
    // unchanged.
    if (display)
        setenv("DISPLAY", display->c_str(), 1);
    // Two refused posts add no lines of their own: the single error names both missing routes.
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0].level, platform::LogLevel::Error);
    EXPECT_NE(sink.lines()[0].text.find("/dev/uinput"), std::string::npos);
    EXPECT_NE(sink.lines()[0].text.find("X display"), std::string::npos);
}
