#pragma once
// JPEG 2000 through OpenJPEG: lossless JP2 files of 8-bit RGB (RGBA when the picture has an
// alpha channel), and decoding of JP2 files and bare codestreams from memory.
#include "platform/desktop/ImageFileWriter.h"
#include "platform/desktop/PictureDecoder.h"

#include <QByteArray>
#include <QImage>

namespace platform::jpeg2000 {

// Whether the bytes start like a JP2 file or a JPEG 2000 codestream.
bool looksLikeJpeg2000(const QByteArray& bytes);

EncodedImage encode(const QImage& image);

// Pictures larger than this many pixels are refused before decoding.
inline constexpr long long maxDecodedPixels = maxPicturePixels;

// The most tiles times components a codestream may declare: the decoder sets up every tile of
// every component when it reads the header, a few KB each, whatever the tiles hold.
inline constexpr long long maxDecodedTileComponents = 16384;

// Refuses, from the codestream's size marker, a picture past either bound.
DecodedImage decode(const QByteArray& bytes);

} // namespace platform::jpeg2000
