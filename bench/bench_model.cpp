// Hit testing and drawing a page of 10,000 small graphics.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/geometry/Color.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

std::shared_ptr<quillray::ZQCanvas> makePage()
{
    auto page = quillray::ZQCanvas::create(platform::Size{1000, 1000});
    page->disableUpdate();
    for (int i = 0; i < 10000; ++i) {
        // The remainder gives the column and the integer division the row, 10 units apart: i = 257
        // lands at (570, 20). The 8-unit squares leave gaps of 2 before rotation.
        auto g = quillray::ZQGraphic::create(
            platform::makeRect(float(i % 100) * 10, float(i / 100) * 10, 8, 8));
        g->setStrokeColor(platform::Color::blue());
        g->setAngle(float(i % 360));
        page->contentGraphic()->addSubgraphic(g);
    }
    return page;
}

QGuiApplication& application()
{
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "bench_model";
    static char* argv[] = {name, nullptr};
    // Qt reads the platform when the application is constructed, so this must come first. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

void BM_HitTestPage(benchmark::State& state)
{
    application();
    auto page = makePage();
    int i = 0;
    for (auto _ : state) {
        // Scatters the probes over the page instead of repeating one spot: i = 30 gives (110,
        // 730).
        const platform::Point p{float((i * 37) % 1000), float((i * 91) % 1000)};
        benchmark::DoNotOptimize(page->graphicUnderPoint(p));
        ++i;
    }
}
BENCHMARK(BM_HitTestPage);

void BM_DrawPage(benchmark::State& state)
{
    application();
    auto page = makePage();
    QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The fill is inside the timed loop, so its cost counts towards each draw.
        image.fill(Qt::white);
        QPainter painter(&image);
        page->drawInViewClipRectIsThumbnail(painter, nullptr, page->pageRect(), false);
        // Painting is finished before the barrier below, which makes the compiler treat the pixels
        // as read.
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

} // namespace
