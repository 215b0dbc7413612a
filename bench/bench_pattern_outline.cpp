// The pattern outline of the automatic calibration on a 1280 x 720 camera frame: the analysis
// alone, and the link's whole call with flag 0 on the calibration's thread as the calibration
// makes it: the parameters read, the analysis, the results stored and the four debug pictures
// made and handed to the image writer (which encodes and writes them on its own workers), with
// its 500 ms pause skipped.
#include "setup/calibration/PatternAnalysis.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/camera/CameraFrames.h"
#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class NoSleep final : public platform::Sleeper {
public:
    void sleepFor(std::chrono::microseconds) override {}
};

// Takes the debug pictures and drops them: their encoding and writing run on the real writer's
// own workers, not on the calibration's thread, which is what is timed here.
class DiscardingWriter final : public platform::ImageFileWriter {
public:
    platform::ImageWriteResult write(const QImage& image, int, const std::string&) override
    {
        benchmark::DoNotOptimize(image.constBits());
        return {};
    }
    void writeInBackground(QImage image, int, std::string, Completion) override
    {
        benchmark::DoNotOptimize(image.constBits());
    }
};

// Ambient 10 in both frames; the projection lit to 210, a quad widest at its top as a ceiling
// mount sees it.
struct Frames {
    Frames() : dark(kWidth, kHeight), bright(kWidth, kHeight)
    {
        std::fill(dark.pixels.begin(), dark.pixels.end(), 10);
        std::fill(bright.pixels.begin(), bright.pixels.end(), 10);
        const int top = 160, bottom = 600;
        for (int y = top; y <= bottom; ++y) {
            const double t = static_cast<double>(y - top) / (bottom - top);
            const double left = 150 + 30 * t, right = 1129 - 29 * t;
            for (int x = 0; x < kWidth; ++x)
                if (x >= left && x <= right)
                    bright.pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = 210;
        }
    }
    tessivane::calib::FrameView view(const platform::GreyFrame& f) const { return {f.width, f.height, f.pixels.data()}; }
    platform::GreyFrame dark, bright;
};

tessivane::calib::OutlineParameters parameters()
{
    tessivane::calib::OutlineParameters p;
    p.stT0 = 100;
    p.st1T0 = 240;
    p.Trunm1T0 = 2;
    p.st2T0 = 240;
    p.st3T0 = 1;
    p.nteT0 = 0.5;
    p.sd1T0 = 0.5;
    p.mountingMode = 3;
    return p;
}

// By the time the calibration analyses its frames, the capture has decoded stills into RGB
// buffers of 2.7 MB and freed them, which lifts the allocator's mmap threshold: the analysis's
// two maps then come from the heap, not from fresh pages. Do the same here.
void liftAllocatorThreshold()
{
    auto rgb = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kWidth) * kHeight * 3);
    benchmark::DoNotOptimize(rgb.get());
}

void BM_PatternOutline(benchmark::State& state)
{
    liftAllocatorThreshold();
    const Frames f;
    const auto p = parameters();
    for (auto _ : state) {
        auto result = tessivane::calib::findPatternOutline(f.view(f.dark), f.view(f.bright), p);
        benchmark::DoNotOptimize(result.outline);
    }
    const auto o = tessivane::calib::findPatternOutline(f.view(f.dark), f.view(f.bright), p).outline;
    state.counters["O8x"] = o[8].x;
    state.counters["O8y"] = o[8].y;
}
BENCHMARK(BM_PatternOutline)->Unit(benchmark::kMillisecond);

void BM_CheckImagePointsOutline(benchmark::State& state)
{
    using namespace tessivane;
    QTemporaryDir folders;
    platform::Bundle bundle(folders.path().toStdString() + "/resources", folders.path().toStdString() + "/data");
    NoSleep sleeper;
    platform::Services::Override<platform::Bundle> useBundle(bundle);
    platform::Services::Override<platform::Sleeper> useSleeper(sleeper);

    platform::PropertyList list;
    const auto p = parameters();
    const std::pair<const char*, double> values[] = {{"stT0", p.stT0}, {"st1T0", p.st1T0}, {"Trunm1T0", p.Trunm1T0},
                                                     {"st2T0", p.st2T0}, {"st3T0", p.st3T0}, {"nteT0", p.nteT0},
                                                     {"sd1T0", p.sd1T0}};
    for (const auto& [key, v] : values)
        list.set(key, platform::PropertyList::Array{v});
    link::tables().with([&](link::Tables& t) { t.checkImagePoints = list; });
    link::device.linkEditionIndex = 0;
    link::device.mountingMode = 3;
    link::device.devicePid = 1280;

    const Frames f;
    EventGeneratorVQ3 linkObject;
    DiscardingWriter writer;
    platform::Services::Override<platform::ImageFileWriter> useWriter(writer);
    for (auto _ : state)
        benchmark::DoNotOptimize(linkObject.checkImagePoints(f.dark, f.bright, 0, 0));
    link::resetLinkState();
}
BENCHMARK(BM_CheckImagePointsOutline)->Unit(benchmark::kMillisecond);

} // namespace
