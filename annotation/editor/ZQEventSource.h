#pragma once
// ZQEventSource: where a tracking loop takes its follow-up events from. Tools and handles run
// their drag loops inside the mouse-down call and ask their source for the next event of a
// mask; the live source (ZQMouseEventSource) waits for the user, a scripted one
// (ZQScriptedEventSource) answers from a list. The base source has no events at all.
//
// A loop must end when its source has no event to give (no window, a lost grab, a dry
// script): nextTrackingEvent turns "no event" into a closing left mouse-up at the last
// position, so no loop can spin.
#include "annotation/editor/ZQEvent.h"

#include "platform/geometry/Geometry.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace quillray {

// The run-loop mode a timed wait names; the live source treats both alike (other input is
// held back either way).
enum class ZQRunLoopMode { Default, EventTracking };

class ZQEventSource {
public:
    static constexpr double distantFuture = std::numeric_limits<double>::infinity();

    ZQEventSource() = default;
    virtual ~ZQEventSource();
    ZQEventSource(const ZQEventSource&) = delete;
    ZQEventSource& operator=(const ZQEventSource&) = delete;

    // The next event of the mask, taken from the queue; waits for one. No event from the base.
    virtual std::optional<ZQEvent> nextEventMatchingMask(std::uint32_t mask);
    // The same, waiting at most the given seconds (distantFuture: no limit); without dequeue
    // the event stays where it is and the answer is a copy. No event from the base.
    virtual std::optional<ZQEvent> nextEventMatchingMaskUntilDateInModeDequeue(
        std::uint32_t mask, double secondsFromNow, ZQRunLoopMode mode, bool dequeue);
    // Drops queued events of the mask older than the event. A ProgrammingError on the base
    // ("Subclass should implement this method").
    virtual void discardEventsMatchingMaskBeforeEvent(std::uint32_t mask, const ZQEvent& event);
    // Moves the pointer to a point of the global (virtual desktop) coordinates, y downward.
    // Nothing on the base.
    virtual void warpMouseCursorPosition(platform::Point globalPoint);

    // An unowned object nothing in the program consults.
    void setDelegate(void* delegate) { delegate_ = delegate; }
    void* delegate() const { return delegate_; }

    // nextEventMatchingMask, or, when there is none to give, a left mouse-up at last's
    // location with last's modifiers (marked synthetic).
    ZQEvent nextTrackingEvent(std::uint32_t mask, const ZQEvent& last);

    // A handle's drag after the press: every left-drag event goes to onDrag, other events of
    // the tracking mask are passed over, and the left mouse-up ends it.
    template <class OnDrag>
    void trackLeftDrags(const ZQEvent& mouseDown, OnDrag onDrag)
    {
        ZQEvent last = mouseDown;
        for (;;) {
            const ZQEvent e = nextTrackingEvent(ZQTrackingEventMask, last);
            last = e;
            if (e.type == ZQEventType::LeftMouseUp)
                break;
            if (e.type == ZQEventType::LeftMouseDragged)
                onDrag(e);
        }
    }

private:
    void* delegate_ = nullptr;
};

// How a tool holds its source: a null source is ignored and the current one stays; another
// source replaces it (the tool shares ownership of it).
class ZQEventSourceHolder {
public:
    const std::shared_ptr<ZQEventSource>& eventSource() const { return eventSource_; }
    void setEventSource(const std::shared_ptr<ZQEventSource>& source)
    {
        if (!source || source == eventSource_)
            return;
        eventSource_ = source;
    }

private:
    std::shared_ptr<ZQEventSource> eventSource_;
};

} // namespace quillray
