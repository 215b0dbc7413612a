#pragma once
// What decoding a picture would cost, told from its structure before any decoder runs: the
// cost bombs whose pixels are few but whose decoding takes gigabytes or seconds are refused
// here, in the program and in the picture helper alike, rather than found by the helper's
// limits. Covered:
//  - PNG text chunks: the text they unpack to (which the reader keeps, several times over) is
//    counted by unpacking it without keeping it, up to the bound;
//  - MNG: the pixels of every object it stores, and of every magnification (MAGN) of them;
//  - JPEG: the blocks every scan of a progressive (or multi-scan) picture walks over, and the
//    coefficients such a picture is held in while its scans arrive.
// Built into the program and into the helper (which links Qt and zlib only): no logging here.
#include <QByteArray>

#include <cstdint>
#include <string>

namespace platform {

// The most text a PNG's text chunks may unpack to, all together.
inline constexpr std::int64_t maxPictureTextBytes = 16LL * 1024 * 1024;
// The most 8 x 8 blocks all the scans of one JPEG walk over together (a baseline picture walks
// over each once; a usual progressive one five to ten times).
inline constexpr std::int64_t maxJpegScanBlocks = 48LL * 1024 * 1024;
// The most coefficient memory a progressive JPEG is held in while its scans arrive.
inline constexpr std::int64_t maxJpegCoefficientBytes = 160LL * 1024 * 1024;

// Empty when the data may be decoded; else why not, in words that follow "picture refused: ".
// `mostPixels` is what the picture may bring (MNG objects and magnifications are held to it).
std::string pictureCostRefusal(const QByteArray& data, std::int64_t mostPixels);

} // namespace platform
