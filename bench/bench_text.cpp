// One step of a handle drag on a text graphic of 2,000 characters: the resize that scales
// every run's font from the snapshot and lays the text out again, and the redraw after it.
// A step has to fit in one frame at 60 Hz (16 ms).
#include "annotation/model/ZQTextGraphic.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_text";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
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

} // namespace
