// The view paints from an image of the page and draws a growing stroke from an image of its
// own: what it shows must be what drawing the page afresh shows.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQFreehandCreationTool.h"

#include "tests/annotation/editor/EditorTestSupport.h"
#include "tests/annotation/editor/PenTestSupport.h"

#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/testing/FakePasteboard.h"

#include "tests/support/ResidentPeak.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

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

// A pen that counts how often its content is drawn.
class CountedPen : public ZQPenGraphic {
public:
    void draw(QPainter& painter, const platform::Rect& rect) override
    {
        ++draws;
        ZQPenGraphic::draw(painter, rect);
    }
    int draws = 0;
};

std::shared_ptr<CountedPen> countedWave(editortest::TestPage& p, float x, float y)
{
    auto pen = ZQGraphic::create<CountedPen>(makeRect(0, 0, 10, 10));
    pen->setStrokeWidth(4);
    pen->setStrokeColor(platform::Color::magenta());
    platform::BezierPath path;
    path.moveTo({x, y});
    for (int k = 1; k <= 20; ++k)
        path.lineTo({x + 4.0f * float(k), y + 10.0f * std::sin(float(k) * 0.5f)});
    pen->updateWithPath(path);
    p.page->contentGraphic()->addSubgraphic(pen);
    p.settle();
    return pen;
}

// What the view shows, painted through its paint event over the given colour.
QImage shown(ZQCanvasView& view, const QRegion& region = QRegion(), QColor under = Qt::transparent)
{
    const qreal ratio = view.devicePixelRatioF();
    QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(under);
    const QPoint at = region.isEmpty() ? QPoint() : region.boundingRect().topLeft();
    view.render(&image, at, region, QWidget::DrawChildren);
    return image;
}

// What the view shows once a zoom's stretched picture has been drawn anew from the event loop.
QImage shownOnceDrawnAnew(ZQCanvasView& view)
{
    shown(view);
    EXPECT_TRUE(testsupport::waitFor([&] { return !view.showsStretchedPage(); }));
    return shown(view);
}

// Views with the options a test chose.
using Configure = std::function<void(ZQCanvasEditor&)>;

// An editor that paints at twice the device pixels.
class DoubleRatioEditor : public ZQCanvasEditor {
protected:
    int metric(PaintDeviceMetric m) const override
    {
        if (m == PdmDevicePixelRatio)
            return 2;
        if (m == PdmDevicePixelRatioScaled)
            return int(2 * QPaintDevice::devicePixelRatioFScale());
        return ZQCanvasEditor::metric(m);
    }
};

// The page drawn afresh by a new editor of the same size, scale and options.
// An editor that draws every drawRect afresh, as onto a PDF: the reference for the page's image.
template <class Editor>
class AfreshEditor : public Editor {
protected:
    bool drawsFromBacking(const QPainter&, const QRect&) const override { return false; }
};

QImage fresh(editortest::TestPage& p, QSize size, float scale, bool antialias = true,
             const Configure& configure = {}, qreal ratio = 1)
{
    AfreshEditor<DoubleRatioEditor> doubled;
    AfreshEditor<ZQCanvasEditor> plain;
    ZQCanvasEditor& editor = ratio == 2 ? static_cast<ZQCanvasEditor&>(doubled) : plain;
    editor.resize(size);
    editor.setCanvas(p.page);
    editor.setScale(scale);
    editor.setShouldAntialias(antialias);
    if (configure)
        configure(editor);
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    editor.drawRect(painter, editor.bounds());
    return image;
}

// Pixels that differ by more than the tolerance in a channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance = 0)
{
    if (a.size() != b.size())
        return -1;
    const auto near = [tolerance](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= tolerance && std::abs(qGreen(p) - qGreen(q)) <= tolerance
            && std::abs(qBlue(p) - qBlue(q)) <= tolerance && std::abs(qAlpha(p) - qAlpha(q)) <= tolerance;
    };
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += !near(a.pixel(x, y), b.pixel(x, y));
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
    EXPECT_EQ(differingPixels(shownOnceDrawnAnew(*editor), fresh(p, editor->size(), 1.5f)), 0);
    editor->setScale(1);
    editor->resize(300, 200);
    EXPECT_EQ(differingPixels(shown(*editor), fresh(p, editor->size(), 1)), 0);
}

namespace {

// Keeps what the view shows while the stroke still grows (when only the release is left),
// and the most tiles the growing stroke's image held.
class WatchingSource : public ZQScriptedEventSource {
public:
    explicit WatchingSource(ZQCanvasView& view)
        : view_(view)
    {
    }
    std::optional<ZQEvent> nextEventMatchingMask(std::uint32_t mask) override
    {
        mostTiles = std::max(mostTiles, view_.growingStrokeTileCount());
        if (remaining().size() == 1 && remaining().front().type == ZQEventType::LeftMouseUp)
            whileGrowing = shown(view_);
        return ZQScriptedEventSource::nextEventMatchingMask(mask);
    }
    QImage whileGrowing;
    std::size_t mostTiles = 0;

private:
    ZQCanvasView& view_;
};

// Draws strokes with the pen from the start point, 200 to the right and waving by 30, and
// checks what the view shows while each grows and after it ended (within the tolerance). The
// most tiles the growing stroke held goes to mostTiles.
void checkGrowingStrokes(editortest::TestPage& p, ZQCanvasEditor& editor, QPointF start,
                         int tolerance, std::size_t& mostTiles)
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
    for (const Case& c : cases) {
        editortest::PenDelegate delegate;
        delegate.prototype->setStrokeColor(c.color);
        delegate.prototype->setStrokeWidth(c.width);
        ZQFreehandCreationTool tool;
        tool.setDelegate(&delegate);
        auto source = std::make_shared<WatchingSource>(editor);
        for (int k = 1; k <= 40; ++k)
            source->drag(start.x() + 5.0 * k, start.y() + 30 * std::sin(k * 0.3));
        source->up(start.x() + 5.0 * 40, start.y() + 30 * std::sin(40 * 0.3));
        tool.setEventSource(source);
        const QImage before = shown(editor);
        editor.mouseDownEventSourceTool(editortest::press(start.x(), start.y()), source.get(),
                                        std::shared_ptr<ZQCanvasEditorTool>(&tool, [](ZQCanvasEditorTool*) {}));
        ZQGraphic* g = delegate.created.empty() ? nullptr : delegate.created.back();
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(editor.growingStroke(), nullptr) << c.name;
        EXPECT_EQ(editor.growingStrokeTileCount(), 0u) << c.name << ": the image goes with the stroke";
        mostTiles = std::max(mostTiles, source->mostTiles);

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
        EXPECT_EQ(differingPixels(shown(editor), fresh(p, editor.size(), 1), tolerance), 0) << c.name;
    }
}

} // namespace

TEST_F(PaintFixture, AGrowingStrokeShowsThePixelsOfTheWholeStrokeAndIsDrawnWholeAtTheEnd)
{
    wave(p, 10, 60, 6, platform::Color::green(), true); // the stroke crosses it
    std::size_t mostTiles = 0;
    checkGrowingStrokes(p, *editor, QPointF(20, 80), 0, mostTiles);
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

namespace {

std::shared_ptr<ZQPenGraphic> line(editortest::TestPage& p, Point from, Point to, float width,
                                   platform::Color color)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
    pen->setStrokeWidth(width);
    pen->setStrokeColor(color);
    platform::BezierPath path;
    path.moveTo(from);
    path.lineTo(to);
    pen->updateWithPath(path);
    p.page->contentGraphic()->addSubgraphic(pen);
    p.settle();
    return pen;
}

// A page of 3 x 2 tiles of 256 pixels (the last row and column cut), shown as the overlay
// shows its page: no surround and no page colour. A graphic's layer drawn at a fraction of a
// pixel is sampled from another device origin in a tile than in a whole picture, which may
// move a channel by one.
struct TiledPaintFixture : ::testing::Test {
    static constexpr int tileTolerance = 1;
    editortest::TestPage p{{600, 400}};
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    const Configure overlay = [](ZQCanvasEditor& e) {
        e.setDrawsBackground(false);
        e.setDrawsCanvasBackground(false);
    };
    void expectShowsTheFreshPage(ZQCanvasEditor& view, const char* step, float scale = 1,
                                 qreal ratio = 1)
    {
        EXPECT_EQ(differingPixels(shownOnceDrawnAnew(view), fresh(p, view.size(), scale, true, overlay, ratio),
                                  tileTolerance),
                  0)
            << step;
    }
    void remove(const std::shared_ptr<ZQPenGraphic>& g)
    {
        p.page->contentGraphic()->removeSubgraphic(g.get());
        p.settle();
    }
};

} // namespace

TEST_F(TiledPaintFixture, TilesAreHeldOnlyWhereThePageShowsSomething)
{
    overlay(*editor);
    expectShowsTheFreshPage(*editor, "empty page");
    EXPECT_EQ(editor->pageTileCount(), 0u) << "an empty page holds no pixels";

    // A hairline on the edge between two rows of tiles, a stroke across the corner where four
    // tiles meet, and one alone in the far tile of the second row.
    auto edge = line(p, {20, 256}, {230, 256}, 1, platform::Color::red());
    auto corner = wave(p, 220, 250, 5, platform::Color::blue().withAlpha(0.5f), false);
    auto far = wave(p, 470, 330, 3, platform::Color::green(), true);
    expectShowsTheFreshPage(*editor, "strokes on tile edges");
    EXPECT_EQ(editor->pageTileCount(), 5u);

    // A removed stroke gives back the tile it alone showed in; a tile another stroke still
    // shows in stays.
    remove(far);
    expectShowsTheFreshPage(*editor, "the far stroke removed");
    EXPECT_EQ(editor->pageTileCount(), 4u);
    remove(edge);
    expectShowsTheFreshPage(*editor, "the hairline removed");
    EXPECT_EQ(editor->pageTileCount(), 4u);
    remove(corner);
    expectShowsTheFreshPage(*editor, "every stroke removed");
    EXPECT_EQ(editor->pageTileCount(), 0u);

    // A zoom and a new size make the image again.
    corner = wave(p, 220, 250, 5, platform::Color::blue(), false);
    editor->setScale(1.5f);
    expectShowsTheFreshPage(*editor, "zoomed", 1.5f);
    editor->setScale(1);
    editor->resize(700, 450);
    expectShowsTheFreshPage(*editor, "resized");
    EXPECT_EQ(editor->pageTileCount(), 1u) << "the centred page's stroke lies in one tile";
}

// The page's paints share what they work out from its graphics' places while nothing moves;
// a stroke moved, turned, widened or put in front between two paints is drawn where and as it
// is now, in every tile it crosses.
TEST_F(TiledPaintFixture, AGraphicMovedOrReorderedBetweenPaintsIsDrawnAsItIsNow)
{
    overlay(*editor);
    auto under = wave(p, 200, 240, 9, platform::Color::red(), true);
    auto over = wave(p, 210, 250, 9, platform::Color::blue(), true);
    auto far = wave(p, 420, 120, 5, platform::Color::green(), false);
    expectShowsTheFreshPage(*editor, "first paint");

    far->setFrameOrigin({230, 230});
    p.settle();
    expectShowsTheFreshPage(*editor, "a stroke moved across the tiles' corner");
    under->setStrokeWidth(16);
    p.settle();
    expectShowsTheFreshPage(*editor, "a stroke widened");
    p.page->contentGraphic()->moveSubgraphicToIndex(under.get(), 2);
    p.settle();
    expectShowsTheFreshPage(*editor, "the lowest stroke put in front");
    over->setAngle(30);
    p.settle();
    expectShowsTheFreshPage(*editor, "a stroke turned");
}

TEST_F(TiledPaintFixture, AtTwiceTheDevicePixelsTilesMeetOnWholePixels)
{
    DoubleRatioEditor doubled;
    doubled.resize(600, 400);
    doubled.setCanvas(p.page);
    overlay(doubled);
    ASSERT_EQ(doubled.devicePixelRatioF(), 2);
    wave(p, 100, 128, 3, platform::Color::red(), true);
    line(p, {128, 20}, {128, 300}, 1, platform::Color::blue());
    expectShowsTheFreshPage(doubled, "strokes across tiles of 128 points", 1, 2);
    EXPECT_GT(doubled.pageTileCount(), 0u);
    EXPECT_LT(doubled.pageTileCount(), 20u);
}

TEST(TiledPaint, AnOpaqueViewPaintsItsSurroundAndReplacesWhatIsUnderThePage)
{
    // The page in the middle of a larger view with its grey surround; the page itself has no
    // colour, so an opaque view leaves transparent pixels there, from a tile or where none is
    // (the second tile of the second row lies wholly in the page, and nothing is drawn there).
    editortest::TestPage p{{1000, 700}};
    auto editor = editortest::makeEditor(p);
    editor->resize(1100, 760);
    editor->setDrawsCanvasBackground(false);
    ASSERT_TRUE(editor->testAttribute(Qt::WA_OpaquePaintEvent));
    wave(p, 600, 500, 5, platform::Color::red(), false);
    const Configure pageWithoutColour = [](ZQCanvasEditor& e) { e.setDrawsCanvasBackground(false); };
    const QImage expected = fresh(p, editor->size(), 1, true, pageWithoutColour);
    const QImage got = shown(*editor, QRegion(), Qt::green);
    EXPECT_EQ(differingPixels(got, expected, TiledPaintFixture::tileTolerance), 0);
    EXPECT_EQ(got.pixel(10, 10), platform::Color::lightGray().toQColor().rgb());
    EXPECT_EQ(qAlpha(got.pixel(300, 300)), 0);
    EXPECT_LT(editor->pageTileCount(), 15u);
}

// A zoom keeps the page's image at the scale it leaves: zooming back shows it again, with what
// changed on the page meanwhile redrawn, and nothing else drawn anew.
TEST_F(TiledPaintFixture, AZoomBackShowsTheImageKeptAtThatScaleWithWhatChangedMeanwhile)
{
    overlay(*editor);
    auto a = wave(p, 40, 60, 3, platform::Color::red(), true);
    auto b = wave(p, 300, 200, 6, platform::Color::blue().withAlpha(0.5f), false);
    auto counted = countedWave(p, 100, 300);
    expectShowsTheFreshPage(*editor, "at 1");
    editor->setScale(1.5f);
    expectShowsTheFreshPage(*editor, "zoomed in", 1.5f);

    const int draws = counted->draws;
    editor->setScale(1);
    const QImage back = shown(*editor);
    editor->setScale(1.5f);
    const QImage in = shown(*editor);
    EXPECT_EQ(counted->draws, draws) << "an unchanged page is not drawn again at a scale it was shown at";
    EXPECT_EQ(differingPixels(back, fresh(p, editor->size(), 1, true, overlay), tileTolerance), 0) << "back at 1";
    EXPECT_EQ(differingPixels(in, fresh(p, editor->size(), 1.5f, true, overlay), tileTolerance), 0) << "in again";

    // Changes at one scale reach the image kept at the other: a stroke removed, one moved and
    // one added, some of them where the view at 1.5 does not reach.
    remove(a);
    b->setFrameOrigin(Point{b->frame().origin.x + 150, b->frame().origin.y + 120});
    auto c = wave(p, 480, 330, 5, platform::Color::green(), true);
    expectShowsTheFreshPage(*editor, "changed at 1.5", 1.5f);
    editor->setScale(1);
    expectShowsTheFreshPage(*editor, "back at 1 after the changes");
    c->setStrokeColor(platform::Color::black());
    p.settle();
    editor->setScale(1.5f);
    expectShowsTheFreshPage(*editor, "in again after a change at 1", 1.5f);

    // A scale the view has not shown is drawn anew; a new size drops what was kept.
    editor->setScale(2);
    expectShowsTheFreshPage(*editor, "at 2", 2);
    editor->resize(500, 300);
    editor->setScale(1.5f);
    expectShowsTheFreshPage(*editor, "resized at 1.5", 1.5f);
}

namespace {

// Of the pixels a reference shows, the share the picture shows too (both not transparent).
double sharedInk(const QImage& picture, const QImage& reference)
{
    int ink = 0, shared = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            if (qAlpha(reference.pixel(x, y)) > 128) {
                ++ink;
                shared += qAlpha(picture.pixel(x, y)) > 0;
            }
    return ink == 0 ? 0 : double(shared) / ink;
}

} // namespace

// A zoom to a scale no image is kept at shows the kept image stretched, drawing nothing the
// stretched image covers; the page is then drawn anew from the event loop, and what changes
// meanwhile is drawn exactly at once. A zoom that goes on before that stretches the last
// whole image, which a zoom back shows as it was. drawRect gives the page drawn anew at once.
TEST_F(TiledPaintFixture, AZoomToANewScaleShowsTheKeptImageStretchedUntilThePageIsDrawnAnew)
{
    overlay(*editor);
    auto unchanged = countedWave(p, 40, 60);
    auto counted = countedWave(p, 100, 120);
    expectShowsTheFreshPage(*editor, "at 1");

    // Zoomed in: the image at 1 covers the whole view.
    int draws = counted->draws;
    editor->setScale(1.5f);
    const QImage stretched = shown(*editor);
    EXPECT_TRUE(editor->showsStretchedPage());
    EXPECT_EQ(counted->draws, draws) << "what the stretched image covers is not drawn";
    ASSERT_TRUE(testsupport::waitFor([&] { return !editor->showsStretchedPage(); }));
    EXPECT_GT(counted->draws, draws);
    const QImage exact = fresh(p, editor->size(), 1.5f, true, overlay);
    EXPECT_GT(sharedInk(stretched, exact), 0.9);
    EXPECT_GT(differingPixels(stretched, exact, tileTolerance), 0) << "stretched, not drawn";
    EXPECT_EQ(differingPixels(shown(*editor), exact, tileTolerance), 0) << "drawn anew at 1.5";

    // On to 2 and 2.5 before the page is drawn anew: a change meanwhile shows at once, and
    // a zoom back to 1.5 shows the image drawn there without drawing anything.
    editor->setScale(2);
    shown(*editor);
    counted->setStrokeColor(platform::Color::cyan());
    p.settle();
    const QImage changed = shown(*editor);
    const QImage changedExact = fresh(p, editor->size(), 2, true, overlay);
    const QRect around = QRectF(platform::toQRectF(editor->transformRectFromCanvas(counted->drawingFrameInCanvas())))
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2)
        & QRect(QPoint(), editor->size());
    EXPECT_EQ(differingPixels(changed.copy(around), changedExact.copy(around), tileTolerance), 0)
        << "the change is drawn exactly";
    editor->setScale(2.5f);
    shown(*editor);
    EXPECT_TRUE(editor->showsStretchedPage());
    draws = counted->draws;
    const int unchangedDraws = unchanged->draws;
    editor->setScale(1.5f);
    const QImage back = shown(*editor);
    EXPECT_FALSE(editor->showsStretchedPage());
    EXPECT_GT(counted->draws, draws) << "the changed stroke is drawn at the zoom back";
    EXPECT_EQ(unchanged->draws, unchangedDraws) << "and nothing else";
    EXPECT_EQ(differingPixels(back, fresh(p, editor->size(), 1.5f, true, overlay), tileTolerance), 0) << "back at 1.5";

    // Zoomed out: the stretched image covers the middle; the edges are drawn at once.
    editor->setScale(0.5f);
    shown(*editor);
    EXPECT_TRUE(editor->showsStretchedPage());
    QImage out(editor->size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        editor->drawRect(painter, editor->bounds());
    }
    EXPECT_EQ(differingPixels(out, fresh(p, editor->size(), 0.5f, true, overlay), tileTolerance), 0)
        << "drawRect draws the stretched parts anew";
    expectShowsTheFreshPage(*editor, "drawn anew at 0.5", 0.5f);
}

// A redraw of the page's image in many parts (its tiles) tests for each part only the children
// filed near it: every stroke that reaches into a part is still drawn there, in the page's
// order, at the first scale, after a zoom to a new one and after the list changed.
TEST_F(TiledPaintFixture, AWholeImageDrawnInPartsShowsEveryStrokeInItsOrder)
{
    overlay(*editor);
    p.undo->disableUndoRegistration();
    const platform::Color colors[] = {platform::Color::red(), platform::Color::blue(), platform::Color::green()};
    std::vector<std::shared_ptr<ZQPenGraphic>> pens;
    for (int i = 0; i < 240; ++i) {
        // Strokes across the tiles' borders (every 256 view pixels), over each other in turns
        // of colour, some reaching past the view's edge; with and without layers.
        const float x = float(200 + (i * 41) % 380) - 40.0f * float(i % 3);
        const float y = float((i * 29) % 420) - 10.0f;
        pens.push_back(wave(p, x, y, 2.0f + float(i % 4), colors[i % 3], i % 2 == 0));
    }
    p.undo->enableUndoRegistration();
    expectShowsTheFreshPage(*editor, "at 1");
    editor->setScale(1.3f);
    expectShowsTheFreshPage(*editor, "zoomed to 1.3", 1.3f);
    // Fewer strokes, one moved to the front: the list the parts were filed from is gone.
    for (int i = 0; i < 240; i += 7)
        remove(pens[std::size_t(i)]);
    auto front = pens[1];
    p.page->contentGraphic()->removeSubgraphic(front.get());
    p.page->contentGraphic()->addSubgraphic(front);
    p.settle();
    editor->setNeedsDisplay();
    expectShowsTheFreshPage(*editor, "after the list changed", 1.3f);
    editor->setScale(0.8f);
    expectShowsTheFreshPage(*editor, "zoomed out to 0.8", 0.8f);
}

// drawRect onto the view's own pixels copies from the page's image; onto pixels of another
// mapping (a scaled painter) it draws the page afresh.
TEST_F(PaintFixture, DrawRectOntoTheViewsPixelsCopiesThePageImage)
{
    wave(p, 10, 40, 3, platform::Color::red(), true);
    auto counted = countedWave(p, 40, 100);
    const auto drawn = [&](qreal ratio) {
        QImage image((QSizeF(editor->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(ratio, ratio);
        editor->drawRect(painter, editor->bounds());
        painter.end();
        image.setDevicePixelRatio(ratio);
        return image;
    };
    const QImage first = shown(*editor);
    const int draws = counted->draws;
    EXPECT_EQ(differingPixels(drawn(1), first), 0);
    EXPECT_EQ(counted->draws, draws) << "an unchanged page is copied";
    EXPECT_EQ(differingPixels(first, fresh(p, editor->size(), 1), TiledPaintFixture::tileTolerance), 0);

    const QImage scaled = drawn(2);
    EXPECT_GT(counted->draws, draws) << "a scaled painter draws afresh";
    EXPECT_EQ(differingPixels(scaled, fresh(p, editor->size(), 1, true, {}, 2), 2), 0);

    // A change is drawn into the image before the copy.
    counted->setStrokeColor(platform::Color::cyan());
    p.settle();
    EXPECT_EQ(differingPixels(drawn(1), fresh(p, editor->size(), 1), TiledPaintFixture::tileTolerance), 0);
}

TEST_F(TiledPaintFixture, AGrowingStrokeAcrossTilesHoldsOnlyTheTilesItCrosses)
{
    wave(p, 180, 240, 6, platform::Color::green(), true);
    std::size_t mostTiles = 0;
    checkGrowingStrokes(p, *editor, QPointF(200, 250), tileTolerance, mostTiles);
    EXPECT_GE(mostTiles, 2u);
    EXPECT_LE(mostTiles, 4u);
}

// Layers are device pixels of the view: through them the view shows what drawing each graphic
// afresh shows, at every scale and pixel ratio, whole or cut at the view's edge.
TEST_F(PaintFixture, LayersShowWhatDrawingWithoutThemShows)
{
    std::vector<std::shared_ptr<ZQPenGraphic>> pens{
        wave(p, 10, 40, 3, platform::Color::red(), true), wave(p, 60, 90, 6, platform::Color::blue(), true),
        wave(p, 150, 20, 2, platform::Color::green(), true)};
    pens[1]->setAngle(30);
    pens[2]->setOpacity(0.5f);
    p.settle();
    for (const float scale : {1.0f, 1.5f})
        for (const qreal ratio : {1.0, 2.0}) {
            const auto layered = [&](bool on) {
                for (const auto& pen : pens) {
                    pen->setWantsLayer(on);
                    pen->invalidateLayer();
                }
            };
            layered(true);
            const QImage through = fresh(p, QSize(240, 160), scale, true, {}, ratio);
            EXPECT_TRUE(pens[0]->hasLayer());
            layered(false);
            const QImage without = fresh(p, QSize(240, 160), scale, true, {}, ratio);
            EXPECT_EQ(differingPixels(through, without, 2), 0) << "scale " << scale << " ratio " << ratio;
        }
}

// Pasted pens whose frames are far larger than the screen: each layer covers only the view,
// the layers of one redraw share the view's pixels, and the rest are drawn without one.
TEST(LayerBudget, HugePastedPensStayWithinTheViewsPixels)
{
    platform::testing::FakePasteboard board;
    platform::Services::Override<platform::Pasteboard> useBoard{board};
    editortest::TestPage p{{1920, 1080}};
    auto editor = editortest::makeEditor(p);
    std::vector<std::shared_ptr<ZQGraphic>> pens;
    for (int i = 0; i < 10; ++i) {
        auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 10, 10));
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::red());
        platform::BezierPath path;
        path.moveTo({0, float(i) * 20});
        path.lineTo({8000, 8000});
        path.lineTo({0, 8000});
        pen->updateWithPath(path);
        pen->setWantsLayer(true);
        pens.push_back(pen);
    }
    ASSERT_EQ(pens[0]->frame(), makeRect(0, 0, 8000, 8000));
    board.setContents({{ZQGraphicPboardType, graphicPboardData(pens)}});

    ASSERT_TRUE(testsupport::resetResidentPeak());
    editor->paste();
    const QImage image = shown(*editor);
    const std::int64_t peak = testsupport::residentPeakBytes();

    const auto pasted = p.page->contentGraphic()->subgraphics();
    ASSERT_EQ(pasted.size(), 10u);
    const std::int64_t viewPixels = 1920 * 1080;
    int layers = 0;
    for (const auto& g : pasted) {
        const QSize size = g->layerPixelSize();
        EXPECT_LE(size.width(), 1920);
        EXPECT_LE(size.height(), 1080);
        layers += g->hasLayer();
    }
    EXPECT_GE(layers, 1);
    EXPECT_LE(ZQGraphicLayer::heldPixels(), viewPixels);
    EXPECT_LT(peak, testsupport::residentBound(300LL * 1024 * 1024));
    // Those drawn without a layer show all the same: every stroke's start is on the view.
    for (int i = 0; i < 10; ++i) {
        const Point start = pasted[std::size_t(i)]->convertPointToGraphic({0, float(i) * 20}, nullptr);
        const QPoint at(int(start.x) + 3, int(start.y) + 3);
        ASSERT_TRUE(image.rect().contains(at)) << i;
        EXPECT_GT(qAlpha(image.pixel(at)), 0) << i;
    }
}

namespace {

// A page of many short strokes, each wanting a layer as the pen's strokes do, whose layers
// together hold more pixels than the view shows; and an editor showing it, painted once.
struct ShortStrokesPage {
    editortest::TestPage p{{960, 540}};
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    std::vector<std::shared_ptr<CountedPen>> pens;
    ShortStrokesPage()
    {
        p.undo->disableUndoRegistration();
        for (int i = 0; i < 1500; ++i) {
            auto pen = ZQGraphic::create<CountedPen>(makeRect(0, 0, 10, 10));
            pen->setStrokeWidth(3);
            pen->setStrokeColor(platform::Color::red());
            platform::BezierPath path;
            const float x = float((i * 37) % 900), y = float((i * 53) % 510);
            path.moveTo({x, y});
            for (int k = 1; k <= 8; ++k)
                path.lineTo({x + 5.0f * float(k), y + 6.0f * std::sin(float(k + i))});
            pen->updateWithPath(path);
            pen->setWantsLayer(true);
            p.page->contentGraphic()->addSubgraphic(pen);
            pens.push_back(pen);
        }
        p.undo->enableUndoRegistration();
        overlay(*editor);
        shown(*editor);
    }
    const Configure overlay = [](ZQCanvasEditor& e) {
        e.setDrawsBackground(false);
        e.setDrawsCanvasBackground(false);
    };
    QImage freshAt(float scale) { return fresh(p, editor->size(), scale, true, overlay); }
    // The strokes drawn afresh (into a layer or not) since the last call.
    int drawnAfresh()
    {
        int draws = 0;
        for (const auto& pen : pens)
            draws += std::exchange(pen->draws, 0);
        return draws;
    }
    std::int64_t layerPixels() const
    {
        std::int64_t pixels = 0;
        for (const auto& pen : pens)
            pixels += std::int64_t(pen->layerPixelSize().width()) * pen->layerPixelSize().height();
        return pixels;
    }
};

} // namespace

// The whole view drawn anew (another page shown, the undo of a Clear) draws every short
// stroke from the layer it has: none is drawn afresh for want of room among the view's pixels.
TEST(LayerBudget, AWholeViewRedrawDrawsEveryShortStrokeFromItsLayer)
{
    ShortStrokesPage s;
    ASSERT_GT(s.layerPixels(), std::int64_t(960) * 540) << "the layers hold more than the view";
    for (const auto& pen : s.pens)
        ASSERT_TRUE(pen->hasLayer());
    s.drawnAfresh();
    s.editor->setNeedsDisplay();
    const QImage again = shown(*s.editor);
    EXPECT_EQ(s.drawnAfresh(), 0);
    EXPECT_EQ(differingPixels(again, s.freshAt(1), 1), 0);
}

// A zoom near the scale the layers were made at draws them stretched; one far from it makes
// them anew at the new scale, so that the strokes stay sharp.
TEST(LayerBudget, AZoomNearTheLayersScaleStretchesThemAndAFarOneMakesThemAnew)
{
    ShortStrokesPage s;
    s.drawnAfresh();
    s.editor->setScale(1.1f);
    s.editor->setNeedsDisplay(); // nothing kept at either scale is shown
    const QImage near = shown(*s.editor);
    // (A stroke the view's edge or a tile's cuts to a sliver may be drawn anew.)
    EXPECT_LT(s.drawnAfresh(), int(s.pens.size()) / 100) << "the layers made at 1 are drawn stretched at 1.1";
    EXPECT_GT(sharedInk(near, s.freshAt(1.1f)), 0.95) << "in their places at 1.1";

    s.editor->setScale(2);
    s.editor->setNeedsDisplay();
    const QImage far = shown(*s.editor);
    EXPECT_GT(s.drawnAfresh(), 0);
    EXPECT_EQ(differingPixels(far, s.freshAt(2), 2), 0) << "made anew at 2";
}
