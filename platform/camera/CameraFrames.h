#pragma once
// Decoded camera frames and the conversions the capture needs: JPEG (libturbojpeg) and YUYV
// (BT.601, studio range) to RGB, RGB to grey, and JPEG encoding for tools and simulations.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Three bytes a pixel (red, green, blue), row-major, no padding.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    bool valid() const
    {
        return !empty() && pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    }
};

// One grey byte a pixel, row-major: readers index it as row x width + column.
struct GreyFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    GreyFrame() = default;
    GreyFrame(int w, int h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0)
    {
    }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

// The most pixels a camera frame may have (a 6000 x 4000 sensor): its RGB and grey copies stay
// within what one piece of outside data may cost.
inline constexpr std::int64_t maxCameraFramePixels = 24LL * 1000 * 1000;

// The size in a JPEG's header; false when the data is not a readable JPEG.
bool jpegSize(const std::uint8_t* data, std::size_t size, int* width, int* height);
// Decodes a JPEG into RGB. One larger than maxCameraFramePixels is refused from its header,
// before its pixels are allocated. On failure answers false with *error set and leaves out unchanged;
// a damaged JPEG (cut short, corrupt data) fails too, though the library could give a picture
// with its missing part grey.
bool decodeJpeg(const std::uint8_t* data, std::size_t size, RgbFrame& out, std::string* error = nullptr);
// The same for a frame that must be width x height (the camera's mode): a JPEG whose header
// gives another size is refused from its header ("a frame of W x H"), before anything is
// allocated or decoded.
bool decodeJpegOfSize(const std::uint8_t* data, std::size_t size, int width, int height, RgbFrame& out,
                      std::string* error = nullptr);
// Encodes an RGB frame (quality 1..100); empty on failure.
std::vector<std::uint8_t> encodeJpeg(const RgbFrame& frame, int quality = 90);

// Converts packed YUYV (Y0 U Y1 V for each pixel pair; the width is even) with the given line length
// in bytes to RGB.
void yuyvToRgb(const std::uint8_t* yuyv, int width, int height, int bytesPerLine, RgbFrame& out);

// (R + G + B) / 3, integer division, for each pixel; answers the sum of the grey values.
std::uint64_t greyFromRgb(const RgbFrame& frame, GreyFrame& out);

} // namespace platform
