// The camera-side touch mask's per-frame work at 1280 x 720, as the program runs it: one pass
// of the standard-image scan over the gain-weighted map, the preview maps of a single still
// (gain-weighted map and live map), and the continuous still's decode of the mask's bounding
// box with its live map (what the preview window's capture does every 494.4 ms).
#include "bench/CameraPicture.h"
#include "setup/calibration/CameraCapture.h"
#include "setup/calibration/CameraMaskGeometry.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using tessivane::CameraCapture;
using tessivane::CameraMaskGeometry;
using tessivane::CameraSettings;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A newer model's mask a little inside the image, slightly skewed as a real mounting is.
std::array<tessivane::calib::CameraPx, 8> mask()
{
    return {{{96, 60}, {640, 52}, {1184, 64}, {1190, 360}, {1180, 664}, {640, 672}, {100, 660}, {92, 360}}};
}

CameraSettings settings()
{
    CameraSettings s;
    s.sensorWidth = kWidth;
    s.sensorHeight = kHeight;
    s.newerModel = true;
    s.cameraMask = mask();
    s.quantizerThreshold = 40;
    s.gainTable.assign(8192, 0);
    for (std::size_t k = 0; k < s.gainTable.size(); ++k)
        s.gainTable[k] = 24 + static_cast<std::uint32_t>(k % 17);
    return s;
}

platform::RgbFrame picture() { return bench::knownPicture(kWidth, kHeight); }

platform::GreyFrame greyPicture()
{
    platform::GreyFrame g;
    platform::greyFromRgb(picture(), g);
    return g;
}

void BM_StandardScanPass(benchmark::State& state)
{
    const tessivane::MaskInput input{kWidth, kHeight, true, 3, mask()};
    const auto geometry = CameraMaskGeometry::derive(input, {});
    const CameraSettings s = settings();
    const platform::GreyFrame grey = greyPicture();
    tessivane::camera::GreyMap gainView, liveView;
    CameraCapture::fillPreviewMaps(grey, s, false, gainView, liveView);
    std::atomic<int> count{0};
    std::array<tessivane::calib::CameraPx, 15> results{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CameraMaskGeometry::standardScanPass(gainView, kWidth, kHeight, geometry.regionCells, 40, count, results));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StandardScanPass)->Unit(benchmark::kMillisecond);

void BM_SingleStillPreviewMaps(benchmark::State& state)
{
    const CameraSettings s = settings();
    const platform::GreyFrame grey = greyPicture();
    tessivane::camera::GreyMap gainView, liveView;
    for (auto _ : state) {
        CameraCapture::fillPreviewMaps(grey, s, true, gainView, liveView);
        benchmark::DoNotOptimize(liveView.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SingleStillPreviewMaps)->Unit(benchmark::kMillisecond);

void BM_ContinuousStillLiveMap(benchmark::State& state)
{
    const CameraSettings s = settings();
    const platform::RgbFrame rgb = picture();
    platform::GreyFrame working(kWidth, kHeight);
    tessivane::camera::GreyMap liveView(static_cast<std::size_t>(kWidth) * kHeight, 0);
    for (auto _ : state) {
        CameraCapture::decodeMaskBox(rgb, s, working, &liveView);
        benchmark::DoNotOptimize(liveView.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ContinuousStillLiveMap)->Unit(benchmark::kMillisecond);

} // namespace
