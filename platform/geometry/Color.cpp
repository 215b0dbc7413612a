#include "platform/geometry/Color.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

float clamped(float v)
{
    if (std::isnan(v))
        return 0;
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

QColor Color::toQColor() const
{
    return QColor::fromRgbF(clamped(r), clamped(g), clamped(b), clamped(a));
}

Color Color::fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace platform
