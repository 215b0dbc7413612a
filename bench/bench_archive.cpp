// Archive throughput: writing and reading a page of 10,000 pen strokes (bytes per second of
// archive text, both ways).
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQPenGraphic.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A page of pen strokes, each a smoothed zigzag of 20 segments like a quick handwritten line.
std::shared_ptr<quillray::ZQCanvas> makePage(int strokes)
{
    using namespace quillray;
    auto page = ZQCanvas::create(platform::Size{1920, 1080});
    page->setPurgeThumbnailOnInvalidate(false);
    page->thumbnail();
    for (int i = 0; i < strokes; ++i) {
        const float x = static_cast<float>(i % 100) * 19;
        const float y = static_cast<float>(i / 100 % 100) * 10;
        auto pen = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(x, y, 40, 12));
        platform::BezierPath path;
        path.moveTo({0, 0});
        for (int k = 1; k <= 20; ++k) {
            const float px = 2.0f * static_cast<float>(k);
            const float py = 6 + 6 * std::sin(static_cast<float>(k + i) * 0.7f);
            path.curveTo({px, py}, {px - 1.3f, py + 0.4f}, {px - 0.6f, py - 0.2f});
        }
        pen->setPath(path);
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::red());
        page->contentGraphic()->addSubgraphic(pen);
    }
    return page;
}

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_archive";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    return app;
}

void BM_WritePenStrokes(benchmark::State& state)
{
    application();
    const auto page = makePage(static_cast<int>(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = quillray::ZQDocArchiver::archivedDataWithRootObject(*page);
        bytes += data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WritePenStrokes)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadPenStrokes(benchmark::State& state)
{
    application();
    const QByteArray data
        = quillray::ZQDocArchiver::archivedDataWithRootObject(*makePage(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const auto result = quillray::ZQDocUnarchiver::unarchiveObjectWithData(data);
        if (!result.ok()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.object.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.size());
}
BENCHMARK(BM_ReadPenStrokes)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
