// One movie frame of 1920 x 1080 on its way to the screen: the video sink hands a decoded
// frame (planar YUV 4:2:0, as decoders give it) to the Qt media player, which converts it to a
// picture; the video graphic takes it as its image, and the page shown in the editor redraws
// what that marked. The goal is half a 60 Hz frame (8 ms) in Release.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQVideoGraphic.h"

#include "platform/multimedia/QtMediaPlayer.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace quillray;

namespace {

QApplication& application()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_video_frame";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A new decoded frame of one colour (a frame converts once; every iteration needs its own).
QVideoFrame decodedFrame(int width, int height, int shade)
{
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_YUV420P));
    frame.map(QVideoFrame::WriteOnly);
    const int values[3] = {shade, 90, 200};
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), values[plane], std::size_t(frame.mappedBytes(plane)));
    frame.unmap();
    return frame;
}

void BM_MovieFrameToThePage(benchmark::State& state)
{
    application();
    constexpr int width = 1920, height = 1080;
    auto page = ZQCanvas::create({width, height});
    page->setUndoManager(std::make_shared<platform::UndoManager>());
    auto video = ZQGraphic::create<ZQVideoGraphic>(platform::makeRect(0, 0, width, height));
    page->contentGraphic()->addSubgraphic(video);
    auto movie = std::make_unique<platform::QtMediaPlayer>();
    QVideoSink* sink = movie->videoSink();
    video->setMovieScaleSize(std::move(movie), false);

    ZQCanvasEditor editor;
    editor.resize(width, height);
    editor.setCanvas(page);
    editor.setDrawsBackground(false);
    editor.setRecordsMarkedRects(true);
    editor.takeMarkedRects();
    QImage screen(width, height, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);

    int shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QVideoFrame frame = decodedFrame(width, height, 16 + (shade++ % 200));
        state.ResumeTiming();
        sink->setVideoFrame(frame);
        QPainter painter(&screen);
        for (const auto& r : editor.takeMarkedRects())
            if (!platform::isEmpty(r)) {
                painter.save();
                painter.setClipRect(platform::toQRectF(r));
                editor.drawRect(painter, r);
                painter.restore();
            }
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    if (video->image().size() != QSize(width, height))
        state.SkipWithError("the frame did not reach the graphic");
}
BENCHMARK(BM_MovieFrameToThePage)->Unit(benchmark::kMillisecond);

} // namespace
