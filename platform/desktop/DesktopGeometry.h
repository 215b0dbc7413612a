#pragma once
// Where the mouse is and which screens the desktop has, for code that follows the mouse from
// screen to screen. Global desktop coordinates in Qt's logical units: origin at the top left
// of the virtual desktop, y downward (as QScreen::geometry() and QCursor::pos() give them).
#include <QPoint>
#include <QRect>

#include <memory>
#include <vector>

class QScreen;

namespace platform {

class DesktopGeometry {
public:
    virtual ~DesktopGeometry() = default;

    // The mouse pointer's position now.
    virtual QPoint mouseLocation() const = 0;

    // Every screen's frame, read anew on each call: the main (primary) screen first, then the
    // others in the window system's order. Empty when there is no screen.
    virtual std::vector<QRect> screenFrames() const = 0;

    // Qt's cursor and screen list. Main thread only.
    static std::unique_ptr<DesktopGeometry> makeDefault();
};

// Qt's screens in the order of DesktopGeometry::screenFrames(): the primary one first.
std::vector<QScreen*> orderedScreens();

} // namespace platform
