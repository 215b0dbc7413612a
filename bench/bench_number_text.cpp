// Number text is on the archive and SVG writers' hot path.
#include "platform/foundation/NumberText.h"

#include <benchmark/benchmark.h>

static void BM_Fixed6(benchmark::State& state)
{
    double v = 0.123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::numbers::fixed6(v));
        v += 1.0;
    }
}
BENCHMARK(BM_Fixed6);

static void BM_ParseFloat(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::numbers::parseFloat("1234.5678"));
}
BENCHMARK(BM_ParseFloat);
