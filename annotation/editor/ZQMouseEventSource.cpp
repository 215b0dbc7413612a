/*
 * Lets a caller pull a gesture's mouse events from inside one call while Qt goes on delivering.
 * The outermost beginGesture puts an event filter on the application; a request is answered from
 * the held-back queue, or runs a nested event loop until the filter meets an event of its mask,
 * time runs out or the gesture is lost. Input that no request takes is held back and, after the
 * outermost endGesture, sent to its receivers in arrival order. The filter, the queue and the
 * waiting request are shared state, so all of it belongs to the application's thread.
 */
#include "annotation/editor/ZQMouseEventSource.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillray {

namespace {

std::shared_ptr<ZQMouseEventSource>& sharedSlot()
{
    static std::shared_ptr<ZQMouseEventSource> instance;
    return instance;
}

// Control stands for the command key and Alt for the option key. Ctrl+Shift gives ZQCommandKeyMask
// | ZQShiftKeyMask; other modifiers, such as Meta, give no flag.
std::uint32_t modifiersFromQt(Qt::KeyboardModifiers m)
{
    std::uint32_t flags = 0;
    if (m & Qt::ShiftModifier)
        flags |= ZQShiftKeyMask;
    if (m & Qt::ControlModifier)
        flags |= ZQCommandKeyMask;
    if (m & Qt::AltModifier)
        flags |= ZQOptionKeyMask;
    return flags;
}

// The events withheld during a gesture. Whatever is not listed, such as painting and timers,
// passes, so the windows keep updating while a request waits.
bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

} // namespace

ZQMouseEventSource::ZQMouseEventSource() = default;

ZQMouseEventSource::~ZQMouseEventSource()
{
    removeFilter();
}

std::shared_ptr<ZQMouseEventSource> ZQMouseEventSource::sharedZQMouseEventSource()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<ZQMouseEventSource>();
    return slot;
}

// Drops only the slot's own share: another owner keeps its source alive, and the next request for
// the shared one makes a new object.
void ZQMouseEventSource::releaseShareZQMouseEventSource() { sharedSlot().reset(); }

ZQMouseEventSource* ZQMouseEventSource::existingSharedSource() { return sharedSlot().get(); }

void ZQMouseEventSource::installFilter()
{
    if (filterInstalled_ || !QCoreApplication::instance())
        return;
    // A filter on the application sees an event before its receiver does, whichever window it is
    // for.
    QCoreApplication::instance()->installEventFilter(this);
    filterInstalled_ = true;
}

void ZQMouseEventSource::removeFilter()
{
    if (!filterInstalled_)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    filterInstalled_ = false;
}

void ZQMouseEventSource::beginGesture(QWindow* window)
{
    // Gestures nest. Only the outermost sets the window and clears the lost mark; the window of an
    // inner call is ignored.
    if (gestureDepth_++ == 0) {
        window_ = window;
        lost_ = false;
        installFilter();
    }
}

void ZQMouseEventSource::endGesture()
{
    if (gestureDepth_ == 0)
        return;
    // An inner end only counts down: with depth 2, the first call leaves window, filter and queue
    // as they are.
    if (--gestureDepth_ > 0)
        return;
    implicitGesture_ = false;
    lost_ = false;
    window_.clear();
    // What was held back is routed in arrival order, from the queue, as the old platform
    // would have left it queued; the filter stays until then so that nothing overtakes it.
    if (held_.empty())
        removeFilter();
    else
        scheduleRouting();
}

void ZQMouseEventSource::scheduleRouting()
{
    // One routing call at a time is enough, since it empties the queue as far as it can.
    if (routingScheduled_)
        return;
    routingScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { routeHeldBack(); }, Qt::QueuedConnection);
}

void ZQMouseEventSource::routeHeldBack()
{
    // Cleared before anything is sent, so that a gesture which ends during the routing can
    // schedule the next call.
    routingScheduled_ = false;
    // A routed press may open a gesture of its own, whose requests take what is held back
    // first; when it ends, the rest is routed by the call it schedules. A receiver may also
    // let the last owner of this source go.
    const QPointer<ZQMouseEventSource> alive(this);
    while (alive && gestureDepth_ == 0 && !held_.empty()) {
        // Taken off the queue before it is sent, because the receiver may run code that changes
        // the queue.
        Held h = std::move(held_.front());
        held_.pop_front();
        if (!h.receiver)
            continue;
        const std::unique_ptr<QEvent> event = rebuilt(h);
        const QEvent* outer = routing_;
        // sendEvent goes through the application's filters again; this mark lets the event past
        // our own. The outer mark is kept because routing can nest.
        routing_ = event.get();
        QCoreApplication::sendEvent(h.receiver, event.get());
        // The source is gone, so no member may be touched, not even to restore the mark.
        if (!alive)
            return;
        routing_ = outer;
    }
    if (alive && gestureDepth_ == 0 && held_.empty())
        removeFilter();
}

// Gives the event to send for a held entry. A cloned event is moved out, so this works once per
// entry.
std::unique_ptr<QEvent> ZQMouseEventSource::rebuilt(Held& held)
{
    if (!held.pointer)
        return std::move(held.event);
    const PointerCopy& c = *held.pointer;
    // The device may have gone since the event was held back; the primary one then stands in.
    const QPointingDevice* device = c.device ? c.device.data() : QPointingDevice::primaryPointingDevice();
    std::unique_ptr<QInputEvent> event;
    if (c.type == QEvent::Wheel)
        event = std::make_unique<QWheelEvent>(c.position, c.globalPosition, c.pixelDelta, c.angleDelta, c.buttons,
                                              c.modifiers, c.phase, c.inverted, Qt::MouseEventNotSynthesized,
                                              device);
    else
        event = std::make_unique<QMouseEvent>(c.type, c.position, c.scenePosition, c.globalPosition, c.button,
                                              c.buttons, c.modifiers, device);
    // The constructors take no timestamp, so the original one is put back by hand.
    event->setTimestamp(c.timestamp);
    return event;
}

void ZQMouseEventSource::cancelTracking() { markLost(); }

void ZQMouseEventSource::markLost()
{
    // The mark stays until the outermost gesture ends or a new one begins, so later requests do
    // not wait either, though they still get matching events already held back.
    lost_ = true;
    if (wait_ && wait_->loop)
        wait_->loop->quit();
}

// Translates presses, releases and moves of the left and right buttons; other events and buttons
// give none.
std::optional<ZQEvent> ZQMouseEventSource::eventFromQt(const QEvent* event)
{
    const auto* me = dynamic_cast<const QMouseEvent*>(event);
    if (!me)
        return std::nullopt;
    ZQEvent e;
    e.locationInWindow = me->position();
    e.modifierFlags = modifiersFromQt(me->modifiers());
    e.timestamp = me->timestamp();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->flags() & Qt::MouseEventCreatedDoubleClick)
            return std::nullopt; // the double-click event that follows is the press
        if (me->button() == Qt::LeftButton)
            e.type = ZQEventType::LeftMouseDown;
        else if (me->button() == Qt::RightButton)
            e.type = ZQEventType::RightMouseDown;
        else
            return std::nullopt;
        break;
    case QEvent::MouseButtonDblClick:
        if (me->button() != Qt::LeftButton)
            return std::nullopt;
        e.type = ZQEventType::LeftMouseDown;
        e.clickCount = 2;
        break;
    case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton)
            e.type = ZQEventType::LeftMouseUp;
        else if (me->button() == Qt::RightButton)
            e.type = ZQEventType::RightMouseUp;
        else
            return std::nullopt;
        break;
    case QEvent::MouseMove:
        // A move reports no button of its own, so the held buttons decide; with both down it is a
        // left drag.
        if (me->buttons() & Qt::LeftButton)
            e.type = ZQEventType::LeftMouseDragged;
        else if (me->buttons() & Qt::RightButton)
            e.type = ZQEventType::RightMouseDragged;
        else
            e.type = ZQEventType::MouseMoved;
        break;
    default:
        return std::nullopt;
    }
    // Numbered last, so only events that were translated use up a serial.
    // discardEventsMatchingMaskBeforeEvent compares these numbers.
    e.serial = ZQNextEventSerial();
    return e;
}

void ZQMouseEventSource::holdBack(QObject* receiver, const QEvent* event,
                                  std::optional<ZQEvent> mouse)
{
    // The event belongs to its sender and may not be kept once the filter returns, so its contents
    // are copied.
    Held h;
    h.receiver = receiver;
    if (const auto* me = dynamic_cast<const QMouseEvent*>(event)) {
        PointerCopy c;
        c.type = me->type();
        c.position = me->position();
        c.scenePosition = me->scenePosition();
        c.globalPosition = me->globalPosition();
        c.button = me->button();
        c.buttons = me->buttons();
        c.modifiers = me->modifiers();
        c.timestamp = me->timestamp();
        c.device = me->pointingDevice();
        h.pointer = c;
    } else if (const auto* we = dynamic_cast<const QWheelEvent*>(event)) {
        PointerCopy c;
        c.type = QEvent::Wheel;
        c.position = we->position();
        c.scenePosition = we->scenePosition();
        c.globalPosition = we->globalPosition();
        c.buttons = we->buttons();
        c.modifiers = we->modifiers();
        c.timestamp = we->timestamp();
        c.device = we->pointingDevice();
        c.pixelDelta = we->pixelDelta();
        c.angleDelta = we->angleDelta();
        c.phase = we->phase();
        c.inverted = we->inverted();
        h.pointer = c;
    } else {
        h.event.reset(event->clone());
    }
    // Kept beside the copy so that a later request can match it; keys, wheel and touch have none
    // and simply wait for routing.
    h.mouse = std::move(mouse);
    held_.push_back(std::move(h));
}

bool ZQMouseEventSource::eventFilter(QObject* watched, QEvent* event)
{
    // Between a gesture's end and the routing of what it held back, input still queues.
    if ((gestureDepth_ == 0 && held_.empty()) || event == routing_)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Taken as a plain key press, which is held back below: no shortcut mid-gesture.
        event->accept();
        return true;
    }
    // Input reaches the window first and its widgets from there, so taking it at the window is
    // enough. The events a window passes on to its widgets while a held one is routed must get
    // through here, or they would be held back again.
    if (!watched->isWindowType())
        return false;
    // Signs that the gesture's window may not see the release. They end the tracking but are still
    // delivered.
    if (gestureDepth_ > 0 && watched == window_.data()) {
        switch (type) {
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::WindowDeactivate:
        case QEvent::UngrabMouse:
            markLost();
            return false;
        default:
            break;
        }
    }
    if (!isInputEvent(type))
        return false;

    std::optional<ZQEvent> mouse = eventFromQt(event);
    if (!mouse && (type == QEvent::MouseButtonPress))
        return true; // Qt's press before a double click: dropped, the double click follows
    // Only the first match answers the request. Another one arriving before the nested loop has
    // returned finds the result set and is held back for the next request.
    if (mouse && gestureDepth_ > 0 && wait_ && !wait_->result && mouse->matches(wait_->mask)) {
        wait_->result = mouse;
        if (wait_->loop)
            wait_->loop->quit();
        // A request that only peeks leaves the event in the queue, where the next request finds it
        // again.
        if (!wait_->dequeue) {
            holdBack(watched, event, mouse);
            return true;
        }
        // The release goes on to the widget (which ignores it during a gesture), so that Qt's
        // record of the pressed widget is cleared; drags and presses are taken.
        return mouse->type != ZQEventType::LeftMouseUp;
    }
    holdBack(watched, event, mouse);
    return true;
}

// Answers from the queue first, then gives none for a lost gesture, a second waiting request or no
// time to wait, and only then runs a nested loop.
std::optional<ZQEvent> ZQMouseEventSource::wait(std::uint32_t mask, double secondsFromNow,
                                                bool dequeue)
{
    if (gestureDepth_ == 0) {
        // A request outside the editor's bracket opens a gesture on the focus window; the
        // caller ends it with endGesture.
        beginGesture(QGuiApplication::focusWindow());
        implicitGesture_ = true;
    }
    // Something of the mask already held back answers first, as a queue would.
    const auto it = std::find_if(held_.begin(), held_.end(), [mask](const Held& h) {
        return h.mouse && h.mouse->matches(mask);
    });
    if (it != held_.end()) {
        ZQEvent e = *it->mouse;
        if (dequeue)
            held_.erase(it);
        return e;
    }
    // A hidden or destroyed window counts as lost, and showing it again does not revive the
    // gesture.
    if (lost_ || !window_ || !window_->isVisible()) {
        lost_ = true;
        return std::nullopt;
    }
    if (wait_) {
        platform::log::warning("ZQMouseEventSource: a second tracking request while one waits");
        return std::nullopt;
    }
    // Without time to wait this is a poll of the queue alone; Qt's event loop is not run.
    if (secondsFromNow <= 0)
        return std::nullopt;

    QEventLoop loop;
    Wait w;
    w.mask = mask;
    w.dequeue = dequeue;
    w.loop = &loop;
    // The record lives on this stack frame, so the pointer must be cleared before returning.
    wait_ = &w;
    QTimer timer;
    // An endless wait gets no timer and ends only by a match or a loss.
    if (std::isfinite(secondsFromNow)) {
        timer.setSingleShot(true);
        // The cap keeps the value within an int. Rounding up makes 0.0004 s a wait of 1 ms instead
        // of 0.
        const double ms = std::min(secondsFromNow * 1000.0, 2.0e9);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(std::ceil(ms)));
    }
    QPointer<QWindow> watchedWindow = window_;
    QMetaObject::Connection destroyed;
    if (watchedWindow)
        destroyed = QObject::connect(watchedWindow, &QObject::destroyed, &loop,
                                     [this] { markLost(); });
    // Timers, painting and queued calls run in here, so the caller's surroundings may have changed
    // when it returns.
    loop.exec();
    QObject::disconnect(destroyed);
    wait_ = nullptr;
    return w.result;
}

std::optional<ZQEvent> ZQMouseEventSource::nextEventMatchingMask(std::uint32_t mask)
{
    return wait(mask, distantFuture, true);
}

std::optional<ZQEvent> ZQMouseEventSource::nextEventMatchingMaskUntilDateInModeDequeue(
    std::uint32_t mask, double secondsFromNow, ZQRunLoopMode, bool dequeue)
{
    return wait(mask, secondsFromNow, dequeue);
}

void ZQMouseEventSource::discardEventsMatchingMaskBeforeEvent(std::uint32_t mask,
                                                              const ZQEvent& event)
{
    // The comparison is strict: before an event of serial 12, matching events 9 and 11 go and 12
    // stays. What is erased here is never routed to its receiver.
    std::erase_if(held_, [&](const Held& h) {
        return h.mouse && h.mouse->matches(mask) && h.mouse->serial < event.serial;
    });
}

QPoint ZQMouseEventSource::warpTarget(platform::Point globalPoint)
{
    // Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -10.5 gives -11, where
    // a plain cast would cut both towards zero.
    return QPoint(static_cast<int>(std::lround(globalPoint.x)),
                  static_cast<int>(std::lround(globalPoint.y)));
}

void ZQMouseEventSource::warpMouseCursorPosition(platform::Point globalPoint)
{
    // Qt's pointer warp needs no detaching from mouse movement.
    QCursor::setPos(warpTarget(globalPoint));
}

} // namespace quillray
