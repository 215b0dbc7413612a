// Feeds arbitrary bytes as a camera's MJPEG frame. The decoder must either give a frame whose
// pixels fill its size, the size the header reads, or fail with a reason and leave the frame it
// was handed as it was; the grey conversion of a decoded frame must fill the grey frame.
#include "platform/camera/CameraFrames.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::RgbFrame frame;
    frame.width = 1;
    frame.height = 1;
    frame.pixels = {7, 8, 9};
    std::string error;
    const bool decoded = platform::decodeJpeg(data, size, frame, &error);
    if (!decoded) {
        if (error.empty() || frame.width != 1 || frame.height != 1 || frame.pixels != std::vector<std::uint8_t>{7, 8, 9})
            std::abort();
        return 0;
    }
    int width = 0;
    int height = 0;
    if (!frame.valid() || !platform::jpegSize(data, size, &width, &height) || width != frame.width
        || height != frame.height)
        std::abort();
    platform::GreyFrame grey;
    (void)platform::greyFromRgb(frame, grey);
    if (grey.width != frame.width || grey.height != frame.height
        || grey.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        std::abort();
    return 0;
}
