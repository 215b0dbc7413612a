/*
 * Builds a slanted four-sided outline from outlineRect on each call, with round caps and joins.
 */
#include "annotation/model/ZQParallelogramGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

using platform::BezierPath;

namespace {
const ZQClassRegistration<ZQParallelogramGraphic> registration("parallelogram_graphic");
}

std::shared_ptr<const BezierPath> ZQParallelogramGraphic::path() const
{
    const platform::Rect r = outlineRect();
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    BezierPath figure;
    // With y pointing down, a 100 x 50 rectangle at (0, 0) gives the corners (100, 0), (80, 50),
    // (0, 50) and (20, 0).
    figure.moveTo({x + w, y});
    figure.lineTo({x + w - w / 5, y + h});
    figure.lineTo({x, y + h});
    figure.lineTo({x + w / 5, y});
    figure.closePath();
    auto path = std::make_shared<BezierPath>(std::move(figure));
    path->setLineCapStyle(platform::LineCapStyle::Round);
    path->setLineJoinStyle(platform::LineJoinStyle::Round);
    return path;
}

std::string ZQParallelogramGraphic::xmlClassName() const
{
    return "parallelogram_graphic";
}

} // namespace quillray
