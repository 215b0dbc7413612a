/*
 * Converts the float colour to and from QColor for painting, and prints it for messages.
 */
#include "platform/geometry/Color.h"

#include "platform/foundation/NumberText.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace platform {

namespace {

float clamped(float v)
{
    // std::clamp hands NaN back unchanged, since both of its comparisons are false, so NaN needs a
    // test of its own.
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

std::ostream& operator<<(std::ostream& out, const Color& c)
{
    return out << "{" << numbers::shortest(c.r) << ", " << numbers::shortest(c.g) << ", "
               << numbers::shortest(c.b) << ", " << numbers::shortest(c.a) << "}";
}

} // namespace platform
