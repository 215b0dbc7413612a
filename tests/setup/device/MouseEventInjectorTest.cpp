// Posted mouse events: the event fields per operation, the single-finger long press, the
// several-finger long press, silencing and the release of a lifted finger.
#include "setup/device/MouseEventInjector.h"
#include "setup/device/TouchDecoder.h"

#include "platform/foundation/Services.h"
#include "platform/testing/RecordingEventPoster.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivane::testing {
namespace {

using platform::MouseEvent;
using platform::MouseEventType;
using T = MouseEventType;

class MouseEventInjectorTest : public ::testing::Test {
protected:
    MouseEventInjectorTest() : usePoster_(poster) {}
    std::vector<T> types() const { return poster.mouseEventTypes(); }

    platform::testing::RecordingEventPoster poster;
    MouseEventInjector mouse;

private:
    platform::Services::Override<platform::EventPoster> usePoster_;
};

TEST_F(MouseEventInjectorTest, EventFieldsPerOperation)
{
    mouse.postLMouseDown(10.9, 20.9);
    mouse.postLMouseDrag(-10.9, 5);
    mouse.postLMouseUp(40000, 1);
    mouse.postRMouseDown(1, 2);
    mouse.postRMouseUp(1, 2);
    mouse.mulitiMouseType(3, 4, 0, 1, 1);
    const std::vector<MouseEvent> expected = {
        {T::LeftDown, {10, 20}, 1, 1, 255},   {T::LeftDragged, {-10, 5}, 1, 1, 255},
        {T::LeftUp, {-25536, 1}, 1, 0, 128},  {T::RightDown, {1, 2}, 1, 1, 128},
        {T::RightUp, {1, 2}, 1, 0, 128},      {T::LeftDown, {3, 4}, 0, 0, 0},
    };
    EXPECT_EQ(poster.mouseEvents(), expected);
}

TEST_F(MouseEventInjectorTest, SilencedOperationsAndMissingConnection)
{
    mouse.SetmouseTest(1);
    mouse.postLMouseDown(1, 1);
    mouse.postLMouseDrag(1, 1);
    mouse.postRMouseDown(1, 1);
    mouse.postRMouseUp(1, 1);
    mouse.postMousetest(1, 1);
    mouse.postLMouseUp(1, 1);
    mouse.mulitiMouseType(5, 5, 0, 1, 1);
    EXPECT_EQ(types(), (std::vector<T>{T::LeftUp, T::LeftDown}));
    EXPECT_EQ(mouse.postLMouseClick(), 0);

    // Without a connection the machine still advances.
    mouse.SetmouseTest(0);
    poster.clear();
    poster.setConnected(false);
    mouse.postMousetest(100, 100);
    EXPECT_EQ(mouse.postLMouseClick(), MouseEventInjector::kLeftHeld);
    mouse.takeSampleReset();   // what the ups above asked for
    mouse.postLMouseUp(100, 100);
    EXPECT_EQ(mouse.postLMouseClick(), 0);
    EXPECT_TRUE(mouse.takeSampleReset());   // the up restarts the samples all the same
    EXPECT_FALSE(mouse.takeSampleReset());
    EXPECT_EQ(poster.count(), 0u);
}

TEST_F(MouseEventInjectorTest, LongPressTurnsIntoARightClick)
{
    for (int n = 0; n < 194; ++n)
        mouse.postMousetest(500 + (n % 7), 300);   // within 6 pixels of the down
    std::vector<T> expected{T::LeftDown};
    expected.insert(expected.end(), 191, T::LeftDragged);
    expected.insert(expected.end(), {T::LeftUp, T::RightDown, T::RightDown, T::RightUp});
    EXPECT_EQ(types(), expected);
    EXPECT_EQ(mouse.postLMouseClick(), MouseEventInjector::kRightClicked);
    // Still down: nothing more until the release, which ends with a left up.
    mouse.postMousetest(500, 300);
    EXPECT_EQ(poster.count(), 196u);
    EXPECT_TRUE(mouse.releaseLiftedFinger(500, 300));
    EXPECT_EQ(types().back(), T::LeftUp);
    EXPECT_EQ(mouse.postLMouseClick(), 0);
}

TEST_F(MouseEventInjectorTest, WanderingRestartsTheCountFromTheSameAnchor)
{
    mouse.postMousetest(100, 100);
    for (int n = 0; n < 100; ++n)
        mouse.postMousetest(106, 94);   // bounds included
    EXPECT_EQ(mouse.holdCount(), 101);
    mouse.postMousetest(107, 100);
    EXPECT_EQ(mouse.holdCount(), 0);
    for (int n = 0; n < 191; ++n)
        mouse.postMousetest(100, 100);
    EXPECT_EQ(mouse.holdCount(), 191);
    EXPECT_EQ(types().back(), T::LeftDragged);
    mouse.postMousetest(100, 100);   // 192 after the restart
    mouse.postMousetest(100, 100);
    EXPECT_EQ(mouse.postLMouseClick(), MouseEventInjector::kRightHeld);
}

TEST_F(MouseEventInjectorTest, LiftingRightAfterTheLongPressReleasesTheRightButton)
{
    for (int n = 0; n < 193; ++n)
        mouse.postMousetest(50, 50);
    ASSERT_EQ(mouse.postLMouseClick(), MouseEventInjector::kRightHeld);
    ASSERT_EQ(types().back(), T::RightDown);
    mouse.SetmouseTest(1);   // even while events are silenced
    EXPECT_TRUE(mouse.releaseLiftedFinger(50, 50));
    EXPECT_EQ(poster.mouseEvents().back(), (MouseEvent{T::RightUp, {50, 50}, 1, 0, 128}));
    EXPECT_EQ(mouse.postLMouseClick(), 0);
    // The next touch is an ordinary left down.
    mouse.SetmouseTest(0);
    mouse.postMousetest(60, 60);
    EXPECT_EQ(types().back(), T::LeftDown);
    EXPECT_FALSE(MouseEventInjector().releaseLiftedFinger(0, 0));
}

TEST_F(MouseEventInjectorTest, SeveralFingerLongPress)
{
    struct Case {
        int count, id;
        double x;
        bool fires;
    } cases[] = {{1, 0, 400, true}, {2, 0, 400, false}, {1, 1, 400, false}, {1, 0, 0, false}};
    for (const auto& c : cases) {
        poster.clear();
        MouseEventInjector m;
        m.mulitiMouseType(c.x, 300, c.id, 1, c.count);
        for (int n = 0; n < 201; ++n)
            m.mulitiMouseType(c.x + 30, 330, c.id, 2, c.count);   // bounds included
        const auto t = types();
        const std::vector<T> tail(t.end() - 3, t.end());
        if (c.fires) {
            EXPECT_EQ(t.size(), 204u);   // the 201st counted call posts the click, not its drag
            EXPECT_EQ(tail, (std::vector<T>{T::LeftUp, T::RightDown, T::RightUp}));
            EXPECT_EQ(m.multiHoldCount(), 0);
        } else {
            EXPECT_EQ(t.size(), 202u) << c.count << " " << c.id << " " << c.x;
            EXPECT_EQ(t.back(), T::LeftDragged);
        }
    }
    // A release posts a left up and clears the anchor.
    poster.clear();
    mouse.mulitiMouseType(10, 10, 0, 1, 1);
    mouse.mulitiMouseType(10, 10, 0, 0, 1);
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown, T::LeftUp}));
    EXPECT_EQ(mouse.multiHoldCount(), 0);
}

} // namespace
} // namespace tessivane::testing
