#pragma once
// The receiving side of the D-Bus centre, for its tests and its fuzz target: how one bus
// message from any program is read into a notification.
#include "platform/foundation/DistributedNotificationCenter.h"

#include <optional>

class QDBusMessage;

namespace platform::detail {

// Reads the signal Notification(name s, object s, userInfo a{sv}); a message of any other
// argument list gives nullopt. User-info values of kinds a DistributedValue cannot hold
// (object paths, arrays, nested variants, unsigned 64-bit numbers past the signed range, ...)
// are left out. Texts are as Qt reads them from UTF-8, which drops one byte order mark at the
// start of a text.
std::optional<DistributedNotification> parseDistributedNotification(const QDBusMessage& message);

} // namespace platform::detail
