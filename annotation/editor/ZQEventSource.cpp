/*
 * The base source has no events to give, so a drag loop on it ends at once with a made-up
 * mouse-up. Subclasses supply events by overriding nextEventMatchingMask, which nextTrackingEvent
 * calls.
 */
#include "annotation/editor/ZQEventSource.h"

#include "platform/foundation/ProgrammingError.h"

namespace quillray {

ZQEventSource::~ZQEventSource() { delegate_ = nullptr; }

std::optional<ZQEvent> ZQEventSource::nextEventMatchingMask(std::uint32_t)
{
    return std::nullopt;
}

std::optional<ZQEvent> ZQEventSource::nextEventMatchingMaskUntilDateInModeDequeue(
    std::uint32_t, double, ZQRunLoopMode, bool)
{
    return std::nullopt;
}

void ZQEventSource::discardEventsMatchingMaskBeforeEvent(std::uint32_t, const ZQEvent&)
{
    throw platform::ProgrammingError("Subclass should implement this method", "ZQEventSource",
                                     __LINE__);
}

void ZQEventSource::warpMouseCursorPosition(platform::Point) {}

ZQEvent ZQEventSource::nextTrackingEvent(std::uint32_t mask, const ZQEvent& last)
{
    if (auto e = nextEventMatchingMask(mask))
        return *e;
    // Position, modifiers, click count and timestamp come from the last event, so the loop ends
    // where the pointer was last seen; only the serial is new.
    ZQEvent up = ZQEvent::make(ZQEventType::LeftMouseUp, last.locationInWindow,
                               last.modifierFlags, last.clickCount);
    up.timestamp = last.timestamp;
    up.synthetic = true;
    return up;
}

} // namespace quillray
