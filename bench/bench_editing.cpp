// Editing a full page as the user does it, through the editor's own mouse and key handling:
// the selection tool's press with a scripted source for the follow-up events (each answered
// after the view has painted what the previous one marked, as on screen), the Delete key, the
// shell's undo, redo and Clear (the selection emptied first, as the shell does). Every row
// starts from a page set up anew outside the timed part and ends with the paint of what it
// marked, so it times the whole stall of the interface thread and never a repeated no-op.
// Pages of 1,000 and 10,000 short strokes; one long stroke lies apart on the bottom band, where
// no other stroke's handles reach, for the presses that grab a stroke.
#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQScriptedEventSource.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include "tests/support/ResidentPeak.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace quillray;
using platform::makeRect;

namespace {

QApplication& application()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program's own pictures (the handles' among them), as the shell has them.
    setenv("BENCH_EDITING_RESOURCES", PROJECT_SOURCE_ROOT "/annotation/resources", 0);
    static int argc = 1;
    static char name[] = "bench_editing";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::shared_ptr<ZQPenGraphic> stroke(float x, float y, float width, float wave = 4)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
    pen->setErasable(true);
    pen->setStrokeWidth(3);
    pen->setStrokeColor(platform::Color::red());
    platform::BezierPath path;
    path.moveTo({x, y});
    for (int k = 1; k <= 8; ++k)
        path.lineTo({x + width / 8 * float(k), y + wave * std::sin(float(k))});
    pen->updateWithPath(path);
    pen->setWantsLayer(true);
    return pen;
}

// The time the view spent painting (the event loop's turns) while a row times, for its
// paint_ms.
std::int64_t paintNanoseconds = 0;
bool paused = false;
// When a row asks for them, the moments each paint ended: what lies between two is one event's
// whole stall, its handling and the paint of what it marked.
std::vector<std::int64_t>* paintEnds = nullptr;
QElapsedTimer& sinceStart()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}
void paint()
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    if (!paused)
        paintNanoseconds += clock.nsecsElapsed();
    if (paintEnds)
        paintEnds->push_back(sinceStart().nsecsElapsed());
}

// The stalls of a press, its motions and its release, from the paints' ends around them.
struct GestureStalls {
    std::vector<double> press, firstMotion, motion, release; // milliseconds

    // ends: the moment the gesture began, then one end per paint (one before each answered
    // event and the one after the release).
    void add(const std::vector<std::int64_t>& ends)
    {
        if (ends.size() < 4)
            return;
        const auto ms = [&](std::size_t i) { return double(ends[i] - ends[i - 1]) / 1e6; };
        press.push_back(ms(1));
        firstMotion.push_back(ms(2));
        for (std::size_t i = 3; i + 1 < ends.size(); ++i)
            motion.push_back(ms(i));
        release.push_back(ms(ends.size() - 1));
    }
    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    static double most(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    void report(benchmark::State& state) const
    {
        state.counters["press_ms"] = median(press);
        state.counters["first_motion_ms"] = median(firstMotion);
        state.counters["motion_ms"] = median(motion);
        state.counters["max_motion_ms"] = most(motion);
        state.counters["release_ms"] = median(release);
    }
};
void pause(benchmark::State& state)
{
    state.PauseTiming();
    paused = true;
}
void resume(benchmark::State& state)
{
    paused = false;
    state.ResumeTiming();
}

// Where a press grabs the long stroke (a quarter along it, clear of its handles) and where a
// press finds empty page.
constexpr double grabX = 700, grabY = 1030;
constexpr double emptyX = 20, emptyY = 20;

// The shell's answers: the selection tool and the eight box handles for every graphic.
class ShellLikeDelegate : public ZQCanvasEditorDelegate {
public:
    bool answers(Operation op) const override
    {
        return op == Operation::GraphicToolForEvent || op == Operation::GraphicHandlesForGraphic
            || op == Operation::ShouldDrawFocusRingOnGraphic || op == Operation::SelectionWillChange
            || op == Operation::SelectionDidChange;
    }
    std::shared_ptr<ZQCanvasEditorTool> canvasEditorGraphicToolForEvent(ZQCanvasEditor&, const ZQEvent&) override
    {
        return tool;
    }
    std::vector<std::shared_ptr<ZQGraphicHandle>> graphicHandlesInCanvasEditorForGraphic(ZQCanvasEditor&,
                                                                                        ZQGraphic*) override
    {
        return handles;
    }
    std::shared_ptr<ZQSelectionTool> tool = std::make_shared<ZQSelectionTool>();
    const std::vector<std::shared_ptr<ZQGraphicHandle>> handles = allBoxGraphicHandles();
};

// Answers each follow-up event once the view has painted what the last one marked.
std::shared_ptr<ZQScriptedEventSource> paintingSource()
{
    auto source = std::make_shared<ZQScriptedEventSource>();
    source->beforeEachAnswer = paint;
    return source;
}

// A shown editor of 1920 x 1080 with the shell's delegate and focus rings, on a page of the
// given number of strokes.
struct EditedPage {
    explicit EditedPage(int strokes)
    {
        page->setUndoManager(undo);
        undo->disableUndoRegistration();
        for (int i = 0; i < strokes; ++i)
            page->contentGraphic()->addSubgraphic(
                stroke(100 + float((i * 37) % 1700), 100 + float((i * 53) % 860), 40));
        page->contentGraphic()->addSubgraphic(stroke(500, 1030, 800, 0));
        undo->enableUndoRegistration();
        editor.resize(1920, 1080);
        editor.setCanvas(page);
        editor.setDelegate(&delegate);
        editor.setDrawFocusRingOnSelectedGraphic(true);
        editor.show();
        endOfEvent();
    }
    // What the event loop does after an event: the automatic undo group closes, the view paints.
    void endOfEvent()
    {
        undo->runLoopWillBlock();
        paint();
    }
    // A press with the selection tool; the source holds what follows it.
    void press(double x, double y, const std::shared_ptr<ZQScriptedEventSource>& source)
    {
        delegate.tool->setEventSource(source);
        editor.mouseDownEventSourceTool(ZQEvent::make(ZQEventType::LeftMouseDown, QPointF(x, y)), source.get(),
                                        delegate.tool);
        endOfEvent();
    }
    void click(double x, double y)
    {
        auto source = paintingSource();
        source->up(x, y);
        press(x, y, source);
    }
    // A press on the long stroke dragged 100 px right in 20 motion events; with stalls, the
    // stall of each event is kept there.
    void dragBy100(int motions = 20, GestureStalls* stalls = nullptr)
    {
        auto source = paintingSource();
        for (int k = 1; k <= motions; ++k)
            source->drag(grabX + 100.0 * k / motions, grabY);
        source->up(grabX + 100, grabY);
        std::vector<std::int64_t> ends{sinceStart().nsecsElapsed()};
        if (stalls)
            paintEnds = &ends;
        press(grabX, grabY, source);
        paintEnds = nullptr;
        if (stalls)
            stalls->add(ends);
    }
    void selectAll()
    {
        editor.selectAllGraphics();
        endOfEvent();
    }
    // As the shell does: the editor follows the whole step once.
    void shellUndo()
    {
        {
            const ZQCanvasEditor::SelectionChanges changes(editor);
            editor.unselectAllGraphics();
            undo->undo();
        }
        endOfEvent();
    }
    void shellRedo()
    {
        {
            const ZQCanvasEditor::SelectionChanges changes(editor);
            editor.unselectAllGraphics();
            undo->redo();
        }
        endOfEvent();
    }
    void clear()
    {
        editor.unselectAllGraphics();
        editor.deleteAll();
        endOfEvent();
    }
    std::size_t graphicCount() const { return page->contentGraphic()->subgraphicCount(); }

    std::shared_ptr<ZQCanvas> page = ZQCanvas::create({1920, 1080});
    std::shared_ptr<platform::UndoManager> undo = std::make_shared<platform::UndoManager>();
    ShellLikeDelegate delegate;
    ZQCanvasEditor editor;
};

int strokes(const benchmark::State& state) { return int(state.range(0)); }

// What went wrong in a row, told once its loop has ended (a row may not skip while paused).
// Also gives the row's paint_ms: of its time per iteration, what the paints took (what is
// left is the editor's and the model's own work).
struct Failures {
    benchmark::State& state;
    const char* first = nullptr;
    std::int64_t paintedBefore = paintNanoseconds;

    void check(bool ok, const char* what)
    {
        if (!ok && !first)
            first = what;
    }
    ~Failures()
    {
        if (state.iterations() > 0)
            state.counters["paint_ms"] =
                double(paintNanoseconds - paintedBefore) / 1e6 / double(state.iterations());
        if (first)
            state.SkipWithError(first);
    }
};

// A lasso from an empty corner around the whole page (about 160 motion events).
void BM_LassoAroundAll(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    for (auto _ : state) {
        pause(state);
        p.editor.unselectAllGraphics();
        p.endOfEvent();
        auto source = paintingSource();
        const double step = 60;
        for (double x = emptyX; x < 1900; x += step)
            source->drag(x, emptyY);
        for (double y = emptyY; y < 1070; y += step)
            source->drag(1900, y);
        for (double x = 1900; x > emptyX; x -= step)
            source->drag(x, 1070);
        for (double y = 1070; y > emptyY; y -= step)
            source->drag(emptyX, y);
        source->up(emptyX, emptyY);
        resume(state);
        p.press(emptyX, emptyY, source);
    }
    failures.check(p.editor.selectedGraphics().size() == p.graphicCount(), "the lasso did not select all");
}
BENCHMARK(BM_LassoAroundAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The Delete key with every stroke selected.
void BM_DeleteKey(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    const std::size_t all = p.graphicCount();
    for (auto _ : state) {
        pause(state);
        p.selectAll();
        resume(state);
        p.editor.keyDown(127);
        p.endOfEvent();
        pause(state);
        failures.check(p.graphicCount() == 0, "Delete left strokes");
        p.shellUndo();
        resume(state);
    }
    failures.check(p.graphicCount() == all, "undo did not bring the strokes back");
}
BENCHMARK(BM_DeleteKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The undo of that Delete.
void BM_UndoDelete(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    const std::size_t all = p.graphicCount();
    for (auto _ : state) {
        pause(state);
        p.selectAll();
        p.editor.keyDown(127);
        p.endOfEvent();
        resume(state);
        p.shellUndo();
        pause(state);
        failures.check(p.graphicCount() == all, "undo did not bring the strokes back");
        resume(state);
    }
}
BENCHMARK(BM_UndoDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The redo of the Delete after its undo.
void BM_RedoDelete(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    for (auto _ : state) {
        pause(state);
        p.selectAll();
        p.editor.keyDown(127);
        p.endOfEvent();
        p.shellUndo();
        resume(state);
        p.shellRedo();
        pause(state);
        failures.check(p.graphicCount() == 0, "redo left strokes");
        p.shellUndo();
        resume(state);
    }
}
BENCHMARK(BM_RedoDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every stroke selected, dragged 100 px by the long stroke in 20 motion events; per_motion is
// the whole drag shared among its motion events. The stall of each event, its handling with
// the paint of what it marked, is told apart: press_ms, first_motion_ms (which makes the
// picture the selection moves as), motion_ms (the median of the others; max_motion_ms the
// longest) and release_ms (which draws the page exactly again).
void BM_DragSelection(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    constexpr int motions = 20;
    std::int64_t events = 0;
    GestureStalls stalls;
    for (auto _ : state) {
        pause(state);
        p.selectAll();
        resume(state);
        p.dragBy100(motions, &stalls);
        pause(state);
        failures.check(p.undo->undoActionName() == "Move", "the drag made no Move step");
        p.shellUndo();
        resume(state);
        events += motions;
    }
    state.counters["per_motion"] =
        benchmark::Counter(double(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    stalls.report(state);
}
BENCHMARK(BM_DragSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The undo of that drag.
void BM_UndoDragOfSelection(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    for (auto _ : state) {
        pause(state);
        p.selectAll();
        p.dragBy100();
        failures.check(p.undo->undoActionName() == "Move", "the drag made no Move step");
        resume(state);
        p.shellUndo();
    }
}
BENCHMARK(BM_UndoDragOfSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Nothing selected: the long stroke grabbed and moved 100 px (the stalls of its events as
// for the selection's drag).
void BM_MoveOneStroke(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    GestureStalls stalls;
    for (auto _ : state) {
        pause(state);
        p.editor.unselectAllGraphics();
        p.endOfEvent();
        resume(state);
        p.dragBy100(20, &stalls);
        pause(state);
        failures.check(p.editor.selectedGraphics().size() == 1, "the press did not select the stroke alone");
        p.shellUndo();
        resume(state);
    }
    stalls.report(state);
}
BENCHMARK(BM_MoveOneStroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every stroke selected; a click on empty page lets them go.
void BM_Deselect(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    for (auto _ : state) {
        pause(state);
        p.selectAll();
        resume(state);
        p.click(emptyX, emptyY);
        pause(state);
        failures.check(p.editor.selectedGraphics().empty(), "the click kept a selection");
        resume(state);
    }
}
BENCHMARK(BM_Deselect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The shell's Clear with every stroke selected.
void BM_Clear(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    for (auto _ : state) {
        pause(state);
        p.selectAll();
        resume(state);
        p.clear();
        pause(state);
        failures.check(p.graphicCount() == 0, "Clear left strokes");
        p.shellUndo();
        resume(state);
    }
}
BENCHMARK(BM_Clear)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The undo of Clear.
void BM_UndoClear(benchmark::State& state)
{
    application();
    EditedPage p(strokes(state));
    Failures failures{state};
    const std::size_t all = p.graphicCount();
    for (auto _ : state) {
        pause(state);
        p.clear();
        resume(state);
        p.shellUndo();
        pause(state);
        failures.check(p.graphicCount() == all, "undo did not bring the strokes back");
        resume(state);
    }
}
BENCHMARK(BM_UndoClear)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Ctrl+V of a clipboard list of separate small pens (192 x 12, 25 points), each its own item,
// on an empty page: the time and the resident peak (peak_MB) of placing them, or of refusing
// them past the bound on what one paste places.
void BM_PasteSeparatePens(benchmark::State& state)
{
    application();
    const int pens = int(state.range(0));
    QByteArray bytes;
    {
        std::vector<std::shared_ptr<ZQGraphic>> graphics;
        for (int i = 0; i < pens; ++i) {
            auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
            pen->setStrokeWidth(3);
            platform::BezierPath path;
            const float x = float((i * 37) % 1700), y = float((i * 53) % 1060);
            path.moveTo({x, y});
            for (int k = 1; k < 25; ++k)
                path.lineTo({x + 8.0f * float(k), y + 6.0f + 6.0f * std::sin(float(k))});
            pen->updateWithPath(path);
            graphics.push_back(pen);
        }
        bytes = graphicPboardData(graphics);
    }
    platform::Services::get<platform::Pasteboard>().setContents({{ZQGraphicPboardType, bytes}});
    double peak = 0;
    std::size_t placed = 0;
    for (auto _ : state) {
        pause(state);
        auto p = std::make_unique<EditedPage>(0);
        p->undo->disableUndoRegistration();
        p->page->contentGraphic()->removeAllSubgraphics();
        p->undo->enableUndoRegistration();
        p->endOfEvent();
        const testsupport::ResidentGrowth growth;
        resume(state);
        p->editor.paste();
        p->endOfEvent();
        pause(state);
        peak = std::max(peak, double(growth.bytes()) / (1024.0 * 1024.0));
        placed = p->graphicCount();
        p.reset();
        resume(state);
    }
    state.counters["peak_MB"] = peak;
    state.counters["placed"] = double(placed);
    state.counters["clipboard_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PasteSeparatePens)->Arg(2000)->Arg(10000)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    application();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shell the rows drive keeps objects of the interface (its input devices among them)
    // that Qt would free after the application object at exit: the program ends here instead.
    std::fflush(nullptr);
    std::_Exit(0);
}
