/*
 * Posts left-button events through a connection that is looked up when first needed. A post gets
 * the poster from a ServiceConnection, checks the type, fills in the event and hands it over. The
 * overload taking a server builds such a connection for the one call.
 */
#include "annotation/app/postLMouseType.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/input/EventPoster.h"
#include "platform/usb/ZQIOServiceMatchingServer.h"

#include <string>

namespace quillray {

ServiceConnection::ServiceConnection(Opener opener) : opener_(std::move(opener)) {}

platform::EventPoster* ServiceConnection::get()
{
    std::lock_guard lock(mutex_);
    // The opener runs with the lock held, so two threads cannot both open; it must not call get or
    // reset on this object, as the mutex is not recursive.
    if (!connection_ && opener_)
        connection_ = opener_();
    return connection_;
}

void ServiceConnection::reset()
{
    std::lock_guard lock(mutex_);
    // Only the pointer is dropped; the poster itself is not destroyed.
    connection_ = nullptr;
}

platform::EventPoster* serviceConnection(platform::ZQIOServiceMatchingServer& server)
{
    return server.serviceConnection();
}

void resetServiceConnection()
{
    platform::ZQIOServiceMatchingServer::defaultServer().resetServiceConnection();
}

void postLMouseType(ServiceConnection& connection, platform::Point point, int type)
{
    platform::EventPoster* poster = connection.get();
    if (!poster)
        return;
    // The connection is looked for first, so without one a wrong type is not logged.
    if (type < static_cast<int>(platform::MouseEventType::LeftDown)
        || type > static_cast<int>(platform::MouseEventType::LeftDragged)) {
        platform::log::warning("postLMouseType: no mouse event of type " + std::to_string(type));
        return;
    }
    const bool up = type == static_cast<int>(platform::MouseEventType::LeftUp);
    platform::MouseEvent event;
    event.type = static_cast<platform::MouseEventType>(type);
    event.location = platform::EventLocation::fromPoint(point.x, point.y);
    event.eventNumber = 1;
    event.clickCount = up ? 0 : 1;
    event.pressure = up ? 128 : 255;
    poster->postMouseEvent(event);
}

void postLMouseType(platform::ZQIOServiceMatchingServer& server, platform::Point point, int type)
{
    // The lambda refers to the server, which outlives this local connection.
    ServiceConnection connection([&server] { return server.serviceConnection(); });
    postLMouseType(connection, point, type);
}

} // namespace quillray
