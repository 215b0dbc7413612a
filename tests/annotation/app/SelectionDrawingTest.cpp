// How the program's editor draws a selected shape: the box handles and the outline of the
// selection box, the same for every shape of a frame.
#include "tests/annotation/app/Quillray3AppDelegateFixture.h"

#include "annotation/model/ZQShapeGraphic.h"

#include <QImage>

namespace apptest {
namespace {

class SelectionDrawingTest : public Quillray3AppDelegateFixture {
protected:
    const QRect area{100, 100, 300, 220};

    QImage render() { return editor().grab(area).toImage().convertToFormat(QImage::Format_ARGB32); }

    std::shared_ptr<quillray::ZQGraphic> shapeOfStyle(int shapeStyle)
    {
        auto shape = quillray::ZQGraphic::create<quillray::ZQShapeGraphic>(platform::Rect{150, 150, 200, 120});
        shape->setShapeStyle(shapeStyle);
        shape->setStrokeWidth(4);
        shape->setStrokeColor(platform::Color::red());
        return shape;
    }

    // The pixels of the shape's own drawing, unselected.
    QImage strokePixels(int shapeStyle)
    {
        const QImage empty = render();
        auto shape = shapeOfStyle(shapeStyle);
        editor().canvas()->contentGraphic()->addSubgraphic(shape);
        const QImage drawn = render();
        editor().canvas()->contentGraphic()->removeSubgraphic(shape.get());
        return difference(empty, drawn);
    }

    static QImage difference(const QImage& before, const QImage& after)
    {
        QImage added(before.size(), QImage::Format_ARGB32);
        added.fill(Qt::transparent);
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    added.setPixel(x, y, after.pixel(x, y) | 0xff000000u);
        return added;
    }

    // The pixels the selection adds to the drawing of a shape of the style on the frame.
    QImage selectionPixels(int shapeStyle)
    {
        auto shape = shapeOfStyle(shapeStyle);
        editor().canvas()->contentGraphic()->addSubgraphic(shape);
        const QImage plain = render();
        editor().selectGraphicNoExtend(shape.get());
        const QImage selected = render();
        editor().unselectAllGraphics();
        editor().canvas()->contentGraphic()->removeSubgraphic(shape.get());
        return difference(plain, selected);
    }
};

// Whether the image has a drawn pixel within `radius` of p.
bool drawnNear(const QImage& image, QPoint p, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q(p.x() + dx, p.y() + dy);
            if (image.rect().contains(q) && qAlpha(image.pixel(q)) != 0)
                return true;
        }
    return false;
}

TEST_F(SelectionDrawingTest, AnEllipsesSelectionShowsOnlyWhatARectanglesShows)
{
    const QImage rectangle = selectionPixels(0);
    const QImage ellipse = selectionPixels(1);
    // Where the ellipse itself is drawn (its stroke carries the white highlight core).
    const QImage ellipseStroke = strokePixels(1);
    int drawn = 0;
    int stray = 0;
    for (int y = 0; y < ellipse.height(); ++y)
        for (int x = 0; x < ellipse.width(); ++x) {
            if (qAlpha(ellipse.pixel(x, y)) == 0)
                continue;
            ++drawn;
            const QPoint p(x, y);
            // Handles and outline: what the rectangle's selection has at or next to the place.
            if (!drawnNear(ellipseStroke, p, 1) && !drawnNear(rectangle, p, 1))
                ++stray;
        }
    EXPECT_GT(drawn, 100) << "no selection drawn";
    EXPECT_EQ(stray, 0) << "pixels outside the handles and the outline";
}

} // namespace
} // namespace apptest
