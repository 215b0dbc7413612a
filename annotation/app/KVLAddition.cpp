/*
 * Brings a picture to ARGB32, returning null and already matching images without converting.
 */
#include "annotation/app/KVLAddition.h"

namespace quillray::kvl {

QImage bitmapRepresentation(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace quillray::kvl
