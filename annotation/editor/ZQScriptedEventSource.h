#pragma once
// An event source that answers from a list at once, for tests: a whole gesture runs inside
// one call with no display. A request takes the first listed event of its mask (events of
// other types stay listed, as a real queue keeps them); a peek leaves it listed. When nothing
// of the mask is listed the answer is no event, whatever the wait. Every request is recorded.
#include "annotation/editor/ZQEventSource.h"

#include <deque>
#include <functional>
#include <vector>

namespace quillray {

class ZQScriptedEventSource : public ZQEventSource {
public:
    struct Request {
        std::uint32_t mask = 0;
        double secondsFromNow = distantFuture;
        bool dequeue = true;
        bool answered = false;
    };

    ZQScriptedEventSource() = default;
    explicit ZQScriptedEventSource(std::vector<ZQEvent> events);

    void append(const ZQEvent& event) { events_.push_back(event); }
    // Shorthands in window coordinates.
    void drag(double x, double y, std::uint32_t modifiers = 0);
    void up(double x, double y, std::uint32_t modifiers = 0);
    void down(double x, double y, std::uint32_t modifiers = 0, int clickCount = 1);

    std::optional<ZQEvent> nextEventMatchingMask(std::uint32_t mask) override;
    std::optional<ZQEvent> nextEventMatchingMaskUntilDateInModeDequeue(
        std::uint32_t mask, double secondsFromNow, ZQRunLoopMode mode, bool dequeue) override;
    void discardEventsMatchingMaskBeforeEvent(std::uint32_t mask, const ZQEvent& event) override;
    void warpMouseCursorPosition(platform::Point globalPoint) override;

    // Runs before each request is answered, as the run loop would between two events (a paint
    // of what the last one marked, say).
    std::function<void()> beforeEachAnswer;

    const std::deque<ZQEvent>& remaining() const { return events_; }
    const std::vector<Request>& requests() const { return requests_; }
    const std::vector<platform::Point>& warps() const { return warps_; }

private:
    std::optional<ZQEvent> take(std::uint32_t mask, bool dequeue);

    std::deque<ZQEvent> events_;
    std::vector<Request> requests_;
    std::vector<platform::Point> warps_;
};

} // namespace quillray
