#pragma once
// ZQParallelogramGraphic: a shape whose outline is a parallelogram leaning right, its top and
// bottom sides a fifth of the width shorter than the bounds inset by the stroke width, computed
// anew from the current frame on every use; its shape style and stored outline do not affect it.
#include "annotation/model/ZQShapeGraphic.h"

namespace quillray {

class ZQParallelogramGraphic : public ZQShapeGraphic {
public:
    // Out of line, so every use of the class links in its class-id registration.
    std::string xmlClassName() const override;
    std::shared_ptr<const platform::BezierPath> path() const override;
};

} // namespace quillray
