/*
 * Checks where tracking loops get their mouse events: a base source that has none, a scripted
 * list, and the live source fed by Qt. The tests ask by mask and compare what comes back; a
 * request either takes an event or just peeks at it. The shared live source is static state, so
 * the test that creates it also releases it, and its calls depend on their order. The conversion
 * and warp checks run without a gesture, since they call static functions on plain values.
 */
#include "annotation/editor/ZQEventSource.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/editor/ZQScriptedEventSource.h"

#include "platform/foundation/ProgrammingError.h"

#include <QMouseEvent>
#include <QPointingDevice>

#include <gtest/gtest.h>

using namespace quillray;

TEST(ZQEventSource, BaseSourceHasNoEventsAndRefusesDiscard)
{
    ZQEventSource source;
    EXPECT_FALSE(source.nextEventMatchingMask(ZQTrackingEventMask));
    EXPECT_FALSE(source.nextEventMatchingMaskUntilDateInModeDequeue(
        ZQLeftMouseDownMask, 0.75, ZQRunLoopMode::EventTracking, false));
    try {
        source.discardEventsMatchingMaskBeforeEvent(ZQAnyEventMask, ZQEvent{});
        // FAIL returns from the test, so a discard that doesn't throw ends here and the handler's
        // checks run only for a real exception.
        FAIL() << "discard on the base source must fail";
    } catch (const platform::ProgrammingError& e) {
        EXPECT_EQ(e.message(), "Subclass should implement this method");
        EXPECT_EQ(e.sourceFile(), "ZQEventSource");
    }
}

TEST(ZQEventSource, DrySourceEndsTrackingWithMouseUpAtLastPosition)
{
    ZQEventSource source;
    const ZQEvent last = ZQEvent::make(ZQEventType::LeftMouseDragged, QPointF(12, 34), ZQShiftKeyMask);
    // With nothing to hand out, the source makes the release itself from the last event: same
    // position (12, 34), same flags, a higher serial, and marked synthetic. A loop waiting for an
    // up therefore ends even when input runs out.
    const ZQEvent up = source.nextTrackingEvent(ZQTrackingEventMask, last);
    EXPECT_EQ(up.type, ZQEventType::LeftMouseUp);
    EXPECT_EQ(up.locationInWindow, QPointF(12, 34));
    EXPECT_EQ(up.modifierFlags, ZQShiftKeyMask);
    EXPECT_TRUE(up.synthetic);
    EXPECT_GT(up.serial, last.serial);
}

TEST(ZQEventSource, ScriptedSourceTakesFirstOfMaskAndPeekLeavesIt)
{
    ZQScriptedEventSource source;
    source.down(1, 1);
    source.drag(2, 2);
    source.up(3, 3);
    // The press stays listed while a drag loop asks for drags and ups.
    auto e = source.nextEventMatchingMask(ZQTrackingEventMask);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, ZQEventType::LeftMouseDragged);
    auto peek = source.nextEventMatchingMaskUntilDateInModeDequeue(ZQLeftMouseDownMask, 0.75,
                                                                   ZQRunLoopMode::EventTracking, false);
    ASSERT_TRUE(peek);
    EXPECT_EQ(peek->type, ZQEventType::LeftMouseDown);
    // The press and the release are left: the drag was taken and the peek took nothing.
    EXPECT_EQ(source.remaining().size(), 2u);
    EXPECT_EQ(source.nextEventMatchingMask(ZQTrackingEventMask)->type, ZQEventType::LeftMouseUp);
    EXPECT_FALSE(source.nextEventMatchingMask(ZQTrackingEventMask));
    ASSERT_EQ(source.requests().size(), 4u);
    // Requests are logged in order: 0 took the drag, 1 was the peek, 2 took the release, and 3
    // found only the press, which the tracking mask doesn't cover.
    EXPECT_FALSE(source.requests()[1].dequeue);
    EXPECT_FALSE(source.requests()[3].answered);
}

TEST(ZQMouseEventSource, SharedInstanceLivesUntilReleased)
{
    ZQMouseEventSource::releaseShareZQMouseEventSource(); // none: nothing happens
    EXPECT_EQ(ZQMouseEventSource::existingSharedSource(), nullptr);
    auto a = ZQMouseEventSource::sharedZQMouseEventSource();
    EXPECT_EQ(a, ZQMouseEventSource::sharedZQMouseEventSource());
    ZQMouseEventSource::releaseShareZQMouseEventSource();
    auto b = ZQMouseEventSource::sharedZQMouseEventSource();
    // The first instance is still owned by a, so its address can't be reused and unequal pointers
    // prove that a new one was made.
    EXPECT_NE(a.get(), b.get());
    ZQMouseEventSource::releaseShareZQMouseEventSource();
    ZQMouseEventSource::releaseShareZQMouseEventSource();
    EXPECT_EQ(ZQMouseEventSource::existingSharedSource(), nullptr);
}

TEST(ZQMouseEventSource, WarpTakesGlobalYDownPointsAsTheyStand)
{
    // Qt's global coordinates are y-down like the desktop's, so no flip is needed:
    // (100, 100) stays (100, 100) on a screen of any height.
    EXPECT_EQ(ZQMouseEventSource::warpTarget({100, 100}), QPoint(100, 100));
    // Rounded to the nearest whole point: cutting off the fraction would give 10 for 10.6, and
    // rounding down would give -1 for -0.4.
    EXPECT_EQ(ZQMouseEventSource::warpTarget({10.6f, -0.4f}), QPoint(11, 0));
}

TEST(ZQMouseEventSource, WithoutWindowTheSourceAnswersNoEvent)
{
    ZQMouseEventSource source;
    source.beginGesture(nullptr);
    EXPECT_FALSE(source.nextEventMatchingMask(ZQTrackingEventMask));
    source.endGesture();
    EXPECT_FALSE(source.isTrackingGesture());
}

TEST(ZQMouseEventSource, QtMouseEventsMapToClassicEvents)
{
    const auto* mouse = QPointingDevice::primaryPointingDevice();
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        std::optional<ZQEventType> expected;
        int clicks;
        std::uint32_t flagsOut;
    };
    // A move reports no changed button, so the buttons held decide: left held is a drag, none held
    // is a plain move. A double click becomes a press with click count 2, Control maps to the
    // command flag, and a middle press gives no event.
    const Case cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier,
         ZQEventType::LeftMouseDown, 1, ZQShiftKeyMask},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier,
         ZQEventType::LeftMouseDown, 2, ZQCommandKeyMask},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::AltModifier,
         ZQEventType::LeftMouseDragged, 1, ZQOptionKeyMask},
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {}, ZQEventType::MouseMoved, 1, 0},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {},
         ZQEventType::LeftMouseUp, 1, 0},
        {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {}, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        // The global position differs from the local one by 100 in x and y, so taking it by
        // mistake would fail the (5, 6) check.
        QMouseEvent qe(c.type, QPointF(5, 6), QPointF(5, 6), QPointF(105, 106), c.button, c.buttons,
                       c.modifiers, Qt::MouseEventNotSynthesized, mouse);
        const auto e = ZQMouseEventSource::eventFromQt(&qe);
        // Both sides must agree on having a value before either optional is dereferenced below.
        ASSERT_EQ(e.has_value(), c.expected.has_value()) << int(c.type);
        if (!e)
            continue;
        EXPECT_EQ(e->type, *c.expected);
        EXPECT_EQ(e->clickCount, c.clicks);
        EXPECT_EQ(e->modifierFlags, c.flagsOut);
        EXPECT_EQ(e->locationInWindow, QPointF(5, 6));
    }
}

TEST(ZQEventSourceHolder, KeepsItsSourceAgainstNull)
{
    ZQEventSourceHolder tool;
    auto a = std::make_shared<ZQScriptedEventSource>();
    tool.setEventSource(a);
    tool.setEventSource(nullptr);
    EXPECT_EQ(tool.eventSource(), a);
    tool.setEventSource(a);
    EXPECT_EQ(tool.eventSource(), a);
    // One owner is the local variable, the other the holder; setting the same source twice adds no
    // third.
    EXPECT_EQ(a.use_count(), 2);
}
