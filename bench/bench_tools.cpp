// Hot paths of the editing tools: one eraser dab across a full page of strokes, and one move
// step of a large selection.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQPathEraserTool.h"
#include "annotation/editor/ZQScriptedEventSource.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace quillray;
using platform::Point;

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_tools";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// 1,000 strokes of 200 points: ten columns of 100 wavy rows.
std::shared_ptr<ZQCanvas> pageOfStrokes()
{
    auto page = ZQCanvas::create(platform::Size{1920, 1080});
    for (int i = 0; i < 1000; ++i) {
        const float x0 = float(i / 100) * 190, y = 10 + float(i % 100) * 10;
        platform::BezierPath path;
        for (int k = 0; k < 200; ++k) {
            const Point p{x0 + float(k) * 0.9f, y + 2 * std::sin(float(k) * 0.3f)};
            if (k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        auto pen = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(0, 0, 1, 1));
        pen->setStrokeWidth(2);
        page->contentGraphic()->addSubgraphic(pen);
        pen->updateWithPath(path);
    }
    return page;
}

// The page as the user sees it when the eraser comes: painted once, as the view's first paint
// leaves it (every stroke holds its outline stretched into its frame).
void paintOnce(ZQCanvas& page)
{
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    page.drawInViewClipRectIsThumbnail(painter, nullptr, platform::makeRect(0, 0, 1920, 1080), false);
}

// The dab as the eraser tool applies it: the page shown in an editor, which hears every
// redraw request, thumbnail purging paused for the drag, the holders dissolved by the editor.
void BM_EraserDabAcrossAPageOfStrokes(benchmark::State& state)
{
    application();
    ZQCanvasEditor editor;
    editor.resize(1920, 1080);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = pageOfStrokes();
        editor.setCanvas(page);
        paintOnce(*page);
        page->setPurgeThumbnailOnInvalidate(false);
        auto undo = std::make_shared<platform::UndoManager>();
        page->setUndoManager(undo);
        ZQEraserDab dab;
        dab.path.moveTo({95, 0});
        dab.path.lineTo({95, 1080});
        dab.path.setLineWidth(10);
        dab.canvasEditor = &editor;
        state.ResumeTiming();
        benchmark::DoNotOptimize(separateWithPath(
            *page->contentGraphic(), dab,
            [&editor](const std::shared_ptr<ZQGroupGraphic>& holder) { editor.ungroupGraphic(holder); }));
        state.PauseTiming();   // the page goes away outside the measured dab
        editor.setCanvas(nullptr);
        page.reset();
        undo.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EraserDabAcrossAPageOfStrokes)->Unit(benchmark::kMillisecond);

void BM_MoveStepOf100SelectedGraphics(benchmark::State& state)
{
    application();
    auto page = ZQCanvas::create(platform::Size{1920, 1080});
    ZQCanvasEditor editor;
    editor.resize(1920, 1080);
    editor.setCanvas(page);
    std::vector<std::shared_ptr<ZQGraphic>> graphics;
    for (int i = 0; i < 100; ++i) {
        auto g = ZQGraphic::create<ZQGraphic>(platform::makeRect(float(i % 10) * 100 + 10, float(i / 10) * 80 + 10, 40, 30));
        page->contentGraphic()->addSubgraphic(g);
        graphics.push_back(g);
    }
    editor.setSelectedGraphics(graphics);
    // A press on the first graphic that ends at once leaves it as the tool's leading graphic.
    auto tool = std::make_shared<ZQSelectionTool>();
    auto source = std::make_shared<ZQScriptedEventSource>();
    source->up(20, 20);
    tool->setEventSource(source);
    tool->canvasEditorMouseDown(editor, ZQEvent::make(ZQEventType::LeftMouseDown, QPointF(20, 20)));
    bool right = false;
    for (auto _ : state) {
        right = !right;
        tool->canvasEditorMouseDragged(
            editor, ZQEvent::make(ZQEventType::LeftMouseDragged, QPointF(right ? 25 : 20, 20)));
    }
    tool->canvasEditorMouseUp(editor, ZQEvent::make(ZQEventType::LeftMouseUp, QPointF(20, 20)));
}
BENCHMARK(BM_MoveStepOf100SelectedGraphics)->Unit(benchmark::kMicrosecond);

} // namespace
