#pragma once
// A mouse event posted through the system's HID event connection, as the USB matching server's
// own operation (the program has no caller for it).
//
// The HID event connection is the platform's event poster: a connection exists when the
// poster reaches the window system. It is opened on first use and kept; an attempt that finds
// no connection keeps nothing, so the next call tries again.
#include "platform/geometry/Geometry.h"

#include <functional>
#include <mutex>

namespace platform {
class EventPoster;
class ZQIOServiceMatchingServer;
}

namespace quillray {

// A cached connection: the opener's answer is kept once it is a connection.
class ServiceConnection {
public:
    // Answers the connection, or null when none can be opened now.
    using Opener = std::function<platform::EventPoster*()>;

    explicit ServiceConnection(Opener opener);

    // The cached connection, else a new attempt; null when that fails.
    platform::EventPoster* get();
    // Forgets the cached connection.
    void reset();

private:
    std::mutex mutex_;
    Opener opener_;
    platform::EventPoster* connection_ = nullptr;
};

// The process-wide connection over Services::get<EventPoster>(): connected posters only.
platform::EventPoster* serviceConnection(platform::ZQIOServiceMatchingServer& server);
// Forgets the process-wide connection (tests that swap the poster).
void resetServiceConnection();

// Posts a left-button event of the type (1 down, 2 up, 6 dragged; the platform's mouse event
// types) at the point, moving the pointer there: event number 1, click count 1 (0 for an up),
// pressure 255 (128 for an up), coordinates truncated to 16 bits. Nothing is posted without a
// connection or for a type that is no mouse event.
void postLMouseType(platform::ZQIOServiceMatchingServer& server, platform::Point point, int type);
void postLMouseType(ServiceConnection& connection, platform::Point point, int type);

} // namespace quillray
