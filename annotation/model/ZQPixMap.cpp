/*
 * Wraps a pixel map record for reading and turns such a record into a QImage. A ZQPixMap owns its
 * record, and the record frees the pixel memory if it is marked as owned; the lock calls only keep
 * a count. createImageFromPixMap works on its own copy of the rows, so the picture does not depend
 * on the record afterwards.
 */
#include "annotation/model/ZQPixMap.h"

#include <cstring>

namespace quillray {

ZQPixMapRecord::~ZQPixMapRecord()
{
    if (owned)
        delete[] baseAddr;
}

ZQPixMap::ZQPixMap(std::unique_ptr<ZQPixMapRecord> pixMap)
    : PixMap_(std::move(pixMap))
{
}

std::unique_ptr<ZQPixMap> ZQPixMap::initWithPixMapNoCopy(std::unique_ptr<ZQPixMapRecord> pixMap)
{
    return std::make_unique<ZQPixMap>(std::move(pixMap));
}

bool ZQPixMap::lockPixels()
{
    // Without pixel memory the lock fails and nothing is counted, so only a successful lock calls
    // for an unlock.
    if (!PixMap_ || !PixMap_->baseAddr)
        return false;
    ++locks_;
    return true;
}

void ZQPixMap::unlockPixels()
{
    if (PixMap_ && locks_ > 0)
        --locks_;
}

int ZQPixMap::rowBytes() const { return PixMap_ ? PixMap_->rowBytes : 0; }
// Right and bottom lie one past the last pixel: left 10 and right 110 give 100.
int ZQPixMap::pixelsWide() const { return PixMap_ ? PixMap_->right - PixMap_->left : 0; }
int ZQPixMap::pixelsHigh() const { return PixMap_ ? PixMap_->bottom - PixMap_->top : 0; }
unsigned char* ZQPixMap::pixBaseAddr() const { return PixMap_ ? PixMap_->baseAddr : nullptr; }
int ZQPixMap::bitsPerComponent() const { return PixMap_ ? PixMap_->cmpSize : 0; }
int ZQPixMap::bitsPerPixel() const { return PixMap_ ? PixMap_->pixelSize : 0; }

void freePixelCopy(void* info) { delete[] static_cast<unsigned char*>(info); }

QImage createImageFromPixMap(const ZQPixMapRecord* pixMap)
{
    if (!pixMap || !pixMap->baseAddr || pixMap->cmpSize != 8)
        return QImage();
    const int width = pixMap->right - pixMap->left;
    const int height = pixMap->bottom - pixMap->top;
    const int rowBytes = pixMap->rowBytes;
    QImage::Format format = QImage::Format_Invalid;
    int bytesPerPixel = 0;
    if (pixMap->cmpCount == 4 && pixMap->pixelSize == 32) {
        format = QImage::Format_RGBX8888;
        bytesPerPixel = 4;
    } else if (pixMap->cmpCount == 3 && pixMap->pixelSize == 24) {
        format = QImage::Format_RGB888;
        bytesPerPixel = 3;
    } else if (pixMap->cmpCount == 1 && pixMap->pixelSize == 8) {
        format = QImage::Format_Grayscale8;
        bytesPerPixel = 1;
    }
    // Rows may be longer than their pixels: 10 pixels of 3 bytes need 30, so a rowBytes of 32
    // passes with 2 bytes of padding.
    if (format == QImage::Format_Invalid || width <= 0 || height <= 0
        || rowBytes < width * bytesPerPixel)
        return QImage();

    const std::size_t total = std::size_t(rowBytes) * std::size_t(height);
    auto* copy = new unsigned char[total];
    std::memcpy(copy, pixMap->baseAddr, total);
    if (bytesPerPixel == 4) {
        // Skip-first order (x, r, g, b) becomes the skip-last order Qt reads (r, g, b, x).
        for (int y = 0; y < height; ++y) {
            unsigned char* p = copy + std::size_t(y) * std::size_t(rowBytes);
            for (int x = 0; x < width; ++x, p += 4) {
                // Held back because p[0] is overwritten first: 0, 10, 20, 30 becomes 10, 20, 30,
                // 0.
                const unsigned char skipped = p[0];
                p[0] = p[1];
                p[1] = p[2];
                p[2] = p[3];
                p[3] = skipped;
            }
        }
    }
    QImage image(copy, width, height, rowBytes, format, freePixelCopy, copy);
    // A null image has not taken the copy over and will not run the cleanup, so the copy is freed
    // here.
    if (image.isNull())
        freePixelCopy(copy);
    return image;
}

} // namespace quillray
