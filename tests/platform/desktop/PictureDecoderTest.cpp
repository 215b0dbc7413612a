// The one place pictures are decoded: the pixel limit holds before anything is allocated,
// vector pictures are drawn at the size they are shown at, and outside pictures are decoded by
// the helper, within one budget for one operation.
#include "platform/desktop/PictureDecoder.h"

#include "platform/desktop/PdfPageRenderer.h"
#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"

#include "tests/support/ResidentPeak.h"
#include "tests/support/TextChunkPng.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A PDF of one empty page whose MediaBox is width x height points. It has no cross-reference
// table, so a reader must find the three objects by scanning for them. The declared size adds no
// weight to the file: 14400 x 14400 takes only a few digits more than 100 x 60.
QByteArray pdfWithPage(int width, int height)
{
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj "
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 "
        + QByteArray::number(width) + " " + QByteArray::number(height)
        + "]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
}

// Appends the low size bytes of value, least significant first, as BMP stores its numbers: 2835 is
// 0x0B13, so four bytes of it are 13 0B 00 00. Bits above those bytes are dropped.
void putLE(QByteArray& bytes, qint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

// A BMP header that declares a picture of that size, followed by no pixels at all.
QByteArray bmpHeader(int width, int height)
{
    QByteArray bytes("BM");
    // The file size is computed in 64 bits because a large width times height times three could
    // overflow int. For 8000 x 8000 it claims 192000054 bytes, though only the 54 bytes of header
    // are written.
    putLE(bytes, 54 + qint64(width) * height * 3, 4);
    putLE(bytes, 0, 4);
    // Pixels would start at 54: 14 bytes of file header and the 40 of the information header that
    // follows.
    putLE(bytes, 54, 4);
    putLE(bytes, 40, 4);
    putLE(bytes, width, 4);
    putLE(bytes, height, 4);
    // One plane of 24 bits per pixel, uncompressed, which is where the factor 3 in the file size
    // comes from.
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

// PNG keeps every pixel exactly, so the tests can compare what is decoded with the image that went
// in, alpha included.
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
    // The peak only grows, so it is reset here; otherwise memory used by an earlier test would
    // count against the bound below.
    ASSERT_TRUE(testsupport::resetResidentPeak());
    // 64 million pixels would take 256 million bytes at four bytes each. With no pixels behind the
    // header a reader would fail anyway, so the checks on the error text are what show that the
    // declared size was the reason.
    const platform::DecodedPicture huge = platform::decodePictureData(bmpHeader(8000, 8000));
    EXPECT_FALSE(huge.ok());
    EXPECT_TRUE(huge.image.isNull());
    EXPECT_NE(huge.error.find("8000 x 8000"), std::string::npos) << huge.error;
    EXPECT_NE(huge.error.find("limit"), std::string::npos) << huge.error;
    EXPECT_LT(testsupport::residentPeakBytes(), testsupport::residentBound(300LL * 1024 * 1024));

    // The decoder may hand back another pixel format, so the result is converted to the source's
    // format before the two are compared.
    QImage small(7, 5, QImage::Format_ARGB32);
    small.fill(QColor(200, 20, 40, 255));
    const platform::DecodedPicture read = platform::decodePictureData(png(small));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.convertToFormat(QImage::Format_ARGB32), small);

    // Empty data, data of no known format, and a PNG cut inside its first chunk: the signature and
    // the IHDR chunk take 33 bytes, so 30 keep the declared size but lose part of the checksum.
    // Each must fail with an ordinary result.
    for (const QByteArray& bad : {QByteArray(), QByteArray("no picture at all"), png(small).left(30)})
        EXPECT_FALSE(platform::decodePictureData(bad).ok()) << bad.size();
}

TEST(PictureDecoder, DrawsAPdfAtItsShownSizeNeverAtItsDeclaredOne)
{
    // The first case takes its expected size from the screen of the machine that runs the test, so
    // an empty screen would make that expectation meaningless.
    const QSize screen = platform::pictureScreenBounds();
    ASSERT_FALSE(screen.isEmpty());
    struct Case {
        const char* name;
        QSize page;
        QSize asked;
        QSize expected;
    };
    // An asked size of {} is an invalid QSize and stands for a caller that names none; the page is
    // then fitted to the screen. A size that is given wins over both the page and the screen.
    const Case cases[] = {
        {"declared far past the screen", {14400, 14400}, {}, platform::fittedPictureSize({14400, 14400}, screen)},
        {"smaller than the screen", {100, 60}, {}, {100, 60}},
        {"at the size the caller shows it at", {14400, 14400}, {300, 200}, {300, 200}},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that one drawing's peak is not charged to the next. At its
        // declared size the large page would be 207 million pixels, over 800 MB at four bytes
        // each, far past the bound below.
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
    // The smaller of the two scales is used: 1920 / 4000 is 0.48 and 1080 / 1000 is 1.08, so both
    // sides are multiplied by 0.48.
    EXPECT_EQ(platform::fittedPictureSize({4000, 1000}, {1920, 1080}), QSize(1920, 480));
    // Both scales are above 1 here (3 and 2.25), so the size stays as it is.
    EXPECT_EQ(platform::fittedPictureSize({640, 480}, {1920, 1080}), QSize(640, 480));
    // A page without a size gives an empty result, not the bounds themselves.
    EXPECT_TRUE(platform::fittedPictureSize({}, {1920, 1080}).isEmpty());
}

TEST(PictureDecoder, ReadsRegularFilesOnly)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("picture.png");
    // A blocking open of a FIFO for reading waits until somebody opens it for writing. Nobody does
    // here, so a decoder that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const platform::DecodedPicture read = platform::decodePictureFile(fifo); // returns: no writer awaited
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("not a regular file"), std::string::npos) << read.error;
    EXPECT_FALSE(platform::decodePictureFile(dir.filePath("missing.png")).ok());
}

namespace {

// The format follows the colour's alpha: an opaque colour gives an image without an alpha channel
// and a translucent one an image with it. The PNG made from it differs in the same way, which the
// alpha checks below depend on.
QImage filled(int w, int h, QColor color)
{
    QImage image(w, h, color.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(PictureDecoder, OutsidePicturesCostTheProgramOnlyTheirPixels)
{
    // The sink is declared before the override that refers to it, so it is destroyed after it and
    // stays valid as long as it is installed.
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
    struct Case {
        const char* name;
        QByteArray data;
        int placed; // -1: either, as the readers' own limits decide
        const char* says;
    };
    // 60000 x 60000 is 3.6 billion pixels, more than a signed 32-bit product can hold, and
    // 0x90000000 is 2415919104, past int as a width alone. Both must end in a refusal and not wrap
    // round to a size that seems small.
    const Case cases[] = {
        // Its text chunks unpack to 70 MB, which the reader keeps as text: refused before a reader runs.
        {"PNG of ten 7 MB text chunks", testsupport::pngWithTextChunks(1, 1, 10), 0, "text chunks"},
        {"PNG declaring 60000 x 60000", testsupport::pngWithTextChunks(60000, 60000, 0), 0, "60000 x 60000"},
        {"PNG declaring more than int", testsupport::pngWithTextChunks(0x90000000u, 2, 0), 0, "picture refused: "},
        {"opaque PNG", png(filled(7, 5, QColor(10, 200, 30))), 1, nullptr},
        {"translucent PNG", png(filled(3, 4, QColor(10, 200, 30, 100))), 1, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a matching line can only come from this case's decoding.
        log.clear();
        // Growth is counted from this point, so it has to be created before the decoding it
        // measures.
        const testsupport::ResidentGrowth growth;
        QElapsedTimer clock;
        clock.start();
        const platform::DecodedPicture read = platform::decodePictureData(c.data);
        EXPECT_LT(clock.elapsed(), 2000 * platform::sanitizerSlowdown) << c.name;
        EXPECT_LT(growth.bytes(), testsupport::residentBound(100LL * 1024 * 1024)) << c.name;
        if (c.placed >= 0) {
            EXPECT_EQ(read.ok(), c.placed == 1) << c.name << ": " << read.error;
        }
        if (c.says) {
            // Refusals for cost or size are marked pastBound, which tells them apart from data
            // that simply cannot be read.
            EXPECT_TRUE(read.pastBound) << c.name;
            EXPECT_TRUE(log.contains(c.says)) << c.name << ": " << read.error;
        }
    }
    // What comes back is the picture, with or without its alpha.
    const platform::DecodedPicture opaque = platform::decodePictureData(png(filled(7, 5, QColor(10, 200, 30))));
    ASSERT_TRUE(opaque.ok());
    EXPECT_FALSE(opaque.image.hasAlphaChannel());
    EXPECT_EQ(opaque.image.convertToFormat(QImage::Format_RGB32), filled(7, 5, QColor(10, 200, 30)));
    const QImage translucent = filled(3, 4, QColor(10, 200, 30, 100));
    const platform::DecodedPicture alpha = platform::decodePictureData(png(translucent));
    ASSERT_TRUE(alpha.ok());
    EXPECT_TRUE(alpha.image.hasAlphaChannel());
    EXPECT_EQ(alpha.image.pixelColor(1, 1).alpha(), 100);
}

TEST(PictureDecoder, OneOperationSharesOneBudgetOfPixels)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
    const QByteArray picture = png(filled(30, 30, Qt::red)); // 900 pixels
    {
        // The pixels run out at the third picture: two take 1800 of the 2000, and the 200 left do
        // not cover another 900. Ten seconds are ample, so time is not what ends this budget.
        const platform::OutsideContentBudget budget(std::chrono::milliseconds(10000), 2000);
        EXPECT_TRUE(platform::decodePictureData(picture).ok());
        EXPECT_TRUE(platform::decodePictureData(picture).ok());
        const platform::DecodedPicture third = platform::decodePictureData(picture);
        EXPECT_FALSE(third.ok());
        EXPECT_TRUE(third.pastBound);
        EXPECT_TRUE(log.contains("the pixels for the pictures of this paste or drop are spent")) << third.error;
        {
            // Were the nested budget to count for itself, this decode would pass with fresh
            // pixels; that it fails shows that an inner scope cannot renew what the outer one has
            // spent.
            const platform::OutsideContentBudget inner; // ignored: the outer one holds
            EXPECT_FALSE(platform::decodePictureData(picture).ok());
        }
    }
    EXPECT_TRUE(platform::decodePictureData(picture).ok()); // a new operation, a new budget
    {
        // With no time at all the budget is spent from the start, so even the first picture is
        // refused, although its pixels would fit.
        const platform::OutsideContentBudget budget(std::chrono::milliseconds(0));
        EXPECT_TRUE(platform::OutsideContentBudget::timeIsSpent());
        const platform::DecodedPicture late = platform::decodePictureData(picture);
        EXPECT_FALSE(late.ok());
        // The log still holds the earlier refusal over pixels, but that line is worded
        // differently, so this match comes from the late picture.
        EXPECT_TRUE(log.contains("the time for the pictures of this paste or drop is spent")) << late.error;
    }
}

TEST(PictureDecoder, OutsideFilesAreJudgedBeforeTheyAreRead)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on disk before the test uses
    // the path.
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString small = write("small.png", png(filled(7, 5, Qt::blue)));
    const QString bomb = write("bomb.png", testsupport::pngWithTextChunks(1, 1, 50));
    const QString huge = write("huge.png", testsupport::pngWithTextChunks(60000, 60000, 0));
    const QString fifo = dir.filePath("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.png");
    // The name ends in .png but leads to a device whose data never ends: reading until the end
    // would not return.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString loop = dir.filePath("loop.png");
    // A link to itself cannot be resolved, so opening it fails with an error.
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    // 2 GB declared by its size alone: a GIF header, then a hole.
    const QString large = write("large.gif", QByteArray("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13));
    // Resizing extends the file without writing data, so on a file system with sparse files it
    // takes hardly any disk space. The size is 2147483648 bytes, one more than a signed 32-bit int
    // can hold.
    ASSERT_TRUE(QFile(large).resize(2LL * 1024 * 1024 * 1024));

    struct Case {
        const char* name;
        QString path;
        bool looksReadable; // told from the header while a drag hovers
        int decodes;        // -1: either, as the readers' own limits decide
        const char* says;   // the log line of the refusal
    };
    // The text chunk bomb looks readable because its header declares a harmless 1 x 1 and the
    // hover goes no further. Whether it then decodes is left open, but the limits on time and
    // memory apply to it as well.
    const Case cases[] = {
        {"small PNG", small, true, 1, nullptr},
        {"PNG of 50 text chunks", bomb, true, -1, nullptr},
        {"PNG declaring 60000 x 60000", huge, false, 0, "60000 x 60000"},
        {"FIFO", fifo, false, 0, "picture refused: "},
        {"link to /dev/zero", zero, false, 0, "picture refused: "},
        {"link to itself", loop, false, 0, "picture refused: "},
        {"2 GB GIF", large, false, 0, "larger than the limit of"},
    };
    for (const Case& c : cases) {
        log.clear();
        const testsupport::ResidentGrowth growth;
        QElapsedTimer clock;
        clock.start();
        // The hover check must answer from the header alone, hence a limit of 200 ms that is not
        // stretched for sanitizer builds. It also logs nothing, so the refusal looked for below
        // comes from decodePictureFile.
        EXPECT_EQ(platform::pictureFileLooksReadable(c.path), c.looksReadable) << c.name;
        EXPECT_LT(clock.elapsed(), 200) << c.name << ": the hover decoded";
        EXPECT_TRUE(log.lines().empty()) << c.name;
        const platform::DecodedPicture read = platform::decodePictureFile(c.path);
        // The clock has run since before the hover check, so this limit covers both calls.
        EXPECT_LT(clock.elapsed(), 2000 * platform::sanitizerSlowdown) << c.name;
        EXPECT_LT(growth.bytes(), testsupport::residentBound(100LL * 1024 * 1024)) << c.name;
        if (c.decodes >= 0) {
            EXPECT_EQ(read.ok(), c.decodes == 1) << c.name << ": " << read.error;
        }
        if (c.says) {
            EXPECT_TRUE(log.contains(c.says)) << c.name << ": " << read.error;
        }
    }
}
