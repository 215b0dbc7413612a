// The live mouse source on a real (offscreen) window: events given to the view's window
// reach the tracking loop, other input waits until the gesture has ended.
//
// A mouse event is built just before it is delivered, as the window system's are: Qt 6 mouse
// events share their scene and global positions with the device's current point, so one
// built early and left in the queue takes the position of any event built after it.
#include "annotation/editor/ZQMouseEventSource.h"

#include "tests/annotation/editor/EditorTestSupport.h"
#include "tests/annotation/editor/PenTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quillray;
using platform::Point;

namespace {

// Delivery is synchronous: sendEvent returns once the window has handled the event, so it can live
// on the stack. The target is the window itself, which makes the local and the scene position the
// same.
void sendMouse(QWindow* window, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(window, &event);
}

// The pen delegate, noting when each stroke was finished (its tail over).
struct TimedPenDelegate : editortest::PenDelegate {
    QElapsedTimer clock;
    // Milliseconds on the clock above, one entry for each finished stroke, so they can be compared
    // with times a test takes from the same clock.
    std::vector<qint64> finishedAt;
    TimedPenDelegate() { clock.start(); }
    void freehandToolDidCreateGraphicInEditor(ZQCanvasEditorTool& tool, ZQGraphic& g, ZQCanvasEditor& e) override
    {
        finishedAt.push_back(clock.elapsed());
        PenDelegate::freehandToolDidCreateGraphicInEditor(tool, g, e);
    }
};

// Ends a tracking loop still waiting after 10 s: a lost event fails the test instead of
// hanging it.
struct TrackingWatchdog {
    QTimer timer;
    TrackingWatchdog()
    {
        // The timer repeats and counts from the fixture's construction, not from the start of a
        // gesture. It fires because the tracking loop keeps handling timers while it waits.
        timer.setInterval(10000);
        QObject::connect(&timer, &QTimer::timeout, [] {
            // Looks up the shared source without creating one, so the watchdog can't bring an
            // instance into being after its release.
            ZQMouseEventSource* source = ZQMouseEventSource::existingSharedSource();
            if (source && source->isTrackingGesture()) {
                ADD_FAILURE() << "a tracking loop waited 10 s for input that never came";
                source->cancelTracking();
            }
        });
        timer.start();
    }
};

struct LiveFixture : ::testing::Test {
    // Declared so that each object outlives what holds a raw pointer to it: the tool calls
    // its pen delegate when it goes (the editor's delegate keeps the tool), and the editor
    // holds its delegate.
    editortest::TestPage p;
    TimedPenDelegate pen;
    editortest::TestDelegate delegate;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    std::shared_ptr<ZQFreehandCreationTool> tool = std::make_shared<ZQFreehandCreationTool>();
    QWindow* window = nullptr;
    TrackingWatchdog watchdog;

    LiveFixture()
    {
        tool->setDelegate(&pen);
        tool->setEventSource(ZQMouseEventSource::sharedZQMouseEventSource());
        // Only this callback counts as implemented: the editor asks which tool a press belongs to
        // and gets the pen.
        delegate.answered = {editortest::TestDelegate::Op::GraphicToolForEvent};
        delegate.tool = tool;
        editor->setDelegate(&delegate);
        // The native window exists once the editor has been shown, so the handle is fetched last.
        // Focus is needed for key events to reach the editor.
        editor->show();
        editor->activateWindow();
        editor->setFocus();
        window = editor->windowHandle();
    }
    // Drops the shared instance, so that the next test starts without held back input or tracking
    // state from this one.
    ~LiveFixture() override { ZQMouseEventSource::releaseShareZQMouseEventSource(); }

    // Delivered from the event queue, built at delivery.
    void post(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // A queued call runs from the event loop even on the same thread. With the window as its
        // context, it is dropped if the window goes first.
        QMetaObject::invokeMethod(
            window, [=, this] { sendMouse(window, type, at, button, buttons); }, Qt::QueuedConnection);
    }
    // Delivered from a timer, built at delivery; timers fire in the order they are due.
    void postLater(int ms, QEvent::Type type, QPointF at, Qt::MouseButton button,
                   Qt::MouseButtons buttons)
    {
        // Times count from this call, so a test sets up its whole timeline before it starts the
        // event loop.
        QTimer::singleShot(ms, window, [=, this] { sendMouse(window, type, at, button, buttons); });
    }
    // Runs the event loop until the condition holds (at most 5 s).
    template <class Done>
    void runUntil(Done done)
    {
        QElapsedTimer timer;
        timer.start();
        // The limit is checked between calls. A gesture runs inside processEvents, so one that
        // hangs is ended by the watchdog and not by this loop.
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ZQGraphic* lastGraphic() const
    {
        const auto children = p.page->contentGraphic()->subgraphics();
        // The pointer stays owned by the page; null means that no graphic has been made yet.
        return children.empty() ? nullptr : children.back().get();
    }
};

class KeyRecorder : public QObject {
public:
    explicit KeyRecorder(ZQCanvasEditor& editor)
        : editor_(editor)
    {
    }
    std::vector<bool> duringGesture;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            duringGesture.push_back(editor_.isTrackingGesture());
        // Returning false lets the event travel on, so recording doesn't change what the editor
        // does with it.
        return false;
    }

private:
    ZQCanvasEditor& editor_;
};

} // namespace

TEST_F(LiveFixture, PostedStrokeMatchesTheScriptedOneAndKeysWaitForTheGesture)
{
    ASSERT_NE(window, nullptr);
    KeyRecorder keys(*editor);
    editor->installEventFilter(&keys);
    int undoShortcuts = 0;
    bool shortcutDuringGesture = false;
    QAction undoAction(editor.get());
    undoAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoAction.setShortcutContext(Qt::WindowShortcut);
    editor->addAction(&undoAction);
    QObject::connect(&undoAction, &QAction::triggered, [&] {
        ++undoShortcuts;
        // Once true it stays true, so a later trigger outside the gesture can't hide one that came
        // during it.
        shortcutDuringGesture = shortcutDuringGesture || editor->isTrackingGesture();
    });

    // The press comes from the queue and starts the tracking loop; the timers below then feed that
    // loop from within.
    post(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    postLater(20, QEvent::MouseMove, QPointF(14, 10), Qt::NoButton, Qt::LeftButton);
    postLater(40, QEvent::MouseMove, QPointF(18, 14), Qt::NoButton, Qt::LeftButton);
    // Both keys arrive at 50 ms, between the last move and the release, right in the middle of the
    // gesture. They are allocated with new because the event queue takes ownership of posted
    // events.
    QTimer::singleShot(50, [&] {
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier));
    });
    postLater(60, QEvent::MouseButtonRelease, QPointF(18, 14), Qt::LeftButton, Qt::NoButton);
    // Waits for a recorded key too: keys are delivered after the gesture, so stopping at the
    // finished stroke could leave nothing to check.
    runUntil([&] { return lastGraphic() && !editor->isTrackingGesture() && !keys.duringGesture.empty(); });

    ZQGraphic* g = lastGraphic();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(p.page->contentGraphic()->subgraphicCount(), 1u);
    // Midpoints of (10, 10), (14, 10) and (18, 14) are (12, 10) and (16, 12). The curve between
    // them, with control point (14, 10), has its middle at 10/4 + 10/2 + 12/4 = 10.5 in y.
    const std::vector<Point> expected{{10, 10}, {12, 10}, {14, 10.5f}, {16, 12}};
    EXPECT_EQ(editortest::strokePoints(*g), expected);
    ASSERT_FALSE(keys.duringGesture.empty());
    for (bool during : keys.duringGesture)
        EXPECT_FALSE(during);
    EXPECT_FALSE(shortcutDuringGesture);
    // Zero means that the keys were really passed on and not left in the source.
    EXPECT_EQ(ZQMouseEventSource::sharedZQMouseEventSource()->heldBackCount(), 0u);

    // The same events through the scripted source give the same stroke.
    auto script = std::make_shared<ZQScriptedEventSource>();
    script->drag(14, 10);
    script->drag(18, 14);
    script->up(18, 14);
    editortest::TestPage q;
    auto other = editortest::makeEditor(q);
    // A local tool on a second page, so the two strokes can't mix. The deleter passed below does
    // nothing, since this variable owns the tool.
    ZQFreehandCreationTool scripted;
    scripted.setDelegate(&pen);
    scripted.setEventSource(script);
    other->mouseDownEventSourceTool(editortest::press(10, 10), script.get(),
                                    std::shared_ptr<ZQCanvasEditorTool>(&scripted, [](auto*) {}));
    ASSERT_EQ(q.page->contentGraphic()->subgraphicCount(), 1u);
    EXPECT_EQ(editortest::strokePoints(*q.page->contentGraphic()->subgraphics().back()), expected);
}

TEST_F(LiveFixture, APressDuringTheTailEndsTheWaitAndIsRoutedAfterwards)
{
    post(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    postLater(20, QEvent::MouseMove, QPointF(30, 10), Qt::NoButton, Qt::LeftButton);
    postLater(40, QEvent::MouseButtonRelease, QPointF(30, 10), Qt::LeftButton, Qt::NoButton);
    qint64 pressedAt = -1;
    // This press arrives about 20 ms after the release, while the first stroke still waits in its
    // tail. The time is taken just before sending, because the call below already wakes the
    // waiting loop.
    QTimer::singleShot(60, window, [&] {
        pressedAt = pen.clock.elapsed();
        sendMouse(window, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
    });
    postLater(80, QEvent::MouseMove, QPointF(120, 100), Qt::NoButton, Qt::LeftButton);
    postLater(100, QEvent::MouseButtonRelease, QPointF(120, 100), Qt::LeftButton, Qt::NoButton);
    // Two finished graphics are needed: with a count of one the second gesture could still be
    // waiting its turn.
    runUntil([&] { return p.page->contentGraphic()->subgraphicCount() == 2 && !editor->isTrackingGesture(); });
    ASSERT_EQ(p.page->contentGraphic()->subgraphicCount(), 2u);
    const auto second = p.page->contentGraphic()->subgraphics().back();
    // From (100, 100) to (120, 100) the stroke ends at the midpoint (110, 100), so the press and
    // the moves held back behind it all kept their positions.
    EXPECT_EQ(editortest::strokePoints(*second), (std::vector<Point>{{100, 100}, {110, 100}}));
    // The first stroke's tail ended at the second press, not 0.75 s after its release.
    ASSERT_EQ(pen.finishedAt.size(), 2u);
    // The start value -1 means that the press was never sent, which would make the difference
    // below meaningless.
    ASSERT_GE(pressedAt, 0);
    // A tail that ran its full 750 ms would finish about 730 ms after this press, so 500 separates
    // the two outcomes and still leaves slack for a slow machine.
    EXPECT_LT(pen.finishedAt[0] - pressedAt, 500);
}

TEST_F(LiveFixture, HidingTheEditorEndsTheGestureAtTheLastPosition)
{
    post(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    postLater(20, QEvent::MouseMove, QPointF(30, 10), Qt::NoButton, Qt::LeftButton);
    // No release is ever sent: hiding the editor is the only thing that can end this gesture
    // before the watchdog does.
    QTimer::singleShot(60, [&] { editor->hide(); });
    runUntil([&] { return lastGraphic() && !editor->isTrackingGesture(); });
    ZQGraphic* g = lastGraphic();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(editor->isTrackingGesture());
    // The stroke is finished, not thrown away: press (10, 10) and drag (30, 10) give the usual end
    // at the midpoint (20, 10).
    EXPECT_EQ(editortest::strokePoints(*g), (std::vector<Point>{{10, 10}, {20, 10}}));
}

namespace {

// A window that records the mouse and wheel events it is given, in order.
class PointerRecorder : public QWidget {
public:
    struct Seen {
        QEvent::Type type;
        QPointF scenePosition;
        QPointF globalPosition;
        // The comparison covers type and both positions, so an event replayed with a stale global
        // position counts as different.
        bool operator==(const Seen&) const = default;
        // Found by GoogleTest through the argument type, so that a failed comparison prints
        // readable events instead of raw bytes.
        friend void PrintTo(const Seen& s, std::ostream* os)
        {
            *os << "event " << int(s.type) << " at (" << s.scenePosition.x() << ", " << s.scenePosition.y()
                << ") global (" << s.globalPosition.x() << ", " << s.globalPosition.y() << ")";
        }
    };
    std::vector<Seen> seen;

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel: {
            // In Qt 6 mouse and wheel events both derive from QSinglePointEvent, so one cast
            // serves all four types. The positions are copied because the event is gone after
            // delivery.
            const auto* pe = static_cast<const QSinglePointEvent*>(e);
            seen.push_back({e->type(), pe->scenePosition(), pe->globalPosition()});
            break;
        }
        default:
            break;
        }
        return QWidget::event(e);
    }
};

// Uses a source of its own instead of the shared one and no editor at all, so a test opens and
// closes the gesture itself and sees exactly what reaches the window.
struct HeldBackFixture : ::testing::Test {
    ZQMouseEventSource source;
    PointerRecorder recorder;
    QWindow* window = nullptr;

    HeldBackFixture()
    {
        // Without mouse tracking a widget gets no moves while no button is down, and the last move
        // in the second test is one of those.
        recorder.setMouseTracking(true);
        recorder.resize(200, 200);
        recorder.show();
        window = recorder.windowHandle();
    }
    PointerRecorder::Seen seen(QEvent::Type type, QPointF at) const { return {type, at, window->mapToGlobal(at)}; }
    void runUntilSeen(std::size_t count)
    {
        QElapsedTimer timer;
        timer.start();
        while (recorder.seen.size() < count && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more round after the count is reached, so that an event delivered twice would show
        // up as a surplus entry.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(HeldBackFixture, HeldBackPointerEventsKeepTheirPositionsWhenRoutedAfterTheGesture)
{
    ASSERT_NE(window, nullptr);
    source.beginGesture(window);
    // Nobody asks the source for events here, so what arrives is simply held back. Four different
    // positions make it visible if a later event overwrites those of an earlier one.
    sendMouse(window, QEvent::MouseButtonPress, QPointF(10, 10), Qt::RightButton, Qt::RightButton);
    sendMouse(window, QEvent::MouseMove, QPointF(20, 25), Qt::NoButton, Qt::RightButton);
    QWheelEvent wheel(QPointF(30, 35), window->mapToGlobal(QPointF(30, 35)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    sendMouse(window, QEvent::MouseButtonRelease, QPointF(40, 45), Qt::RightButton, Qt::NoButton);
    // Nothing may reach the window while the gesture runs, though each send has already returned.
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(source.heldBackCount(), 4u);
    // Ending the gesture only queues the routing; the events arrive when the event loop runs next.
    source.endGesture();
    runUntilSeen(4);
    const std::vector<PointerRecorder::Seen> expected{
        seen(QEvent::MouseButtonPress, {10, 10}),
        seen(QEvent::MouseMove, {20, 25}),
        seen(QEvent::Wheel, {30, 35}),
        seen(QEvent::MouseButtonRelease, {40, 45}),
    };
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(source.heldBackCount(), 0u);
}

TEST_F(HeldBackFixture, InputArrivingBeforeTheHeldBackIsRoutedComesAfterIt)
{
    ASSERT_NE(window, nullptr);
    source.beginGesture(window);
    sendMouse(window, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    source.endGesture();
    // The window system's next events are handled before the queued routing has run.
    sendMouse(window, QEvent::MouseMove, QPointF(20, 10), Qt::NoButton, Qt::LeftButton);
    // The move and this release must wait behind the press still held back. Passed straight
    // through, they would reach the window before the press they belong to.
    sendMouse(window, QEvent::MouseButtonRelease, QPointF(30, 10), Qt::LeftButton, Qt::NoButton);
    runUntilSeen(3);
    const std::vector<PointerRecorder::Seen> expected{
        seen(QEvent::MouseButtonPress, {10, 10}),
        seen(QEvent::MouseMove, {20, 10}),
        seen(QEvent::MouseButtonRelease, {30, 10}),
    };
    EXPECT_EQ(recorder.seen, expected);
    // Once routed, input goes straight through again.
    sendMouse(window, QEvent::MouseMove, QPointF(50, 50), Qt::NoButton, Qt::NoButton);
    // Checked without running the event loop: the fourth entry is there as soon as sending
    // returns, so the source no longer holds anything back.
    ASSERT_EQ(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.seen.back(), seen(QEvent::MouseMove, {50, 50}));
}
