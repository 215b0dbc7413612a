#pragma once
// Pictures that are small to carry and costly to decode, beside TextChunkPng.h: an MNG whose
// MAGN chunk magnifies its one object, an MNG storing many hidden objects, and a progressive
// JPEG of many scans over one large grey picture. Each would cost a reader gigabytes or
// seconds; none has more pixels than a picture may.
#include "tests/support/TextChunkPng.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace testsupport {

namespace detail {

inline void putBigEndian16(QByteArray& bytes, std::uint32_t value)
{
    bytes.append(char((value >> 8) & 0xff));
    bytes.append(char(value & 0xff));
}

inline QByteArray mngStart(std::uint32_t width, std::uint32_t height)
{
    QByteArray mng("\x8aMNG\r\n\x1a\n", 8);
    QByteArray header;
    for (const std::uint32_t v : {width, height, 1u, 0u, 0u, 0u, 0u})
        putBigEndian(header, v);
    pngChunk(mng, "MHDR", header);
    return mng;
}

// A flat RGB object of its own id, shown or hidden.
inline void mngObject(QByteArray& mng, std::uint32_t id, std::uint32_t side, bool hidden)
{
    QByteArray define;
    putBigEndian16(define, id);
    define += hidden ? '\x01' : '\x00';
    define += '\x01'; // concrete
    pngChunk(mng, "DEFI", define);
    QByteArray header;
    putBigEndian(header, side);
    putBigEndian(header, side);
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    pngChunk(mng, "IHDR", header);
    QByteArray row(1, '\0');
    for (std::uint32_t x = 0; x < side; ++x)
        row += QByteArray("\x40\x80\xc0", 3);
    pngChunk(mng, "IDAT", qCompress(row.repeated(qsizetype(side)), 9).mid(4));
    pngChunk(mng, "IEND", QByteArray());
}

// Bits of entropy-coded JPEG data, 0xFF stuffed.
class JpegBits {
public:
    void put(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            byte_ = std::uint8_t((byte_ << 1) | ((value >> i) & 1));
            if (++count_ == 8) {
                out_ += char(byte_);
                if (byte_ == 0xFF)
                    out_ += '\0';
                byte_ = 0;
                count_ = 0;
            }
        }
    }
    QByteArray finish()
    {
        if (count_ > 0)
            put(0xFFu >> count_, 8 - count_);
        return out_;
    }

private:
    QByteArray out_;
    std::uint8_t byte_ = 0;
    int count_ = 0;
};

inline QByteArray jpegSegment(std::uint8_t marker, const QByteArray& body)
{
    QByteArray segment;
    segment += char(0xFF);
    segment += char(marker);
    putBigEndian16(segment, std::uint32_t(body.size() + 2));
    return segment + body;
}

} // namespace detail

// A 4 x 4 MNG whose one object is magnified `factor` times each way; `factor` 1: none.
inline QByteArray mngWithMagnification(std::uint32_t factor)
{
    QByteArray mng = detail::mngStart(4, 4);
    detail::mngObject(mng, 1, 4, false);
    if (factor > 1) {
        QByteArray magnify;
        detail::putBigEndian16(magnify, 1);
        detail::putBigEndian16(magnify, 1);
        magnify += '\x01'; // by replication
        for (int i = 0; i < 6; ++i)
            detail::putBigEndian16(magnify, factor);
        magnify += '\x01';
        detail::pngChunk(mng, "MAGN", magnify);
    }
    detail::pngChunk(mng, "MEND", QByteArray());
    return mng;
}

// An MNG of `count` hidden objects of side x side pixels, each under an id of its own.
inline QByteArray mngWithObjects(int count, std::uint32_t side)
{
    QByteArray mng = detail::mngStart(side, side);
    for (int i = 0; i < count; ++i)
        detail::mngObject(mng, std::uint32_t(1 + i % 65535), side, true);
    detail::pngChunk(mng, "MEND", QByteArray());
    return mng;
}

// A flat grey progressive JPEG of side x side pixels: its DC scan, then the first AC band
// again and again, `scans` scans in all, each one run of empty blocks.
inline QByteArray progressiveJpegWithScans(std::uint32_t side, int scans)
{
    using detail::jpegSegment;
    const std::uint32_t blocks = ((side + 7) / 8) * ((side + 7) / 8);
    QByteArray jpeg("\xff\xd8", 2);
    jpeg += jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
    QByteArray frame("\x08", 1);
    detail::putBigEndian16(frame, side);
    detail::putBigEndian16(frame, side);
    frame += QByteArray("\x01\x01\x11\x00", 4);
    jpeg += jpegSegment(0xC2, frame);
    // DC: one code, "no change"; AC: the fifteen end-of-band runs in four bits each.
    jpeg += jpegSegment(0xC4, QByteArray("\x00\x01", 2) + QByteArray(15, '\0') + QByteArray(1, '\0'));
    QByteArray runs("\x10\x00\x00\x00\x0f", 5);
    runs += QByteArray(12, '\0');
    for (int r = 0; r < 15; ++r)
        runs += char(r << 4);
    jpeg += jpegSegment(0xC4, runs);
    jpeg += jpegSegment(0xDA, QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    detail::JpegBits dc;
    for (std::uint32_t i = 0; i < blocks; ++i)
        dc.put(0, 1);
    jpeg += dc.finish();
    detail::JpegBits ac;
    for (std::uint32_t left = blocks; left > 0;) {
        int r = 0;
        while (r < 14 && (2u << r) <= left)
            ++r;
        const std::uint32_t run = std::min(left, (2u << r) - 1);
        ac.put(std::uint32_t(r), 4);
        ac.put(run - (1u << r), r);
        left -= run;
    }
    const QByteArray band = jpegSegment(0xDA, QByteArray("\x01\x01\x00\x01\x3f\x00", 6)) + ac.finish();
    for (int i = 1; i < scans; ++i)
        jpeg += band;
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}

} // namespace testsupport
