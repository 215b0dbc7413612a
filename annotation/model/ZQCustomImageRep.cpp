/*
 * Builds picture holders from a pixel map or a ready picture, copies them, and paints them through
 * their own affine transform. Both factories fill a fresh object field by field, and drawing later
 * relies on the pixel size they stored as well as on the picture.
 */
#include "annotation/model/ZQCustomImageRep.h"

#include <QPainter>
#include <QTransform>

namespace quillray {

std::shared_ptr<ZQCustomImageRep>
ZQCustomImageRep::initWithPixmapTransform(const ZQPixMapRecord* pixMap,
                                          const std::optional<ZQImageRepTransform>& transform)
{
    auto rep = std::make_shared<ZQCustomImageRep>();
    if (pixMap) {
        // Size is the difference of the edges: left 10 and right 110 give 110 - 10 = 100 pixels.
        // Without a pixel map both sides stay 0.
        rep->pixelsWide_ = pixMap->right - pixMap->left;
        rep->pixelsHigh_ = pixMap->bottom - pixMap->top;
    }
    rep->srcImageRef_ = createImageFromPixMap(pixMap);
    rep->m_transfrom = transform.value_or(ZQImageRepTransform{});
    return rep;
}

std::shared_ptr<ZQCustomImageRep>
ZQCustomImageRep::initWithCGImageTransform(const QImage& image, const std::optional<ZQImageRepTransform>& transform)
{
    auto rep = std::make_shared<ZQCustomImageRep>();
    rep->srcImageRef_ = image;
    rep->pixelsWide_ = image.width();
    rep->pixelsHigh_ = image.height();
    rep->size_ = platform::Size{float(image.width()), float(image.height())};
    rep->m_transfrom = transform.value_or(ZQImageRepTransform{});
    return rep;
}

std::shared_ptr<ZQCustomImageRep> ZQCustomImageRep::copyWithZone() const
{
    auto rep = std::make_shared<ZQCustomImageRep>(*this);
    // The member-wise copy already carries the transform and sizes, so only the picture is
    // replaced. Choosing the format by alpha channel keeps transparency where there is some; a
    // null picture stays null.
    if (!srcImageRef_.isNull())
        rep->srcImageRef_ = srcImageRef_.convertToFormat(srcImageRef_.hasAlphaChannel()
                                                             ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    return rep;
}

void ZQCustomImageRep::drawMyImage(QPainter& painter) const
{
    if (srcImageRef_.isNull())
        return;
    const ZQImageRepTransform& t = m_transfrom;
    painter.save();
    // Passing true combines with the painter's current transform instead of replacing it, so the
    // caller's placement still applies. With a = d = 2 and tx = 10, point (5, 5) first maps to
    // (20, 10). The save and restore around it keep this from leaking into later drawing.
    painter.setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
    painter.drawImage(QRectF(0, 0, pixelsWide_, pixelsHigh_), srcImageRef_);
    painter.restore();
}

} // namespace quillray
