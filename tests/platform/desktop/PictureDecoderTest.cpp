// The one place pictures are decoded: the pixel limit holds before anything is allocated, and
// vector pictures are drawn at the size they are shown at.
#include "platform/desktop/PictureDecoder.h"

#include "tests/support/ResidentPeak.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray pdfWithPage(int width, int height)
{
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj "
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 "
        + QByteArray::number(width) + " " + QByteArray::number(height)
        + "]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
}

void putLE(QByteArray& bytes, qint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

// A BMP header that declares a picture of that size, followed by no pixels at all.
QByteArray bmpHeader(int width, int height)
{
    QByteArray bytes("BM");
    putLE(bytes, 54 + qint64(width) * height * 3, 4);
    putLE(bytes, 0, 4);
    putLE(bytes, 54, 4);
    putLE(bytes, 40, 4);
    putLE(bytes, width, 4);
    putLE(bytes, height, 4);
    putLE(bytes, 1, 2);
    putLE(bytes, 24, 2);
    putLE(bytes, 0, 4);
    putLE(bytes, 0, 4);
    putLE(bytes, 2835, 4);
    putLE(bytes, 2835, 4);
    putLE(bytes, 0, 4);
    putLE(bytes, 0, 4);
    return bytes;
}

QByteArray png(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

TEST(PictureDecoder, RefusesPicturesPastThePixelLimitBeforeAllocatingThem)
{
    ASSERT_TRUE(testsupport::resetResidentPeak());
    const platform::DecodedPicture huge = platform::decodePictureData(bmpHeader(8000, 8000));
    EXPECT_FALSE(huge.ok());
    EXPECT_TRUE(huge.image.isNull());
    EXPECT_NE(huge.error.find("8000 x 8000"), std::string::npos) << huge.error;
    EXPECT_NE(huge.error.find("limit"), std::string::npos) << huge.error;
    EXPECT_LT(testsupport::residentPeakBytes(), testsupport::residentBound(300LL * 1024 * 1024));

    QImage small(7, 5, QImage::Format_ARGB32);
    small.fill(QColor(200, 20, 40, 255));
    const platform::DecodedPicture read = platform::decodePictureData(png(small));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.convertToFormat(QImage::Format_ARGB32), small);

    for (const QByteArray& bad : {QByteArray(), QByteArray("no picture at all"), png(small).left(30)})
        EXPECT_FALSE(platform::decodePictureData(bad).ok()) << bad.size();
}

TEST(PictureDecoder, DrawsAPdfAtItsShownSizeNeverAtItsDeclaredOne)
{
    const QSize screen = platform::pictureScreenBounds();
    ASSERT_FALSE(screen.isEmpty());
    struct Case {
        const char* name;
        QSize page;
        QSize asked;
        QSize expected;
    };
    const Case cases[] = {
        {"declared far past the screen", {14400, 14400}, {}, platform::fittedPictureSize({14400, 14400}, screen)},
        {"smaller than the screen", {100, 60}, {}, {100, 60}},
        {"at the size the caller shows it at", {14400, 14400}, {300, 200}, {300, 200}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::resetResidentPeak());
        platform::PictureRequest request;
        request.vectorSize = c.asked;
        const platform::DecodedPicture read = platform::decodePictureData(pdfWithPage(c.page.width(), c.page.height()), request);
        EXPECT_TRUE(read.ok()) << c.name << ": " << read.error;
        EXPECT_EQ(read.image.size(), c.expected) << c.name;
        EXPECT_LT(testsupport::residentPeakBytes(), testsupport::residentBound(300LL * 1024 * 1024)) << c.name;
    }
    // A declared page is fitted into the bounds with its aspect, and never enlarged.
    EXPECT_EQ(platform::fittedPictureSize({14400, 14400}, {1920, 1080}), QSize(1080, 1080));
    EXPECT_EQ(platform::fittedPictureSize({4000, 1000}, {1920, 1080}), QSize(1920, 480));
    EXPECT_EQ(platform::fittedPictureSize({640, 480}, {1920, 1080}), QSize(640, 480));
    EXPECT_TRUE(platform::fittedPictureSize({}, {1920, 1080}).isEmpty());
}

TEST(PictureDecoder, ReadsRegularFilesOnly)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("picture.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const platform::DecodedPicture read = platform::decodePictureFile(fifo); // returns: no writer awaited
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("not a regular file"), std::string::npos) << read.error;
    EXPECT_FALSE(platform::decodePictureFile(dir.filePath("missing.png")).ok());
}
