#include "platform/camera/CameraFrames.h"

#include "platform/desktop/PictureCost.h"

#include <QByteArray>

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>

namespace platform {

namespace {

struct TjDeleter {
    void operator()(void* handle) const
    {
        if (handle)
            tjDestroy(handle);
    }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// One decompressor and one compressor a thread: each still is decoded on the thread that
// received it, and making a handle costs more than a small decode.
tjhandle decompressor()
{
    thread_local TjHandle handle(tjInitDecompress());
    return handle.get();
}

tjhandle compressor()
{
    thread_local TjHandle handle(tjInitCompress());
    return handle.get();
}

// libjpeg warns about bytes found between two markers, which some cameras send on every
// frame; the picture is whole. Any other warning means the data is damaged.
bool onlyStrayBytes(tjhandle tj)
{
    return tjGetErrorCode(tj) == TJERR_WARNING
        && std::string(tjGetErrorStr2(tj)).find("extraneous bytes") != std::string::npos;
}

inline std::uint8_t clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

bool jpegSize(const std::uint8_t* data, std::size_t size, int* width, int* height)
{
    tjhandle tj = decompressor();
    if (!tj || !data || size == 0 || size > 0x7fffffffu)
        return false;
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &subsampling, &colourspace) != 0
        && !onlyStrayBytes(tj))
        return false;
    if (w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

bool decodeJpeg(const std::uint8_t* data, std::size_t size, RgbFrame& out, std::string* error)
{
    auto fail = [&](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    int w = 0, h = 0;
    if (!jpegSize(data, size, &w, &h))
        return fail("not a readable JPEG");
    // A sensor is at most a few thousand pixels wide; refuse what no camera sends.
    if (w > 16384 || h > 16384 || std::int64_t(w) * h > maxCameraFramePixels)
        return fail("JPEG too large: " + std::to_string(w) + "x" + std::to_string(h) + " is more than "
                    + std::to_string(maxCameraFramePixels) + " pixels");
    // Scans that walk over the picture many times (a progressive frame of a thousand scans).
    if (const std::string costly = pictureCostRefusal(
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), maxCameraFramePixels);
        !costly.empty())
        return fail("JPEG refused: " + costly);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    if (tjDecompress2(decompressor(), data, static_cast<unsigned long>(size), pixels.data(), w, w * 3, h, TJPF_RGB,
                      TJFLAG_FASTDCT) != 0) {
        // An error gives no image. A warning about the data (a frame torn off in transfer ends
        // early, and the rest of it comes out grey) gives a damaged one, which is no frame
        // either; only stray bytes before a marker leave the picture whole.
        const std::string text = tjGetErrorStr2(decompressor());
        if (tjGetErrorCode(decompressor()) != TJERR_WARNING)
            return fail("JPEG decoding failed: " + text);
        if (!onlyStrayBytes(decompressor()))
            return fail("damaged JPEG: " + text);
    }
    out.width = w;
    out.height = h;
    out.pixels = std::move(pixels);
    return true;
}

bool decodeJpegOfSize(const std::uint8_t* data, std::size_t size, int width, int height, RgbFrame& out,
                      std::string* error)
{
    int w = 0, h = 0;
    if (!jpegSize(data, size, &w, &h)) {
        if (error)
            *error = "not a readable JPEG";
        return false;
    }
    if (w != width || h != height) {
        if (error)
            *error = "a frame of " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    return decodeJpeg(data, size, out, error);
}

std::vector<std::uint8_t> encodeJpeg(const RgbFrame& frame, int quality)
{
    if (!frame.valid())
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(compressor(), frame.pixels.data(), frame.width, frame.width * 3, frame.height, TJPF_RGB,
                               &buffer, &size, TJSAMP_422, std::clamp(quality, 1, 100), TJFLAG_FASTDCT);
    std::vector<std::uint8_t> out;
    if (rc == 0 && buffer)
        out.assign(buffer, buffer + size);
    tjFree(buffer);
    return out;
}

void yuyvToRgb(const std::uint8_t* yuyv, int width, int height, int bytesPerLine, RgbFrame& out)
{
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint8_t* d = out.pixels.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = yuyv + static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerLine);
        for (int x = 0; x + 1 < width; x += 2, s += 4) {
            const int u = s[1] - 128;
            const int v = s[3] - 128;
            const int rv = 409 * v + 128;
            const int guv = -100 * u - 208 * v + 128;
            const int bu = 516 * u + 128;
            for (int k = 0; k < 2; ++k) {
                const int c = 298 * (s[2 * k] - 16);
                *d++ = clamp8((c + rv) >> 8);
                *d++ = clamp8((c + guv) >> 8);
                *d++ = clamp8((c + bu) >> 8);
            }
        }
    }
}

std::uint64_t greyFromRgb(const RgbFrame& frame, GreyFrame& out)
{
    out.width = frame.width;
    out.height = frame.height;
    const std::size_t n = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    out.pixels.resize(n);
    const std::uint8_t* s = frame.pixels.data();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i, s += 3) {
        const std::uint8_t g = static_cast<std::uint8_t>((s[0] + s[1] + s[2]) / 3);
        out.pixels[i] = g;
        sum += g;
    }
    return sum;
}

} // namespace platform
