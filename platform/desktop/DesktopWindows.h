#pragma once
// Window-manager hints for the program's top-level windows: click-through, "keep above",
// "on every desktop", "not in the task bar", restacking, and whether a compositing manager
// runs (without one a translucent window shows black).
//
// The hints are remembered per window and re-applied every time the window is shown: window
// managers forget a window's state when it is unmapped, and the window system may build a
// new frame for it on the next map. A hint set before the window is first shown takes effect
// when it is. Hints never change the window's Qt flags, so the window is never re-created or
// hidden by them. Main thread only.
//
// Backends (makeDefault picks one):
//   - X11 (Qt on xcb): an empty XShape input region for click-through, _NET_WM_STATE,
//     _NET_WM_DESKTOP and _NET_RESTACK_WINDOW client messages to the root window, the order
//     _NET_CLIENT_LIST_STACKING reports, the functions of _MOTIF_WM_HINTS for
//     a fixed window (also before its first map), the _NET_WM_CM_S<n> selection owner;
//   - Qt: any other Qt platform (offscreen, Wayland): click-through by
//     Qt::WindowTransparentForInput on the window, the other hints only remembered.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QWindow;

namespace platform {

enum class WindowHint {
    ClickThrough, // every mouse event goes through the window to what lies beneath it
    Above,        // kept above ordinary windows (_NET_WM_STATE_ABOVE)
    Sticky,       // shown on every virtual desktop
    SkipTaskbar,  // neither in the task bar nor in the pager
    Fixed,        // the window manager neither moves nor resizes it (no Alt+drag, no resize
                  // grips); the program still places it
};

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // "X11", "Qt" or the test backend's name.
    virtual std::string_view backendName() const = 0;

    // Sets or clears a hint of the window, now when the window is shown, else when it is.
    virtual void setHint(QWindow& window, WindowHint hint, bool on) = 0;
    // The hint as last set (false when never set).
    virtual bool hint(const QWindow& window, WindowHint hint) const = 0;

    // Moves the window to the top (bottom) of the windows of its window-manager layer.
    virtual void raise(QWindow& window) = 0;
    virtual void lower(QWindow& window) = 0;

    // Whether the window manager reports these windows stacked in this order, the first
    // lowest (a window it does not list counts as out of order); nullopt when this backend
    // cannot tell.
    virtual std::optional<bool> stackedBottomToTop(const std::vector<QWindow*>& windows) const
    {
        (void)windows;
        return std::nullopt;
    }

    // Whether a compositing manager runs on the window's screen; nullopt when this backend
    // cannot tell (not on X11).
    virtual std::optional<bool> compositingManagerRunning() const = 0;

    // X11 when the Qt application runs on xcb, else Qt. Needs the Qt application object.
    static std::unique_ptr<DesktopWindows> makeDefault();
};

// Shorthand for Services::get<DesktopWindows>().setHint(window, WindowHint::ClickThrough, on).
void setClickThrough(QWindow& window, bool on);

} // namespace platform
