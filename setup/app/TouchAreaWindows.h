#pragma once
// The touch-area window: full screen over the chosen screen, with the live camera image, the
// white frame around it, the mounting button, the point buttons P1 to P8, the viewer's exposure
// step and the texts; the touch-area editor lies over the image.
#include "setup/app/SetupWindow.h"

#include "platform/geometry/Geometry.h"

#include <QSizeF>

#include <functional>

namespace tessivane {

class CameraImageView;

// A frame of the layout (y up).
struct AreaRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const AreaRect&) const = default;
    platform::Rect rect() const;
};

// Where the window's controls go on a screen of w x h points (window frames, y up).
struct TouchAreaLayout {
    AreaRect background, imageView, frame, ceilingFront, pointMatrix;
    double cellWidth = 0, cellHeight = 0;
    AreaRect exposure, dark, light, exitButton, ambientText, settingText, curtainText;
};
TouchAreaLayout touchAreaLayout(double w, double h);
// The texts' font size for a screen width.
int touchAreaFontSize(double w);

class TouchAreaWindows : public SetupWindow {
public:
    TouchAreaWindows();

    // The layout is computed once per screen size.
    bool touchAreaLaidOut = false;
    QSizeF touchAreaLayoutSize{};
    // The image area in screen coordinates (y up), which the editor covers.
    AreaRect touchAreaImageRect{};
    // The image area in the window (y down): where the editor's host goes.
    QRect imageAreaInWindow() const;
    int layoutPasses() const { return layoutPasses_; }
    void layOut(double w, double h);
    // Called whenever the window goes, however it was taken out (its exit, Escape, a removal
    // of the device): what was set for the open window is cleared there.
    std::function<void()> hidden;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    int layoutPasses_ = 0;
    AreaRect imageFrame_{};
};

} // namespace tessivane
