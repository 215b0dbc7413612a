// JPEG 2000 decoding: a codestream that declares more tiles than a picture needs is refused
// from its size marker, before the decoder sets each of them up.
#include "platform/desktop/Jpeg2000Codec.h"

#include "tests/support/ResidentPeak.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// The codestream's tile size (XTsiz, YTsiz of its size marker) set to width x height.
QByteArray withTiles(QByteArray jp2, std::uint32_t width, std::uint32_t height)
{
    const qsizetype at = jp2.indexOf(QByteArray("\xff\x4f\xff\x51", 4));
    EXPECT_GE(at, 0);
    for (int i = 0; i < 4; ++i) {
        jp2[at + 4 + 20 + i] = char((width >> (24 - 8 * i)) & 0xff);
        jp2[at + 4 + 24 + i] = char((height >> (24 - 8 * i)) & 0xff);
    }
    return jp2;
}

} // namespace

TEST(Jpeg2000Codec, ACodestreamOfTooManyTilesIsRefusedFromItsSizeMarker)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(20, 120, 220));
    const platform::EncodedImage encoded = platform::jpeg2000::encode(picture);
    ASSERT_TRUE(encoded.error.empty()) << encoded.error;
    const QByteArray& jp2 = encoded.data;

    const platform::DecodedImage whole = platform::jpeg2000::decode(jp2);
    ASSERT_TRUE(whole.ok()) << whole.error;
    EXPECT_EQ(whole.image.size(), QSize(300, 200));

    // 300 x 200 tiles of one pixel, three components: 180,000 tile components.
    const testsupport::ResidentGrowth growth;
    const platform::DecodedImage tiled = platform::jpeg2000::decode(withTiles(jp2, 1, 1));
    EXPECT_FALSE(tiled.ok());
    EXPECT_NE(tiled.error.find("too many tiles"), std::string::npos) << tiled.error;
    EXPECT_LT(growth.bytes(), testsupport::residentBound(32LL * 1024 * 1024));
}
