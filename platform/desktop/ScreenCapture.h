#pragma once
// Pictures of the screen as the user sees it: the composited desktop with every window on it,
// the program's own translucent windows included. A capture that fails gives an error, never
// an empty or stale picture.
#include <QImage>
#include <QRect>

#include <memory>
#include <string>

namespace platform {

struct CaptureResult {
    QImage image;      // null when the capture failed
    std::string error; // why it failed; empty on success

    bool ok() const { return error.empty() && !image.isNull(); }
    static CaptureResult failure(std::string why) { return {QImage(), std::move(why)}; }
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // The whole screen at `screenIndex` in the order of DesktopGeometry::screenFrames()
    // (0 the main screen). A missing screen is an error.
    virtual CaptureResult captureScreen(int screenIndex) = 0;

    // A rectangle of the desktop in global logical coordinates. It must lie on one screen
    // (it is clipped to the screen that holds its centre); an empty rectangle, or one on no
    // screen, is an error.
    virtual CaptureResult captureArea(const QRect& area) = 0;

    // QScreen::grabWindow of the root window. Main thread only.
    static std::unique_ptr<ScreenCapture> makeDefault();
};

} // namespace platform
