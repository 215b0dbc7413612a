/*
 * Draws a rectangle straight from the stroke-inset bounds, built anew on each call.
 */
#include "annotation/model/ZQRectGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

using platform::BezierPath;

namespace {
const ZQClassRegistration<ZQRectGraphic> registration("rect_graphic");
}

std::shared_ptr<const BezierPath> ZQRectGraphic::path() const
{
    const platform::Rect r = outlineRect();
    auto path = std::make_shared<BezierPath>(BezierPath::withRect(r));
    // Set here because this outline does not pass through fitted(), which sets the same styles
    // itself.
    path->setLineCapStyle(platform::LineCapStyle::Round);
    path->setLineJoinStyle(platform::LineJoinStyle::Round);
    return path;
}

std::string ZQRectGraphic::xmlClassName() const
{
    return "rect_graphic";
}

} // namespace quillray
