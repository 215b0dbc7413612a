// The pen's hot path: one more point on a stroke, with the repaint of what it marked, on pages
// that already hold many strokes; and redraws of a large view of such a page: exposed again
// with nothing changed, drawn whole after the whole view was marked, at once and after a zoom
// (in and out in turn), and after a zoom to a scale not shown before (stretched at first, and
// until drawn anew). Repaints go through the view's paint event (QWidget::render), as on screen.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQFreehandCreationTool.h"
#include "annotation/editor/ZQScriptedEventSource.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace quillray;
using platform::makeRect;
using platform::Point;

namespace {

QApplication& application()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_editor";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A page of 1920 x 1080 holding the given number of short pen strokes, each wanting a layer
// as a finished stroke of the pen does.
std::shared_ptr<ZQCanvas> pageWithStrokes(int count)
{
    auto page = ZQCanvas::create({1920, 1080});
    page->setUndoManager(std::make_shared<platform::UndoManager>());
    page->undoManager()->disableUndoRegistration();
    for (int i = 0; i < count; ++i) {
        auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::red());
        platform::BezierPath path;
        const float x = float((i * 37) % 1880);
        const float y = float((i * 53) % 1040);
        path.moveTo({x, y});
        for (int k = 1; k <= 8; ++k)
            path.lineTo({x + 5.0f * k, y + 4.0f * std::sin(float(k))});
        pen->updateWithPath(path);
        pen->setWantsLayer(true);
        page->contentGraphic()->addSubgraphic(pen);
    }
    page->undoManager()->enableUndoRegistration();
    return page;
}

class PenPrototype : public ZQFreehandCreationToolDelegate {
public:
    bool answers(Operation op) const override { return op == Operation::FreehandGraphicPrototypeForEvent; }
    std::shared_ptr<ZQGraphic> creationToolFreehandGraphicPrototypeForEventInEditor(
        ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&) override
    {
        return prototype;
    }
    std::shared_ptr<ZQPenGraphic> prototype = [] {
        auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::blue());
        return pen;
    }();
};

// Feeds a stroke point by point and, before each point, redraws into the image what the
// previous one marked: the cost of one point as the user sees it.
class RedrawingSource : public ZQScriptedEventSource {
public:
    RedrawingSource(ZQCanvasEditor& editor, QImage& image)
        : editor_(editor)
        , image_(image)
    {
    }
    std::optional<ZQEvent> nextEventMatchingMask(std::uint32_t mask) override
    {
        repaintMarked();
        return ZQScriptedEventSource::nextEventMatchingMask(mask);
    }
    void repaintMarked()
    {
        for (const auto& r : editor_.takeMarkedRects())
            if (!platform::isEmpty(r)) {
                const QRect area = platform::toQRectF(r).toAlignedRect();
                editor_.render(&image_, area.topLeft(), QRegion(area), QWidget::DrawChildren);
            }
    }

private:
    ZQCanvasEditor& editor_;
    QImage& image_;
};

void BM_AddPointToStroke(benchmark::State& state)
{
    application();
    const auto page = pageWithStrokes(int(state.range(0)));
    ZQCanvasEditor editor;
    editor.resize(1920, 1080);
    editor.setCanvas(page);
    editor.setDrawsBackground(false);
    editor.setRecordsMarkedRects(true);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    editor.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    PenPrototype delegate;
    ZQFreehandCreationTool tool;
    tool.setDelegate(&delegate);
    constexpr int points = 200;
    std::int64_t total = 0;
    for (auto _ : state) {
        auto source = std::make_shared<RedrawingSource>(editor, image);
        for (int k = 1; k <= points; ++k)
            source->drag(400 + 3.0 * k, 500 + 20 * std::sin(k * 0.1));
        source->up(400 + 3.0 * points, 500);
        tool.setEventSource(source);
        editor.mouseDownEventSourceTool(
            ZQEvent::make(ZQEventType::LeftMouseDown, QPointF(400, 500)), source.get(),
            std::shared_ptr<ZQCanvasEditorTool>(&tool, [](ZQCanvasEditorTool*) {}));
        source->repaintMarked(); // the finished stroke, drawn once
        state.PauseTiming();
        page->contentGraphic()->subgraphics().back()->removeFromSupergraphic();
        page->undoManager()->runLoopWillBlock();
        page->undoManager()->removeAllActions();
        source->repaintMarked();
        state.ResumeTiming();
        total += points;
    }
    state.counters["per_point"] =
        benchmark::Counter(double(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddPointToStroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// An editor of 1920 x 1080 showing a page of 10,000 strokes, painted once.
struct ShownPage {
    std::shared_ptr<ZQCanvas> page = pageWithStrokes(10000);
    ZQCanvasEditor editor;
    QImage image{1920, 1080, QImage::Format_ARGB32_Premultiplied};
    ShownPage()
    {
        editor.resize(1920, 1080);
        editor.setCanvas(page);
        paint();
    }
    void paint() { editor.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); }
};

// The view shown again (an expose) with nothing changed on the page.
void BM_ExposeUnchangedView(benchmark::State& state)
{
    application();
    ShownPage shown;
    for (auto _ : state)
        shown.paint();
}
BENCHMARK(BM_ExposeUnchangedView)->Unit(benchmark::kMillisecond);

// The whole view marked (another page shown, the undo of a Clear) and painted: every stroke is
// drawn, through the layers the last redraw left.
void BM_RedrawFullView(benchmark::State& state)
{
    application();
    ShownPage shown;
    for (auto _ : state) {
        shown.editor.setNeedsDisplay();
        shown.paint();
    }
}
BENCHMARK(BM_RedrawFullView)->Unit(benchmark::kMillisecond);

// A zoom step (in and out in turn) after which the whole view is marked, so that nothing kept
// at either scale is shown again: every stroke is drawn at the new scale.
void BM_RedrawAfterZoom(benchmark::State& state)
{
    application();
    ShownPage shown;
    bool in = false;
    for (auto _ : state) {
        in = !in;
        shown.editor.setScale(in ? 1.1f : 1.0f);
        shown.editor.setNeedsDisplay();
        shown.paint();
    }
}
BENCHMARK(BM_RedrawAfterZoom)->Unit(benchmark::kMillisecond);

// The undo of taking every stroke off the page, and the frame that shows them all again.
void BM_FrameAfterUndoOfRemovingEveryStroke(benchmark::State& state)
{
    application();
    ShownPage shown;
    platform::UndoManager& undo = *shown.page->undoManager();
    for (auto _ : state) {
        state.PauseTiming();
        const auto all = shown.page->contentGraphic()->subgraphics();
        undo.beginUndoGrouping();
        shown.page->contentGraphic()->removeSubgraphicsInOrder(all);
        undo.endUndoGrouping();
        shown.paint();
        state.ResumeTiming();
        undo.undo();
        shown.paint();
    }
}
BENCHMARK(BM_FrameAfterUndoOfRemovingEveryStroke)->Unit(benchmark::kMillisecond);

// Zooms to a scale the view has not shown (each step another) and paints the whole view;
// untilDrawnAnew: then paints it again once the page is drawn anew at that scale.
void zoomToNewScales(benchmark::State& state, bool untilDrawnAnew)
{
    application();
    ShownPage shown;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 50;
        shown.editor.setScale(1.05f + 0.001f * float(step));
        shown.paint();
        if (untilDrawnAnew) {
            shown.editor.drawStretchedPartsAnew();
            shown.paint();
        }
    }
}

// The whole view painted after a zoom to a scale it has not shown: the stretched picture.
void BM_RedrawAfterZoomToANewScale(benchmark::State& state) { zoomToNewScales(state, false); }
BENCHMARK(BM_RedrawAfterZoomToANewScale)->Unit(benchmark::kMillisecond);

// The same, until the page is drawn anew at the new scale and painted.
void BM_ZoomToANewScaleUntilDrawnAnew(benchmark::State& state) { zoomToNewScales(state, true); }
BENCHMARK(BM_ZoomToANewScaleUntilDrawnAnew)->Unit(benchmark::kMillisecond);

// A zoom to a new scale drawn anew from the event loop, as on screen: the time is the turns of
// the loop that draw (the rest before them left out); longest_turn_ms the longest of them.
void BM_ZoomToANewScaleDrawnAnewFromTheEventLoop(benchmark::State& state)
{
    application();
    ShownPage shown;
    int step = 0;
    double longest = 0;
    for (auto _ : state) {
        step = (step + 1) % 50;
        shown.editor.setScale(1.05f + 0.001f * float(step));
        shown.paint();
        state.PauseTiming();
        QThread::msleep(ZQCanvasView::zoomRestMilliseconds + 5);
        state.ResumeTiming();
        while (shown.editor.showsStretchedPage()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_ZoomToANewScaleDrawnAnewFromTheEventLoop)->Unit(benchmark::kMillisecond);

// A page of 30,000 strokes let go (a page closed, a paste refused at its end).
void BM_FreeAPageOfManyStrokes(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        state.PauseTiming();
        auto page = pageWithStrokes(30000);
        state.ResumeTiming();
        page.reset();
    }
}
BENCHMARK(BM_FreeAPageOfManyStrokes)->Unit(benchmark::kMillisecond);

// The pen whose strokes are recorded with the given manager, as the program's delegate does.
class RecordedPen : public PenPrototype {
public:
    bool answers(Operation op) const override
    {
        return op == Operation::FreehandGraphicPrototypeForEvent || op == Operation::UndoManagerForCreationTool;
    }
    platform::UndoManager* undoManagerForCreationTool(ZQCanvasEditorTool&) override { return undo; }
    platform::UndoManager* undo = nullptr;
};

// A page drawn stroke by stroke with the pen tool, each stroke its own undo step in a manager
// that outlives the page, let go (the page closed while its steps are still recorded): every
// stroke takes its calls out of the manager as it goes.
void BM_FreeAPageDrawnStrokeByStroke(benchmark::State& state)
{
    application();
    const int count = int(state.range(0));
    const auto undo = std::make_shared<platform::UndoManager>();
    RecordedPen delegate;
    delegate.undo = undo.get();
    ZQFreehandCreationTool tool;
    tool.setDelegate(&delegate);
    const std::shared_ptr<ZQCanvasEditorTool> toolHandle(&tool, [](ZQCanvasEditorTool*) {});
    for (auto _ : state) {
        state.PauseTiming();
        auto page = ZQCanvas::create({1920, 1080});
        page->setUndoManager(undo);
        {
            ZQCanvasEditor editor;
            editor.resize(1920, 1080);
            editor.setCanvas(page);
            for (int i = 0; i < count; ++i) {
                const double x = (i * 37) % 1880, y = 10 + (i * 53) % 1040;
                auto source = std::make_shared<ZQScriptedEventSource>();
                for (int k = 1; k <= 8; ++k)
                    source->drag(x + 5.0 * k, y + 4.0 * std::sin(double(k)));
                source->up(x + 40.0, y);
                tool.setEventSource(source);
                editor.mouseDownEventSourceTool(ZQEvent::make(ZQEventType::LeftMouseDown, QPointF(x, y)),
                                                source.get(), toolHandle);
                undo->runLoopWillBlock(); // the event is over: the stroke is one step
            }
            editor.setCanvas(ZQCanvas::create({1920, 1080}));
        }
        if (undo->undoStepCount() != std::size_t(count))
            state.SkipWithError("the strokes were not recorded one step each");
        state.ResumeTiming();
        page.reset();
        state.PauseTiming();
        undo->removeAllActions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreeAPageDrawnStrokeByStroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    application();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
