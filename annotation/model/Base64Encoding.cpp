/*
 * Converts between bytes and Base64 text in two layers: functions over caller-owned buffers, and
 * QByteArray wrappers on top. The wrappers ask the length functions for a buffer size, run the
 * conversion, then cut the array to the count it answers. The same length functions guard the
 * conversions, so sizing and checking cannot drift apart.
 */
#include "annotation/model/Base64Encoding.h"

#include <array>
#include <cstring>
#include <limits>

namespace quillray {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Byte value -> alphabet index; every other byte (padding included) maps to 0.
constexpr std::array<unsigned char, 256> makeDecodeTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    return table;
}

constexpr std::array<unsigned char, 256> kDecodeTable = makeDecodeTable();

unsigned char valueOf(char c)
{
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    return kDecodeTable[static_cast<unsigned char>(c)];
}

} // namespace

int ZQBase64EncodedLength(int length)
{
    // The upper bound keeps the result within int: the longest accepted length, 1610612731, gives
    // 2147483644 characters.
    if (length <= 0 || length > std::numeric_limits<int>::max() / 4 * 3 - 2)
        return 0;
    return (length + 2) / 3 * 4;
}

int ZQEncodeBase64(const unsigned char* src, int length, char* buf, int bufLength)
{
    const int expected = ZQBase64EncodedLength(length);
    if (!src || !buf || length <= 0 || expected == 0 || bufLength < expected)
        return -1;

    char* out = buf;
    int i = 0;
    // Three bytes become four 6-bit indexes: 77, 97, 110 split into 19, 22, 5, 46, which is
    // "TWFu".
    for (; i + 2 < length; i += 3) {
        const unsigned b0 = src[i], b1 = src[i + 1], b2 = src[i + 2];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *out++ = kAlphabet[b2 & 63];
    }
    const int rest = length - i;
    // Missing low bits are filled with zeros: 77 alone gives "TQ==", and 77, 97 give "TWE=".
    if (rest == 1) {
        const unsigned b0 = src[i];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[(b0 & 3) << 4];
        *out++ = kPad;
        *out++ = kPad;
    } else if (rest == 2) {
        const unsigned b0 = src[i], b1 = src[i + 1];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = kAlphabet[(b1 & 15) << 2];
        *out++ = kPad;
    }
    return static_cast<int>(out - buf);
}

int ZQBase64DecodedLength(int length)
{
    if (length <= 0)
        return 0;
    // Widened so that adding 3 cannot overflow. Five characters give 6, room for the partial group
    // although it is not decoded.
    return static_cast<int>((static_cast<long long>(length) + 3) / 4 * 3);
}

int ZQDecodeBase64(const char* src, int length, unsigned char* buf, int bufLength)
{
    if (!src || !buf || length <= 0 || bufLength < ZQBase64DecodedLength(length))
        return -1;

    const int groups = length / 4;
    // Clears the whole buffer, which gives defined values to the room of a partial group and to
    // the third byte skipped below.
    std::memset(buf, 0, static_cast<std::size_t>(bufLength));
    if (groups == 0)
        return 0;

    // The padding of the last whole group decides how many of its bytes count.
    const char* last = src + (groups - 1) * 4;
    // "TQ==" counts 3 - 2 = 1 byte and "TWE=" counts 2. Padding in an earlier group does not lower
    // the count.
    int expected = groups * 3;
    if (last[2] == kPad)
        expected -= 2;
    else if (last[3] == kPad)
        expected -= 1;

    for (int g = 0; g < groups; ++g) {
        const char* c = src + g * 4;
        unsigned char* out = buf + g * 3;
        const unsigned t0 = valueOf(c[0]), t1 = valueOf(c[1]), t2 = valueOf(c[2]),
                       t3 = valueOf(c[3]);
        out[0] = static_cast<unsigned char>((t0 << 2) | (t1 >> 4));
        // The fourth character is ignored here. For "TQ==" the indexes 19 and 16 give 77, then 0.
        if (c[2] == kPad) {
            out[1] = static_cast<unsigned char>(t1 << 4);
            continue;
        }
        out[1] = static_cast<unsigned char>((t1 << 4) | (t2 >> 2));
        out[2] = static_cast<unsigned char>(c[3] == kPad ? (t2 << 6) : ((t2 << 6) | t3));
    }
    return expected;
}

QByteArray Base64Representation(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    const int size = ZQBase64EncodedLength(static_cast<int>(data.size()));
    if (size == 0)
        return {};
    QByteArray text(size, Qt::Uninitialized);
    const int written = ZQEncodeBase64(reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<int>(data.size()), text.data(), size);
    if (written <= 0)
        return {};
    text.truncate(written);
    return text;
}

QByteArray dataWithBase64Representation(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > std::numeric_limits<int>::max())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = ZQBase64DecodedLength(length);
    QByteArray data(size, Qt::Uninitialized);
    const int decoded = ZQDecodeBase64(text.constData(), length,
                                       reinterpret_cast<unsigned char*>(data.data()), size);
    // Covers refused arguments (-1) as well as text shorter than four characters (0).
    if (decoded < 1)
        return {};
    // Drops the bytes that padding or a partial group left in the buffer, so "TQ==" keeps 1 of 3.
    data.truncate(decoded);
    return data;
}

} // namespace quillray
