#pragma once
// The camera benchmarks' known picture: soft gradients with a grid of bright spots, as a
// projected calibration pattern looks to the infrared camera.
#include "platform/camera/CameraFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bench {

inline platform::RgbFrame knownPicture(int width, int height)
{
    platform::RgbFrame f;
    f.width = width;
    f.height = height;
    f.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x % 128) - 64.0, dy = (y % 120) - 60.0;
            const double spot = 200.0 * std::exp(-(dx * dx + dy * dy) / 60.0);
            const int base = 20 + (x * 40) / width + (y * 20) / height;
            const auto v = static_cast<std::uint8_t>(std::min(255.0, base + spot));
            std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3];
            p[0] = v;
            p[1] = static_cast<std::uint8_t>(v * 9 / 10);
            p[2] = static_cast<std::uint8_t>(v * 8 / 10);
        }
    return f;
}

} // namespace bench
