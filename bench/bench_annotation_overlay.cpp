// Memory of the annotation overlay: the resident set of the process after 1,000 pen strokes of
// 40 points each were added, one by one with undo registration, to a full-HD page shown in the
// editor and painted. Counters: rss_before_MiB (the shown, empty page), rss_after_MiB and
// rss_growth_MiB. Start-up time and idle CPU of the whole program are measured by
// tools/measure_quillray3.sh, since they need the real program on a desktop.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/foundation/NumberText.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace quillray;
using platform::makeRect;

namespace {

// VmRSS of this process in KiB, from /proc/self/status; nullopt when it cannot be read.
std::optional<std::int64_t> residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Files in /proc have no size: read to the end instead of testing atEnd().
    for (const QByteArray& raw : status.readAll().split('\n')) {
        const QByteArray line = raw.simplified();
        if (!line.startsWith("VmRSS:"))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            return std::nullopt;
        return platform::numbers::parseInt64(fields[1].toStdString());
    }
    return std::nullopt;
}

std::shared_ptr<ZQPenGraphic> stroke(int i)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
    pen->setStrokeWidth(4);
    pen->setStrokeColor(platform::Color::red());
    platform::BezierPath path;
    const float x = float((i * 37) % 1700);
    const float y = float((i * 53) % 1000);
    path.moveTo({x, y});
    for (int k = 1; k < 40; ++k)
        path.lineTo({x + 5.0f * float(k), y + 20.0f * std::sin(float(k) * 0.3f)});
    pen->updateWithPath(path);
    return pen;
}

void paint() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

void BM_MemoryAfterStrokesOnShownPage(benchmark::State& state)
{
    const int strokes = int(state.range(0));
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        auto page = ZQCanvas::create({1920, 1080});
        page->setUndoManager(std::make_shared<platform::UndoManager>());
        ZQCanvasEditor editor;
        editor.resize(1920, 1080);
        editor.setCanvas(page);
        editor.show();
        paint();
        before = double(residentKiB().value_or(0));
        for (int i = 0; i < strokes; ++i) {
            page->contentGraphic()->addSubgraphic(stroke(i));
            page->undoManager()->runLoopWillBlock(); // one undo step per stroke, as drawn
            if (i % 100 == 99)
                paint();
        }
        editor.update();
        paint();
        after = double(residentKiB().value_or(0));
        benchmark::DoNotOptimize(page->contentGraphic()->subgraphics().size());
    }
    state.counters["rss_before_MiB"] = before / 1024.0;
    state.counters["rss_after_MiB"] = after / 1024.0;
    state.counters["rss_growth_MiB"] = (after - before) / 1024.0;
}
BENCHMARK(BM_MemoryAfterStrokesOnShownPage)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The application lives on main's stack: a static one would outlive Qt's own
    // process-wide objects, which a shown window creates, and crash when the program ends.
    int qtArgc = 1;
    char name[] = "bench_annotation_overlay";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
