/*
 * Draws a closed right triangle fitted into the stroke-inset bounds.
 */
#include "annotation/model/ZQRightTriangleGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

using platform::BezierPath;

namespace {
const ZQClassRegistration<ZQRightTriangleGraphic> registration("right_triangle_graphic");
}

std::shared_ptr<const BezierPath> ZQRightTriangleGraphic::path() const
{
    const platform::Rect r = outlineRect();
    BezierPath figure;
    // The box of these points starts at (0, -1), so in bounds of 96 x 46 at (2, 2) the right angle
    // lands on (2, 48).
    figure.moveTo({1, 0});
    figure.lineTo({0, -1});
    figure.lineTo({0, 0});
    figure.closePath();
    return fitted(figure, r);
}

std::string ZQRightTriangleGraphic::xmlClassName() const
{
    return "right_triangle_graphic";
}

} // namespace quillray
