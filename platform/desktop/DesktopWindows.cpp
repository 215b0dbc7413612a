/*
 * Picks the backend for window hints by trying X11 first and falling back to Qt, and gives callers
 * a short way to the DesktopWindows object held by Services.
 */
#include "platform/desktop/DesktopWindows.h"

#include "platform/desktop/QtDesktopWindows.h"
#include "platform/desktop/WindowLevel.h"
#include "platform/desktop/X11DesktopWindows.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

namespace platform {

std::string_view windowLevelName(WindowLevel level)
{
    switch (level) {
    case WindowLevel::Normal: return "normal";
    case WindowLevel::ScreenSaver: return "screen saver";
    case WindowLevel::Maximum: return "maximum";
    case WindowLevel::Cursor: return "cursor";
    }
    // Reached by a value that none of the cases names.
    return "unknown";
}

std::unique_ptr<DesktopWindows> DesktopWindows::makeDefault()
{
    // A null answer from open() means the X11 backend cannot be used here.
    if (auto x11 = X11DesktopWindows::open())
        return x11;
    log::info("Window hints: not on X11; click-through uses Qt's input flag, window-manager states are not set");
    return std::make_unique<QtDesktopWindows>();
}

void setClickThrough(QWindow& window, bool on)
{
    Services::get<DesktopWindows>().setHint(window, WindowHint::ClickThrough, on);
}

} // namespace platform
