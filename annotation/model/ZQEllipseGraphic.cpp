/*
 * Supplies the outline of an ellipse inscribed in outlineRect, and the class id under which it is
 * registered.
 */
#include "annotation/model/ZQEllipseGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

using platform::BezierPath;

namespace {
const ZQClassRegistration<ZQEllipseGraphic> registration("ellipse_graphic");
}

std::shared_ptr<const BezierPath> ZQEllipseGraphic::path() const
{
    const platform::Rect r = outlineRect();
    auto path = std::make_shared<BezierPath>(BezierPath::withOvalInRect(r));
    path->setLineCapStyle(platform::LineCapStyle::Round);
    path->setLineJoinStyle(platform::LineJoinStyle::Round);
    return path;
}

std::string ZQEllipseGraphic::xmlClassName() const
{
    // Must equal the id registered above: newInstance looks the class up by it.
    return "ellipse_graphic";
}

} // namespace quillray
