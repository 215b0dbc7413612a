/*
 * Shows, archives and copies one picture. Setter, decoder and copy all go through
 * setImageInvalidate, which keeps the drawn reference and the archived one on the same picture;
 * draw reads the first and encodeWithCoder writes the second.
 */
#include "annotation/model/ZQImageGraphic.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQClassRegistry.h"

#include <QPainter>


namespace quillray {

namespace {

const ZQClassRegistration<ZQImageGraphic> registration("image_graphic");

bool samePicture(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // The cache key tells shared image data, not equal pixels: a plain copy matches, while the
    // same file decoded twice counts as two pictures.
    return a.cacheKey() == b.cacheKey();
}

} // namespace

void ZQImageGraphic::setImage(const QImage& image) { setImageInvalidate(image, true); }

void ZQImageGraphic::setImageInvalidate(const QImage& image, bool invalidate)
{
    if (samePicture(image, m_Image))
        return;
    m_Image = image;
    OriginalImage_ = image;
    // Dropped even when no redraw is asked for; a layer kept here would go on showing the former
    // picture.
    invalidateLayer();
    if (invalidate)
        this->invalidate();
}

void ZQImageGraphic::draw(QPainter& painter, const platform::Rect&)
{
    if (m_Image.isNull())
        return;
    const QSizeF source = m_Image.deviceIndependentSize();
    if (source.width() <= 0 || source.height() <= 0)
        return;
    const platform::Rect b = bounds();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Translate to the bounds and scale the picture's points onto them. Qt's y axis already
    // points down, as the page's does, so the picture stays upright without a flip.
    painter.translate(double(b.origin.x), double(b.origin.y));
    // The check above keeps these divisions off zero. A 400 x 400 pixel picture of ratio 2
    // measures 200 x 200 points, so bounds of 200 x 100 give scales of 1 and 0.5.
    painter.scale(double(b.size.width) / source.width(), double(b.size.height) / source.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(QPointF(0, 0), source), m_Image, QRectF(QPointF(0, 0), QSizeF(m_Image.size())));
    painter.restore();
}

void ZQImageGraphic::encodeWithCoder(KeyedEncoder& coder) const
{
    ZQGraphic::encodeWithCoder(coder);
    coder.encodeImage(OriginalImage_, "zqi_image");
}

void ZQImageGraphic::initWithCoder(KeyedDecoder& coder)
{
    ZQGraphic::initWithCoder(coder);
    setImageInvalidate(coder.decodeImage("zqi_image"), true);
}

std::shared_ptr<ZQGraphic> ZQImageGraphic::copyWithZone() const
{
    auto copy = ZQGraphic::copyWithZone();
    // The cast yields null for a missing copy or one of another type, which is then returned
    // untouched.
    if (auto* image = dynamic_cast<ZQImageGraphic*>(copy.get()))
        image->setImageInvalidate(m_Image, false);
    return copy;
}

} // namespace quillray
