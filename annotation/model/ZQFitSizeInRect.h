#pragma once
// Where content of a given size is drawn inside a rectangle: page and graphic thumbnails and
// image scaling use it.
#include "platform/geometry/Geometry.h"

namespace quillray {

// Content smaller than the bounds on both sides (strictly) is centred unscaled, unless
// alwaysScale is set. Otherwise it is scaled by one factor to fill the bounds' width or
// height, whichever leaves the other side inside (a tie fills the height), and centred on the
// other axis. Content without width comes out 0 wide, centred, filling the height; content
// without height 0 high, filling the width; content without either is a point at the centre.
platform::Rect ZQFitSizeInRect(const platform::Rect& bounds, platform::Size content,
                               bool alwaysScale);

} // namespace quillray
