// Button cells draw the yellow rounded mark on their outline only while on.
#include "annotation/app/UWButtonCell.h"

#include <QImage>

#include <gtest/gtest.h>

using quillray::UWButtonCell;

namespace {

QImage rendered(UWButtonCell& cell)
{
    QImage image(cell.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    cell.render(&image);
    return image;
}

bool isYellow(const QColor& c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 80;
}

int yellowPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isYellow(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

} // namespace

TEST(UWButtonCell, OnStateDrawsTheRoundedMarkInsideTheFrame)
{
    UWButtonCell cell;
    cell.setBordered(false);
    cell.resize(40, 40);
    cell.setChecked(false);
    EXPECT_EQ(yellowPixels(rendered(cell)), 0);

    cell.setChecked(true);
    const QImage on = rendered(cell);
    EXPECT_GT(yellowPixels(on), 60);
    // The outline: 3 in from each edge, in the middle of the sides.
    EXPECT_TRUE(isYellow(on.pixelColor(3, 20)));
    EXPECT_TRUE(isYellow(on.pixelColor(36, 20)));
    EXPECT_TRUE(isYellow(on.pixelColor(20, 3)));
    EXPECT_TRUE(isYellow(on.pixelColor(20, 36)));
    // Not the inside, not the outer edge, not the rounded-off corner.
    EXPECT_FALSE(isYellow(on.pixelColor(20, 20)));
    EXPECT_FALSE(isYellow(on.pixelColor(0, 20)));
    EXPECT_FALSE(isYellow(on.pixelColor(3, 3)));
}

TEST(UWButtonCell, OffStateDrawsAsAPlainCell)
{
    UWButtonCell plain;
    UWButtonCell marked;
    for (UWButtonCell* cell : {&plain, &marked}) {
        cell->resize(40, 40);
        cell->setText("10");
    }
    marked.setChecked(true);
    marked.setChecked(false);
    EXPECT_EQ(rendered(plain), rendered(marked));
}
