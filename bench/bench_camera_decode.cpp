// One camera still to grey, as the capture does it: a 1280 x 720 MJPEG still decoded to RGB
// and converted to grey, and a YUYV frame of the same size converted likewise. Goal: at most
// 8 ms a still on one core (Release).
#include "platform/camera/CameraFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A known picture: soft gradients with a grid of bright spots, as a projected calibration
// pattern looks to the infrared camera.
platform::RgbFrame knownPicture()
{
    platform::RgbFrame f;
    f.width = kWidth;
    f.height = kHeight;
    f.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x % 128) - 64.0, dy = (y % 120) - 60.0;
            const double spot = 200.0 * std::exp(-(dx * dx + dy * dy) / 60.0);
            const int base = 20 + (x * 40) / kWidth + (y * 20) / kHeight;
            const auto v = static_cast<std::uint8_t>(std::min(255.0, base + spot));
            std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            p[0] = v;
            p[1] = static_cast<std::uint8_t>(v * 9 / 10);
            p[2] = static_cast<std::uint8_t>(v * 8 / 10);
        }
    return f;
}

void BM_MjpegStillToGrey(benchmark::State& state)
{
    const auto jpeg = platform::encodeJpeg(knownPicture(), 85);
    if (jpeg.empty()) {
        state.SkipWithError("encoding the picture failed");
        return;
    }
    platform::RgbFrame rgb;
    platform::GreyFrame grey;
    for (auto _ : state) {
        if (!platform::decodeJpeg(jpeg.data(), jpeg.size(), rgb)) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(platform::greyFromRgb(rgb, grey));
        benchmark::ClobberMemory();
    }
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_MjpegStillToGrey)->Unit(benchmark::kMillisecond);

void BM_YuyvFrameToGrey(benchmark::State& state)
{
    std::vector<std::uint8_t> yuyv(static_cast<std::size_t>(kWidth) * kHeight * 2);
    for (std::size_t i = 0; i < yuyv.size(); ++i)
        yuyv[i] = static_cast<std::uint8_t>(i % 2 ? 128 + (i / 2 % 7) : 16 + (i / 2 % 220));
    platform::RgbFrame rgb;
    platform::GreyFrame grey;
    for (auto _ : state) {
        platform::yuyvToRgb(yuyv.data(), kWidth, kHeight, kWidth * 2, rgb);
        benchmark::DoNotOptimize(platform::greyFromRgb(rgb, grey));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_YuyvFrameToGrey)->Unit(benchmark::kMillisecond);

} // namespace
