#pragma once
// Path utilities of the drawing model: the painting form of a path, the point-in-stroke test
// behind precise hit testing and the eraser, element end points and the rounded rectangle.
#include "platform/geometry/BezierPath.h"

#include <QPainterPath>

#include <cstddef>
#include <optional>

namespace quillray {

// Drawing modes of pathContainsPointForModeStrokeWidth.
enum ZQPathDrawingMode : int {
    ZQPathFill = 0,
    ZQPathEOFill = 1,
    ZQPathStroke = 2,
    ZQPathFillStroke = 3,
    ZQPathEOFillStroke = 4,
};

// The path's elements in order as a painting path; none for a path without elements.
std::optional<QPainterPath> quartzPath(const platform::BezierPath& path);

// Whether the point lies in the path drawn in the given mode with round caps and joins:
// - fill (0) and even-odd fill (1): inside the filled area, every subpath closed;
// - stroke (2): the stroke's own outline is stroked again at the same width, so the point
//   counts within one whole width of the centre line (width 10: 9 units aside is in,
//   11 is out);
// - fill and stroke (3, 4): inside the fill, or within half the width of the centre line.
// Any other mode, or a path without elements, contains nothing. Curves are tested through
// their flattened form (within the default flatness).
bool pathContainsPointForModeStrokeWidth(const platform::BezierPath& path, platform::Point point,
                                         int mode, float strokeWidth);

// The point where the element ends: the point of a move or line, the end point of a curve,
// (0, 0) for a close. A ProgrammingError when index is out of range.
platform::Point endPointAtIndex(const platform::BezierPath& path, std::size_t index);

// A rectangle with quarter-circle corners of the given radius (not limited by the
// rectangle): arcs about (x + r, y + h - r) from 90 to 180 degrees, (x + r, y + r) from 180 to
// 270, (x + w - r, y + r) from 270 to 360 and (x + w - r, y + h - r) from 0 to 90, then a close.
platform::BezierPath roundedPathInRect(const platform::Rect& rect, float radius);

} // namespace quillray
