#include "annotation/model/ZQFitSizeInRect.h"

namespace quillray {

using platform::makeRect;
using platform::Rect;
using platform::Size;

Rect ZQFitSizeInRect(const Rect& bounds, Size content, bool alwaysScale)
{
    const float x = bounds.origin.x, y = bounds.origin.y;
    const float w = bounds.size.width, h = bounds.size.height;
    const float sw = content.width, sh = content.height;

    if (!alwaysScale && w > sw && h > sh)
        return makeRect(x + (w - sw) * 0.5f, y + (h - sh) * 0.5f, sw, sh);

    // A side of no extent cannot be scaled: it stays 0 and the other side fills the bounds.
    if (sw == 0 && sh == 0)
        return makeRect(x + w * 0.5f, y + h * 0.5f, 0, 0);
    if (sw == 0)
        return makeRect(x + w * 0.5f, y, 0, h);
    if (sh == 0)
        return makeRect(x, y + h * 0.5f, w, 0);

    const float rh = h / sh;
    const float rw = w / sw;
    if (rh > rw)
        return makeRect(x, y + (h - rw * sh) * 0.5f, w, rw * sh);
    return makeRect(x + (w - rh * sw) * 0.5f, y, rh * sw, h);
}

} // namespace quillray
