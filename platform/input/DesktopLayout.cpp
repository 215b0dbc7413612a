/*
 * Maps logical desktop coordinates to window system pixels using a plain list of screens. The
 * constructor filters the list, so the other methods can rely on positive extents and a finite,
 * positive ratio. A point is scaled relative to the corner of its nearest screen, while the bounds
 * scale each extent and leave the corners alone.
 */
#include "platform/input/DesktopLayout.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

int scaledExtent(int extent, double ratio)
{
    return static_cast<int>(std::lround(extent * ratio));
}

// Squared distance from a point to a rectangle (0 inside).
std::int64_t distanceSquared(const ScreenArea& s, int x, int y)
{
    // The last column inside, so a screen at x = 0 with width 1920 ends at 1919 and x = 1920 is at
    // distance 1. Widened first because x + width can pass the int range.
    const std::int64_t right = std::int64_t(s.x) + s.width - 1;
    const std::int64_t bottom = std::int64_t(s.y) + s.height - 1;
    const std::int64_t dx = x < s.x ? std::int64_t(s.x) - x : (x > right ? x - right : 0);
    const std::int64_t dy = y < s.y ? std::int64_t(s.y) - y : (y > bottom ? y - bottom : 0);
    return dx * dx + dy * dy;
}

} // namespace

DesktopLayout::DesktopLayout(std::vector<ScreenArea> screens)
{
    for (ScreenArea s : screens) {
        if (s.width <= 0 || s.height <= 0)
            continue;
        // An unusable ratio counts as unscaled, which keeps the screen and keeps NaN out of the
        // rounding.
        if (!std::isfinite(s.devicePixelRatio) || s.devicePixelRatio <= 0.0)
            s.devicePixelRatio = 1.0;
        screens_.push_back(s);
    }
}

DesktopLayout DesktopLayout::fromScreens()
{
    std::vector<ScreenArea> screens;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect g = screen->geometry();
            screens.push_back({g.x(), g.y(), g.width(), g.height(), screen->devicePixelRatio()});
        }
    }
    return DesktopLayout(std::move(screens));
}

PixelPoint DesktopLayout::toPixels(int x, int y) const
{
    if (screens_.empty())
        return {x, y};
    const ScreenArea* best = &screens_.front();
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const ScreenArea& s : screens_) {
        const std::int64_t d = distanceSquared(s, x, y);
        // The strict comparison keeps the earlier screen when two are equally near.
        if (d < bestDistance) {
            bestDistance = d;
            best = &s;
        }
        if (d == 0)
            break;
    }
    // With a corner at x = 1920 and ratio 2, logical x = 2020 lies 100 in and maps to 1920 + 200 =
    // 2120.
    const double r = best->devicePixelRatio;
    return {best->x + static_cast<int>(std::lround((double(x) - best->x) * r)),
            best->y + static_cast<int>(std::lround((double(y) - best->y) * r))};
}

PixelRect DesktopLayout::pixelBounds() const
{
    if (screens_.empty())
        return {};
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    std::int64_t top = left;
    std::int64_t right = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom = right;
    for (const ScreenArea& s : screens_) {
        left = std::min<std::int64_t>(left, s.x);
        top = std::min<std::int64_t>(top, s.y);
        right = std::max<std::int64_t>(right, std::int64_t(s.x) + scaledExtent(s.width, s.devicePixelRatio));
        bottom = std::max<std::int64_t>(bottom, std::int64_t(s.y) + scaledExtent(s.height, s.devicePixelRatio));
    }
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

} // namespace platform
