#include "platform/foundation/RtfCodePage.h"

namespace platform::rtf {

namespace {

// Windows-1252 from 0x80 to 0x9F; the other bytes are Latin-1. Undefined bytes map to
// themselves, as Windows' own conversion does.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The C library's converter name of a code page the reader knows; null for any other.
const char* converterName(int page)
{
    switch (page) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case macRoman: return "MACINTOSH";
    default: return nullptr;
    }
}

} // namespace

char16_t fromCodePage1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return cp1252High[byte - 0x80];
    return byte;
}

std::optional<int> codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return macRoman;
    case 128: return 932;  // Shift JIS
    case 129: return 949;  // Hangul
    case 130: return 1361; // Johab
    case 134: return 936;  // GB 2312
    case 136: return 950;  // Big5
    case 161: return 1253; // Greek
    case 162: return 1254; // Turkish
    case 163: return 1258; // Vietnamese
    case 177: return 1255; // Hebrew
    case 178: return 1256; // Arabic
    case 186: return 1257; // Baltic
    case 204: return 1251; // Cyrillic
    case 222: return 874;  // Thai
    case 238: return 1250; // Central European
    case 254: return 437;  // PC 437
    case 255: return 850;  // OEM (DOS Latin 1)
    default: return std::nullopt;
    }
}

CodePage::CodePage(int page)
    : page_(page)
{
    if (page == windowsLatin1)
        return;
    if (const char* name = converterName(page))
        converter_ = iconv_open("UTF-16LE", name);
    if (!converterOpen())
        return;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const unsigned char one = static_cast<unsigned char>(byte);
        high_[static_cast<std::size_t>(byte - 0x80)] =
            isLeadByte(one) ? char16_t(0xFFFD) : convert(&one, 1).value_or(char16_t(byte));
    }
}
CodePage::~CodePage()
{
    if (converterOpen())
        iconv_close(converter_);
}

} // namespace platform::rtf
