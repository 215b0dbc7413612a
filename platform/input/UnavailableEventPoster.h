#pragma once
// The poster used when neither uinput nor an X display can take events: it posts nothing and
// reports why once, when it is made.
#include "platform/input/EventPoster.h"

#include <string>

namespace platform {

class UnavailableEventPoster final : public EventPoster {
public:
    explicit UnavailableEventPoster(std::string reason);

    bool isConnected() const override { return false; }
    std::string_view backendName() const override { return "none"; }
    bool postMouseEvent(const MouseEvent&) override { return false; }
    bool postKeyEvent(PostedKey, bool) override { return false; }

    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

} // namespace platform
