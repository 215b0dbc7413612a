// What drawing and hostile pastes cost: a page of 10,000 strokes drawn through their layers on
// a full-screen view, and the pastes of a few kilobytes that once took gigabytes (pens with
// 8000 x 8000 frames, a PDF declaring a 14400 x 14400 page, a million RTF paragraphs). Each
// reports the layers it holds and the process's resident peak; run one alone (filter) under
// /usr/bin/time -v to see its own peak.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQDraggingInfo.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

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

// A drag's content, held in memory.
class DragPasteboard final : public platform::Pasteboard {
public:
    void setImage(const QImage&) override {}
    QImage image() const override { return QImage(); }
    std::vector<std::string> types() const override
    {
        std::vector<std::string> out;
        for (const Item& item : items_)
            out.push_back(item.first);
        return out;
    }
    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        for (const Item& item : items_)
            if (item.first == type)
                return item.second;
        return std::nullopt;
    }
    void setContents(const std::vector<Item>& items) override { items_ = items; }

private:
    std::vector<Item> items_;
};

// Drags a file over the view and drops it there.
bool dragAndDropFile(ZQCanvasEditor& editor, const QString& path)
{
    DragPasteboard board;
    board.setContents({{"text/uri-list", QUrl::fromLocalFile(path).toEncoded() + "\r\n"}});
    ZQDraggingInfo drag;
    drag.pasteboard = &board;
    drag.sourceOperationMask = ZQDragOperationCopy;
    drag.draggingLocation = drag.draggedImageLocation = {960, 540};
    editor.draggingEntered(drag);
    editor.draggingUpdated(drag);
    return editor.performDragOperation(drag);
}

std::shared_ptr<ZQPenGraphic> hugeFramedPen(int i)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->setStrokeWidth(3);
    pen->setStrokeColor(platform::Color::blue());
    platform::BezierPath path;
    path.moveTo({0, float(i) * 20});
    path.lineTo({8000, 8000});
    path.lineTo({0, 8000});
    pen->updateWithPath(path);
    pen->setWantsLayer(true);
    return pen;
}

const QByteArray hugePagePdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]"
                               "/Count 1>>endobj 3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 14400 14400]>>endobj\n"
                               "trailer<</Root 1 0 R>>\n%%EOF\n";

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

// Thirty strokes, each across the whole screen and wanting a layer as the pen tools make them,
// shown on a full-screen view.
void BM_DrawFullScreenStrokes(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        Screen screen;
        for (int i = 0; i < 30; ++i) {
            auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
            pen->setStrokeWidth(3);
            pen->setStrokeColor(platform::Color::green());
            platform::BezierPath path;
            path.moveTo({0, float(i) * 30});
            for (int k = 1; k <= 12; ++k)
                path.lineTo({160.0f * float(k), k % 2 ? 1080.0f - float(i) * 30 : float(i) * 30});
            pen->updateWithPath(path);
            pen->setWantsLayer(true);
            screen.page->contentGraphic()->addSubgraphic(pen);
        }
        screen.paint();
    }
    report(state);
}
BENCHMARK(BM_DrawFullScreenStrokes)->Unit(benchmark::kMillisecond);

// Ten pens with 8000 x 8000 frames (a few kilobytes on the clipboard) pasted and shown.
void BM_PasteHugeFramedPens(benchmark::State& state)
{
    application();
    std::vector<std::shared_ptr<ZQGraphic>> pens;
    for (int i = 0; i < 10; ++i)
        pens.push_back(hugeFramedPen(i));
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

// A graphic file of twenty such pens dragged over the view, dropped and shown.
void BM_DropFileOfHugeFramedPens(benchmark::State& state)
{
    application();
    auto root = ZQGraphic::create<ZQGraphic>(makeRect(0, 0, 8000, 8000));
    for (int i = 0; i < 20; ++i)
        root->addSubgraphic(hugeFramedPen(i));
    QTemporaryDir dir;
    const QString path = dir.filePath("pens.zqg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(ZQDocArchiver::archivedDataWithRootObject(*root));
    file.close();
    for (auto _ : state) {
        Screen screen;
        if (!dragAndDropFile(*screen.editor, path) || screen.page->contentGraphic()->subgraphics().empty())
            state.SkipWithError("the file was not dropped");
        screen.paint();
    }
    report(state);
}
BENCHMARK(BM_DropFileOfHugeFramedPens)->Unit(benchmark::kMillisecond);

// A PDF of 197 bytes declaring a 14400 x 14400 page, pasted and shown.
void BM_PasteHugePagePdf(benchmark::State& state)
{
    application();
    platform::Services::get<platform::Pasteboard>().setContents({{"application/pdf", hugePagePdf}});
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

// The same PDF as a file dragged over the view and dropped.
void BM_DropHugePagePdfFile(benchmark::State& state)
{
    application();
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(hugePagePdf);
    file.close();
    for (auto _ : state) {
        Screen screen;
        if (!dragAndDropFile(*screen.editor, path) || screen.page->contentGraphic()->subgraphics().size() != 1)
            state.SkipWithError("the picture was not dropped");
        screen.paint();
    }
    report(state);
}
BENCHMARK(BM_DropHugePagePdfFile)->Unit(benchmark::kMillisecond);

// Four pictures of that PDF in archives, read.
void BM_ReadHugePagePdfsFromArchive(benchmark::State& state)
{
    application();
    const std::string text = hugePagePdf.toBase64().toStdString();
    for (auto _ : state) {
        std::vector<QImage> pictures;
        for (int i = 0; i < 4; ++i)
            pictures.push_back(archive::imageFromStringRepresentation(text));
        if (pictures.back().isNull())
            state.SkipWithError("the picture did not read");
        benchmark::DoNotOptimize(pictures.data());
    }
    report(state);
}
BENCHMARK(BM_ReadHugePagePdfsFromArchive)->Unit(benchmark::kMillisecond);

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
