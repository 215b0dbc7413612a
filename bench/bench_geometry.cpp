// A long pen stroke is flattened, measured and hit-tested on every eraser dab and redraw.
#include "platform/geometry/BezierPath.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A wavy freehand stroke of the given number of curve segments.
platform::BezierPath penPath(int segments)
{
    platform::BezierPath path;
    path.moveTo(platform::Point{0, 0});
    for (int i = 1; i <= segments; ++i) {
        // Each segment advances x by 4, so 100 segments reach x = 400 and 2000 reach x = 8000. The
        // sine repeats about every 126 segments, so the longer path holds many waves.
        const float x = static_cast<float>(i) * 4;
        const float y = 40 * std::sin(static_cast<float>(i) * 0.05f);
        path.curveTo(platform::Point{x, y}, platform::Point{x - 3, y + 5},
                     platform::Point{x - 1, y - 5});
    }
    return path;
}

} // namespace

static void BM_FlattenPenPath(benchmark::State& state)
{
    const platform::BezierPath path = penPath(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(path.flattened(platform::BezierPath::defaultFlatness));
    // Items are curve segments, so the reported rate is per segment and can be compared between
    // the 100 and 2000 runs.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlattenPenPath)->Arg(100)->Arg(2000);

static void BM_BoundsPenPath(benchmark::State& state)
{
    const platform::BezierPath path = penPath(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(path.bounds());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoundsPenPath)->Arg(100)->Arg(2000);

static void BM_StrokeHitPenPath(benchmark::State& state)
{
    // Flattened once before the loop, so only the hit test is timed.
    const platform::BezierPath path = penPath(static_cast<int>(state.range(0))).flattened();
    // The wave passes x = 200 at segment 50, where y = 40 * sin(2.5), about 24, some 14 units from
    // the probe at y = 10.
    for (auto _ : state)
        benchmark::DoNotOptimize(path.strokeContainsPoint(platform::Point{200, 10}, 8));
}
BENCHMARK(BM_StrokeHitPenPath)->Arg(100)->Arg(2000);
