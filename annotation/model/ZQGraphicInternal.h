#pragma once
// Checks the definitions of ZQGraphic share across its source files; not for use outside them.
#include "platform/geometry/Geometry.h"

#include <cmath>

namespace quillray {
class ZQGraphic;
}

namespace quillray::graphic_internal {

// Throws the ProgrammingError "graphic is nil" for a missing graphic. It is raised in
// ZQGraphic.cpp, the file the error has always named, whichever file of the class checks.
void requireGraphic(const ZQGraphic* graphic);

// A value that is not a number (or is infinite) is refused by the setters and the size rule.
inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(platform::Point p) { return finite(p.x) && finite(p.y); }
inline bool finite(platform::Size s) { return finite(s.width) && finite(s.height); }

} // namespace quillray::graphic_internal
