// Hot paths of pen strokes: the precise hit test the eraser and the selection run over every
// stroke of a page, and stretching a stroke's outline into its frame after a resize.
#include "annotation/model/NSBezierPathAddition.h"
#include "annotation/model/ZQPenGraphic.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using quillray::ZQGraphic;
using quillray::ZQPenGraphic;

// A wavy freehand stroke of 200 points inside (0, 0, 300, 100).
platform::BezierPath wavyStroke(float phase)
{
    platform::BezierPath path;
    for (int i = 0; i < 200; ++i) {
        const float x = 1.5f * static_cast<float>(i);
        const platform::Point p{x, 50 + 40 * std::sin(x / 20 + phase)};
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

// Model changes run on the application's main thread, so one must exist.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_paths";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

std::shared_ptr<ZQPenGraphic> penAt(float x, float y, float phase)
{
    ensureApplication();
    auto pen = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(x, y, 300, 100));
    pen->setStrokeWidth(4);
    pen->setPath(wavyStroke(phase));
    return pen;
}

void BM_HitTest10000PenStrokes(benchmark::State& state)
{
    std::vector<std::shared_ptr<ZQPenGraphic>> pens;
    for (int i = 0; i < 10000; ++i) {
        // Strokes overlap the probe's neighbourhood in a grid of 100 x 100 places.
        pens.push_back(penAt(static_cast<float>(i % 100) * 3, static_cast<float>(i / 100) * 1,
                             static_cast<float>(i) * 0.01f));
        pens.back()->path(); // the stretched outline is cached, as after the first draw
    }
    const platform::Point probe{150, 100};
    for (auto _ : state) {
        int hits = 0;
        for (const auto& pen : pens)
            hits += pen->hitTest(probe) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pens.size()));
}
BENCHMARK(BM_HitTest10000PenStrokes)->Unit(benchmark::kMillisecond);

void BM_StretchOnePenOutline(benchmark::State& state)
{
    auto pen = penAt(0, 0, 0);
    float width = 300;
    for (auto _ : state) {
        width = width == 300 ? 600 : 300;
        pen->setFrameSize(platform::Size{width, 100}); // drops the stretched outline
        benchmark::DoNotOptimize(pen->path());
    }
}
BENCHMARK(BM_StretchOnePenOutline)->Unit(benchmark::kMicrosecond);

} // namespace
