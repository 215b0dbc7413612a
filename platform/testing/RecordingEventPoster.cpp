/*
 * Appends events to one list under a mutex while connected, and answers queries with copies made
 * under the same lock, so other threads may go on posting while a test looks at the result. Mouse
 * and key events share the list, which keeps their order relative to each other.
 */
#include "platform/testing/RecordingEventPoster.h"

namespace platform::testing {

bool RecordingEventPoster::isConnected() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

bool RecordingEventPoster::postMouseEvent(const MouseEvent& event)
{
    std::lock_guard lock(mutex_);
    // Tested under the lock that covers the append, so nothing is recorded once
    // setConnected(false) has returned.
    if (!connected_)
        return false;
    events_.emplace_back(event);
    return true;
}

bool RecordingEventPoster::postKeyEvent(PostedKey key, bool down)
{
    std::lock_guard lock(mutex_);
    if (!connected_)
        return false;
    events_.emplace_back(KeyEvent{key, down});
    return true;
}

void RecordingEventPoster::setConnected(bool connected)
{
    std::lock_guard lock(mutex_);
    connected_ = connected;
}

std::vector<RecordingEventPoster::Event> RecordingEventPoster::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<MouseEvent> RecordingEventPoster::mouseEvents() const
{
    std::lock_guard lock(mutex_);
    std::vector<MouseEvent> out;
    // Key events give a null pointer here and are passed over.
    for (const Event& e : events_)
        if (const auto* m = std::get_if<MouseEvent>(&e))
            out.push_back(*m);
    return out;
}

std::vector<KeyEvent> RecordingEventPoster::keyEvents() const
{
    std::lock_guard lock(mutex_);
    std::vector<KeyEvent> out;
    for (const Event& e : events_)
        if (const auto* k = std::get_if<KeyEvent>(&e))
            out.push_back(*k);
    return out;
}

std::vector<MouseEventType> RecordingEventPoster::mouseEventTypes() const
{
    std::vector<MouseEventType> out;
    // mouseEvents() takes the lock itself; holding it here as well would lock a non-recursive
    // mutex twice.
    for (const MouseEvent& m : mouseEvents())
        out.push_back(m.type);
    return out;
}

std::size_t RecordingEventPoster::count() const
{
    std::lock_guard lock(mutex_);
    return events_.size();
}

void RecordingEventPoster::clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
}

} // namespace platform::testing
