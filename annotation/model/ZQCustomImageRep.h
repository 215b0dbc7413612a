#pragma once
// ZQCustomImageRep: a representation that draws one picture through a transform of its own,
// made from a pixel map or from a picture.
#include "annotation/model/ZQPixMap.h"

#include <QImage>

#include <optional>

class QPainter;

namespace quillray {

// An affine transform in single precision: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct ZQImageRepTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const ZQImageRepTransform&) const = default;
};

class ZQCustomImageRep {
public:
    // The pixel size from the pixel map's bounds (read with its pixels locked); the picture a
    // copy made by createImageFromPixMap. No transform: the identity.
    static std::shared_ptr<ZQCustomImageRep> initWithPixmapTransform(const ZQPixMapRecord* pixMap,
                                                                   const std::optional<ZQImageRepTransform>& transform);
    // Pixel size and size (in points) from the picture, which is kept.
    static std::shared_ptr<ZQCustomImageRep> initWithCGImageTransform(const QImage& image,
                                                                    const std::optional<ZQImageRepTransform>& transform);

    const ZQImageRepTransform& transform() const { return m_transfrom; }
    const QImage& cgImage() const { return srcImageRef_; }
    int pixelsWide() const { return pixelsWide_; }
    int pixelsHigh() const { return pixelsHigh_; }
    platform::Size size() const { return size_; }

    // A new representation with a copy of the picture converted to RGB and the same transform.
    std::shared_ptr<ZQCustomImageRep> copyWithZone() const;
    // Concatenates the transform and draws the picture into (0, 0, pixels wide, pixels high).
    void drawMyImage(QPainter& painter) const;

private:
    QImage srcImageRef_;
    ZQImageRepTransform m_transfrom;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    platform::Size size_;
};

} // namespace quillray
