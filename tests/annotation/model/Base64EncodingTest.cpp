#include "annotation/model/Base64Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillray;

namespace {

QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

TEST(Base64Encoding, EncodesAndDecodesTheRfc4648Vectors)
{
    const struct {
        const char* data;
        const char* text;
    } cases[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(Base64Representation(c.data), QByteArray(c.text));
        EXPECT_EQ(dataWithBase64Representation(c.text), QByteArray(c.data));
    }
    // The empty vector of the RFC is "no result" on both sides.
    EXPECT_TRUE(Base64Representation(QByteArray()).isEmpty());
    EXPECT_TRUE(dataWithBase64Representation(QByteArray()).isEmpty());
}

TEST(Base64Encoding, RoundTripsEveryByteValueAtEveryPaddingLength)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    for (int n : {1, 2, 3, 254, 255, 256}) {
        SCOPED_TRACE(n);
        const QByteArray data = all.left(n);
        const QByteArray text = Base64Representation(data);
        EXPECT_EQ(text, data.toBase64()); // Qt's encoder as an independent reference
        EXPECT_EQ(text.size(), ZQBase64EncodedLength(n));
        EXPECT_EQ(dataWithBase64Representation(text), data);
    }
}

TEST(Base64Encoding, DecodedLengthFollowsThePaddingOfTheLastGroup)
{
    unsigned char buf[12];
    EXPECT_EQ(ZQBase64DecodedLength(8), 6);
    EXPECT_EQ(ZQBase64DecodedLength(5), 6);
    EXPECT_EQ(ZQDecodeBase64("Zm9vYg==", 8, buf, sizeof buf), 4); // two below 6
    EXPECT_EQ(ZQDecodeBase64("Zm9vYmE=", 8, buf, sizeof buf), 5); // one below 6
    EXPECT_EQ(ZQDecodeBase64("Zm9vYmFy", 8, buf, sizeof buf), 6);
}

// Outside input: every case gives either defined bytes or no result, never a read outside
// the text or an unwritten output byte.
TEST(Base64Encoding, HandlesShortOddAndNonAlphabetText)
{
    const struct {
        const char* name;
        std::string text;
        std::string expected; // empty: no result
    } cases[] = {
        {"one character", "Z", ""},
        {"one character of padding", "=", ""},
        {"three characters", "Zm9", ""},
        {"trailing partial group is not decoded", "Zm9vY", "foo"},
        {"trailing partial padding", "Zm9vYg=", "foo"},
        {"non-alphabet characters decode as 0", "!!!!", std::string(3, '\0')},
        {"high bytes decode as 0", "\xff\x80\xc3\xa9", std::string(3, '\0')},
        {"a blank is not skipped: it decodes as 0", "Zm9 ", "fo@"},
        {"a line break is not skipped", "Zg==\nZm9", std::string("f\0\0\x01\x99\xbd", 6)},
        {"padding inside the text leaves zeros", "Zg==Zm9v", std::string("f\0\0foo", 6)},
        {"padding in the third place of a group", "Zm=v", "f"},
        {"all padding", "====", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataWithBase64Representation(bytes(c.text)), bytes(c.expected));
    }
}

TEST(Base64Encoding, LowLevelFunctionsRefuseBadArgumentsWithoutWriting)
{
    const unsigned char src[3] = {'f', 'o', 'o'};
    char text[8] = "xxxxxxx";
    EXPECT_EQ(ZQEncodeBase64(nullptr, 3, text, 8), -1);
    EXPECT_EQ(ZQEncodeBase64(src, 0, text, 8), -1);
    EXPECT_EQ(ZQEncodeBase64(src, 3, nullptr, 8), -1);
    EXPECT_EQ(ZQEncodeBase64(src, 3, text, 3), -1);
    EXPECT_EQ(std::string(text), "xxxxxxx");
    EXPECT_EQ(ZQEncodeBase64(src, 3, text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "Zm9v");

    unsigned char out[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(ZQDecodeBase64(nullptr, 4, out, 6), -1);
    EXPECT_EQ(ZQDecodeBase64("Zm9v", 0, out, 6), -1);
    EXPECT_EQ(ZQDecodeBase64("Zm9v", 4, nullptr, 6), -1);
    EXPECT_EQ(ZQDecodeBase64("Zm9vYmFy", 8, out, 5), -1);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 6), std::vector<unsigned char>(6, 7));
    EXPECT_EQ(ZQEncodeBase64(src, 3, text, 8), 4);
}
