#pragma once
// Posted input events: mouse buttons, moves and drags at absolute desktop positions, and the
// page keys, injected into the window system's event stream so that every application sees
// them as coming from an ordinary mouse or keyboard.
//
// Positions are global desktop coordinates in Qt's logical units (origin at the top left of
// the virtual desktop, as QScreen::geometry() gives them), carried as 16-bit integers: the
// caller's point is truncated toward zero and only its low 16 bits are kept
// (EventLocation::fromPoint). Each mouse event also moves the pointer to its location.
//
// Backends (makeDefault picks one and logs which):
//   - uinput: an absolute pointer device whose axes span the whole virtual desktop, created
//     once, used when /dev/uinput is writable; the page keys go through XTest when an X
//     display is reachable;
//   - XTest on X11: exact root-window pixels, buttons and keys;
//   - none: nothing is posted; one clear error is logged when it is chosen.
//
// Event number, click count and pressure travel with every event but cannot be carried by
// uinput or XTest (the desktop counts clicks itself): only the recording test backend keeps
// them. Backends serialise posts internally, so any thread may post.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

enum class MouseEventType : int {
    LeftDown = 1,
    LeftUp = 2,
    RightDown = 3,
    RightUp = 4,
    Moved = 5,
    LeftDragged = 6,
};

// A posted event's position: each coordinate truncated toward zero, low 16 bits kept.
struct EventLocation {
    std::int16_t x = 0;
    std::int16_t y = 0;

    // (10.9, 20.9) -> (10, 20); (-10.9, 5) -> (-10, 5); 40000 -> -25536. A coordinate that is
    // not a finite number gives 0.
    static EventLocation fromPoint(double x, double y);
    static std::int16_t wrap16(double coordinate);

    friend bool operator==(const EventLocation&, const EventLocation&) = default;
};

struct MouseEvent {
    MouseEventType type = MouseEventType::Moved;
    EventLocation location;
    int eventNumber = 0;
    int clickCount = 0;
    int pressure = 0;

    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

enum class PostedKey { PageUp, PageDown };

struct KeyEvent {
    PostedKey key = PostedKey::PageUp;
    bool down = true;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

const char* mouseEventTypeName(MouseEventType type);
const char* postedKeyName(PostedKey key);
std::string describe(const MouseEvent& event);
std::string describe(const KeyEvent& event);
std::ostream& operator<<(std::ostream& out, const MouseEvent& event);
std::ostream& operator<<(std::ostream& out, const KeyEvent& event);

class EventPoster {
public:
    virtual ~EventPoster() = default;

    // Whether events reach the window system at all (the connection exists). A poster that
    // is not connected posts nothing and answers false from every post.
    virtual bool isConnected() const = 0;

    // Short name of the backend for the log: "uinput", "XTest", "none", "recording".
    virtual std::string_view backendName() const = 0;

    // Posts one mouse event (and moves the pointer to its location). Answers whether the
    // event was handed to the window system.
    virtual bool postMouseEvent(const MouseEvent& event) = 0;

    // Posts one key transition of a page key. Answers whether it was handed on.
    virtual bool postKeyEvent(PostedKey key, bool down) = 0;

    // uinput when /dev/uinput is writable, else XTest when an X display is reachable, else a
    // poster that posts nothing. Call it on the main thread (it follows Qt's screen list).
    static std::unique_ptr<EventPoster> makeDefault();
};

} // namespace platform
