// Decodes outside pictures for the programs' picture decoder, which runs this program in a
// process of its own under a memory and a time limit: what a decoder spends on a picture
// cannot be told from the data beforehand (a few KB of packed PDF drawing, a PNG's compressed
// text chunks or an MNG's magnification may unpack to gigabytes), so it spends it here, where
// the limits end it, and never in the program.
//
// The data comes on standard input. Usage:
//   pdf_page_helper size              writes "size <w> <h>\n": the PDF page's declared size
//   pdf_page_helper render <w> <h>    the size line, then "image <w> <h>\n" and w x h pixels
//   pdf_page_helper fit <bw> <bh>     the same at the declared size fitted into the bounds
//                                     (never enlarged)
//   pdf_page_helper picture <most pixels> <bw> <bh> <w> <h> <orient> <format>
//                                     any picture the image reader (or the JPEG 2000 codec)
//                                     reads: the size line, then "alpha" (or "opaque" for a
//                                     picture without alpha) "<w> <h>\n" and the pixels; never
//                                     more than <most pixels> of them. A vector picture is
//                                     drawn at w x h, or when that is 0 0 at its declared size
//                                     fitted into bw x bh; orient 1 applies the picture's own
//                                     orientation; format "-" reads by the content.
// Pixels are 4 bytes each, ARGB in the machine's byte order, row after row: premultiplied
// after "image", straight after "alpha", and with the alpha byte 255 after "opaque". Every failure exits with a status other than 0 and one
// line on standard error: 3 when the picture is refused for its size, 1 otherwise.
#include "platform/desktop/Jpeg2000Codec.h"
#include "platform/desktop/PictureCost.h"
#include "platform/desktop/PictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int refusedForItsSize = 3;

int fail(const std::string& why, int status = 1)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    return status;
}

bool readNumber(const char* text, int& out, long least = 1, long most = 1'000'000)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || end == text || *end != '\0' || value < least || value > most)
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

std::int64_t pixelsOf(QSize size) { return size.isEmpty() ? 0 : std::int64_t(size.width()) * size.height(); }

std::string sizeText(QSize size) { return std::to_string(size.width()) + " x " + std::to_string(size.height()); }

// The size line, the image line ("<kind> <w> <h>") and the pixels.
int writeAnswer(QSize declared, const char* kind, const QImage& image)
{
    if (image.isNull())
        return fail("the picture does not convert to pixels");
    const std::string sizeLine = "size " + std::to_string(declared.width()) + " " + std::to_string(declared.height()) + "\n";
    const std::string imageLine = std::string(kind) + " " + std::to_string(image.width()) + " "
        + std::to_string(image.height()) + "\n";
    if (!writeAll(sizeLine.data(), sizeLine.size()) || !writeAll(imageLine.data(), imageLine.size()))
        return fail("cannot write");
    for (int y = 0; y < image.height(); ++y)
        if (!writeAll(image.constScanLine(y), std::size_t(image.width()) * 4))
            return fail("cannot write");
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write");
}

int writePicture(QSize declared, const QImage& image)
{
    // Straight alpha, as the readers give it: premultiplying would lose what faint pixels hold.
    if (!image.hasAlphaChannel())
        return writeAnswer(declared, "opaque", image.convertToFormat(QImage::Format_RGB32));
    return writeAnswer(declared, "alpha", image.convertToFormat(QImage::Format_ARGB32));
}

int decodePicture(int argc, char** argv)
{
    int most = 0, bw = 0, bh = 0, w = 0, h = 0, orient = 0;
    if (argc != 9 || !readNumber(argv[2], most, 1, long(platform::maxPicturePixels))
        || !readNumber(argv[3], bw) || !readNumber(argv[4], bh) || !readNumber(argv[5], w, 0)
        || !readNumber(argv[6], h, 0) || !readNumber(argv[7], orient, 0, 1))
        return fail("usage: picture <most pixels> <bw> <bh> <w> <h> <orient> <format>");
    const QByteArray format = std::strcmp(argv[8], "-") == 0 ? QByteArray() : QByteArray(argv[8]);
    const QByteArray data = readStandardInput();
    const auto tooLarge = [most](QSize size) {
        return fail("the picture of " + sizeText(size) + " pixels is larger than the limit of "
                        + std::to_string(most) + " pixels",
                    refusedForItsSize);
    };

    // What the picture's structure says it would cost, before a decoder runs.
    if (const std::string costly = platform::pictureCostRefusal(data, most); !costly.empty())
        return fail(costly, refusedForItsSize);

    if (platform::jpeg2000::looksLikeJpeg2000(data)) {
        platform::DecodedImage decoded = platform::jpeg2000::decode(data);
        if (!decoded.ok())
            return fail("not a readable picture: " + decoded.error);
        if (pixelsOf(decoded.image.size()) > most)
            return tooLarge(decoded.image.size());
        const QSize size = decoded.image.size();
        return writePicture(size, std::move(decoded.image));
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    auto reader = std::make_unique<QImageReader>(&buffer, format);
    // A named format reads with that format's reader alone; content that does not match the
    // name it came with is read by the content after all.
    reader->setAutoDetectImageFormat(format.isEmpty());
    if (!format.isEmpty() && !reader->canRead()) {
        buffer.seek(0);
        reader = std::make_unique<QImageReader>(&buffer);
    }
    reader->setAutoTransform(orient == 1);
    reader->setAllocationLimit(int(most * 4LL / (1024 * 1024)) + 1);
    if (!reader->canRead())
        return fail("not a readable picture: " + reader->errorString().toStdString());
    const QByteArray found = reader->format().toLower();
    const QSize declared = reader->size();
    QSize size = declared;
    if (found == "pdf" || found == "svg" || found == "svgz") {
        const QSize shown = w > 0 && h > 0 ? QSize(w, h) : platform::fittedPictureSize(declared, QSize(bw, bh));
        if (shown.isEmpty())
            return fail("the " + found.toStdString() + " picture has no size");
        if (!reader->supportsOption(QImageIOHandler::ScaledSize))
            return fail("the " + found.toStdString() + " picture cannot be drawn at its shown size");
        size = shown;
        reader->setScaledSize(size);
    }
    if (pixelsOf(size) > most)
        return tooLarge(size);
    QImage image = reader->read();
    if (image.isNull())
        return fail("not a readable picture: " + reader->errorString().toStdString());
    // A reader that could not tell its size beforehand.
    if (pixelsOf(image.size()) > most)
        return tooLarge(image.size());
    const QSize shownDeclared = declared.isEmpty() ? image.size() : declared;
    return writePicture(shownDeclared, std::move(image));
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
    } else if (mode == "picture") {
        return decodePicture(argc, argv);
    } else {
        return fail("usage: size | render <width> <height> | fit <width> <height> | picture ...");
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
                        + std::to_string(platform::maxPicturePixels) + " pixels",
                    refusedForItsSize);
    if (!reader.supportsOption(QImageIOHandler::ScaledSize))
        return fail("the PDF page cannot be drawn at its shown size");
    reader.setScaledSize(shown);
    QImage image = reader.read();
    if (image.isNull())
        return fail("the PDF page does not draw: " + reader.errorString().toStdString());
    if (image.size() != shown)
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return writeAnswer(declared, "image", image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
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
