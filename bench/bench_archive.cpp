// Archive throughput: writing and reading a page of 10,000 pen strokes (bytes per second of
// archive text, both ways). Reading also runs the same file through `xmllint --noout`, when
// xmllint is installed, as a reference: its whole run in the counter xmllint_ms (median of
// five) and our read's time over it in read_per_xmllint. The SVG export of the same page,
// serialised, is measured against the archive writer: the counter svg_per_archive_write.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQSVGExporter.h"
#include "tools/archive_read/SamplePage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using archivesample::makeStrokePage;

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
    const auto page = makeStrokePage(static_cast<int>(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = quillray::ZQDocArchiver::archivedDataWithRootObject(*page);
        bytes += data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WritePenStrokes)->Arg(10000)->Unit(benchmark::kMillisecond);

// Milliseconds of a whole `xmllint --noout` run over data (median of five), or -1 when
// xmllint is not installed.
double xmllintMilliseconds(const QByteArray& data)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    QTemporaryFile file;
    if (xmllint.isEmpty() || !file.open() || file.write(data) != data.size() || !file.flush())
        return -1;
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(xmllint, {QStringLiteral("--noout"), file.fileName()});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return -1;
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void BM_ReadPenStrokes(benchmark::State& state)
{
    application();
    const QByteArray data
        = quillray::ZQDocArchiver::archivedDataWithRootObject(*makeStrokePage(static_cast<int>(state.range(0))));
    std::chrono::steady_clock::duration reading{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = quillray::ZQDocUnarchiver::unarchiveObjectWithData(data);
        reading += std::chrono::steady_clock::now() - start;
        if (!result.ok()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.object.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.size());
    const double xmllint = xmllintMilliseconds(data);
    if (xmllint > 0 && state.iterations() > 0) {
        const double read = std::chrono::duration<double, std::milli>(reading).count()
            / static_cast<double>(state.iterations());
        state.counters["xmllint_ms"] = xmllint;
        state.counters["read_per_xmllint"] = read / xmllint;
    }
}
BENCHMARK(BM_ReadPenStrokes)->Arg(10000)->Unit(benchmark::kMillisecond);

// Milliseconds of one archive write of the page (median of five).
double archiveWriteMilliseconds(const quillray::ZQCanvas& page)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray data = quillray::ZQDocArchiver::archivedDataWithRootObject(page);
        benchmark::DoNotOptimize(data.data());
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A new exporter each time (it keeps its first document), its document written out as a file
// would be.
void BM_ExportSVGPenStrokes(benchmark::State& state)
{
    application();
    const auto page = makeStrokePage(static_cast<int>(state.range(0)));
    std::int64_t bytes = 0;
    std::chrono::steady_clock::duration exporting{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        quillray::ZQSVGExporter exporter(page);
        const QByteArray data = exporter.XMLDocument()->XMLData();
        exporting += std::chrono::steady_clock::now() - start;
        bytes += data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(bytes);
    if (state.iterations() > 0) {
        const double svg = std::chrono::duration<double, std::milli>(exporting).count()
            / static_cast<double>(state.iterations());
        const double archive = archiveWriteMilliseconds(*page);
        state.counters["archive_write_ms"] = archive;
        state.counters["svg_per_archive_write"] = svg / archive;
    }
}
BENCHMARK(BM_ExportSVGPenStrokes)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
