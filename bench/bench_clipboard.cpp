// Pasting graphics: 1,000 pen strokes of 200 points each taken from the clipboard (read, added
// on top, selected) against reading the same strokes from one archive.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace quillray;
using platform::makeRect;

namespace {

QApplication& application()
{
    // A platform already set in the environment wins, so the benchmark can also be run on a real
    // display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they are static like the application
    // itself. It is built at the first call, and later calls return the same one.
    static int argc = 1;
    static char name[] = "bench_clipboard";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::vector<std::shared_ptr<ZQGraphic>> strokes(int count, int points)
{
    std::vector<std::shared_ptr<ZQGraphic>> out;
    for (int i = 0; i < count; ++i) {
        auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::red());
        platform::BezierPath path;
        // The multipliers and remainders spread the starting points repeatably over the page:
        // stroke 100 starts at (3700 % 1700, 5300 % 1000) = (300, 300).
        const float x = float((i * 37) % 1700), y = float((i * 53) % 1000);
        path.moveTo({x, y});
        // The moveTo is the first point, so 200 points make 199 segments, about 179 units wide.
        // Adding i shifts the wave's phase from stroke to stroke.
        for (int k = 1; k < points; ++k)
            path.lineTo({x + 0.9f * float(k), y + 20.0f * std::sin(0.1f * float(k + i))});
        pen->updateWithPath(path);
        out.push_back(pen);
    }
    return out;
}

constexpr int strokeCount = 1000;
constexpr int strokePoints = 200;

void BM_PastePenStrokes(benchmark::State& state)
{
    application();
    // The program's own clipboard (the offscreen platform's keeps it in the process).
    platform::Services::get<platform::Pasteboard>().setContents(
        {{ZQGraphicPboardType, graphicPboardData(strokes(strokeCount, strokePoints))}});
    // The clipboard is filled once, and each iteration pastes it into a new page and editor, so
    // strokes do not pile up. Only the paste and the look at the selection are timed.
    for (auto _ : state) {
        state.PauseTiming();
        auto page = ZQCanvas::create({1920, 1080});
        page->setPurgeThumbnailOnInvalidate(false);
        page->setUndoManager(std::make_shared<platform::UndoManager>());
        auto editor = std::make_unique<ZQCanvasEditor>();
        editor->resize(1920, 1080);
        editor->setCanvas(page);
        state.ResumeTiming();
        editor->paste();
        benchmark::DoNotOptimize(editor->selectedGraphics().size());
        state.PauseTiming();
        // Checked with the clock stopped; an incomplete paste is reported as an error, not as a
        // fast time.
        if (editor->selectedGraphics().size() != std::size_t(strokeCount))
            state.SkipWithError("not every stroke was pasted");
        editor.reset();
        page.reset();
        // The clock must run again here, since the next iteration starts by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PastePenStrokes)->Unit(benchmark::kMillisecond);

void BM_ReadPenStrokeArchive(benchmark::State& state)
{
    application();
    // The archiver takes one root object, so a plain graphic holds all the strokes.
    auto root = ZQGraphic::create<ZQGraphic>(makeRect(0, 0, 1920, 1080));
    for (const auto& g : strokes(strokeCount, strokePoints))
        root->addSubgraphic(g);
    const QByteArray data = ZQDocArchiver::archivedDataWithRootObject(*root);
    for (auto _ : state) {
        const auto result = ZQDocUnarchiver::unarchiveObjectWithData(data);
        if (!result.ok()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        // The result is released inside the timed iteration, whereas the paste benchmark tears
        // down its editor and page untimed.
        benchmark::DoNotOptimize(result.object.get());
    }
}
BENCHMARK(BM_ReadPenStrokeArchive)->Unit(benchmark::kMillisecond);

} // namespace
