/*
 * Takes pictures of one screen at a time, chosen by index or by a desktop rectangle. Both ways
 * settle on a screen and a rectangle in global coordinates, then hand them to grab, which makes
 * the rectangle relative to the screen and reads the pixels. A step that fails returns a reason
 * and no image.
 */
#include "platform/desktop/ScreenCapture.h"

#include "platform/desktop/DesktopGeometry.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace platform {

namespace {

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class QtScreenCapture final : public ScreenCapture {
public:
    CaptureResult captureScreen(int screenIndex) override
    {
        const std::vector<QScreen*> screens = orderedScreens();
        if (screens.empty())
            return CaptureResult::failure("no screen to capture");
        if (screenIndex < 0 || static_cast<std::size_t>(screenIndex) >= screens.size())
            return CaptureResult::failure("there is no screen " + std::to_string(screenIndex) + " (the desktop has " +
                                          std::to_string(screens.size()) + ")");
        QScreen* screen = screens[static_cast<std::size_t>(screenIndex)];
        return grab(*screen, screen->geometry());
    }

    CaptureResult captureArea(const QRect& area) override
    {
        if (area.isEmpty())
            return CaptureResult::failure("the area to capture is empty");
        // The centre picks the screen and the rest is cut off. With two 1920-wide screens side by
        // side, an area from x 1800, 200 wide, has its centre at 1899, so the first screen gives a
        // picture of the 120 columns up to its edge.
        for (QScreen* screen : orderedScreens())
            if (screen->geometry().contains(area.center())) {
                const QRect clipped = area.intersected(screen->geometry());
                return grab(*screen, clipped);
            }
        return CaptureResult::failure("the area " + describe(area) + " lies on no screen");
    }

private:
    static CaptureResult grab(QScreen& screen, const QRect& area)
    {
        // grabWindow(0, ...) takes the rectangle relative to the screen, in logical units.
        const QRect local = area.translated(-screen.geometry().topLeft());
        // On a screen whose left edge is at 1920, an area at x 2000 is asked for at x 80.
        const QPixmap pixmap = screen.grabWindow(0, local.x(), local.y(), local.width(), local.height());
        if (pixmap.isNull())
            return CaptureResult::failure("the window system gave no picture of " + describe(area));
        QImage image = pixmap.toImage();
        if (image.isNull())
            return CaptureResult::failure("the picture of " + describe(area) + " could not be read");
        return {std::move(image), {}};
    }
};

} // namespace

std::unique_ptr<ScreenCapture> ScreenCapture::makeDefault() { return std::make_unique<QtScreenCapture>(); }

} // namespace platform
