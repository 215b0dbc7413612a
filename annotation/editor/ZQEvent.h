#pragma once
// One mouse event as the editor, tools and handles see it: the classic type codes and masks,
// the location in the coordinates of the top-level window (y downward), the modifiers, the
// click count, a timestamp and a serial number that tells events apart.
#include "platform/geometry/Geometry.h"

#include <QPointF>

#include <cstdint>

namespace quillray {

enum class ZQEventType : int {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    KeyDown = 10,
    KeyUp = 11,
};

// Event masks: 1 << type.
constexpr std::uint32_t ZQEventMaskFromType(ZQEventType type)
{
    return 1u << static_cast<int>(type);
}
constexpr std::uint32_t ZQLeftMouseDownMask = ZQEventMaskFromType(ZQEventType::LeftMouseDown);
constexpr std::uint32_t ZQLeftMouseUpMask = ZQEventMaskFromType(ZQEventType::LeftMouseUp);
constexpr std::uint32_t ZQLeftMouseDraggedMask = ZQEventMaskFromType(ZQEventType::LeftMouseDragged);
constexpr std::uint32_t ZQAnyEventMask = 0xffffffffu;
// The mask every drag loop asks with: left up or left dragged (68, 0x44).
constexpr std::uint32_t ZQTrackingEventMask = ZQLeftMouseUpMask | ZQLeftMouseDraggedMask;
static_assert(ZQTrackingEventMask == 68);
static_assert(ZQLeftMouseDownMask == 2);

// Modifier keys, as Qt names them: Shift is Qt::ShiftModifier, the classic Command key is
// Qt::ControlModifier (toggle click, extending rubber band) and Option is Qt::AltModifier (copy
// on drag; many X11 window managers take Alt+drag for moving windows, so it may not arrive).
enum ZQModifierFlag : std::uint32_t {
    ZQShiftKeyMask = 1u << 0,
    ZQCommandKeyMask = 1u << 1,
    ZQOptionKeyMask = 1u << 2,
};

struct ZQEvent {
    ZQEventType type = ZQEventType::LeftMouseDown;
    // In the top-level window's coordinates (the editor's own when it is the window).
    QPointF locationInWindow;
    std::uint32_t modifierFlags = 0;
    int clickCount = 1;
    std::uint64_t timestamp = 0;
    // Unique per event made in this process; made-up events (a tracking loop's closing
    // mouse-up when its source ran dry) carry a new one too.
    std::uint64_t serial = 0;
    // Made by the program, not by the user (the closing mouse-up of a dry source).
    bool synthetic = false;

    std::uint32_t mask() const { return ZQEventMaskFromType(type); }
    bool matches(std::uint32_t eventMask) const { return (eventMask & mask()) != 0; }
    bool hasShift() const { return (modifierFlags & ZQShiftKeyMask) != 0; }
    bool hasCommand() const { return (modifierFlags & ZQCommandKeyMask) != 0; }
    bool hasOption() const { return (modifierFlags & ZQOptionKeyMask) != 0; }

    // A new event with the next serial number.
    static ZQEvent make(ZQEventType type, QPointF locationInWindow, std::uint32_t modifiers = 0,
                        int clickCount = 1);
};

std::uint64_t ZQNextEventSerial();

} // namespace quillray
