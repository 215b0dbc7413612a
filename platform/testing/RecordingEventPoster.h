#pragma once
// Test backend of EventPoster: keeps every posted event with all its fields, in order.
#include "platform/input/EventPoster.h"

#include <mutex>
#include <variant>
#include <vector>

namespace platform::testing {

class RecordingEventPoster final : public EventPoster {
public:
    using Event = std::variant<MouseEvent, KeyEvent>;

    bool isConnected() const override;
    std::string_view backendName() const override { return "recording"; }
    bool postMouseEvent(const MouseEvent& event) override;
    bool postKeyEvent(PostedKey key, bool down) override;

    // A poster without a connection records nothing and answers false.
    void setConnected(bool connected);

    std::vector<Event> events() const;
    std::vector<MouseEvent> mouseEvents() const;
    std::vector<KeyEvent> keyEvents() const;
    std::vector<MouseEventType> mouseEventTypes() const;
    std::size_t count() const;
    void clear();

private:
    mutable std::mutex mutex_;
    bool connected_ = true;
    std::vector<Event> events_;
};

} // namespace platform::testing
