// Draws the first page of PDF data for the programs' picture decoder, which runs this program
// in a process of its own under a memory and a time limit: what the PDF renderer spends on a
// page cannot be told from the data beforehand (a few KB of packed drawing may unpack to
// hundreds of MB), so it spends it here, where the limits end it, and never in the program.
//
// The PDF data comes on standard input. Usage:
//   pdf_page_helper size              writes "size <w> <h>\n": the page's declared size
//   pdf_page_helper render <w> <h>    the size line, then "image <w> <h>\n" and w x h pixels
//   pdf_page_helper fit <bw> <bh>     the same at the declared size fitted into the bounds
//                                     (never enlarged)
// Pixels are 4 bytes each, premultiplied ARGB in the machine's byte order, row after row.
// Every failure exits with a status other than 0 and one line on standard error.
#include "platform/desktop/PictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

bool readNumber(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || value <= 0 || value > 1'000'000)
        return false;
    out = int(value);
    return true;
}

QByteArray readStandardInput()
{
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        if (n > 0)
            data.append(chunk, qsizetype(n));
        if (n < sizeof chunk)
            break;
    }
    return data;
}

bool writeAll(const void* bytes, std::size_t count)
{
    return std::fwrite(bytes, 1, count, stdout) == count;
}

int drawPage(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    int w = 0, h = 0;
    if (mode == "size") {
        if (argc != 2)
            return fail("usage: size");
    } else if (mode == "render" || mode == "fit") {
        if (argc != 4 || !readNumber(argv[2], w) || !readNumber(argv[3], h))
            return fail("usage: " + mode + " <width> <height>");
    } else {
        return fail("usage: size | render <width> <height> | fit <width> <height>");
    }

    QBuffer buffer;
    buffer.setData(readStandardInput());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "pdf");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return fail("not a readable PDF: " + reader.errorString().toStdString());
    const QSize declared = reader.size();
    if (declared.isEmpty())
        return fail("the PDF page has no size");
    const std::string sizeLine = "size " + std::to_string(declared.width()) + " " + std::to_string(declared.height()) + "\n";
    if (mode == "size")
        return writeAll(sizeLine.data(), sizeLine.size()) && std::fflush(stdout) == 0 ? 0 : fail("cannot write");

    const QSize shown = mode == "fit" ? platform::fittedPictureSize(declared, QSize(w, h)) : QSize(w, h);
    if (shown.isEmpty() || std::int64_t(shown.width()) * shown.height() > platform::maxPicturePixels)
        return fail("the PDF page would be drawn larger than the limit of "
                    + std::to_string(platform::maxPicturePixels) + " pixels");
    if (!reader.supportsOption(QImageIOHandler::ScaledSize))
        return fail("the PDF page cannot be drawn at its shown size");
    reader.setScaledSize(shown);
    QImage image = reader.read();
    if (image.isNull())
        return fail("the PDF page does not draw: " + reader.errorString().toStdString());
    if (image.size() != shown)
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::string imageLine = "image " + std::to_string(image.width()) + " " + std::to_string(image.height()) + "\n";
    if (!writeAll(sizeLine.data(), sizeLine.size()) || !writeAll(imageLine.data(), imageLine.size()))
        return fail("cannot write");
    for (int y = 0; y < image.height(); ++y)
        if (!writeAll(image.constScanLine(y), std::size_t(image.width()) * 4))
            return fail("cannot write");
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt converts and scales large pictures in parts on the threads of its global pool, and
    // waits for ever when such a thread cannot be made (as under the address-space limit). Run
    // from a thread of that pool, it does all on the calling thread.
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setMaxThreadCount(1);
    int status = 1;
    pool.start([&] { status = drawPage(argc, argv); });
    pool.waitForDone();
    // Its answer is written: it ends at once, with nothing torn down (the renderer's state
    // needs no tidying, and a leak report at exit would turn a good answer into a failure).
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
