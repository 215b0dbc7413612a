#pragma once
// ZQPixMap: the owner of a pixel map, a record over plain memory that describes a bitmap the
// way older imaging code handed it over, and the function that turns one into a picture.
#include "platform/geometry/Geometry.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace quillray {

// A pixel map: the bounds as 16-bit values, the bytes per row, the bits per pixel, the
// component count and the bits per component, and the address of the first row. When `owned`
// is set, the pixel memory was allocated with new[] and goes with the record.
struct ZQPixMapRecord {
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
    std::int32_t rowBytes = 0;
    std::int16_t pixelSize = 0;
    std::int16_t cmpCount = 0;
    std::int16_t cmpSize = 0;
    unsigned char* baseAddr = nullptr;
    bool owned = false;

    ZQPixMapRecord() = default;
    ZQPixMapRecord(const ZQPixMapRecord&) = delete;
    ZQPixMapRecord& operator=(const ZQPixMapRecord&) = delete;
    ~ZQPixMapRecord();
};

class ZQPixMap {
public:
    // Takes the record over without copying it; none gives an empty pixel map.
    explicit ZQPixMap(std::unique_ptr<ZQPixMapRecord> pixMap);
    static std::unique_ptr<ZQPixMap> initWithPixMapNoCopy(std::unique_ptr<ZQPixMapRecord> pixMap);

    // Each answers 0 (or does nothing) when there is no pixel map.
    bool lockPixels();
    void unlockPixels();
    int rowBytes() const;
    int pixelsWide() const;
    int pixelsHigh() const;
    unsigned char* pixBaseAddr() const;
    int bitsPerComponent() const;
    int bitsPerPixel() const;
    const ZQPixMapRecord* pixMapHandle() const { return PixMap_.get(); }

private:
    std::unique_ptr<ZQPixMapRecord> PixMap_;
    int locks_ = 0;
};

// A picture over a copy of rowBytes x height bytes of the pixel map, freed by freePixelCopy
// when the picture's last reference goes. Four 8-bit components: the first byte of each pixel
// is skipped and the other three are red, green and blue; three: red, green, blue; one: grey.
// No alpha in any case. Null for any other layout, empty bounds or a row too short for them.
QImage createImageFromPixMap(const ZQPixMapRecord* pixMap);
// Frees a pixel copy made by createImageFromPixMap.
void freePixelCopy(void* info);

} // namespace quillray
