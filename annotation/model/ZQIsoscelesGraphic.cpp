/*
 * Takes three corners from the unit path with ID 5 and fits the closed triangle into outlineRect
 * on each call.
 */
#include "annotation/model/ZQIsoscelesGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

using platform::BezierPath;

namespace {
const ZQClassRegistration<ZQIsoscelesGraphic> registration("isosceles_graphic");
}

std::shared_ptr<const BezierPath> ZQIsoscelesGraphic::path() const
{
    const platform::Rect r = outlineRect();
    BezierPath figure;
    const auto unit = pathForID(5);
    // Elements 0 to 2 are read unchecked, so that path must hold at least three.
    figure.moveTo(unit->element(0).endPoint());
    figure.lineTo(unit->element(1).endPoint());
    figure.lineTo(unit->element(2).endPoint());
    figure.closePath();
    return fitted(figure, r);
}

std::string ZQIsoscelesGraphic::xmlClassName() const
{
    return "isosceles_graphic";
}

} // namespace quillray
