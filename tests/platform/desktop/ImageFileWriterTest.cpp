// Picture files: every type the program saves round-trips a picture (decoded by Qt, by our
// JPEG 2000 reader and, where installed, by ImageMagick as an independent check), the GIF
// palette, atomic writes that never leave a broken file, and bad input to the reader.
#include "platform/desktop/GifEncoder.h"
#include "platform/desktop/ImageFileWriter.h"
#include "platform/desktop/Jpeg2000Codec.h"
#include "platform/desktop/PdfPageRenderer.h"
#include "platform/foundation/Services.h"
#include "platform/testing/FakeImageFileWriter.h"
#include "platform/testing/QueuedMainThread.h"
#include "tests/support/QuarterDrawing.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnendingFiles.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using platform::ImageFileType;

// The default size is the one ImageMagick is expected to report below, and the drawing has five
// colours, few enough for a GIF to keep exactly.
QImage drawing(int width = 64, int height = 48) { return testsupport::quarterDrawing(width, height); }

// Mean absolute difference per channel.
double meanDifference(const QImage& a, const QImage& b)
{
    // One common format makes the channels comparable and leaves alpha out. Both pictures must
    // have the same size and not be empty: the loops follow the first one's size, and the sum is
    // divided by its pixels.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels for each pixel: if red alone is off by 3 everywhere, the result is 1.0.
    return sum / (3.0 * x.width() * x.height());
}

// A large picture file read back by the same helper as the program reads with, given time past
// the interface thread's bound: a debug build on a busy machine decodes a 1600 x 1200 JPEG 2000
// slower than that, and what is checked here is the file, not the time.
platform::DecodedImage readLargePicture(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {{}, "cannot open " + path};
    platform::PictureHelperRequest request;
    // The pixels are wanted as stored, without any turning that the file's orientation data might
    // ask for.
    request.autoTransform = false;
    request.limits.time = std::chrono::milliseconds(60000);
    platform::DecodedPicture decoded = platform::decodePictureInHelper(file.readAll(), request);
    // Picture and error are both passed on, so a failed decode reaches the caller with its reason.
    return {std::move(decoded.image), std::move(decoded.error)};
}

bool haveImageMagick() { return !QStandardPaths::findExecutable("identify").isEmpty(); }

// ImageMagick's "<format> <width>x<height>" for a file.
std::string identify(const std::string& path)
{
    QProcess process;
    process.start("identify", {"-format", "%m %wx%h", QString::fromStdString(path)});
    // A failure comes back as text, so the comparison in the test fails and prints what
    // ImageMagick said.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "identify failed: " + process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().trimmed().toStdString();
}

// The file converted to PNG by ImageMagick and read by Qt.
QImage decodedByImageMagick(const std::string& path, const std::string& scratch)
{
    QProcess process;
    // The png: prefix fixes the output format whatever the scratch file is called. A null image
    // stands for failure, and callers must check for it.
    process.start("convert", {QString::fromStdString(path), QString::fromStdString("png:" + scratch)});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QImage(QString::fromStdString(scratch));
}

} // namespace

TEST(ImageFileWriter, TypesAreNumberedAsTheFormatChooserLists)
{
    // The index is also the number that write() takes, so changing this order would save pictures
    // in another format than the one chosen.
    const char* expected[] = {"tiff", "bmp", "gif", "jpg", "png", "jp2"};
    for (int index = 0; index < platform::imageFileTypeCount; ++index) {
        const auto type = platform::imageFileTypeFromIndex(index);
        ASSERT_TRUE(type.has_value()) << index;
        EXPECT_EQ(static_cast<int>(*type), index);
        EXPECT_EQ(platform::imageFileExtension(*type), expected[index]);
    }
    // -1 and 6 are the nearest values outside the valid range of 0 to 5.
    for (const int bad : {-1, 6, 100})
        EXPECT_FALSE(platform::imageFileTypeFromIndex(bad).has_value()) << bad;
}

TEST(ImageFileWriter, EveryTypeRoundTripsThePicture)
{
    struct Case {
        int index;
        const char* magickName;
        bool lossless;
    };
    // GIF counts as lossless here only because the drawing has fewer than 256 colours. BMP3 is
    // ImageMagick's name for the Windows 3 form of BMP.
    const Case cases[] = {{0, "TIFF", true}, {1, "BMP3", true}, {2, "GIF", true},
                          {3, "JPEG", false}, {4, "PNG", true}, {5, "JP2", true}};
    testsupport::TempDir dir;
    platform::QtImageFileWriter writer;
    const QImage picture = drawing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magickName);
        const auto type = *platform::imageFileTypeFromIndex(c.index);
        const std::string path = dir.file("picture." + std::string(platform::imageFileExtension(type)));
        const platform::ImageWriteResult written = writer.write(picture, c.index, path);
        ASSERT_TRUE(written.ok()) << written.error;

        const platform::DecodedImage back = platform::readImageFile(path);
        ASSERT_TRUE(back.ok()) << back.error;
        ASSERT_EQ(back.image.size(), picture.size());
        // JPEG may differ by a mean of less than 6 in 255 for each channel; the others must come
        // back exactly.
        if (c.lossless)
            EXPECT_EQ(meanDifference(back.image, picture), 0.0);
        else
            EXPECT_LT(meanDifference(back.image, picture), 6.0);

        // ImageMagick (in the package list) reads the file independently of Qt.
        ASSERT_TRUE(haveImageMagick()) << "ImageMagick's identify is missing: install the package imagemagick";
        EXPECT_EQ(identify(path), std::string(c.magickName) + " 64x48");
        const QImage independent = decodedByImageMagick(path, dir.file("check.png"));
        ASSERT_FALSE(independent.isNull());
        ASSERT_EQ(independent.size(), picture.size());
        // The lossless bound is nearly zero: 64 x 48 x 3 makes 9216 samples, so all the
        // differences together may come to 9 at most (9 / 9216 is just under 0.001).
        EXPECT_LT(meanDifference(independent, picture), c.lossless ? 0.001 : 6.0);
    }
}

TEST(ImageFileWriter, GifOfManyColoursKeepsAtMost256CloseToTheOriginal)
{
    // Red is x and green is 2y, so no two pixels share a colour: 256 x 128 gives 32768 colours
    // that have to be reduced.
    QImage gradient(256, 128, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x, y * 2, (x + y) % 256));
    const platform::gif::IndexedImage indexed = platform::gif::quantize(gradient);
    EXPECT_LE(indexed.palette.size(), 256u);
    EXPECT_GE(indexed.palette.size(), 200u); // the colour space is well covered
    // One palette index for each pixel, without padding at the row ends.
    ASSERT_EQ(indexed.indices.size(), 256u * 128u);

    const platform::EncodedImage encoded = platform::gif::encode(gradient);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    QImage back;
    // Qt's own GIF reader decodes the result, so the encoder is not checked against itself.
    ASSERT_TRUE(back.loadFromData(encoded.data, "GIF"));
    ASSERT_EQ(back.size(), gradient.size());
    EXPECT_LT(meanDifference(back, gradient), 6.0);

    // Few colours: exactly those, whatever the order they appear in.
    const platform::gif::IndexedImage exact = platform::gif::quantize(drawing());
    // No reduction is needed for so few colours, so the palette must not be padded or merged.
    EXPECT_EQ(exact.palette.size(), 5u);
}

TEST(ImageFileWriter, Jpeg2000KeepsAlphaAndOddSizes)
{
    // A single pixel, a narrow column and a wide strip with odd sides, to exercise sizes that do
    // not divide evenly.
    for (const QSize size : {QSize(1, 1), QSize(3, 97), QSize(333, 17)}) {
        QImage picture(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgba(x % 256, y % 256, 77, (x * 7 + y) % 256));
        const platform::EncodedImage encoded = platform::jpeg2000::encode(picture);
        ASSERT_TRUE(encoded.ok()) << encoded.error;
        const platform::DecodedImage back = platform::decodeImage(encoded.data);
        ASSERT_TRUE(back.ok()) << back.error;
        ASSERT_EQ(back.image.size(), size);
        // Converted first, because images in different formats do not compare equal in the way
        // wanted here. After that every pixel must match exactly.
        EXPECT_EQ(back.image.convertToFormat(QImage::Format_ARGB32), picture) << size.width();
    }
}

TEST(ImageFileWriter, FailuresAreErrorsAndLeaveTheOldFile)
{
    testsupport::TempDir dir;
    platform::QtImageFileWriter writer;
    const std::string path = dir.file("kept.png");
    // These bytes are no picture, so the file can load as an image at the end only if it really
    // was replaced.
    testsupport::writeFile(path, "old contents");

    for (const int bad : {-1, 6}) {
        const auto result = writer.write(drawing(), bad, path);
        EXPECT_FALSE(result.ok()) << bad;
        EXPECT_NE(result.error.find("unknown picture file type"), std::string::npos) << result.error;
    }
    // Type 4 is valid, so here the null picture is what causes the refusal. The file must still
    // hold its old bytes after this and after the bad types.
    EXPECT_FALSE(writer.write(QImage(), 4, path).ok());
    EXPECT_EQ(testsupport::readFile(path), "old contents");

    const auto missingFolder = writer.write(drawing(), 4, dir.file("no/such/folder/x.png"));
    EXPECT_FALSE(missingFolder.ok());
    EXPECT_NE(missingFolder.error.find("cannot write"), std::string::npos) << missingFolder.error;
    EXPECT_FALSE(writer.write(drawing(), 4, "").ok());

    // A successful write replaces the file as a whole, leaving no temporary beside it.
    ASSERT_TRUE(writer.write(drawing(), 4, path).ok());
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
    // One file in the folder also shows that the failed attempts left nothing visible behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);
}

TEST(ImageFileWriter, ReaderRefusesBadInputWithoutCrashing)
{
    const platform::EncodedImage valid = platform::jpeg2000::encode(drawing());
    ASSERT_TRUE(valid.ok());
    // A JP2 file opens with a 12-byte signature box. Junk placed after it is still recognised as
    // JPEG 2000, so the reader itself has to reject it rather than the format check.
    const QByteArray jp2Signature = valid.data.left(12);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a picture at all"),
        valid.data.left(valid.data.size() / 2),               // truncated
        jp2Signature + QByteArray(200, '\x5a'),               // signature, then junk
        QByteArray::fromHex("ff4fff51") + QByteArray(64, '\xff'), // codestream start, then junk
    };
    for (const QByteArray& bytes : cases) {
        // A refusal has to be complete: not ok, no partly decoded picture, and a message to show.
        const platform::DecodedImage decoded = platform::decodeImage(bytes);
        EXPECT_FALSE(decoded.ok()) << bytes.size();
        EXPECT_TRUE(decoded.image.isNull());
        EXPECT_FALSE(decoded.error.empty());
    }
    const auto missing = platform::readImageFile("/nonexistent/picture.png");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("cannot open"), std::string::npos) << missing.error;
}

TEST(ImageFileWriter, PicturesAreReadOnlyFromRegularFiles)
{
    // Reading a FIFO to its end can wait forever, so the kind of file has to be settled before any
    // contents are read.
    testsupport::UnendingFiles files;
    for (const std::string& path : {files.fifo(), files.zeroLink(), files.folder()}) {
        SCOPED_TRACE(path);
        const auto read = platform::readImageFile(path);
        EXPECT_FALSE(read.ok());
        EXPECT_NE(read.error.find("not a regular file"), std::string::npos) << read.error;
    }
}

TEST(ImageFileWriter, BackgroundWriteReportsOnTheMainThread)
{
    // This stands in for the main thread and holds what is posted to it until runPending(), so the
    // test decides when the callbacks run.
    platform::testing::QueuedMainThread mainThread;
    platform::Services::Override<platform::MainThread> useMainThread(mainThread);
    testsupport::TempDir dir;
    const std::string good = dir.file("later.jp2");
    std::vector<platform::ImageWriteResult> results;
    {
        // The writer is gone before the callbacks run, so a report must not depend on the writer
        // that started it.
        platform::QtImageFileWriter writer;
        writer.writeInBackground(drawing(640, 480), 5, good,
                                 [&](const platform::ImageWriteResult& r) { results.push_back(r); });
        // Type 9 does not exist. Even this error is queued like a finished write instead of being
        // reported during the call, which is why two reports are awaited.
        writer.writeInBackground(drawing(), 9, dir.file("bad"),
                                 [&](const platform::ImageWriteResult& r) { results.push_back(r); });
        // Encoding the picture takes seconds under a sanitizer on a busy machine.
        ASSERT_TRUE(mainThread.waitForPending(2, std::chrono::seconds(60)));
        EXPECT_TRUE(results.empty()); // nothing is reported off the main thread
    }
    mainThread.runPending();
    ASSERT_EQ(results.size(), 2u);
    // The two writes may finish in either order, so successes are counted instead of expecting one
    // at a fixed position.
    const int okCount = (results[0].ok() ? 1 : 0) + (results[1].ok() ? 1 : 0);
    EXPECT_EQ(okCount, 1);
    EXPECT_EQ(platform::readImageFile(good).image.size(), QSize(640, 480));
}

TEST(ImageFileWriter, QuittingDuringBackgroundWritesFinishesThemFirst)
{
    // What happens at exit cannot be tested inside the test process itself, so a separate program
    // starts the writes and quits. Its output is forwarded to show up with the test's own.
    testsupport::TempDir dir;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(IMAGE_WRITE_AT_EXIT), {QString::fromStdString(dir.path())});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(program.exitCode(), 0);
    // This has to be the same drawing at the same size as the program writes, since the files are
    // compared with it.
    const QImage picture = drawing(1600, 1200);
    for (int index = 0; index < platform::imageFileTypeCount; ++index) {
        const auto type = *platform::imageFileTypeFromIndex(index);
        const std::string path = dir.file("picture." + std::string(platform::imageFileExtension(type)));
        SCOPED_TRACE(path);
        const platform::DecodedImage back = readLargePicture(path);
        ASSERT_TRUE(back.ok()) << back.error;
        ASSERT_EQ(back.image.size(), picture.size());
        // JPEG alone gets the wide tolerance; the other five types must come back practically
        // unchanged.
        EXPECT_LT(meanDifference(back.image, picture), type == ImageFileType::Jpeg ? 6.0 : 0.001);
    }
    // Only the six pictures: no temporary file is left behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

TEST(ImageFileWriter, FakeRecordsAndFailsOnRequest)
{
    testsupport::TempDir dir;
    platform::testing::FakeImageFileWriter writer;
    // Without a failure set, the fake really writes the file, which the last check loads as a
    // picture.
    ASSERT_TRUE(writer.write(drawing(), 4, dir.file("a.png")).ok());
    writer.setFailure("disk full");
    bool called = false;
    // The fake calls back before writeInBackground returns, so the flag can be checked at once
    // without waiting or running a queue.
    writer.writeInBackground(drawing(), 1, dir.file("b.bmp"), [&](const platform::ImageWriteResult& r) {
        called = true;
        EXPECT_EQ(r.error, "disk full");
    });
    EXPECT_TRUE(called);
    // The failed write is recorded along with the good one, but it creates no file.
    ASSERT_EQ(writer.writes().size(), 2u);
    EXPECT_EQ(writer.writes()[1].typeIndex, 1);
    EXPECT_TRUE(writer.writes()[1].background);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("b.bmp"))));
    EXPECT_FALSE(QImage(QString::fromStdString(dir.file("a.png"))).isNull());
}
