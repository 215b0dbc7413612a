// Reading the program's own pictures: by their suffix, without asking every image plugin.
#include "platform/desktop/PictureFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Image plugins mapped into this process so far.
int imagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/") && line.contains(" r-xp "))
            ++count;
    return count;
}

} // namespace

TEST(PictureFile, ReadsByTheSuffixWithoutLoadingImagePluginsAndByContentWhenTheSuffixLies)
{
    QTemporaryDir dir;
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    const QString png = dir.filePath(QStringLiteral("button.png"));
    ASSERT_TRUE(picture.save(png, "PNG"));

    const int before = imagePluginsLoaded();
    const QImage read = platform::readPictureFile(png.toStdString());
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_EQ(imagePluginsLoaded(), before);

    // A PNG named as a BMP is still read, by its content.
    const QString misnamed = dir.filePath(QStringLiteral("button.bmp"));
    ASSERT_TRUE(QFile::copy(png, misnamed));
    EXPECT_EQ(platform::readPictureFile(misnamed.toStdString()).convertToFormat(QImage::Format_ARGB32), picture);

    EXPECT_TRUE(platform::readPictureFile("").isNull());
    EXPECT_TRUE(platform::readPictureFile(dir.filePath(QStringLiteral("missing.png")).toStdString()).isNull());
}
