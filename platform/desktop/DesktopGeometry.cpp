/*
 * Lists the desktop's screens with the primary one first and reads their frames and the mouse
 * position from Qt. Without an application object the list is empty and the mouse is at (0, 0).
 */
#include "platform/desktop/DesktopGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace platform {

std::vector<QScreen*> orderedScreens()
{
    std::vector<QScreen*> screens;
    if (!qGuiApp)
        return screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back(primary);
    // The primary is already in front, so it is skipped here: A, B, C with B primary gives B, A,
    // C.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.push_back(screen);
    return screens;
}

namespace {

class QtDesktopGeometry final : public DesktopGeometry {
public:
    QPoint mouseLocation() const override { return qGuiApp ? QCursor::pos() : QPoint(); }

    std::vector<QRect> screenFrames() const override
    {
        std::vector<QRect> frames;
        for (QScreen* screen : orderedScreens())
            frames.push_back(screen->geometry());
        return frames;
    }
};

} // namespace

std::unique_ptr<DesktopGeometry> DesktopGeometry::makeDefault() { return std::make_unique<QtDesktopGeometry>(); }

} // namespace platform
