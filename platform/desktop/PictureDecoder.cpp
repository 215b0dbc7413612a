#include "platform/desktop/PictureDecoder.h"

#include "platform/desktop/PdfPageRenderer.h"
#include "platform/foundation/Log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::int64_t pixelsOf(QSize size) { return size.isEmpty() ? 0 : std::int64_t(size.width()) * size.height(); }

std::string sizeText(QSize size) { return std::to_string(size.width()) + " x " + std::to_string(size.height()); }

DecodedPicture refused(std::string error) { return {QImage(), std::move(error)}; }

DecodedPicture tooLarge(QSize size)
{
    std::string error = "the picture of " + sizeText(size) + " pixels is larger than the limit of "
        + std::to_string(maxPicturePixels) + " pixels";
    log::warning("picture refused: " + error);
    return refused(std::move(error));
}

// PDF is drawn by the helper, never in this process; the data is taken up to the bound.
DecodedPicture decodePdf(QIODevice& device, const PictureRequest& request)
{
    const QByteArray data = device.read(maxPdfBytes + 1);
    if (data.size() > maxPdfBytes) {
        std::string error = "the PDF data is larger than the limit of " + std::to_string(maxPdfBytes) + " bytes";
        log::warning("picture refused: " + error);
        return refused(std::move(error));
    }
    PdfPageRequest pdf;
    pdf.size = request.vectorSize;
    pdf.fitBounds = pictureScreenBounds();
    return renderPdfPage(data, pdf);
}

DecodedPicture decodeAs(QIODevice& device, const QByteArray& format, const PictureRequest& request)
{
    if (format.toLower() == "pdf" || (format.isEmpty() && looksLikePdf(device.peek(1024))))
        return decodePdf(device, request);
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

bool pictureFileLooksReadable(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (looksLikePdf(file.peek(1024)))
        return true;
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    if (!reader.canRead() || reader.format().toLower() == "pdf")
        return false;
    const QSize size = reader.size();
    if (isVectorPictureFormat(reader.format()))
        return true; // drawn at its shown size, within the bound
    // A reader that cannot tell its size before decoding still counts; the import checks it.
    return !size.isValid() || pixelsOf(size) <= maxPicturePixels;
}

} // namespace platform
