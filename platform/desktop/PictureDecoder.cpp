#include "platform/desktop/PictureDecoder.h"

#include "platform/desktop/Jpeg2000Codec.h"
#include "platform/desktop/PdfPageRenderer.h"
#include "platform/desktop/PictureCost.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

std::int64_t pixelsOf(QSize size) { return size.isEmpty() ? 0 : std::int64_t(size.width()) * size.height(); }

std::string sizeText(QSize size) { return std::to_string(size.width()) + " x " + std::to_string(size.height()); }

DecodedPicture refused(std::string error, bool pastBound = false) { return {QImage(), std::move(error), pastBound}; }

DecodedPicture tooLarge(QSize size)
{
    std::string error = "the picture of " + sizeText(size) + " pixels is larger than the limit of "
        + std::to_string(maxPicturePixels) + " pixels";
    log::warning("picture refused: " + error);
    return refused(std::move(error), true);
}

DecodedPicture tooManyBytes()
{
    std::string error = "the picture is larger than the limit of " + std::to_string(maxPictureBytes) + " bytes";
    log::warning("picture refused: " + error);
    return refused(std::move(error), true);
}

// PDF is drawn by the helper, never in this process; the data is taken up to the bound.
DecodedPicture decodePdf(QIODevice& device, const PictureRequest& request)
{
    const QByteArray data = device.read(maxPdfBytes + 1);
    if (data.size() > maxPdfBytes) {
        std::string error = "the PDF data is larger than the limit of " + std::to_string(maxPdfBytes) + " bytes";
        log::warning("picture refused: " + error);
        return refused(std::move(error), true);
    }
    PdfPageRequest pdf;
    pdf.size = request.vectorSize;
    pdf.fitBounds = pictureScreenBounds();
    return renderPdfPage(data, pdf);
}

// An outside picture: its bytes, up to the bound, go to the helper.
DecodedPicture decodeOutside(QIODevice& device, const PictureRequest& request)
{
    if (request.format.toLower() == "pdf" || looksLikePdf(device.peek(1024)))
        return decodePdf(device, request);
    const QByteArray data = device.read(maxPictureBytes + 1);
    if (data.size() > maxPictureBytes)
        return tooManyBytes();
    if (data.isEmpty())
        return refused("the picture is empty");
    // A cost bomb is told from its structure: no helper is started for it.
    if (std::string costly = pictureCostRefusal(data, maxPicturePixels); !costly.empty()) {
        log::warning("picture refused: " + costly);
        return refused(std::move(costly), true);
    }
    PictureHelperRequest helper;
    helper.format = request.fallBackToContent || !request.format.isEmpty() ? request.format : QByteArray();
    helper.vectorSize = request.vectorSize;
    helper.fitBounds = pictureScreenBounds();
    helper.autoTransform = request.autoTransform;
    return decodePictureInHelper(data, helper);
}

// One of the program's own pictures, decoded here.
DecodedPicture decodeAs(QIODevice& device, const QByteArray& format, const PictureRequest& request)
{
    if (format.toLower() == "pdf" || (format.isEmpty() && looksLikePdf(device.peek(1024))))
        return decodePdf(device, request);
    // What the picture's structure says it would cost, before a reader runs.
    if (std::string costly = pictureCostRefusal(device.peek(maxPictureBytes + 1), maxPicturePixels); !costly.empty()) {
        log::warning("picture refused: " + costly);
        return refused(std::move(costly), true);
    }
    QImageReader reader(&device, format);
    // A named format reads with that format's reader alone: no probe loads every plugin.
    reader.setAutoDetectImageFormat(format.isEmpty());
    reader.setAutoTransform(request.autoTransform);
    // What a reader that honours it may allocate; the checks below come first for the rest.
    reader.setAllocationLimit(int(maxPicturePixels * 4 / (1024 * 1024)));
    if (!reader.canRead())
        return refused("not a readable picture: " + reader.errorString().toStdString());
    if (reader.format().toLower() == "pdf")
        return decodePdf(device, request);
    QSize size = reader.size();
    if (isVectorPictureFormat(reader.format())) {
        const QSize shown = request.vectorSize.isEmpty() ? fittedPictureSize(size, pictureScreenBounds())
                                                         : request.vectorSize;
        if (shown.isEmpty())
            return refused("the " + reader.format().toStdString() + " picture has no size");
        if (!reader.supportsOption(QImageIOHandler::ScaledSize))
            return refused("the " + reader.format().toStdString() + " picture cannot be drawn at its shown size");
        size = shown;
        reader.setScaledSize(size);
    }
    if (pixelsOf(size) > maxPicturePixels)
        return tooLarge(size);
    QImage image = reader.read();
    if (image.isNull())
        return refused("not a readable picture: " + reader.errorString().toStdString());
    // A reader that could not tell its size beforehand.
    if (pixelsOf(image.size()) > maxPicturePixels)
        return tooLarge(image.size());
    return {std::move(image), {}};
}

} // namespace

bool isVectorPictureFormat(const QByteArray& format)
{
    const QByteArray f = format.toLower();
    return f == "pdf" || f == "svg" || f == "svgz";
}

QSize pictureScreenBounds()
{
    QSize largest;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSize s = screen->size();
            if (pixelsOf(s) > pixelsOf(largest))
                largest = s;
        }
    }
    return largest.isEmpty() ? QSize(1920, 1080) : largest;
}

DecodedPicture decodePicture(QIODevice& device, const PictureRequest& request)
{
    if (!request.ownResource)
        return decodeOutside(device, request);
    const qint64 start = device.pos();
    DecodedPicture decoded = decodeAs(device, request.format, request);
    if (decoded.ok() || request.format.isEmpty() || !request.fallBackToContent || device.isSequential()
        || !device.seek(start))
        return decoded;
    // Content that does not match the name it came with.
    DecodedPicture probed = decodeAs(device, QByteArray(), request);
    return probed.ok() ? probed : decoded;
}

DecodedPicture decodePictureData(const QByteArray& bytes, const PictureRequest& request)
{
    if (bytes.isEmpty())
        return refused("the picture is empty");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodePicture(buffer, request);
}

DecodedPicture decodePictureFile(const QString& path, const PictureRequest& request)
{
    if (request.ownResource) {
        if (!QFileInfo(path).isFile())
            return refused(path.toStdString() + " is not a regular file");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refused("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
        DecodedPicture decoded = decodePicture(file, request);
        if (!decoded.ok())
            decoded.error = path.toStdString() + ": " + decoded.error;
        return decoded;
    }
    // An outside file: only a regular one (a FIFO, a device or a link to one would never end,
    // also one swapped in meanwhile), and its size is checked before it is read.
    const RegularFileRead file = readRegularFile(path.toStdString(), std::size_t(maxPictureBytes));
    if (!file.ok()) {
        std::string error = file.status == RegularFileRead::Status::TooLarge
            ? path.toStdString() + ": the picture file is larger than the limit of " + std::to_string(maxPictureBytes)
                + " bytes"
            : file.error;
        log::warning("picture refused: " + error);
        return refused(std::move(error), file.status == RegularFileRead::Status::TooLarge);
    }
    QByteArray bytes = QByteArray::fromRawData(file.bytes.data(), qsizetype(file.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    DecodedPicture decoded = decodePicture(buffer, request);
    if (!decoded.ok())
        decoded.error = path.toStdString() + ": " + decoded.error;
    return decoded;
}

namespace {

std::uint32_t bigEndian(const QByteArray& b, qsizetype at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

std::uint32_t littleEndian(const QByteArray& b, qsizetype at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// A JPEG's frame size: the markers are walked up to the first start of frame.
QSize jpegSize(const QByteArray& b)
{
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (std::uint8_t(b[at]) != 0xFF)
            return QSize();
        const std::uint8_t marker = std::uint8_t(b[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::uint32_t length = bigEndian(b, at + 2, 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size())
                return QSize();
            return QSize(int(bigEndian(b, at + 7, 2)), int(bigEndian(b, at + 5, 2)));
        }
        if (marker == 0xDA || length < 2)
            return QSize();
        at += 2 + qsizetype(length);
    }
    return QSize();
}

} // namespace

QSize declaredPictureSize(const QByteArray& b)
{
    static const char png[] = "\x89PNG\r\n\x1a\n";
    static const char mng[] = "\x8aMNG\r\n\x1a\n";
    const auto clamp = [](std::uint32_t w, std::uint32_t h) {
        // A size past int reads as the largest: it is past every bound all the same.
        return QSize(int(std::min<std::uint32_t>(w, INT_MAX)), int(std::min<std::uint32_t>(h, INT_MAX)));
    };
    if (b.size() >= 24 && (b.startsWith(QByteArray(png, 8)) || b.startsWith(QByteArray(mng, 8))))
        return clamp(bigEndian(b, 16, 4), bigEndian(b, 20, 4)); // IHDR or MHDR, first
    if (b.size() >= 10 && (b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return clamp(littleEndian(b, 6, 2), littleEndian(b, 8, 2));
    if (b.size() >= 4 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8)
        return jpegSize(b);
    if (b.size() >= 26 && b.startsWith("BM")) {
        const std::int32_t w = std::int32_t(littleEndian(b, 18, 4)), h = std::int32_t(littleEndian(b, 22, 4));
        return clamp(std::uint32_t(std::abs(std::int64_t(w))), std::uint32_t(std::abs(std::int64_t(h))));
    }
    return QSize();
}

bool pictureFileLooksReadable(const QString& path)
{
    // Its header alone, from a regular file: no decoder runs while a drag hovers.
    constexpr std::size_t headBytes = 64 * 1024;
    const std::string name = path.toStdString();
    const RegularFileRead head = readRegularFileHead(name, headBytes);
    if (!head.ok() || head.bytes.empty())
        return false;
    if (QFileInfo(path).size() > maxPictureBytes)
        return false;
    const QByteArray bytes = QByteArray::fromRawData(head.bytes.data(), qsizetype(head.bytes.size()));
    if (looksLikePdf(bytes) || jpeg2000::looksLikeJpeg2000(bytes))
        return true;
    const QSize declared = declaredPictureSize(bytes);
    if (declared.isValid())
        return !declared.isEmpty() && pixelsOf(declared) <= maxPicturePixels;
    // Another format: told by the readers' checks of the first bytes (nothing decoded). One
    // that cannot tell its size beforehand still counts; the import checks it.
    QByteArray copy(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return !format.isEmpty() && format.toLower() != "pdf";
}

} // namespace platform
