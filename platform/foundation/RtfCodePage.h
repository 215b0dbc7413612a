#pragma once
// The code pages of RTF text: the bytes of \'hh and of 8-bit text are read in the page the
// current font's \fcharsetN (or \cpgN) names, else the document's \ansicpgN or \mac, else
// Windows-1252.
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include <iconv.h>

namespace platform::rtf {

constexpr int windowsLatin1 = 1252;
constexpr int macRoman = 10000;

// A byte of Windows-1252 (undefined bytes map to themselves, as Windows' own conversion does).
char16_t fromCodePage1252(unsigned char byte);

// The code page of a font's \fcharsetN; none for the ANSI, default and symbol sets, whose
// bytes are in the document's code page, and for a set the reader does not know.
std::optional<int> codePageOfCharset(int charset);

// One code page's decoding. Windows-1252 is built in; the others go through the C library's
// converters (glibc's iconv knows every page the reader names). Single bytes are looked up in a table
// made once; the double-byte pages (932, 936, 949, 950, 1361) take a lead byte and a trail byte.
class CodePage {
public:
    explicit CodePage(int page);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    // Whether the page is read as itself (else as Windows-1252).
    bool known() const { return page_ == windowsLatin1 || converterOpen(); }

    bool isLeadByte(unsigned char byte) const
    {
        switch (page_) {
        case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950: return byte >= 0x81 && byte <= 0xFE;
        case 1361: return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) || (byte >= 0xE0 && byte <= 0xF9);
        default: return false;
        }
    }

    // The least byte that can follow a lead byte: Johab's symbol and Hanja pairs go down to
    // 0x31, the other pages' to 0x40.
    unsigned char leastTrailByte() const { return page_ == 1361 ? 0x31 : 0x40; }

    // A single byte's character; undefined bytes map to themselves, as Windows does.
    char16_t single(unsigned char byte) const
    {
        if (byte < 0x80 || !converterOpen())
            return fromCodePage1252(byte);
        return high_[byte - 0x80];
    }

    // A lead and a trail byte's character, or U+FFFD when the pair names none.
    QString pair(unsigned char lead, unsigned char trail)
    {
        const unsigned char bytes[2] = {lead, trail};
        QString out;
        if (!converterOpen())
            return QString(QChar(QChar::ReplacementCharacter));
        char16_t units[4];
        const std::size_t made = convertUnits(bytes, 2, units, 4);
        if (made == 0)
            return QString(QChar(QChar::ReplacementCharacter));
        for (std::size_t i = 0; i < made; ++i)
            out += QChar(units[i]);
        return out;
    }

private:
    bool converterOpen() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<char16_t> convert(const unsigned char* bytes, std::size_t count)
    {
        char16_t units[4];
        if (convertUnits(bytes, count, units, 4) != 1)
            return std::nullopt;
        return units[0];
    }

    // The UTF-16 units of the whole byte sequence; 0 when it does not convert completely.
    std::size_t convertUnits(const unsigned char* bytes, std::size_t count, char16_t* units, std::size_t room)
    {
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
        std::size_t inLeft = count;
        unsigned char buffer[16];
        char* out = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = std::min(sizeof buffer, room * 2);
        if (iconv(converter_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return 0;
        // A converter that holds a letter back for a combining mark (1258) gives it out now.
        if (iconv(converter_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
            return 0;
        const std::size_t made = (reinterpret_cast<unsigned char*>(out) - buffer) / 2;
        for (std::size_t i = 0; i < made; ++i)
            units[i] = static_cast<char16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
        return made;
    }

    int page_;
    iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
    std::array<char16_t, 128> high_{};
};

} // namespace platform::rtf
