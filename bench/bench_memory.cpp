// What drawing and hostile pastes cost: a page of 10,000 strokes drawn through their layers on
// a full-screen view, and the pastes of a few kilobytes that once took gigabytes (pens with
// 8000 x 8000 frames, a PDF declaring a 14400 x 14400 page, a million RTF paragraphs). Each
// reports the layers it holds and the process's resident peak; run one alone (filter) under
// /usr/bin/time -v to see its own peak.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace quillray;
using platform::makeRect;

namespace {

QApplication& application()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_memory";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

double residentPeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Screen {
    std::shared_ptr<ZQCanvas> page = ZQCanvas::create({1920, 1080});
    std::unique_ptr<ZQCanvasEditor> editor = std::make_unique<ZQCanvasEditor>();

    Screen()
    {
        page->setUndoManager(std::make_shared<platform::UndoManager>());
        editor->resize(1920, 1080);
        editor->setCanvas(page);
    }
    // The whole view painted as an expose paints it (through its tiles).
    void paint() const
    {
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        editor->setNeedsDisplay();
        editor->render(&image);
    }
};

void report(benchmark::State& state)
{
    state.counters["layerMB"] = double(ZQGraphicLayer::heldPixels()) * 4 / (1024 * 1024);
    state.counters["peakMB"] = residentPeakMB();
}

// 10,000 strokes of 20 points over a full-screen page, each wanting a layer as the pen tools
// make them; one iteration draws the whole page as the view's redraw does.
void BM_DrawPageOfLayeredStrokes(benchmark::State& state)
{
    application();
    auto page = ZQCanvas::create({1920, 1080});
    page->disableUpdate();
    for (int i = 0; i < 10000; ++i) {
        auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::red());
        platform::BezierPath path;
        const float x = float((i * 37) % 1880), y = float((i * 53) % 1060);
        path.moveTo({x, y});
        for (int k = 1; k < 20; ++k)
            path.lineTo({x + 2.0f * float(k), y + 8.0f * std::sin(0.5f * float(k + i))});
        pen->updateWithPath(path);
        pen->setWantsLayer(true);
        page->contentGraphic()->addSubgraphic(pen);
    }
    ZQCanvasEditor view;
    view.resize(1920, 1080);
    view.setCanvas(page);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // An expose of the whole view: the page is drawn anew into its tiles and shown.
        view.setNeedsDisplay();
        image.fill(Qt::transparent);
        view.render(&image);
        benchmark::ClobberMemory();
    }
    int layers = 0;
    for (const auto& g : page->contentGraphic()->subgraphics())
        layers += g->hasLayer();
    state.counters["layers"] = layers;
    report(state);
}
BENCHMARK(BM_DrawPageOfLayeredStrokes)->Unit(benchmark::kMillisecond);

// Ten pens with 8000 x 8000 frames (a few kilobytes on the clipboard) pasted and shown.
void BM_PasteHugeFramedPens(benchmark::State& state)
{
    application();
    std::vector<std::shared_ptr<ZQGraphic>> pens;
    for (int i = 0; i < 10; ++i) {
        auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::blue());
        platform::BezierPath path;
        path.moveTo({0, float(i) * 20});
        path.lineTo({8000, 8000});
        path.lineTo({0, 8000});
        pen->updateWithPath(path);
        pen->setWantsLayer(true);
        pens.push_back(pen);
    }
    platform::Services::get<platform::Pasteboard>().setContents({{ZQGraphicPboardType, graphicPboardData(pens)}});
    for (auto _ : state) {
        Screen screen;
        screen.editor->paste();
        screen.paint();
        if (screen.page->contentGraphic()->subgraphics().size() != pens.size())
            state.SkipWithError("not every pen was pasted");
    }
    report(state);
}
BENCHMARK(BM_PasteHugeFramedPens)->Unit(benchmark::kMillisecond);

// A PDF of 197 bytes declaring a 14400 x 14400 page, pasted and shown.
void BM_PasteHugePagePdf(benchmark::State& state)
{
    application();
    const QByteArray pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]"
                           "/Count 1>>endobj 3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 14400 14400]>>endobj\n"
                           "trailer<</Root 1 0 R>>\n%%EOF\n";
    platform::Services::get<platform::Pasteboard>().setContents({{"application/pdf", pdf}});
    for (auto _ : state) {
        Screen screen;
        screen.editor->paste();
        screen.paint();
        if (screen.page->contentGraphic()->subgraphics().size() != 1)
            state.SkipWithError("the picture was not pasted");
    }
    report(state);
}
BENCHMARK(BM_PasteHugePagePdf)->Unit(benchmark::kMillisecond);

// A million RTF paragraphs (6 MB): refused once the text passes the paste's bound.
void BM_PasteMillionRtfParagraphs(benchmark::State& state)
{
    application();
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 1000000; ++i)
        rtf += "\\par ";
    rtf += "}";
    platform::Services::get<platform::Pasteboard>().setContents({{"text/rtf", rtf}});
    for (auto _ : state) {
        Screen screen;
        screen.editor->paste();
        screen.paint();
        benchmark::DoNotOptimize(screen.page->contentGraphic()->subgraphics().size());
    }
    report(state);
}
BENCHMARK(BM_PasteMillionRtfParagraphs)->Unit(benchmark::kMillisecond);

} // namespace
