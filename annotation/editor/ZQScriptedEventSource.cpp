/*
 * Serves event requests from a deque held in memory, without waiting. Both request methods run the
 * hook, look the event up through take and then log the request with whether it was answered.
 * Discarding edits the same deque, while cursor warps are just logged.
 */
#include "annotation/editor/ZQScriptedEventSource.h"

#include <algorithm>

namespace quillray {

ZQScriptedEventSource::ZQScriptedEventSource(std::vector<ZQEvent> events)
    : events_(events.begin(), events.end())
{
}

void ZQScriptedEventSource::drag(double x, double y, std::uint32_t modifiers)
{
    append(ZQEvent::make(ZQEventType::LeftMouseDragged, QPointF(x, y), modifiers));
}

void ZQScriptedEventSource::up(double x, double y, std::uint32_t modifiers)
{
    append(ZQEvent::make(ZQEventType::LeftMouseUp, QPointF(x, y), modifiers));
}

void ZQScriptedEventSource::down(double x, double y, std::uint32_t modifiers, int clickCount)
{
    append(ZQEvent::make(ZQEventType::LeftMouseDown, QPointF(x, y), modifiers, clickCount));
}

std::optional<ZQEvent> ZQScriptedEventSource::take(std::uint32_t mask, bool dequeue)
{
    const auto it = std::find_if(events_.begin(), events_.end(),
                                 [mask](const ZQEvent& e) { return e.matches(mask); });
    if (it == events_.end())
        return std::nullopt;
    // Copied out before the erase, which destroys the listed event and invalidates the iterator.
    ZQEvent e = *it;
    if (dequeue)
        events_.erase(it);
    return e;
}

std::optional<ZQEvent> ZQScriptedEventSource::nextEventMatchingMask(std::uint32_t mask)
{
    // The hook runs before the lookup, so an event it appends can already answer this request.
    if (beforeEachAnswer)
        beforeEachAnswer();
    auto e = take(mask, true);
    requests_.push_back(Request{mask, distantFuture, true, e.has_value()});
    return e;
}

std::optional<ZQEvent> ZQScriptedEventSource::nextEventMatchingMaskUntilDateInModeDequeue(
    std::uint32_t mask, double secondsFromNow, ZQRunLoopMode, bool dequeue)
{
    if (beforeEachAnswer)
        beforeEachAnswer();
    auto e = take(mask, dequeue);
    requests_.push_back(Request{mask, secondsFromNow, dequeue, e.has_value()});
    return e;
}

void ZQScriptedEventSource::discardEventsMatchingMaskBeforeEvent(std::uint32_t mask,
                                                                 const ZQEvent& event)
{
    // The comparison is strict: with serials 3, 4 and 5 listed and event 4 given, only 3 can go;
    // the event itself and later ones stay.
    std::erase_if(events_, [&](const ZQEvent& e) {
        return e.matches(mask) && e.serial < event.serial;
    });
}

void ZQScriptedEventSource::warpMouseCursorPosition(platform::Point globalPoint)
{
    warps_.push_back(globalPoint);
}

} // namespace quillray
