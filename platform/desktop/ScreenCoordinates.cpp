/*
 * Flips the y axis about the main screen's bottom edge and shifts x by its left edge. A frame's
 * origin is its top left on one side and its bottom left on the other, so its height enters the
 * conversion too.
 */
#include "platform/desktop/ScreenCoordinates.h"

#include <cmath>

namespace platform {

ScreenCoordinates::ScreenCoordinates(const QRect& mainScreen) : main_(mainScreen) {}

// Qt's main screen spans x from main.x and y from main.y down to main.y + main.h; the
// placement origin is its bottom left.
Rect ScreenCoordinates::fromQt(const QRectF& frame) const
{
    // Not QRect::bottom(), which is one less. For a main screen 1080 high at 0, a frame at y 100,
    // 200 high, gets 1080 - 300 = 780.
    const double bottom = static_cast<double>(main_.y()) + main_.height();
    return makeRect(static_cast<float>(frame.x() - main_.x()),
                    static_cast<float>(bottom - (frame.y() + frame.height())),
                    static_cast<float>(frame.width()), static_cast<float>(frame.height()));
}

Rect ScreenCoordinates::fromQt(const QRect& frame) const
{
    return fromQt(QRectF(frame));
}

QPoint ScreenCoordinates::topLeftForOrigin(Point origin, Size size) const
{
    const double bottom = static_cast<double>(main_.y()) + main_.height();
    const double x = static_cast<double>(origin.x) + main_.x();
    const double y = bottom - (static_cast<double>(origin.y) + size.height);
    return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

QRect ScreenCoordinates::toQt(const Rect& frame) const
{
    // Position and size are rounded separately, so x 0.4 with width 10.4 ends at 10, not 11.
    return QRect(topLeftForOrigin(frame.origin, frame.size),
                 QSize(static_cast<int>(std::lround(frame.size.width)),
                       static_cast<int>(std::lround(frame.size.height))));
}

} // namespace platform
