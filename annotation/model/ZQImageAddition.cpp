/*
 * Measures, fits, captures and converts pictures, both plain QImages and pictures held as
 * representation lists. For a list, the variant's index gives the class of each entry, and
 * renderRepresentations tries the entries in order until one draws. bitmapRepresentation ties this
 * together: it prefers a stored bitmap, else renders one between taking a copy of the list and
 * putting that copy back. It holds the picture's lock while doing so; the list operations
 * themselves take no lock.
 */
#include "annotation/model/ZQImageAddition.h"

#include "annotation/model/ZQFitSizeInRect.h"

#include "platform/desktop/PdfPageRenderer.h"
#include "platform/desktop/PictureDecoder.h"
#include "platform/desktop/ScreenCapture.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillray {

using platform::Size;

namespace {

Size sizeOf(QSize s) { return Size{float(s.width()), float(s.height())}; }

// The declared size of PDF data's first page; nothing is drawn (and nothing read here: the
// PDF helper reads it).
QSize pdfSize(const QByteArray& data) { return platform::pdfPageSize(data); }

// PDF data's first page drawn at the given size, or, without one, at its declared size fitted
// into the screen.
QImage readPdf(const QByteArray& data, QSize size)
{
    platform::PictureRequest request;
    request.format = "pdf";
    request.fallBackToContent = false;
    request.vectorSize = size;
    return platform::decodePictureData(data, request).image;
}

// The picture drawn from its first representation that draws, at the picture's size (or the
// representation's pixel size when the picture has none).
QImage renderRepresentations(const ZQRepresentedImage& image)
{
    // Rounded to whole pixels, so 10.4 x 20.6 becomes 10 x 21. A side that rounds to 0 counts as
    // no size, and the representation then keeps its own.
    const int w = int(std::lround(image.size.width)), h = int(std::lround(image.size.height));
    for (const ZQImageRep& rep : image.representations) {
        QImage drawn;
        if (const auto* pdf = std::get_if<ZQPdfImageRep>(&rep))
            drawn = readPdf(pdf->data, w > 0 && h > 0 ? QSize(w, h) : QSize());
        else if (const auto* custom = std::get_if<std::shared_ptr<ZQCustomImageRep>>(&rep)) {
            // One side is widened to 64 bits before multiplying, so the area cannot overflow int
            // ahead of the limit check. A null, empty or oversized representation leaves the image
            // null and the loop moves on.
            if (*custom && (*custom)->pixelsWide() > 0 && (*custom)->pixelsHigh() > 0
                && std::int64_t((*custom)->pixelsWide()) * (*custom)->pixelsHigh() <= platform::maxPicturePixels) {
                drawn = QImage((*custom)->pixelsWide(), (*custom)->pixelsHigh(), QImage::Format_ARGB32_Premultiplied);
                // A new QImage starts with undefined pixels; the fill makes whatever the
                // representation does not paint transparent.
                drawn.fill(Qt::transparent);
                // The painter lives only in this block, so it has ended before the image is scaled
                // or converted below.
                QPainter painter(&drawn);
                (*custom)->drawMyImage(painter);
            }
        } else if (const auto* bitmap = std::get_if<QImage>(&rep))
            drawn = *bitmap;
        if (drawn.isNull())
            continue;
        // PDF data was already requested at w x h, so this mainly stretches the other kinds.
        // Proportions are not kept: a 200 x 100 bitmap in a 100 x 100 picture is squeezed to half
        // its width. When the target area exceeds the limit, the drawn size stays.
        if (w > 0 && h > 0 && drawn.size() != QSize(w, h) && std::int64_t(w) * h <= platform::maxPicturePixels)
            drawn = drawn.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return drawn.convertToFormat(QImage::Format_ARGB32);
    }
    return QImage();
}

} // namespace

// ---- Pictures ------------------------------------------------------------------------------

Size pixelsSize(const QImage& image) { return sizeOf(image.size()); }

QImage bitmapRepresentation(const QImage& image)
{
    if (image.isNull())
        PLATFORM_FAIL("No representations at all");
    return image;
}

QImage scaleToBoundsSize(const QImage& image, Size size, bool alwaysScale)
{
    return scaleToBoundsSize(image, size, alwaysScale, 1.0f);
}

QImage scaleToBoundsSize(const QImage& image, Size size, bool alwaysScale, float fraction)
{
    if (image.isNull())
        return QImage();
    // Fitting works in points, so a 200 x 100 pixel picture with a device pixel ratio of 2 is
    // fitted as 100 x 50. The fitted size then becomes the pixel size of the result.
    const QSizeF points = image.deviceIndependentSize();
    const platform::Rect r = ZQFitSizeInRect(platform::Rect{{0, 0}, size},
                                             Size{float(points.width()), float(points.height())}, alwaysScale);
    const int w = int(std::lround(r.size.width)), h = int(std::lround(r.size.height));
    if (w <= 0 || h <= 0)
        return QImage();
    QImage scaled(w, h, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    // Source mode writes the picture's own colour and alpha over the transparent fill, weighted by
    // the opacity set next.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Clamped, so a fraction of 1.5 draws at full opacity and -0.2 leaves the result transparent.
    painter.setOpacity(std::clamp(double(fraction), 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The source rectangle is in pixels, not points; with points, a picture of ratio 2 would show
    // only its top left quarter.
    painter.drawImage(QRectF(0, 0, w, h), image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    return scaled;
}

QImage screenImage(int screenIndex)
{
    platform::CaptureResult capture = platform::Services::get<platform::ScreenCapture>().captureScreen(screenIndex);
    return capture.ok() ? capture.image : QImage();
}

// ---- Representation lists ------------------------------------------------------------------

ZQImageRepClass imageRepClass(const ZQImageRep& rep)
{
    // The cases follow the order of the alternatives in ZQImageRep: QImage is 0, ZQPdfImageRep 1
    // and the custom pointer 2. Reordering the variant means changing them too.
    switch (rep.index()) {
    case 0:
        return ZQImageRepClass::Bitmap;
    case 1:
        return ZQImageRepClass::Pdf;
    default:
        return ZQImageRepClass::Custom;
    }
}

Size pixelsSizeOfRep(const ZQImageRep& rep)
{
    if (const auto* bitmap = std::get_if<QImage>(&rep))
        return sizeOf(bitmap->size());
    if (const auto* pdf = std::get_if<ZQPdfImageRep>(&rep)) {
        const QSize size = pdfSize(pdf->data);
        return size.isValid() ? sizeOf(size) : Size{};
    }
    // The other two alternatives have returned by now, so the custom one is what remains; its
    // pointer may still be null, which gives a zero size.
    const auto& custom = std::get<std::shared_ptr<ZQCustomImageRep>>(rep);
    return custom ? Size{float(custom->pixelsWide()), float(custom->pixelsHigh())} : Size{};
}

std::shared_ptr<ZQRepresentedImage> imageWithRepresentation(ZQImageRep rep)
{
    auto image = std::make_shared<ZQRepresentedImage>();
    image->representations.push_back(std::move(rep));
    return image;
}

Size pixelsSize(const ZQRepresentedImage& image)
{
    // The units differ: a representation answers in pixels, the fallback in points.
    return image.representations.empty() ? image.size : pixelsSizeOfRep(image.representations.front());
}

std::optional<ZQImageRep> imageRepWithClass(const ZQRepresentedImage& image, ZQImageRepClass repClass)
{
    for (const ZQImageRep& rep : image.representations)
        if (imageRepClass(rep) == repClass)
            return rep;
    return std::nullopt;
}

std::vector<ZQImageRep> cachedRepresentations(const ZQRepresentedImage& image) { return image.representations; }

void removeAllRepresentations(ZQRepresentedImage& image) { image.representations.clear(); }

void addRepresentationsFromReps(ZQRepresentedImage& image, const std::vector<ZQImageRep>& reps)
{
    image.representations.insert(image.representations.end(), reps.begin(), reps.end());
}

// The list passed in must not be the picture's own: the first step clears that one, and nothing
// would be left to add. A copy from cachedRepresentations meets this.
void restoreRepsFromCachedReps(ZQRepresentedImage& image, const std::vector<ZQImageRep>& reps)
{
    removeAllRepresentations(image);
    addRepresentationsFromReps(image, reps);
}

QImage bitmapRepresentation(ZQRepresentedImage& image)
{
    if (image.representations.empty())
        PLATFORM_FAIL("No representations at all");
    std::lock_guard lock(image.lock);
    // A stored bitmap is returned at its own pixel size; the picture's size counts only when one
    // has to be rendered.
    if (auto bitmap = imageRepWithClass(image, ZQImageRepClass::Bitmap))
        return std::get<QImage>(*bitmap);
    // Drawing a custom representation calls its drawMyImage, so the list is copied first and put
    // back afterwards, even when nothing could be drawn.
    const std::vector<ZQImageRep> cached = cachedRepresentations(image);
    const QImage made = renderRepresentations(image);
    restoreRepsFromCachedReps(image, cached);
    return made;
}

} // namespace quillray
