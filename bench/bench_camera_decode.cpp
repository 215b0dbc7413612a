// One camera still to grey, as the capture does it: a 1280 x 720 MJPEG still decoded to RGB
// and converted to grey, and a YUYV frame of the same size converted likewise. Goal: at most
// 8 ms a still on one core (Release).
#include "bench/CameraPicture.h"

#include "platform/camera/CameraFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void BM_MjpegStillToGrey(benchmark::State& state)
{
    const auto jpeg = platform::encodeJpeg(bench::knownPicture(kWidth, kHeight), 85);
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
