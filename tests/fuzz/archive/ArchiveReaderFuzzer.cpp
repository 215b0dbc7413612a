// Feeds arbitrary bytes to the graphic archive reader. It must answer an object or an error,
// never both and never neither; an object it accepts must write an archive that reads back
// (else the run stops), and that object should write the same archive again (a difference is
// reported and the run goes on).
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"

// Linked in so that every model class registers its class id.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocument.h"
#include "annotation/model/ZQEllipseGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQIsoscelesGraphic.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQParallelogramGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQPentagonGraphic.h"
#include "annotation/model/ZQRectGraphic.h"
#include "annotation/model/ZQRhombusGraphic.h"
#include "annotation/model/ZQRightTriangleGraphic.h"
#include "annotation/model/ZQTextGraphic.h"
#include "annotation/model/ZQURLGraphic.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Touching each class keeps its registration in the link.
void linkModelClasses()
{
    using namespace quillray;
    (void)ZQGraphic::create<ZQEllipseGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQGroupGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQIsoscelesGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQLineGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQParallelogramGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQPenGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQPentagonGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQRectGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQRhombusGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQRightTriangleGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQTextGraphic>()->xmlClassName();
    (void)ZQGraphic::create<ZQURLGraphic>()->xmlClassName();
}

// An audio path that does not parse as a URL reads back as "/" and its last component, so a
// path such as "/tmp/a^b.wav" gains a leading "/" on every trip (the file it names stays the
// same). The comparison leaves those texts out.
QByteArray withoutAudioPaths(QByteArray text)
{
    static const QRegularExpression audio(
        QStringLiteral("<zqi_embedded_audio_URL class_id=\"string\">[^<]*</zqi_embedded_audio_URL>"));
    return QString::fromUtf8(text).replace(audio, QString()).toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Pages paint thumbnails and read images: a GUI application without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    linkModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const quillray::ZQDocUnarchiver::Result read = quillray::ZQDocUnarchiver::unarchiveObjectWithData(bytes);
    if (read.ok() != read.error.empty())
        std::abort();
    if (!read.ok())
        return 0;
    const QByteArray written = quillray::ZQDocArchiver::archivedDataWithRootObject(*read.object);
    const quillray::ZQDocUnarchiver::Result again = quillray::ZQDocUnarchiver::unarchiveObjectWithData(written);
    if (!again.ok()) {
        std::fprintf(stderr, "refused (%s):\n%s\n", again.error.c_str(), written.constData());
        std::abort(); // the writer wrote something the reader refuses
    }
    const QByteArray rewritten = quillray::ZQDocArchiver::archivedDataWithRootObject(*again.object);
    if (withoutAudioPaths(rewritten) != withoutAudioPaths(written)) {
        // A second write that differs from the first is reported, not fatal, while path
        // coordinates still drift by a rounding on the second trip: a run that stops on it finds
        // nothing else. The first few are printed; the count is in the final line.
        static int drifts = 0;
        if (++drifts <= 3)
            std::fprintf(stderr, "round trip %d differs:\nfirst archive:\n%s\nsecond archive:\n%s\n", drifts,
                         written.constData(), rewritten.constData());
        static const bool reportAtExit = [] {
            std::atexit([] { std::fprintf(stderr, "archive round trips that differed: %d\n", drifts); });
            return true;
        }();
        (void)reportAtExit;
    }
    return 0;
}
