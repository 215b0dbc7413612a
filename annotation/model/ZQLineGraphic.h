#pragma once
// ZQLineGraphic: the straight line between two points, a path graphic whose outline is one
// move to the start point and one line to the end point in local space. The points are read
// back from the stretched outline; setting either rebuilds the frame to the two points' box
// (at least 1 x 1) and the outline, as one undo step named "Resize".
#include "annotation/model/ZQPathGraphic.h"

namespace quillray {

class ZQLineGraphic : public ZQPathGraphic {
public:
    // Out of line, so every use of the class links in its class-id registration.
    std::string xmlClassName() const override;

    // In local space; (0, 0) when the outline lacks the element.
    platform::Point localStartPoint() const;
    platform::Point localEndPoint() const;

    // In the parent's space.
    platform::Point startPoint() const override;
    platform::Point endPoint() const override;
    void setStartPoint(platform::Point point) override;
    void setEndPoint(platform::Point point) override;

private:
    // Rebuilds frame and outline for the new point p (parent space) with the other end kept.
    void moveEndpoint(platform::Point p, bool movingStart);
};

} // namespace quillray
