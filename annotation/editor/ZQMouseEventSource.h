#pragma once
// ZQMouseEventSource: the live event source. One shared instance serves every tool and
// handle.
//
// A request waits in a nested QEventLoop. While a gesture is open (beginGesture to the
// matching endGesture; a request outside one opens one on the focus window, which the caller
// must end), an application-wide event filter looks at the events of the program's QWindows:
// - mouse events of the waiting request's mask are handed to it (a left-up also goes on to
//   the widget, which ignores it while the gesture is open, so Qt's own press state stays
//   right); a peek (dequeue off) keeps the event held back instead;
// - every other input event (keys, wheel, other mouse events, ShortcutOverride, which is
//   accepted so that no shortcut fires mid-gesture) is held back in one FIFO and routed in
//   order to the same receiver after the gesture has ended, from one queued call. Input that
//   arrives before that call has run queues behind what is held back, so nothing overtakes.
//   Qt 6 mouse and wheel events share their scene and global positions with the pointing
//   device's current point, which the next event of the device overwrites: these are kept as
//   their values at arrival and built anew just before they are routed.
// A double click comes from Qt as a press flagged MouseEventCreatedDoubleClick followed by a
// double-click event: the flagged press is dropped and the double click is the press, with
// click count 2.
// Timed waits are QTimers. Losing the window (hidden, closed, deactivated, destroyed, mouse
// grab lost) or cancelTracking() answers "no event" to the waiting request and to every later
// one until the gesture ends; tracking loops then end with a mouse-up at the last position.
// Timers, cross-thread calls and D-Bus keep running inside the waits.
#include "annotation/editor/ZQEventSource.h"

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointingDevice>
#include <QPointer>
#include <QWindow>

#include <deque>
#include <memory>

class QEventLoop;

namespace quillray {

class ZQMouseEventSource : public QObject, public ZQEventSource {
    Q_OBJECT
public:
    ZQMouseEventSource();
    ~ZQMouseEventSource() override;

    // The shared instance, made on the first call.
    static std::shared_ptr<ZQMouseEventSource> sharedZQMouseEventSource();
    // Forgets the shared instance (tools holding it keep theirs); the next call makes a new one.
    static void releaseShareZQMouseEventSource();
    // The shared instance when one exists, else none (does not make one).
    static ZQMouseEventSource* existingSharedSource();

    // Gesture bracket; nests. The outermost end routes what was held back (queued).
    void beginGesture(QWindow* window);
    void endGesture();
    bool isTrackingGesture() const { return gestureDepth_ > 0; }
    // Ends the waiting request, and every later one of this gesture, with no event.
    void cancelTracking();
    // The window went away or tracking was cancelled in this gesture.
    bool hasLostTracking() const { return lost_; }

    std::optional<ZQEvent> nextEventMatchingMask(std::uint32_t mask) override;
    std::optional<ZQEvent> nextEventMatchingMaskUntilDateInModeDequeue(
        std::uint32_t mask, double secondsFromNow, ZQRunLoopMode mode, bool dequeue) override;
    void discardEventsMatchingMaskBeforeEvent(std::uint32_t mask, const ZQEvent& event) override;
    // The point is global desktop coordinates with y downward, as Qt uses them: it is passed
    // to QCursor::setPos as it stands (rounded). Works on X11, not on Wayland.
    void warpMouseCursorPosition(platform::Point globalPoint) override;
    static QPoint warpTarget(platform::Point globalPoint);

    // The event an input event of a window stands for; none for events the loops never ask
    // for (keys, wheel) and for the press Qt flags as the start of a double click.
    static std::optional<ZQEvent> eventFromQt(const QEvent* event);

    // Number of input events held back now, during a gesture or waiting to be routed after
    // it (tests).
    std::size_t heldBackCount() const { return held_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A mouse or wheel event as it arrived (see above).
    struct PointerCopy {
        QEvent::Type type = QEvent::None;
        QPointF position;
        QPointF scenePosition;
        QPointF globalPosition;
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        QPointer<const QPointingDevice> device;
        // Wheel only.
        QPoint pixelDelta;
        QPoint angleDelta;
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
        bool inverted = false;
    };
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event; // other events: a copy
        std::optional<PointerCopy> pointer;
        std::optional<ZQEvent> mouse;
    };
    struct Wait {
        std::uint32_t mask = 0;
        bool dequeue = true;
        std::optional<ZQEvent> result;
        QEventLoop* loop = nullptr;
    };

    std::optional<ZQEvent> wait(std::uint32_t mask, double secondsFromNow, bool dequeue);
    void holdBack(QObject* receiver, const QEvent* event, std::optional<ZQEvent> mouse);
    static std::unique_ptr<QEvent> rebuilt(Held& held);
    void scheduleRouting();
    void routeHeldBack();
    void markLost();
    void installFilter();
    void removeFilter();

    int gestureDepth_ = 0;
    bool implicitGesture_ = false;
    bool filterInstalled_ = false;
    bool lost_ = false;
    bool routingScheduled_ = false;
    const QEvent* routing_ = nullptr; // the held-back event being routed now
    QPointer<QWindow> window_;
    Wait* wait_ = nullptr;
    std::deque<Held> held_;
};

} // namespace quillray
