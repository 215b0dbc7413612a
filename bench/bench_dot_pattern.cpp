// The dot analysis of the automatic calibration on one 1280 x 720 camera frame: the outline of
// the white frame, then the dot mask and the slot assignment of the dot frame, as the newer
// and the older models run them (goal: 5 ms for the three together).
#include "setup/calibration/DotPattern.h"
#include "setup/calibration/PatternAnalysis.h"

#include "platform/camera/CameraFrames.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Ambient 10; the projection a keystone widest at its top (a ceiling mount), lit to 210; the
// nine dots of radius 10 at about 25 percent insets.
struct Frames {
    Frames() : dark(kWidth, kHeight), bright(kWidth, kHeight), dots(kWidth, kHeight)
    {
        std::fill(dark.pixels.begin(), dark.pixels.end(), 10);
        std::fill(bright.pixels.begin(), bright.pixels.end(), 10);
        std::fill(dots.pixels.begin(), dots.pixels.end(), 10);
        const int top = 160, bottom = 600;
        for (int y = top; y <= bottom; ++y) {
            const double t = static_cast<double>(y - top) / (bottom - top);
            const double left = 150 + 30 * t, right = 1129 - 29 * t;
            for (int x = 0; x < kWidth; ++x)
                if (x >= left && x <= right)
                    bright.pixels[index(x, y)] = 210;
        }
        const int xs[] = {330, 640, 950}, ys[] = {240, 380, 520};
        for (int cy : ys)
            for (int cx : xs)
                for (int y = cy - 10; y <= cy + 10; ++y)
                    for (int x = cx - 10; x <= cx + 10; ++x)
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 100)
                            dots.pixels[index(x, y)] = 210;
    }
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x); }
    static tessivane::calib::FrameView view(const platform::GreyFrame& f) { return {f.width, f.height, f.pixels.data()}; }
    platform::GreyFrame dark, bright, dots;
};

tessivane::calib::OutlineParameters outlineParameters()
{
    tessivane::calib::OutlineParameters p;
    p.stT0 = 100;
    p.st1T0 = 360;
    p.Trunm1T0 = 2;
    p.st2T0 = 360;
    p.st3T0 = 1;
    p.nteT0 = 0.5;
    p.sd1T0 = 0.5;
    p.mountingMode = 3;
    return p;
}

void analyse(benchmark::State& state, bool newer)
{
    using namespace tessivane::calib;
    const Frames f;
    int found = 0;
    for (auto _ : state) {
        const OutlineResult outline = findPatternOutline(Frames::view(f.dark), Frames::view(f.bright), outlineParameters());
        const DotMaskParameters p = newer ? newerDotMask(240, 0.5, 3) : olderDotMask(1280, false, 3);
        const GreyBytes mask = dotMask(Frames::view(f.dots), Frames::view(f.dark), outline.regionMap, outline.outline, p);
        const SlotRules rules = newer ? newerSlotRules(kWidth, 60, 2, 4) : olderSlotRules(kWidth);
        const DotSlots slots = assignSlots(mask, kWidth, kHeight, truncatedOrZero(outline.outline[1].y),
                                           truncatedOrZero(outline.outline[7].y), rules);
        found = slots.completeCount();
        benchmark::DoNotOptimize(found);
    }
    if (found != 9)
        state.SkipWithError("the frame's nine dots were not all found");
    state.counters["dots"] = found;
}

void BM_NewerDotAnalysis(benchmark::State& state) { analyse(state, true); }
void BM_OlderDotAnalysis(benchmark::State& state) { analyse(state, false); }

} // namespace

BENCHMARK(BM_NewerDotAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OlderDotAnalysis)->Unit(benchmark::kMillisecond);
