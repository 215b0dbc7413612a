// Cost bombs told from a picture's structure: few pixels, gigabytes or seconds to decode. They
// are refused before any reader runs, in the program's own decoding as in the helper's, while
// pictures of the same kinds at a usual cost pass.
#include "platform/desktop/PictureCost.h"

#include "platform/desktop/PdfPageRenderer.h"
#include "platform/desktop/PictureDecoder.h"
#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"

#include "tests/support/CostlyPictures.h"
#include "tests/support/ResidentPeak.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace {

QByteArray written(const QImage& image, const char* format, bool progressive = false, const QString& text = {})
{
    QImage copy = image;
    if (!text.isEmpty())
        copy.setText("Comment", text);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(copy)) << writer.errorString().toStdString();
    return bytes;
}

QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

} // namespace

TEST(PictureCost, RefusesCostBombsFromTheirStructureAndPassesUsualPictures)
{
    struct Case {
        const char* name;
        QByteArray data;
        const char* says; // nullptr: passes
    };
    const Case cases[] = {
        {"PNG of three 7 MB text chunks", testsupport::pngWithTextChunks(1, 1, 3), "text chunks unpack to more"},
        {"PNG of one 7 MB text chunk", testsupport::pngWithTextChunks(1, 1, 1), nullptr},
        {"PNG with a comment", written(photo(40, 30), "png", false, QString(5000, 'c')), nullptr},
        {"MNG magnified 8000 times", testsupport::mngWithMagnification(8000), "magnifications would take more"},
        // 4 x 4 magnified to 6000 x 6000 is past the pixels of a picture, to 5600 x 5600 within them.
        {"MNG magnified 1500 times", testsupport::mngWithMagnification(1500), "magnifications would take more"},
        {"MNG magnified 1400 times", testsupport::mngWithMagnification(1400), nullptr},
        {"MNG magnified 4 times", testsupport::mngWithMagnification(4), nullptr},
        {"MNG of 1400 objects of 160 x 160", testsupport::mngWithObjects(1400, 160), "MNG's objects"},
        {"MNG of 40 objects of 160 x 160", testsupport::mngWithObjects(40, 160), nullptr},
        {"progressive JPEG of 1000 scans", testsupport::progressiveJpegWithScans(5792, 1000), "scans walk over more"},
        {"progressive JPEG of 1000 scans of a small picture", testsupport::progressiveJpegWithScans(64, 1000), nullptr},
        {"progressive JPEG as written", written(photo(1600, 1200), "jpeg", true), nullptr},
        {"baseline JPEG", written(photo(300, 200), "jpeg"), nullptr},
    };
    for (const Case& c : cases) {
        const std::string refusal = platform::pictureCostRefusal(c.data, platform::maxPicturePixels);
        if (c.says)
            EXPECT_NE(refusal.find(c.says), std::string::npos) << c.name << ": " << refusal;
        else
            EXPECT_EQ(refusal, "") << c.name;
    }
}

// The program's own decoding (its own picture files) and the helper's both check the cost
// before a reader runs: neither spends what the bomb would take.
TEST(PictureCost, BothDecodingPathsRefuseABombBeforeReadingIt)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
    const QByteArray bombs[] = {testsupport::mngWithMagnification(8000), testsupport::mngWithObjects(1400, 160),
                                testsupport::progressiveJpegWithScans(5792, 1000),
                                testsupport::pngWithTextChunks(1, 1, 10)};
    for (const bool ownResource : {true, false}) {
        for (const QByteArray& bomb : bombs) {
            log.clear();
            platform::PictureRequest request;
            request.ownResource = ownResource;
            const testsupport::ResidentGrowth growth;
            QElapsedTimer clock;
            clock.start();
            const platform::DecodedPicture read = platform::decodePictureData(bomb, request);
            EXPECT_LT(clock.elapsed(), 1000 * platform::sanitizerSlowdown);
            EXPECT_LT(growth.bytes(), testsupport::residentBound(64LL * 1024 * 1024));
            EXPECT_FALSE(read.ok());
            EXPECT_TRUE(read.pastBound) << read.error;
            EXPECT_TRUE(log.contains("picture refused: the ")) << read.error;
        }
    }
}

// A usual MNG still reads, in the helper.
TEST(PictureCost, AnMngWithinItsCostIsRead)
{
    const platform::DecodedPicture read = platform::decodePictureData(testsupport::mngWithMagnification(1));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.size(), QSize(4, 4));
}
