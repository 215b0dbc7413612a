// The view paints from an image of the page and draws a growing stroke from an image of its
// own: what it shows must be what drawing the page afresh shows.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQFreehandCreationTool.h"

#include "tests/annotation/editor/EditorTestSupport.h"
#include "tests/annotation/editor/PenTestSupport.h"

#include "annotation/model/ZQPenGraphic.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillray;
using platform::makeRect;
using platform::Point;

namespace {

std::shared_ptr<ZQPenGraphic> wave(editortest::TestPage& p, float x, float y, float width,
                                   platform::Color color, bool layer)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
    pen->setStrokeWidth(width);
    pen->setStrokeColor(color);
    platform::BezierPath path;
    path.moveTo({x, y});
    for (int k = 1; k <= 30; ++k)
        path.lineTo({x + 4.0f * float(k), y + 12.0f * std::sin(float(k) * 0.4f)});
    pen->updateWithPath(path);
    pen->setWantsLayer(layer);
    p.page->contentGraphic()->addSubgraphic(pen);
    p.settle();
    return pen;
}

// What the view shows, painted through its paint event.
QImage shown(ZQCanvasView& view, const QRegion& region = QRegion())
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QPoint at = region.isEmpty() ? QPoint() : region.boundingRect().topLeft();
    view.render(&image, at, region, QWidget::DrawChildren);
    return image;
}

// The page drawn afresh by a new editor of the same size, scale and options.
QImage fresh(editortest::TestPage& p, QSize size, float scale, bool antialias = true)
{
    ZQCanvasEditor editor;
    editor.resize(size);
    editor.setCanvas(p.page);
    editor.setScale(scale);
    editor.setShouldAntialias(antialias);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    editor.drawRect(painter, editor.bounds());
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

struct PaintFixture : ::testing::Test {
    editortest::TestPage p{{240, 160}};
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
};

} // namespace

TEST_F(PaintFixture, AnExposedViewShowsWhatAFreshDrawingShows)
{
    auto a = wave(p, 10, 40, 3, platform::Color::red(), true);
    auto b = wave(p, 30, 90, 8, platform::Color::blue().withAlpha(0.5f), false);
    EXPECT_EQ(differingPixels(shown(*editor), fresh(p, editor->size(), 1)), 0);

    // Changes repaint only what they mark; the rest comes from the image.
    b->setFrameOrigin(Point{b->frame().origin.x + 15, b->frame().origin.y - 10});
    auto c = wave(p, 60, 20, 5, platform::Color::green(), true);
    p.page->contentGraphic()->removeSubgraphic(a.get());
    p.settle();
    shown(*editor, QRegion(10, 10, 40, 40)); // a part painted first, the rest still marked
    EXPECT_EQ(differingPixels(shown(*editor), fresh(p, editor->size(), 1)), 0);
    // Unchanged: the same again.
    EXPECT_EQ(differingPixels(shown(*editor), fresh(p, editor->size(), 1)), 0);

    // A zoom, and a view of another size.
    editor->setScale(1.5f);
    EXPECT_EQ(differingPixels(shown(*editor), fresh(p, editor->size(), 1.5f)), 0);
    editor->setScale(1);
    editor->resize(300, 200);
    EXPECT_EQ(differingPixels(shown(*editor), fresh(p, editor->size(), 1)), 0);
}

namespace {

// Keeps what the view shows while the stroke still grows: when only the release is left.
class WatchingSource : public ZQScriptedEventSource {
public:
    explicit WatchingSource(ZQCanvasView& view)
        : view_(view)
    {
    }
    std::optional<ZQEvent> nextEventMatchingMask(std::uint32_t mask) override
    {
        if (remaining().size() == 1 && remaining().front().type == ZQEventType::LeftMouseUp)
            whileGrowing = shown(view_);
        return ZQScriptedEventSource::nextEventMatchingMask(mask);
    }
    QImage whileGrowing;

private:
    ZQCanvasView& view_;
};

} // namespace

TEST_F(PaintFixture, AGrowingStrokeShowsThePixelsOfTheWholeStrokeAndIsDrawnWholeAtTheEnd)
{
    struct Case {
        const char* name;
        platform::Color color;
        float width;
    };
    const Case cases[] = {
        {"opaque", platform::Color::red(), 4},
        {"translucent, wide (pieces overlap)", platform::Color::blue().withAlpha(0.5f), 14},
    };
    wave(p, 10, 60, 6, platform::Color::green(), true); // the stroke crosses it
    for (const Case& c : cases) {
        editortest::PenDelegate delegate;
        delegate.prototype->setStrokeColor(c.color);
        delegate.prototype->setStrokeWidth(c.width);
        ZQFreehandCreationTool tool;
        tool.setDelegate(&delegate);
        auto source = std::make_shared<WatchingSource>(*editor);
        for (int k = 1; k <= 40; ++k)
            source->drag(20 + 5.0 * k, 80 + 30 * std::sin(k * 0.3));
        source->up(20 + 5.0 * 40, 80 + 30 * std::sin(40 * 0.3));
        tool.setEventSource(source);
        const QImage before = shown(*editor);
        editor->mouseDownEventSourceTool(editortest::press(20, 80), source.get(),
                                         std::shared_ptr<ZQCanvasEditorTool>(&tool, [](ZQCanvasEditorTool*) {}));
        ZQGraphic* g = delegate.created.empty() ? nullptr : delegate.created.back();
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(editor->growingStroke(), nullptr) << c.name;

        // While it grew: the page as it was with the whole outline stroked once over it, under
        // the tool's setting (no antialiasing).
        QImage whole = before;
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing, false);
            platform::BezierPath attributes;
            attributes.setLineWidth(c.width);
            attributes.setLineCapStyle(platform::LineCapStyle::Round);
            attributes.setLineJoinStyle(platform::LineJoinStyle::Round);
            const auto outline = dynamic_cast<ZQPathGraphic*>(g)->path();
            ASSERT_TRUE(outline) << c.name;
            const auto canvasOutline = g->convertPathToGraphic(*outline, nullptr);
            ASSERT_TRUE(canvasOutline) << c.name;
            painter.strokePath(canvasOutline->toQPainterPath(), attributes.strokePen(c.color.toQColor()));
        }
        // The stroker rounds a cap and a join to slightly different polygons: a pixel may
        // differ only on the edge of the stroke, showing the page or the stroke.
        int covered = 0;
        const QImage& shownWhileGrowing = source->whileGrowing;
        ASSERT_EQ(shownWhileGrowing.size(), whole.size()) << c.name;
        for (int y = 1; y + 1 < whole.height(); ++y)
            for (int x = 1; x + 1 < whole.width(); ++x) {
                covered += whole.pixel(x, y) != before.pixel(x, y);
                const QRgb got = shownWhileGrowing.pixel(x, y);
                if (got == whole.pixel(x, y))
                    continue;
                bool inside = false, outside = false, likeANeighbour = got == before.pixel(x, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const bool in = whole.pixel(x + dx, y + dy) != before.pixel(x + dx, y + dy);
                        (in ? inside : outside) = true;
                        likeANeighbour = likeANeighbour || (in && got == whole.pixel(x + dx, y + dy));
                    }
                EXPECT_TRUE(likeANeighbour && inside && outside)
                    << c.name << ": " << x << "," << y;
            }
        EXPECT_GT(covered, 100) << c.name;
        EXPECT_LE(differingPixels(shownWhileGrowing, whole), covered / 200) << c.name;

        // After the release the view shows the finished page as drawn afresh.
        EXPECT_EQ(differingPixels(shown(*editor), fresh(p, editor->size(), 1)), 0) << c.name;
    }
}

TEST_F(PaintFixture, OnlyAPlainSolidStrokeGrowsApart)
{
    auto plain = wave(p, 10, 40, 3, platform::Color::red(), false);
    EXPECT_TRUE(editor->beginGrowingStroke(*plain));
    EXPECT_EQ(editor->growingStroke(), plain.get());
    editor->endGrowingStroke();
    EXPECT_EQ(editor->growingStroke(), nullptr);

    auto dashed = wave(p, 10, 40, 3, platform::Color::red(), false);
    dashed->setDashLineStyle({2, 1});
    auto faint = wave(p, 10, 40, 3, platform::Color::red(), false);
    faint->setOpacity(0.5f);
    auto arrow = wave(p, 10, 40, 3, platform::Color::red(), false);
    arrow->setHeadStyle(ZQPathGraphic::EndingArrow);
    for (ZQGraphic* g : {static_cast<ZQGraphic*>(dashed.get()), static_cast<ZQGraphic*>(faint.get()),
                         static_cast<ZQGraphic*>(arrow.get())})
        EXPECT_FALSE(editor->beginGrowingStroke(*g));
    ZQGraphic box;
    EXPECT_FALSE(editor->beginGrowingStroke(box));
}
