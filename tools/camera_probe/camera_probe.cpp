// camera_probe: lists the video capture devices (node, card name, formats) and saves one
// still as a PNG, through the program's own capture backend.
//
//   camera_probe [--name PREFIX] [--size WIDTHxHEIGHT] [--out FILE.png] [--timeout SECONDS]
//
// Without --out it only lists. The still is taken from the first device whose card name
// begins with PREFIX (any device without --name), opened at exactly the size (640x480 unless
// given). Exit status: 0 done, 1 no device or no still, 2 bad arguments.
#include "platform/camera/LinuxCaptureDevices.h"
#include "platform/foundation/AtomicFile.h"

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: camera_probe [--name PREFIX] [--size WIDTHxHEIGHT] [--out FILE.png] [--timeout SECONDS]\n");
    return 2;
}

// The first strtol must stop exactly at the x and the second at the end of the text, so "640x480"
// passes while "640 x480" and "640x480p" fail. A missing number reads as 0 and falls to the range
// check of 1 to 16384. The outputs are written only when both sides pass, so a refused text leaves
// the defaults alone.
bool parseSize(const std::string& text, int* width, int* height)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x)
        return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string prefix, out;
    int width = 640, height = 480;
    double timeout = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so a lone last argument is a usage error whatever it says.
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (a == "--name")
            prefix = value;
        else if (a == "--out")
            out = value;
        else if (a == "--size") {
            if (!parseSize(value, &width, &height))
                return usage();
        } else if (a == "--timeout") {
            char* end = nullptr;
            timeout = std::strtod(value.c_str(), &end);
            // Written as a negation so that NaN is refused too; timeout <= 0 would let it through.
            if (*end != '\0' || !(timeout > 0))
                return usage();
        } else
            return usage();
    }

    platform::LinuxCaptureDevices devices;
    const auto list = devices.devices();
    std::optional<platform::CaptureDeviceInfo> chosen;
    for (const auto& d : list) {
        std::printf("%s \"%s\"\n", d.id.c_str(), d.name.c_str());
        for (const auto& f : platform::LinuxCaptureDevices::captureFormats(d.id))
            std::printf("    %s\n", f.c_str());
        // An empty prefix matches the first device. The loop goes on after a match so that the
        // listing stays complete.
        if (!chosen && d.name.compare(0, prefix.size(), prefix) == 0)
            chosen = d;
    }
    if (list.empty())
        std::printf("no video capture devices\n");
    if (out.empty())
        return list.empty() ? 1 : 0;
    if (!chosen) {
        std::fprintf(stderr, "camera_probe: no device named \"%s...\"\n", prefix.c_str());
        return 1;
    }
    auto camera = devices.device(chosen->id);
    if (!camera || !camera->open(width, height)) {
        std::fprintf(stderr, "camera_probe: %s does not open at %dx%d: %s\n", chosen->id.c_str(), width, height,
                     camera ? camera->lastError().c_str() : "gone");
        return 1;
    }
    // The callback shares ownership of the promise: after a timeout main returns, and a late still
    // must not reach a destroyed local. The wait below runs no event loop, so the still has to
    // come from another thread or within requestStill itself.
    auto promise = std::make_shared<std::promise<platform::StillResult>>();
    auto result = promise->get_future();
    camera->requestStill([promise](const platform::StillResult& r) { promise->set_value(r); });
    if (result.wait_for(std::chrono::duration<double>(timeout)) != std::future_status::ready) {
        std::fprintf(stderr, "camera_probe: no still within %g s\n", timeout);
        return 1;
    }
    const auto r = result.get();
    if (r.status != platform::CaptureStatus::Ok) {
        std::fprintf(stderr, "camera_probe: no still: %s\n", r.error.c_str());
        return 1;
    }
    const auto& f = r.still->frame;
    // The image borrows the pixels, so r must outlive it. The row length is given because QImage
    // otherwise assumes rows padded to 4 bytes: a width of 642 is 1926 bytes packed, but 1928
    // padded.
    const QImage image(f.pixels.data(), f.width, f.height, f.width * 3, QImage::Format_RGB888);
    QByteArray png;
    // Encoding goes to memory first, so a failure there leaves the output file untouched.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        std::fprintf(stderr, "camera_probe: cannot encode the still\n");
        return 1;
    }
    const platform::FileWriteResult written
        = platform::writeFileAtomically(out, std::string_view(png.constData(), png.size()));
    if (!written.ok()) {
        std::fprintf(stderr, "camera_probe: cannot write %s: %s\n", out.c_str(), written.error.c_str());
        return 1;
    }
    std::printf("still %dx%d %s -> %s\n", f.width, f.height,
                camera->pixelFormat() == platform::CapturePixelFormat::Mjpeg ? "MJPEG" : "YUYV", out.c_str());
    camera->close();
    return 0;
}
