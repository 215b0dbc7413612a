#pragma once
// ZQPenGraphic: a freehand stroke. It is a path graphic under its own class id.
#include "annotation/model/ZQPathGraphic.h"

namespace quillray {

class ZQPenGraphic : public ZQPathGraphic {
public:
    // Out of line, so every use of the class links in its class-id registration.
    std::string xmlClassName() const override;
};

} // namespace quillray
