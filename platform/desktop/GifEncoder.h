#pragma once
// GIF files through giflib: the picture is reduced to an indexed one of at most 256 colours
// (its own colours when it has no more than 256, else a median-cut palette), then written as
// a single-frame GIF89a. Transparency is not kept: pixels are taken as opaque.
#include "platform/desktop/ImageFileWriter.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace platform::gif {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<QRgb> palette;         // 1 to 256 opaque colours
    std::vector<std::uint8_t> indices; // width * height palette indices, row by row
};

// The picture in at most 256 colours: exact when it has no more than 256 distinct ones.
IndexedImage quantize(const QImage& image);

EncodedImage encode(const QImage& image);

} // namespace platform::gif
