// One step of a handle drag on a text graphic of 2,000 characters: the resize that scales
// every run's font from the snapshot and lays the text out again, and the redraw after it.
// One key typed into the same text edited in place: the change handed to the graphic (its
// undo step), the view and the graphic fitted to the text, and the editor's redraw.
// Each has to fit in one frame at 60 Hz (16 ms).
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorTextView.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_text";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// 2,000 characters in runs of 20 alternating between two formats, in paragraphs of 400.
std::shared_ptr<quillray::ZQTextGraphic> makeGraphic()
{
    auto text = std::make_shared<QTextDocument>();
    QTextCursor cursor(text.get());
    QTextCharFormat plain, bold;
    plain.setFontFamilies({QStringLiteral("DejaVu Sans")});
    plain.setFontPointSize(12);
    bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    const QString words = QStringLiteral("lorem ipsum dolor s ");
    for (int i = 0; i < 100; ++i) {
        if (i > 0 && i % 20 == 0)
            cursor.insertBlock();
        cursor.insertText(words, i % 2 ? bold : plain);
    }
    auto graphic = std::make_shared<quillray::ZQTextGraphic>();
    graphic->initWithFrameTextStorage(platform::makeRect(0, 0, 400, 300), text);
    return graphic;
}

void BM_TextResizeStep(benchmark::State& state)
{
    application();
    auto graphic = makeGraphic();
    float width = 400;
    for (auto _ : state) {
        width = width >= 600 ? 400 : width + 7;
        graphic->setFrameSize(platform::Size{width, width * 0.75f});
        benchmark::DoNotOptimize(graphic->naturalSizeForWidth(width));
    }
}
BENCHMARK(BM_TextResizeStep)->Unit(benchmark::kMillisecond);

void BM_TextRedraw(benchmark::State& state)
{
    application();
    auto graphic = makeGraphic();
    graphic->setFrameSize(platform::Size{520, 390});
    QImage image(600, 450, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        graphic->drawInViewClipRect(painter, nullptr, platform::makeRect(0, 0, 600, 450));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TextRedraw)->Unit(benchmark::kMillisecond);


void BM_TextTypedKeyWhileEditing(benchmark::State& state)
{
    application();
    auto undo = std::make_shared<platform::UndoManager>();
    auto page = quillray::ZQCanvas::create(platform::Size{800, 600});
    page->setUndoManager(undo);
    auto graphic = makeGraphic();
    graphic->setFrameOrigin(platform::Point{100, 100});
    page->contentGraphic()->addSubgraphic(graphic);
    quillray::ZQCanvasEditor editor;
    editor.resize(800, 600);
    editor.setCanvas(page);
    editor.startEditingGraphicWithEvent(graphic.get(), nullptr);
    quillray::ZQCanvasEditorTextView* view = editor.textEditor();
    view->moveCursor(QTextCursor::End);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    int keys = 0;
    for (auto _ : state) {
        // A key and then its backspace, so that the text stays at its length.
        if (keys++ % 2 == 0)
            view->insertPlainText(QStringLiteral("x"));
        else
            view->textCursor().deletePreviousChar();
        undo->runLoopWillBlock();
        image.fill(Qt::white);
        editor.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        if (keys % 200 == 0) {
            state.PauseTiming();
            undo->removeAllActions();
            state.ResumeTiming();
        }
    }
    editor.endEditing();
}
BENCHMARK(BM_TextTypedKeyWhileEditing)->Unit(benchmark::kMillisecond);

} // namespace
