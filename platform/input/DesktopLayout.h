#pragma once
// The screens of the virtual desktop as plain values, and the mapping from Qt's logical global
// coordinates to the window system's pixels (the root window's coordinates on X11).
//
// Qt keeps each screen's top-left corner in device pixels and scales only the extent by the
// screen's device pixel ratio, so a logical point p on screen s lies at the pixel
// s.topLeft + (p - s.topLeft) * ratio.
#include <vector>

namespace platform {

struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double devicePixelRatio = 1.0;

    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class DesktopLayout {
public:
    DesktopLayout() = default;
    explicit DesktopLayout(std::vector<ScreenArea> screens);

    // Qt's current screen list (logical geometry and device pixel ratio). Main thread only;
    // empty when there is no QGuiApplication.
    static DesktopLayout fromScreens();

    bool isEmpty() const { return screens_.empty(); }
    const std::vector<ScreenArea>& screens() const { return screens_; }

    // The pixel a logical global point lies at: on the screen that holds it, else on the
    // nearest screen; unchanged when the layout is empty.
    PixelPoint toPixels(int x, int y) const;

    // Bounding box of every screen in pixels; empty (all zero) when there is no screen.
    PixelRect pixelBounds() const;

    friend bool operator==(const DesktopLayout&, const DesktopLayout&) = default;

private:
    std::vector<ScreenArea> screens_;
};

} // namespace platform
