// Box handles: squares in view units, the angle of a pointer, turned cursors, resizing,
// rotation and deletion of the selection through the editor's routing.
#include "annotation/editor/ZQBoxGraphicHandle.h"

#include "annotation/model/ZQRectGraphic.h"

#include "tests/annotation/editor/ToolTestSupport.h"

#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillray;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

// Presses go through the editor's own routing, so a test sees what a user's drag would do to the
// selection. The delegate offers one handle, the one under test, for whichever graphic the editor
// asks about, and the scripted source supplies the events that follow the press. A test selects
// its graphics and queues the drags and the release first, then calls press, which runs the
// gesture to its end before it returns; the model can be checked on the next line. The cursor,
// angle and drawing tests need no gesture and call the handles directly.
struct HandleFixture {
    editortest::TestPage page;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(page);
    editortest::TestDelegate delegate;
    // Installs itself as the shared application delegate when built and puts the previous one back
    // when destroyed, so one test's delegate does not reach the next.
    tooltest::RecordingApplication app;
    std::shared_ptr<ZQScriptedEventSource> source = std::make_shared<ZQScriptedEventSource>();

    explicit HandleFixture(std::shared_ptr<ZQGraphicHandle> handle)
    {
        delegate.answered.insert(editortest::TestDelegate::Op::GraphicHandlesForGraphic);
        // The lambda holds its own shared_ptr, so a handle built just for a test lives as long as
        // the delegate's function. As the graphic is ignored, a selection of three graphics shows
        // the same handle three times.
        delegate.handles = [handle](ZQGraphic*) { return std::vector<std::shared_ptr<ZQGraphicHandle>>{handle}; };
        editor->setDelegate(&delegate);
    }
    std::shared_ptr<ZQGraphic> add(const Rect& frame) { return page.add<ZQRectGraphic>(frame); }
    void select(const std::vector<std::shared_ptr<ZQGraphic>>& graphics) { editor->setSelectedGraphics(graphics); }
    // The source must already hold the drag and release events. No tool is passed, so a change to
    // the model comes from the handle and not from a tool that took the press instead.
    void press(Point p) { editor->mouseDownEventSourceTool(editortest::press(p.x, p.y), source.get(), nullptr); }
};

// For a centre of (120, 120), 90 degrees and the default radius, this gives (120, 170), a point
// straight below the centre.
Point polar(Point centre, float degrees, float r = 50)
{
    const double a = degrees * M_PI / 180.0;
    // Clockwise on screen: y grows downward.
    return Point{float(centre.x + r * std::cos(a)), float(centre.y + r * std::sin(a))};
}

} // namespace

// The square keeps its size on screen whatever the zoom, so it is computed in view units around
// the converted corner and not by scaling a canvas rectangle.
TEST(ZQGraphicHandle, SquareInViewUnitsAndHitTest)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    // A scale other than 1 is needed here: at 1, a square wrongly measured in canvas units would
    // pass, while at 2 it would come out 24 wide instead of 12.
    editor->setScale(2);
    auto g = page.add<ZQRectGraphic>(makeRect(100, 50, 40, 30));
    auto& handle = *ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle();
    // The accessor must give the same object on each call, since a cursor set on the handle is
    // kept in that object.
    EXPECT_EQ(&handle, ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle().get());
    const Rect r = handle.handleRectInViewForGraphic(*editor, *g);
    const Point v = editor->convertPointFromCanvas(g->topLeft());
    // The 12-unit square is centred on the corner, so it starts 6 units to the left of it and 6
    // above.
    EXPECT_EQ(r, makeRect(v.x - 6, v.y - 6, 12, 12));
    EXPECT_TRUE(handle.hitTestInViewForGraphic(r.origin, *editor, *g));
    // The square is half open: its origin hits, but the right edge at x + 12 does not, nor the
    // bottom edge in the next check. The other coordinate stays at the middle, so one edge alone
    // decides each miss.
    EXPECT_FALSE(handle.hitTestInViewForGraphic(Point{r.origin.x + 12, r.origin.y + 6}, *editor, *g));
    EXPECT_FALSE(handle.hitTestInViewForGraphic(Point{r.origin.x + 6, r.origin.y + 12}, *editor, *g));
}

TEST(ZQGraphicHandle, AngleOfThePointer)
{
    // The offset counts up as positive while the angle grows clockwise from the right, so the
    // vertical sign is turned over: 10 right and 10 up gives 315, and 10 right and 10 down gives
    // 45.
    const struct {
        double dx, dyUp;
        float angle;
    } cases[] = {{10, 10, 315}, {10, -10, 45}, {0, 10, 270}, {-10, 0, 180}, {10, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dyUp);
        const auto a = ZQStandardGraphicHandle::rotationAngleOfOffset(c.dx, c.dyUp);
        ASSERT_TRUE(a);
        EXPECT_NEAR(*a, c.angle, 1e-3);
    }
    // A pointer exactly on the centre has no direction, so the result is empty rather than 0,
    // which would read as pointing right.
    EXPECT_FALSE(ZQStandardGraphicHandle::rotationAngleOfOffset(0, 0));
}

TEST(ZQGraphicHandle, TurnedCursorImages)
{
    // One opaque pixel on a transparent image is enough to follow a turn: where it lands tells the
    // angle and the direction.
    QImage marker(16, 16, QImage::Format_ARGB32_Premultiplied);
    marker.fill(Qt::transparent);
    marker.setPixelColor(15, 8, Qt::red); // right-middle
    // Looks for the highest alpha and not for the colour, because a turned pixel may be smeared
    // over its neighbours. The first of equal pixels wins, and a fully transparent image gives
    // (-1, -1).
    const auto reddest = [](const QImage& image) {
        QPoint best(-1, -1);
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > most) {
                    most = qAlpha(image.pixel(x, y));
                    best = QPoint(x, y);
                }
        return best;
    };
    // A 16-pixel image has its centre between pixels 7 and 8, so a quarter turn can move a marker
    // from row 8 to column 7. One pixel of slack on each axis allows for this and for smoothing.
    const auto near = [](QPoint a, QPoint b) { return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1; };

    // A handle of its own, not the shared one: setCursor would otherwise change the instance that
    // other tests receive.
    auto handle = std::make_shared<ZQTopLeftGraphicHandle>();
    handle->setCursor(QCursor(QPixmap::fromImage(marker), 3, 4));
    auto edge = std::make_shared<ZQCenterLeftGraphicHandle>();
    edge->setCursor(QCursor(QPixmap::fromImage(marker), 3, 4));
    auto g = ZQGraphic::create<ZQRectGraphic>(makeRect(0, 0, 10, 10));

    g->setAngle(90); // clockwise on screen: right-middle goes to bottom-middle
    QCursor turned = handle->rotateCursorForGraphic(*g);
    // The marker's centre (15.5, 8.5) lies (7.5, 0.5) from the image centre (8, 8). A clockwise
    // quarter turn makes that (-0.5, 7.5), which is pixel (7, 15).
    EXPECT_TRUE(near(reddest(turned.pixmap().toImage()), QPoint(7, 15)));
    // The hot spot is carried over as it was set and does not turn with the image.
    EXPECT_EQ(turned.hotSpot(), QPoint(3, 4));

    // A vertical flip adds a quarter turn for a corner, none for an edge.
    g->setAngle(0);
    g->setFlippedVertically(true);
    // Here the quarter turn runs the other way, counter-clockwise: (7.5, 0.5) from the centre
    // becomes (0.5, -7.5), which is pixel (8, 0) at the top.
    EXPECT_TRUE(near(reddest(handle->rotateCursorForGraphic(*g).pixmap().toImage()), QPoint(8, 0)));
    EXPECT_TRUE(near(reddest(edge->rotateCursorForGraphic(*g).pixmap().toImage()), QPoint(15, 8)));

    // Each turn's image is made once: graphics at one angle share it, another angle, another
    // flip or a new cursor makes another.
    auto h = ZQGraphic::create<ZQRectGraphic>(makeRect(50, 50, 10, 10));
    h->setFlippedVertically(true);
    // Pixmaps that share their data have the same cache key, while two pixmaps made separately
    // differ even if their pixels match. Comparing keys therefore shows whether the image was
    // reused, not merely drawn alike.
    const auto key = [&](const ZQGraphic& graphic) { return handle->rotateCursorForGraphic(graphic).pixmap().cacheKey(); };
    const qint64 flipped = key(*g);
    EXPECT_EQ(key(*h), flipped);
    h->setFlippedVertically(false);
    EXPECT_NE(key(*h), flipped);
    h->setAngle(30);
    const qint64 turned30 = key(*h);
    EXPECT_NE(turned30, flipped);
    EXPECT_EQ(key(*h), turned30);
    // A new cursor must drop the images made from the old one; otherwise h, still at 30 degrees,
    // would get the old turned picture.
    handle->setCursor(QCursor(Qt::CrossCursor));
    EXPECT_NE(key(*h), turned30);
}

// The press lands on the handle of the middle graphic, and the other two must follow by the same
// travel. The expected frames come from twins, fresh graphics moved directly with the setter, so
// the test does not repeat the resize arithmetic.
TEST(ZQGraphicHandle, ResizeMovesTheSameAnchorOfEverySelectedGraphic)
{
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid 10" : "no grid");
        HandleFixture f(ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle());
        f.editor->setSnapsToGrid(grid);
        auto a = f.add(makeRect(10, 10, 30, 20));
        auto b = f.add(makeRect(100, 50, 40, 40));
        auto c = f.add(makeRect(200, 100, 20, 20));
        f.select({a, b, c});
        const std::shared_ptr<ZQGraphic> all[] = {a, b, c};
        // Taken before the gesture, to prove below that the sizes did change. If the setter did
        // nothing, the twins would still match and the comparison of frames would pass.
        const platform::Size sizes[] = {a->frame().size, b->frame().size, c->frame().size};
        // Where each bounds corner is to go: the pointer less its offset at the press, on the grid.
        const auto& handle = *ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle();
        const Point p0 = b->bottomRight();
        const Point pointer{p0.x + 15, p0.y + 5};
        std::vector<std::shared_ptr<ZQGraphic>> twins;
        for (const auto& g : all) {
            const Point corner = handle.draggedPoint(*g);
            // The offset from this graphic's own corner to the press. Taking it off the pointer
            // later keeps the graphics apart, rather than pulling all their corners to the
            // pointer.
            const Point o{p0.x - corner.x, p0.y - corner.y};
            Point target{pointer.x - o.x, pointer.y - o.y};
            if (grid)
                target = Point{std::round(target.x / 10) * 10, std::round(target.y / 10) * 10};
            // The twin takes the stroke width as well as the frame, since the point being placed
            // belongs to the bounds, which may depend on the stroke.
            auto twin = ZQGraphic::create<ZQRectGraphic>(g->frame());
            twin->setStrokeWidth(g->strokeWidth());
            twin->setBottomRight(target);
            twins.push_back(twin);
        }
        f.source->drag(pointer.x, pointer.y);
        f.source->up(pointer.x, pointer.y);
        f.press(p0); // b's bottom-right handle

        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(all[i]->frame(), twins[i]->frame()) << i;
            EXPECT_NE(all[i]->frame().size, sizes[i]) << i;
        }
        f.page.endEvent();
        // Three graphics were resized, but the gesture has to leave a single undo step.
        EXPECT_EQ(f.page.undo->undoStepCount(), 1u);
    }
}

// The six resize handles over stroke widths, angles and flips. The square sits on the anchor
// (on the drawing bounds, outside the stroke); what moves is the bounds point the setter
// places: a press and a drag that does not move change nothing, and a drag by (dx, dy) moves
// that point by the travel (an edge handle by the travel along its own axis).
TEST(ZQGraphicHandle, ResizeHandlesMoveTheBoundsPointByThePointersTravel)
{
    struct HandleCase {
        const char* name;
        std::shared_ptr<ZQBoxGraphicHandle> handle;
        float fx, fy; // the dragged point as fractions of the bounds
    };
    // The top-centre and top-right handles are missing because they do not resize: the tests below
    // show them turning and deleting.
    const HandleCase handles[] = {
        {"TL", ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle(), 0, 0},
        {"CL", ZQCenterLeftGraphicHandle::sharedCenterLeftGraphicHandle(), 0, 0.5f},
        {"BL", ZQBottomLeftGraphicHandle::sharedBottomLeftGraphicHandle(), 0, 1},
        {"CB", ZQCenterBottomGraphicHandle::sharedCenterBottomGraphicHandle(), 0.5f, 1},
        {"CR", ZQCenterRightGraphicHandle::sharedCenterRightGraphicHandle(), 1, 0.5f},
        {"BR", ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle(), 1, 1},
    };
    // Takes a point at fractions of the local bounds and brings it out of the graphic's own space,
    // so angle and flips are included. At (1, 0.5) it is the middle of the right edge, wherever
    // that ends up after the turn.
    const auto boundsPoint = [](const ZQGraphic& g, float fx, float fy) {
        const Rect b = g.bounds();
        return g.convertPointToGraphic(Point{b.origin.x + fx * b.size.width, b.origin.y + fy * b.size.height},
                                       nullptr);
    };
    const auto near = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) < 2e-3f; };
    const Rect frame = makeRect(200, 150, 100, 50);
    // The two components differ, so a handle that mixes up its axes gives a wrong point.
    const Point travel{6, 4};
    for (const HandleCase& h : handles)
        for (float width : {0.0f, 4.0f, 20.0f})
            for (float angle : {0.0f, 30.0f, 90.0f})
                for (int flips = 0; flips < 4; ++flips) {
                    // Six handles, three widths, three angles and four flip states make 216 cases,
                    // so a failure must name its own. Each case builds a new fixture and starts
                    // from an untouched page.
                    SCOPED_TRACE(std::string(h.name) + " width " + std::to_string(width) + " angle "
                                 + std::to_string(angle) + " flips " + std::to_string(flips));
                    HandleFixture f(h.handle);
                    auto g = f.add(frame);
                    g->setStrokeWidth(width);
                    g->setAngle(angle);
                    // The two low bits choose the flips: 0 is none, 1 horizontal, 2 vertical and 3
                    // both.
                    g->setFlippedHorizontally(flips & 1);
                    g->setFlippedVertically(flips & 2);
                    f.select({g});
                    const Rect before = g->frame();
                    const Point p0 = h.handle->anchor(*g);
                    // The drag goes to the very point pressed. If the handle placed the bounds
                    // point at the pointer without taking off the grab offset, the graphic would
                    // jump here by the distance between anchor and bounds.
                    f.source->drag(p0.x, p0.y);
                    f.source->up(p0.x, p0.y);
                    f.press(p0);
                    EXPECT_NEAR(g->frame().origin.x, before.origin.x, 1e-3);
                    EXPECT_NEAR(g->frame().origin.y, before.origin.y, 1e-3);
                    EXPECT_NEAR(g->frame().size.width, before.size.width, 1e-3);
                    EXPECT_NEAR(g->frame().size.height, before.size.height, 1e-3);

                    // The travel along the handle's own axes: both for a corner, one for an edge.
                    const Point origin = g->convertPointToGraphic(Point{0, 0}, nullptr);
                    const Point xAxis = g->convertPointToGraphic(Point{1, 0}, nullptr);
                    const Point yAxis = g->convertPointToGraphic(Point{0, 1}, nullptr);
                    // Subtracting the converted origin takes out the shift and leaves the
                    // direction of the local axis as it appears outside the graphic. At 90 degrees
                    // without flips, ux is (0, 1).
                    const Point ux{xAxis.x - origin.x, xAxis.y - origin.y};
                    const Point uy{yAxis.x - origin.x, yAxis.y - origin.y};
                    Point expectedTravel{0, 0};
                    // A fraction of 0.5 marks the axis an edge handle leaves alone. The comparison
                    // is exact because 0, 0.5 and 1 have exact float values.
                    if (h.fx != 0.5f) {
                        // Projects the travel on the axis. At 90 degrees the right edge gets 6 * 0
                        // + 4 * 1 = 4, so it moves by (0, 4). A flip turns ux round, but ux is
                        // used twice and the signs cancel. For a corner both projections add up to
                        // the whole (6, 4).
                        const float along = travel.x * ux.x + travel.y * ux.y;
                        expectedTravel = Point{expectedTravel.x + along * ux.x, expectedTravel.y + along * ux.y};
                    }
                    if (h.fy != 0.5f) {
                        const float along = travel.x * uy.x + travel.y * uy.y;
                        expectedTravel = Point{expectedTravel.x + along * uy.x, expectedTravel.y + along * uy.y};
                    }
                    const Point start = boundsPoint(*g, h.fx, h.fy);
                    f.source->drag(p0.x + travel.x, p0.y + travel.y);
                    f.source->up(p0.x + travel.x, p0.y + travel.y);
                    // Pressing at p0 again works because the first gesture left the frame, and so
                    // the anchor, where it was.
                    f.press(p0);
                    const Point moved = boundsPoint(*g, h.fx, h.fy);
                    EXPECT_TRUE(near(moved, Point{start.x + expectedTravel.x, start.y + expectedTravel.y}))
                        << "moved to (" << moved.x << ", " << moved.y << ") from (" << start.x << ", "
                        << start.y << ")";
                }
}

// The turn is measured around the graphic whose handle is pressed, and that same number of degrees
// is added to the others, each around its own centre.
TEST(ZQGraphicHandle, RotationTurnsEachGraphicByThePointersTurn)
{
    const struct {
        const char* name;
        float startA, startB;
        bool bRotatable;
        float turn;
        float endA, endB;
    } cases[] = {
        {"wraps past 360", 350, 0, true, 20, 10, 20},
        {"wraps below 0", 350, 0, true, -20, 330, 340},
        {"each about its own centre", 0, 90, true, 30, 30, 120},
        {"a non-rotatable graphic keeps its angle", 0, 90, false, 30, 30, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandleFixture f(ZQCenterTopGraphicHandle::sharedCenterTopGraphicHandle());
        f.editor->setSnapsToGrid(true); // no effect on turning
        auto a = f.add(makeRect(100, 100, 40, 40));
        auto b = f.add(makeRect(250, 50, 20, 60));
        a->setAngle(c.startA);
        b->setAngle(c.startB);
        b->setRotatable(c.bRotatable);
        f.page.settle();
        f.select({a, b});
        const Point centre = a->center();
        const Point pressAt = f.editor->convertPointFromCanvas(a->centerTop());
        // The direction from a's centre to the press is where the turn starts; the handle counts
        // the change from it, not the pointer's absolute angle.
        const float a0 = *ZQRotationAngleFromInViewForGraphic(QPointF(pressAt.x, pressAt.y), *f.editor, *a);
        f.source->drag(centre.x, centre.y); // on the centre: no direction, skipped
        // With the press at a0, a pointer at a0 + turn has moved by exactly the wanted turn. From
        // 350, a turn of 20 gives 370, which must be stored as 10.
        const Point to = polar(centre, a0 + c.turn);
        f.source->drag(to.x, to.y);
        f.source->up(to.x, to.y);
        f.press(pressAt);
        EXPECT_NEAR(a->angle(), c.endA, 1e-2);
        EXPECT_NEAR(b->angle(), c.endB, 1e-2);
        // Turning must not shift the graphic, so the centre is compared without a tolerance.
        EXPECT_EQ(a->center(), centre);
    }
}

TEST(ZQGraphicHandle, DeleteOnThePressWithoutTakingEvents)
{
    HandleFixture f(ZQTopRightGraphicHandle::sharedTopRightGraphicHandle());
    auto a = f.add(makeRect(10, 10, 40, 40));
    auto b = f.add(makeRect(100, 100, 40, 40));
    f.select({a, b});
    f.source->drag(60, 60);
    f.source->up(60, 60);
    // a's top-right square: the walk over the selection stops at the handle that deleted it.
    f.press(Point{50, 10});
    EXPECT_EQ(f.page.page->contentGraphic()->subgraphicCount(), 0u);
    EXPECT_TRUE(f.editor->selectedGraphics().empty());
    // Both queued events are still there: the handle did its work on the press and read nothing
    // from the source.
    EXPECT_EQ(f.source->remaining().size(), 2u);
}

TEST(ZQGraphicHandle, AKeptOvalLeavesThePixelsOfTheOvalDrawnThere)
{
    struct Case {
        QRectF square;
        bool smooth;
        QTransform transform;
    };
    // Squares on half, whole and odd fractions of a pixel, one of another size, and painters that
    // are shifted or scaled. A kept picture has to match the place it is drawn at, so reusing one
    // made for another fraction, size or scale would show up here.
    const Case cases[] = {
        {QRectF(10.5, 10.5, 11, 11), false, {}},
        {QRectF(10.5, 10.5, 11, 11), true, {}},
        {QRectF(20, 7, 11, 11), false, {}},
        {QRectF(3.25, 17.0625, 11, 11), false, {}},
        {QRectF(3.25, 17.0625, 11, 11), true, {}},
        {QRectF(30.75, 2.5, 5.5, 7), true, {}},
        {QRectF(10.5, 10.5, 11, 11), false, QTransform::fromTranslate(3, 4)},
        {QRectF(10.5, 10.5, 11, 11), true, QTransform::fromScale(2, 2)},
        {QRectF(10.5, 10.5, 11, 11), false, QTransform::fromTranslate(0.5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.square.x() << "," << c.square.y() << " smooth " << c.smooth);
        // Paints the same scene in two ways: through the handle's own drawing, or with a plain
        // ellipse as the reference.
        const auto paint = [&](bool kept) {
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(250, 240, 200));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, c.smooth);
            painter.setTransform(c.transform);
            // Twice: the second from what the first kept.
            for (int k = 0; k < 2; ++k) {
                // The reference is drawn twice as well, because a smoothed edge gets stronger each
                // time it is painted over; one pass against two would differ for that reason
                // alone.
                if (kept) {
                    ZQStandardGraphicHandle::drawOvalInSquare(painter, c.square);
                } else {
                    // This brush and pen must stay the same as the ones drawOvalInSquare uses, or
                    // the comparison fails on colour and not on shape.
                    painter.setBrush(QColor::fromRgbF(0.56f, 0.78f, 1.0f, 1.0f));
                    painter.setPen(QPen(QColor::fromRgbF(0.02f, 0.26f, 1.0f, 1.0f), 1.0));
                    painter.drawEllipse(c.square);
                }
            }
            return image;
        };
        const QImage drawn = paint(false), kept = paint(true);
        // The largest difference in one channel of one pixel, not an average, so a single wrong
        // pixel is enough to fail.
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = kept.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        // Hard edges come out the same; a smoothed edge is composed once more through the copy,
        // which may round a channel by a step or two.
        EXPECT_LE(worst, c.smooth ? 2 : 0);
    }
}
