#pragma once
// Converts frames between Qt's global coordinates (y down from the top left of the virtual
// desktop) and the placement coordinates both programs write their layout rules in (origin at
// the bottom left of the main screen, y up). The main screen is the first of
// DesktopGeometry::screenFrames(); without one, a zero frame is used (y up = -y down).
#include "platform/geometry/Geometry.h"

#include <QPoint>
#include <QRect>

namespace platform {

class ScreenCoordinates {
public:
    explicit ScreenCoordinates(const QRect& mainScreen = {});

    Rect fromQt(const QRect& frame) const;
    Rect fromQt(const QRectF& frame) const;
    // Whole pixels: the origin is rounded, the size kept.
    QRect toQt(const Rect& frame) const;
    // The top left, in Qt's coordinates, of a window of the given size whose frame origin
    // (bottom left) is at origin.
    QPoint topLeftForOrigin(Point origin, Size size) const;

private:
    QRect main_;
};

} // namespace platform
