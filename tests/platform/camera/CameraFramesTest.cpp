// Decoding camera frames: YUYV (BT.601), JPEG, and the grey conversion.
#include "platform/camera/CameraFrames.h"

#include "platform/testing/SimulatedCaptureDevices.h"

#include "tests/support/CostlyPictures.h"
#include "tests/support/ResidentPeak.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Studio range puts black at Y 16 and white at Y 235, with chroma centred on 128. Red shows the
// arithmetic: 1.164 * (81 - 16) is about 76, and 1.596 * (240 - 128) adds about 179, giving R near
// 255, while G and B come out near 0.
TEST(CameraFrames, YuyvIsConvertedWithStudioRangeBt601)
{
    struct Case {
        std::uint8_t y, u, v;
        int r, g, b;
    };
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},        // black
        {235, 128, 128, 255, 255, 255}, // white
        {126, 128, 128, 128, 128, 128}, // mid grey
        {81, 90, 240, 255, 0, 0},       // red
        {41, 240, 110, 0, 0, 255},      // blue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.u) << "," << int(c.v));
        // Two pixels, and padding at the end of the line.
        const std::uint8_t line[8] = {c.y, c.u, c.y, c.v, 0xEE, 0xEE, 0xEE, 0xEE};
        platform::RgbFrame out;
        // The stride of 8 counts the four padding bytes, while a width of 2 covers the first four.
        // The tolerance of 2 below leaves room for rounding in the conversion.
        platform::yuyvToRgb(line, 2, 1, 8, out);
        ASSERT_TRUE(out.valid());
        EXPECT_NEAR(out.pixels[0], c.r, 2);
        EXPECT_NEAR(out.pixels[1], c.g, 2);
        EXPECT_NEAR(out.pixels[2], c.b, 2);
        // Index 3 is the red sample of the second pixel. Both pixels have the same Y and share one
        // U and V pair, so they must match exactly.
        EXPECT_EQ(out.pixels[3], out.pixels[0]);
    }
}

TEST(CameraFrames, GreyIsTheIntegerMeanOfTheThreeSamplesAndTheSumIsReturned)
{
    platform::RgbFrame f;
    f.width = 4;
    f.height = 1;
    // The pixel sums are 2, 61, 765 and 4. Integer division by three gives 0, 20, 255 and 1, so
    // fractions are cut off, not rounded, and the returned total is 276.
    f.pixels = {0, 0, 2, 10, 20, 31, 255, 255, 255, 1, 1, 2};
    platform::GreyFrame g;
    EXPECT_EQ(platform::greyFromRgb(f, g), 0u + 20u + 255u + 1u);
    EXPECT_EQ(g.pixels, (std::vector<std::uint8_t>{0, 20, 255, 1}));
}

TEST(CameraFrames, JpegRoundTripsItsSizeAndRefusesWhatIsNotAJpeg)
{
    const auto jpeg = platform::encodeJpeg(platform::testing::solidFrame(24, 10, 30, 120, 220));
    int w = 0, h = 0;
    ASSERT_TRUE(platform::jpegSize(jpeg.data(), jpeg.size(), &w, &h));
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 10);
    platform::RgbFrame out;
    ASSERT_TRUE(platform::decodeJpeg(jpeg.data(), jpeg.size(), out));
    EXPECT_EQ(out.pixels.size(), 24u * 10u * 3u);
    // Index 1 is the green sample of the first pixel. JPEG is lossy, so it is compared within a
    // margin.
    EXPECT_NEAR(out.pixels[1], 120, 4);

    // Starts with a start-of-image marker but no valid segment follows, so checking the first two
    // bytes alone would not be enough to refuse it.
    const std::uint8_t garbage[] = {0xff, 0xd8, 1, 2, 3};
    platform::RgbFrame untouched;
    std::string error;
    EXPECT_FALSE(platform::decodeJpeg(garbage, sizeof garbage, untouched, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(untouched.empty());
    EXPECT_FALSE(platform::decodeJpeg(nullptr, 0, untouched));
}

// A header declaring a frame no camera sends is refused before its pixels are allocated.
TEST(CameraFrames, AJpegLargerThanAnyFrameIsRefusedFromItsHeader)
{
    std::vector<std::uint8_t> jpeg = platform::encodeJpeg(platform::testing::solidFrame(16, 16, 30, 120, 220));
    // The frame header's height and width, which follow its length and precision.
    std::size_t at = 2;
    // Starts after the two-byte start-of-image marker and hops from segment to segment. The
    // big-endian length counts its own two bytes but not the marker, hence the extra 2.
    while (at + 4 < jpeg.size() && !(jpeg[at] == 0xff && jpeg[at + 1] == 0xc0))
        at += 2 + ((std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    ASSERT_LT(at + 9, jpeg.size());
    // At three bytes a pixel these squares would need 768 MB and 108 MB, both far above the 32 MiB
    // passed to the memory bound. The second pass overwrites the sizes written by the first.
    for (const int side : {16000, 6000}) {
        // Height and width are stored high byte first: 6000 is 0x1770, written as 0x17 and 0x70.
        jpeg[at + 5] = std::uint8_t(side >> 8);
        jpeg[at + 6] = std::uint8_t(side & 0xff);
        jpeg[at + 7] = std::uint8_t(side >> 8);
        jpeg[at + 8] = std::uint8_t(side & 0xff);
        const testsupport::ResidentGrowth growth;
        platform::RgbFrame out;
        std::string error;
        EXPECT_FALSE(platform::decodeJpeg(jpeg.data(), jpeg.size(), out, &error));
        EXPECT_NE(error.find("too large"), std::string::npos) << side << ": " << error;
        EXPECT_LT(growth.bytes(), testsupport::residentBound(32LL * 1024 * 1024)) << side;
        EXPECT_TRUE(out.empty());
    }
}

// A frame whose scans walk over it a thousand times is refused from its markers, not decoded.
TEST(CameraFrames, AJpegOfTooManyScansIsRefusedFromItsMarkers)
{
    const QByteArray jpeg = testsupport::progressiveJpegWithScans(2048, 1000);
    // Started once the costly picture is built, so the half second allowed below covers the
    // refusal alone.
    QElapsedTimer clock;
    clock.start();
    platform::RgbFrame out;
    std::string error;
    EXPECT_FALSE(platform::decodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), std::size_t(jpeg.size()),
                                      out, &error));
    EXPECT_NE(error.find("scans"), std::string::npos) << error;
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(out.empty());
}

TEST(CameraFrames, ATornJpegIsRefused)
{
    // A noisy picture, so that the scan is most of the file and a cut lands inside it.
    platform::RgbFrame noisy;
    noisy.width = 320;
    noisy.height = 240;
    noisy.pixels.resize(320u * 240u * 3u);
    // A fixed seed gives the same noise on each run. The unsigned multiplication wraps modulo
    // 2^32, and the top byte is taken because the low bits of such a generator repeat quickly.
    std::uint32_t seed = 12345;
    for (auto& p : noisy.pixels) {
        seed = seed * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>(seed >> 24);
    }
    const auto jpeg = platform::encodeJpeg(noisy, 90);
    // Guards the smallest cut: 5 percent of more than 20000 bytes still leaves about 1000, enough
    // for the size header that jpegSize must find.
    ASSERT_GT(jpeg.size(), 20000u);
    for (const double kept : {0.05, 0.5, 0.99}) {
        SCOPED_TRACE(kept);
        const std::size_t size = static_cast<std::size_t>(double(jpeg.size()) * kept);
        int w = 0, h = 0;
        ASSERT_TRUE(platform::jpegSize(jpeg.data(), size, &w, &h)); // the header is whole
        platform::RgbFrame out;
        std::string error;
        EXPECT_FALSE(platform::decodeJpeg(jpeg.data(), size, out, &error));
        EXPECT_NE(error.find("damaged JPEG"), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
    // The uncut file must decode, which shows that the refusals above come from the cut and not
    // from the noise.
    platform::RgbFrame whole;
    EXPECT_TRUE(platform::decodeJpeg(jpeg.data(), jpeg.size(), whole));
}

TEST(CameraFrames, StrayBytesBeforeAnyMarkerLeaveTheFrameWhole)
{
    const auto jpeg = platform::encodeJpeg(platform::testing::solidFrame(24, 10, 30, 120, 220));
    platform::RgbFrame reference;
    // The expected pixels come from decoding the unaltered file, not from the source colour, so
    // lossy coding does not enter the exact comparison below.
    ASSERT_TRUE(platform::decodeJpeg(jpeg.data(), jpeg.size(), reference));
    const struct {
        const char* name;
        std::uint8_t marker;
    } markers[] = {{"DQT", 0xdb}, {"DHT", 0xc4}, {"SOS", 0xda}, {"EOI", 0xd9}};
    for (const auto& m : markers) {
        SCOPED_TRACE(m.name);
        // Three zero bytes just before the marker's first occurrence.
        std::vector<std::uint8_t> frame = jpeg;
        auto at = frame.begin() + 2;
        // Moves byte by byte, not by segment length, because the end marker lies behind scan data
        // that has no length field. Inside that data a 0xff byte is followed by a zero or a
        // restart marker, so it cannot be taken for one of these four.
        while (at + 1 < frame.end() && !(at[0] == 0xff && at[1] == m.marker))
            ++at;
        ASSERT_LT(at + 1, frame.end());
        frame.insert(at, {0, 0, 0});
        int w = 0, h = 0;
        ASSERT_TRUE(platform::jpegSize(frame.data(), frame.size(), &w, &h));
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 10);
        platform::RgbFrame out;
        std::string error;
        ASSERT_TRUE(platform::decodeJpeg(frame.data(), frame.size(), out, &error)) << error;
        EXPECT_EQ(out.pixels, reference.pixels);
    }
}

} // namespace
