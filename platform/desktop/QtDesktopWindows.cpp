/*
 * Switches Qt's input-transparency flag for the click-through hint, only when it differs from the
 * wanted value; raise and lower go straight to Qt.
 */
#include "platform/desktop/QtDesktopWindows.h"

namespace platform {

void QtDesktopWindows::applyHint(QWindow& window, WindowHint hint, bool on)
{
    if (hint == WindowHint::ClickThrough && window.flags().testFlag(Qt::WindowTransparentForInput) != on)
        window.setFlag(Qt::WindowTransparentForInput, on);
}

void QtDesktopWindows::raise(QWindow& window) { window.raise(); }

void QtDesktopWindows::lower(QWindow& window) { window.lower(); }

} // namespace platform
