/*
 * Makes events and numbers them from one process-wide atomic counter that starts at 1, so events
 * made on different threads still get different serials.
 */
#include "annotation/editor/ZQEvent.h"

#include <atomic>

namespace quillray {

std::uint64_t ZQNextEventSerial()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

ZQEvent ZQEvent::make(ZQEventType type, QPointF locationInWindow, std::uint32_t modifiers,
                      int clickCount)
{
    ZQEvent e;
    e.type = type;
    e.locationInWindow = locationInWindow;
    e.modifierFlags = modifiers;
    e.clickCount = clickCount;
    e.serial = ZQNextEventSerial();
    return e;
}

} // namespace quillray
