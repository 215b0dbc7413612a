#pragma once
// ZQShapeGraphic: a path graphic whose outline is chosen by a shape style, a unit figure that
// the path graphic stretches into the frame:
//   0 square (ends back on its start point, not closed), 1 oval, 2 parallelogram, 3 pentagon,
//   4 rhombus, 5 triangle (not closed), 6 right triangle (not closed); any other style, and
//   -1 (a shape without a style), gives no figure.
// The classes derived from it (ellipse, rectangle, parallelogram, isosceles triangle,
// pentagon, rhombus, right triangle) draw an outline of their own made from their bounds.
#include "annotation/model/ZQPathGraphic.h"

#include <optional>

namespace quillray {

class ZQShapeGraphic : public ZQPathGraphic {
public:
    static constexpr int NoShapeStyle = -1;

    // Out of line, so every use of the class links in its class-id registration.
    std::string xmlClassName() const override;
    // The base defaults, shape style -1 and no outline.
    void initWithFrame(const platform::Rect& frame) override;
    // The path graphic's reading, then the outline derived from "shape_style" (0 when absent):
    // a style of 0-6 replaces the outline that was read, -1 keeps it, any other none.
    void initWithCoder(KeyedDecoder& coder) override;
    void encodeWithCoder(KeyedEncoder& coder) const override;
    // The copy's outline is derived from the style again (for -1 the copied outline stays).
    std::shared_ptr<ZQGraphic> copyWithZone() const override;

    // A new path holding the unit figure of the style; none for a style outside 0-6.
    static std::optional<platform::BezierPath> pathForID(int shapeStyle);

    int shapeStyle() const { return ShapeStyle_; }
    // "Set Shape Style": the outline becomes the figure of the new style.
    void setShapeStyle(int shapeStyle);

    // Replaces the oval's curves by straight segments, once; other styles are left alone.
    void flattenPathIfNeeded() override;
    bool isFlatten() const { return isFlatten_; }

protected:
    // The bounds inset by the whole stroke width on every side (sides not below 0): where the
    // derived classes draw their outlines.
    platform::Rect outlineRect() const;
    // The figure with its bounding box fitted onto the rectangle, round caps and joins.
    static std::shared_ptr<const platform::BezierPath> fitted(const platform::BezierPath& figure,
                                                              const platform::Rect& rect);

    int ShapeStyle_ = NoShapeStyle;
    bool isFlatten_ = false;
};

} // namespace quillray
