/*
 * Draws a pentagon by stretching the figure of style 3, which pathForID always has, onto the
 * stroke-inset bounds; path() builds a new outline on each call.
 */
#include "annotation/model/ZQPentagonGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

using platform::BezierPath;

namespace {
const ZQClassRegistration<ZQPentagonGraphic> registration("pentagon_graphic");
}

std::shared_ptr<const BezierPath> ZQPentagonGraphic::path() const
{
    const platform::Rect r = outlineRect();
    return fitted(*pathForID(3), r);
}

std::string ZQPentagonGraphic::xmlClassName() const
{
    return "pentagon_graphic";
}

} // namespace quillray
