#pragma once
// The rendering options a canvas view draws its page under.

namespace quillray {

struct ZQRenderingOptions {
    signed char antialias = 1;
    // 0 the painter's default, 1 none (no smoothing of images), 2 low, 3 high.
    unsigned interpolation = 0;
    friend bool operator==(const ZQRenderingOptions&, const ZQRenderingOptions&) = default;
};

} // namespace quillray
