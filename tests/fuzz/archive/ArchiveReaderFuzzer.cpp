// Feeds arbitrary bytes to the graphic archive reader. It must answer an object or an error,
// never both and never neither; an object it accepts must write an archive that reads back to
// an object writing the same archive again, byte for byte.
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
    if (rewritten != written) { // byte for byte: a copy and paste changes nothing
        std::fprintf(stderr, "first archive:\n%s\nsecond archive:\n%s\n", written.constData(),
                     rewritten.constData());
        std::abort();
    }
    return 0;
}
