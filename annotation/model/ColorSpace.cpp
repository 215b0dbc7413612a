/*
 * Reorders pixel bytes in place through scanLine, which detaches shared pixel data first; null
 * images and other depths come back unchanged.
 */
#include "annotation/model/ColorSpace.h"

#include <utility>

namespace quillray {

QImage& transformedImageRep(QImage& bitmap)
{
    if (bitmap.isNull() || bitmap.depth() != 32)
        return bitmap;
    const int width = bitmap.width();
    for (int y = 0; y < bitmap.height(); ++y) {
        uchar* pixel = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x, pixel += 4)
            std::swap(pixel[0], pixel[2]);
    }
    return bitmap;
}

} // namespace quillray
