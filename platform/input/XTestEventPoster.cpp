/*
 * Posts pointer motion, buttons and page keys over an X connection of its own. open() makes the
 * connection and checks for the extension before a poster exists, so a constructed poster starts
 * with a usable display. Mouse posts map the location to root-window pixels, move the pointer and
 * then change a button if its held state differs. The mutex covers the display and the held flags,
 * and the destructor uses those flags to release what is still pressed.
 */
#include "platform/input/XTestEventPoster.h"

#include "platform/foundation/Log.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {

std::unique_ptr<XTestEventPoster> XTestEventPoster::open(std::function<DesktopLayout()> layout, std::string* error,
                                                         const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    if (!display) {
        if (error) {
            // XDisplayName gives the name XOpenDisplay tried, so a null argument is reported as
            // the value of $DISPLAY.
            const char* name = XDisplayName(displayName);
            *error = std::string("cannot open X display \"") + (name ? name : "") + "\"";
        }
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        if (error)
            *error = std::string("X display \"") + DisplayString(display) + "\" has no XTest extension";
        // No poster owns the connection yet, so it is closed here.
        XCloseDisplay(display);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<XTestEventPoster>(new XTestEventPoster(display, std::move(layout)));
}

XTestEventPoster::XTestEventPoster(_XDisplay* display, std::function<DesktopLayout()> layout)
    : display_(display), layout_(std::move(layout)), displayName_(DisplayString(display))
{
}

XTestEventPoster::~XTestEventPoster()
{
    std::lock_guard lock(mutex_);
    // Leave no button held on the desktop by a poster that goes away.
    if (leftHeld_)
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    if (rightHeld_)
        XTestFakeButtonEvent(display_, Button3, False, CurrentTime);
    // Closing also sends the requests still buffered, so the releases above need no flush.
    XCloseDisplay(display_);
}

bool XTestEventPoster::postMouseEvent(const MouseEvent& event)
{
    const DesktopLayout layout = layout_ ? layout_() : DesktopLayout();
    const PixelPoint pixel = layout.toPixels(event.location.x, event.location.y);

    std::lock_guard lock(mutex_);
    // Screen -1 means the screen the pointer is on now. The motion goes first, so a press or
    // release happens at the event's location.
    XTestFakeMotionEvent(display_, -1, pixel.x, pixel.y, CurrentTime);
    auto button = [this](bool& held, unsigned int number, bool press) {
        // A second LeftDown while leftHeld_ is true stops here: the pointer has moved, but no
        // second press is sent.
        if (held == press)
            return;
        XTestFakeButtonEvent(display_, number, press ? True : False, CurrentTime);
        held = press;
    };
    switch (event.type) {
    case MouseEventType::LeftDown: button(leftHeld_, Button1, true); break;
    case MouseEventType::LeftUp: button(leftHeld_, Button1, false); break;
    case MouseEventType::RightDown: button(rightHeld_, Button3, true); break;
    case MouseEventType::RightUp: button(rightHeld_, Button3, false); break;
    case MouseEventType::Moved:
    case MouseEventType::LeftDragged: break;
    }
    // Xlib buffers requests; without the flush the event could wait until a later call.
    XFlush(display_);
    return true;
}

bool XTestEventPoster::postKeyEvent(PostedKey key, bool down)
{
    std::lock_guard lock(mutex_);
    const KeySym sym = key == PostedKey::PageUp ? XK_Prior : XK_Next;
    const KeyCode code = XKeysymToKeycode(display_, sym);
    // XKeysymToKeycode gives 0 when no key carries the symbol. One flag serves both page keys, so
    // the warning appears once per poster.
    if (code == 0) {
        if (!warnedKeys_.exchange(true))
            log::warning(std::string("XTest: the keyboard map has no key for ") + postedKeyName(key));
        return false;
    }
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
    return true;
}

} // namespace platform
