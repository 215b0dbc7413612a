/*
 * Draws a rhombus from the figure of style 4, stretched by fitted() to touch all four sides of the
 * stroke-inset bounds.
 */
#include "annotation/model/ZQRhombusGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

using platform::BezierPath;

namespace {
const ZQClassRegistration<ZQRhombusGraphic> registration("rhombus_graphic");
}

std::shared_ptr<const BezierPath> ZQRhombusGraphic::path() const
{
    const platform::Rect r = outlineRect();
    return fitted(*pathForID(4), r);
}

std::string ZQRhombusGraphic::xmlClassName() const
{
    return "rhombus_graphic";
}

} // namespace quillray
