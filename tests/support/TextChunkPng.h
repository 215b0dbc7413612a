#pragma once
// A PNG that is cheap to carry and costly to decode: compressed text chunks before its picture
// data, each unpacking to 7 MB of text (within the PNG reader's own bound for one chunk),
// which the reader keeps. Ten of them cost a reader hundreds of MB and seconds.
#include <QByteArray>

#include <cstdint>

namespace testsupport {

namespace detail {

inline void putBigEndian(QByteArray& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

inline void pngChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    putBigEndian(png, std::uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    png += body;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : body) {
        crc ^= std::uint8_t(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    putBigEndian(png, ~crc);
}

} // namespace detail

// A grey PNG whose header declares width x height pixels, with the picture data of 1 x 1
// pixel, and `texts` compressed text chunks before it.
inline QByteArray pngWithTextChunks(std::uint32_t width, std::uint32_t height, int texts)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    detail::putBigEndian(header, width);
    detail::putBigEndian(header, height);
    header += QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey
    detail::pngChunk(png, "IHDR", header);
    if (texts > 0) {
        static const QByteArray packed = qCompress(QByteArray(7 * 1024 * 1024, 'a'), 9).mid(4); // zlib stream
        const QByteArray text = QByteArray("Comment", 7) + QByteArray(2, '\0') + packed;
        for (int i = 0; i < texts; ++i)
            detail::pngChunk(png, "zTXt", text);
    }
    detail::pngChunk(png, "IDAT", qCompress(QByteArray("\x00\x80", 2)).mid(4));
    detail::pngChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace testsupport
