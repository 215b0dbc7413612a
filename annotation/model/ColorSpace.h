#pragma once
// Colour-order operations on bitmap representations.
#include <QImage>

namespace quillray {

// Swaps the first and third byte of every 4-byte pixel in place (red and blue of an RGBA or
// BGRA layout), for bitmaps of 32 bits per pixel; answers the bitmap.
QImage& transformedImageRep(QImage& bitmap);

} // namespace quillray
