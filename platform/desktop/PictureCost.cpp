#include "platform/desktop/PictureCost.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace platform {

namespace {

std::uint32_t bigEndian(const char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | std::uint8_t(p[i]);
    return v;
}

std::string number(std::int64_t n) { return std::to_string(n); }

// How many bytes the zlib stream unpacks to, counted up to `most` + 1 (nothing is kept). A
// stream that breaks off counts what it gave until then, as the PNG reader keeps that much.
std::int64_t unpackedBytes(const char* data, std::size_t size, std::int64_t most)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    unsigned char out[65536];
    std::int64_t total = 0;
    for (;;) {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        total += std::int64_t(sizeof out - stream.avail_out);
        if (total > most || status != Z_OK || (stream.avail_out != 0 && stream.avail_in == 0))
            break;
    }
    inflateEnd(&stream);
    return total;
}

// A chunk of a PNG or MNG stream.
struct Chunk {
    const char* type;
    const char* data;
    std::uint32_t size;
};

// Calls `each` for the chunks after the 8-byte signature, up to the end of the data or a
// chunk that runs past it, until it answers false.
template <typename Each>
void forEachChunk(const QByteArray& b, Each each)
{
    qsizetype at = 8;
    while (at + 12 <= b.size()) {
        const std::uint32_t size = bigEndian(b.constData() + at, 4);
        if (size > std::uint64_t(b.size() - at - 12))
            return;
        if (!each(Chunk{b.constData() + at + 4, b.constData() + at + 8, size}))
            return;
        at += 12 + qsizetype(size);
    }
}

bool isType(const Chunk& c, const char* type) { return std::memcmp(c.type, type, 4) == 0; }

// The length of the zero-ended keyword that begins a text chunk, or -1 when it has no end.
qsizetype keywordLength(const Chunk& c)
{
    const void* end = std::memchr(c.data, 0, std::min<std::size_t>(c.size, 80));
    return end ? static_cast<const char*>(end) - c.data : -1;
}

std::string pngTextRefusal(const QByteArray& b)
{
    std::int64_t text = 0;
    forEachChunk(b, [&](const Chunk& c) {
        const std::int64_t left = maxPictureTextBytes - text;
        if (isType(c, "tEXt")) {
            text += c.size;
        } else if (isType(c, "zTXt")) {
            const qsizetype keyword = keywordLength(c);
            if (keyword >= 0 && std::uint32_t(keyword + 2) <= c.size)
                text += keyword + unpackedBytes(c.data + keyword + 2, c.size - std::uint32_t(keyword) - 2, left);
        } else if (isType(c, "iTXt")) {
            // keyword, 0, compressed flag, method, language, 0, translated keyword, 0, text
            const qsizetype keyword = keywordLength(c);
            if (keyword >= 0 && std::uint32_t(keyword + 3) <= c.size && c.data[keyword + 1] != 0) {
                const char* p = c.data + keyword + 3;
                const char* end = c.data + c.size;
                for (int field = 0; field < 2 && p < end; ++field) {
                    const void* zero = std::memchr(p, 0, std::size_t(end - p));
                    p = zero ? static_cast<const char*>(zero) + 1 : end;
                }
                text += (p - c.data) + unpackedBytes(p, std::size_t(end - p), left);
            } else {
                text += c.size;
            }
        }
        return text <= maxPictureTextBytes && !isType(c, "IEND");
    });
    if (text > maxPictureTextBytes)
        return "the PNG's text chunks unpack to more than the limit of " + number(maxPictureTextBytes) + " bytes";
    return {};
}

// Every object an MNG stream stores is kept by its reader at once, each magnified as its MAGN
// chunks say: all of them, and the frame, together are held to the pixels one picture may
// bring.
std::string mngRefusal(const QByteArray& b, std::int64_t mostPixels)
{
    struct Object {
        std::int64_t width = 0, height = 0;
    };
    std::map<std::uint32_t, Object> objects;
    std::int64_t total = 0; // the frame and every stored object
    std::uint32_t next = 0; // the id the next embedded picture is stored under (DEFI)
    bool past = false;
    const auto store = [&](std::uint32_t id, Object o) {
        Object& at = objects[id];
        total += o.width * o.height - at.width * at.height;
        at = o;
        past = past || total > mostPixels;
    };
    forEachChunk(b, [&](const Chunk& c) {
        const auto field = [&](std::uint32_t offset, int bytes, std::uint32_t otherwise) {
            return offset + std::uint32_t(bytes) <= c.size ? bigEndian(c.data + offset, bytes) : otherwise;
        };
        // A side, at most 2^31 - 1 as the formats have it, so that no product overflows.
        const auto side = [&](std::uint32_t offset) { return std::int64_t(std::min(field(offset, 4, 0), 0x7FFFFFFFu)); };
        if (isType(c, "MHDR") && c.size >= 8) {
            total += side(0) * side(4);
            past = past || total > mostPixels;
        } else if ((isType(c, "IHDR") || isType(c, "JHDR") || isType(c, "BASI")) && c.size >= 8) {
            store(next, Object{side(0), side(4)});
        } else if (isType(c, "IEND")) {
            next = 0;
        } else if (isType(c, "DEFI") && c.size >= 2) {
            next = field(0, 2, 0);
        } else if (isType(c, "CLON") && c.size >= 4) {
            const auto source = objects.find(field(0, 2, 0));
            if (source != objects.end())
                store(field(2, 2, 0), source->second);
        } else if (isType(c, "MAGN") && c.size > 0) {
            const std::uint32_t first = field(0, 2, 0), last = field(2, 2, first);
            const std::uint32_t xMethod = field(4, 1, 0), yMethod = field(17, 1, xMethod);
            const std::uint32_t mx = field(5, 2, 1), my = field(7, 2, mx);
            const std::int64_t x = xMethod == 0 ? 1 : std::max({mx, field(9, 2, mx), field(11, 2, mx), 1u});
            const std::int64_t y = yMethod == 0 ? 1 : std::max({my, field(13, 2, my), field(15, 2, my), 1u});
            if (x * y > 1) {
                // Each object magnified grows at least twofold: within the bound, few can be.
                for (auto it = objects.lower_bound(first); !past && it != objects.end() && it->first <= last; ++it) {
                    const Object o = it->second;
                    if (o.width * x > mostPixels || o.height * y > mostPixels)
                        past = true;
                    else
                        store(it->first, Object{o.width * x, o.height * y});
                }
            }
        } else if (isType(c, "MEND")) {
            return false;
        }
        return !past;
    });
    if (past)
        return "the MNG's objects and their magnifications would take more than the limit of " + number(mostPixels)
            + " pixels";
    return {};
}

// A JPEG's scans, walked marker by marker (entropy-coded data skipped to the next marker).
std::string jpegRefusal(const QByteArray& b)
{
    struct Component {
        int id = 0, h = 1, v = 1;
    };
    std::vector<Component> components;
    std::int64_t width = 0, height = 0, visits = 0, scans = 0;
    int hMax = 1, vMax = 1;
    bool progressive = false, frame = false;
    const auto ceilDiv = [](std::int64_t a, std::int64_t d) { return (a + d - 1) / d; };
    const char* p = b.constData();
    const qsizetype size = b.size();
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (std::uint8_t(p[at]) != 0xFF)
            break;
        const std::uint8_t marker = std::uint8_t(p[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            break;
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const qsizetype length = bigEndian(p + at + 2, 2);
        if (length < 2 || at + 2 + length > size)
            break;
        const char* seg = p + at + 4;
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && !frame && length >= 8) {
            frame = true;
            progressive = (marker & 0x03) == 0x02;
            height = bigEndian(seg + 1, 2);
            width = bigEndian(seg + 3, 2);
            const int count = std::uint8_t(seg[5]);
            for (int i = 0; i < count && 6 + 3 * i + 3 <= length - 2; ++i) {
                const std::uint8_t hv = std::uint8_t(seg[6 + 3 * i + 1]);
                Component c{std::uint8_t(seg[6 + 3 * i]), std::max(1, hv >> 4), std::max(1, hv & 0x0F)};
                hMax = std::max(hMax, c.h);
                vMax = std::max(vMax, c.v);
                components.push_back(c);
            }
        }
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        // A scan: the blocks of its components.
        ++scans;
        const int count = length > 2 ? std::uint8_t(seg[0]) : 0;
        std::int64_t blocks = 0;
        for (int i = 0; i < count && 1 + 2 * i < length - 2; ++i) {
            const int id = std::uint8_t(seg[1 + 2 * i]);
            for (const Component& c : components) {
                if (c.id != id)
                    continue;
                if (count == 1)
                    blocks += ceilDiv(ceilDiv(width * c.h, hMax), 8) * ceilDiv(ceilDiv(height * c.v, vMax), 8);
                else
                    blocks += ceilDiv(width, 8 * hMax) * ceilDiv(height, 8 * vMax) * c.h * c.v;
            }
        }
        visits += blocks;
        if (visits > maxJpegScanBlocks)
            return "the JPEG's " + number(scans) + " or more scans walk over more than the limit of "
                + number(maxJpegScanBlocks) + " blocks";
        // Its entropy-coded data runs to the next marker: 0xFF before a byte other than 0 and a
        // restart marker's.
        for (;;) {
            const void* ff = at < size ? std::memchr(p + at, 0xFF, std::size_t(size - at)) : nullptr;
            if (!ff) {
                at = size;
                break;
            }
            at = static_cast<const char*>(ff) - p;
            if (at + 1 >= size)
                break;
            const std::uint8_t next = std::uint8_t(p[at + 1]);
            if (next != 0 && !(next >= 0xD0 && next <= 0xD7))
                break;
            at += 2;
        }
    }
    if (progressive) {
        // The whole picture's coefficients, two bytes each, in blocks padded to whole MCUs.
        std::int64_t blocks = 0;
        for (const Component& c : components)
            blocks += ceilDiv(width, 8 * hMax) * ceilDiv(height, 8 * vMax) * c.h * c.v;
        if (blocks * 128 > maxJpegCoefficientBytes)
            return "the progressive JPEG of " + number(width) + " x " + number(height)
                + " pixels would be held in more than the limit of " + number(maxJpegCoefficientBytes)
                + " bytes while its scans arrive";
    }
    return {};
}

} // namespace

std::string pictureCostRefusal(const QByteArray& data, std::int64_t mostPixels)
{
    static const char png[] = "\x89PNG\r\n\x1a\n";
    static const char mng[] = "\x8aMNG\r\n\x1a\n";
    if (data.startsWith(QByteArray(png, 8)))
        return pngTextRefusal(data);
    if (data.startsWith(QByteArray(mng, 8)))
        return mngRefusal(data, mostPixels);
    if (data.size() >= 4 && std::uint8_t(data[0]) == 0xFF && std::uint8_t(data[1]) == 0xD8)
        return jpegRefusal(data);
    return {};
}

} // namespace platform
