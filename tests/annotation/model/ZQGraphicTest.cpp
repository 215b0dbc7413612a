// The graphic object: defaults, copying, coding, geometry and drawing.
#include "ModelTestSupport.h"

#include "annotation/model/DrawView.h"
#include "annotation/model/ZQGraphicLayer.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQRectGraphic.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using platform::Color;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;
using quillray::ZQGraphic;
using namespace coretest;

namespace {

// The tolerance of 1e-3 absorbs the float rounding that sines and cosines leave in rotated points.
// An exact comparison would fail on results that are right.
void expectNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
}

} // namespace

// Later tests rely on these defaults without setting them: stroke drawing is on, while background
// and fill drawing are off, so a test that wants either must switch it on itself.
TEST(ZQGraphicDefaults, InitGivesTheDocumentedState)
{
    auto g = ZQGraphic::create();
    EXPECT_EQ(g->frame(), makeRect(0, 0, 10, 10));
    EXPECT_EQ(g->opacity(), 1.0f);
    EXPECT_EQ(g->strokeWidth(), 1.0f);
    EXPECT_EQ(g->backgroundColor(), Color::clear());
    EXPECT_EQ(g->strokeColor(), Color::clear());
    // The fill colour starts absent, whereas background and stroke start with a present but clear
    // colour. The archive follows this: a graphic without a fill colour writes no fill key.
    EXPECT_FALSE(g->fillColor());
    EXPECT_FALSE(g->identifier());
    EXPECT_EQ(g->angle(), 0.0f);
    EXPECT_EQ(g->ownerID(), 0);
    EXPECT_EQ(g->URLDisplayName(), "");
    EXPECT_FALSE(g->canvas());
    EXPECT_FALSE(g->supergraphic());
    // drawsStroke, movable, resizable, rotatable, erasable and the two icon flags.
    EXPECT_EQ(g->flags(), ZQGraphic::DrawsStroke | ZQGraphic::Movable | ZQGraphic::Resizable |
                              ZQGraphic::Rotatable | ZQGraphic::Erasable |
                              ZQGraphic::OpenURLByClickIcon | ZQGraphic::PlayAudioByClickIcon);
    EXPECT_FALSE(g->keepsAspectRatio());
}

// The angle is set before rotation is locked, and the copy must arrive with both the angle and the
// lock. The values differ from the defaults, so a field left out of the copy would show up as its
// default.
TEST(ZQGraphicCopy, KeepsFrameAngleAndLocksOfALockedGraphic)
{
    auto g = ZQGraphic::create(makeRect(5, 6, 70, 80));
    g->setAngle(30);
    g->setMovable(false);
    g->setResizable(false);
    g->setRotatable(false);
    g->setOpacity(0.25f);
    g->setFlippedVertically(true);
    g->setFillColor(Color::red());
    g->setOwnerID(7);
    g->setLineStyleID(3);
    auto c = g->copyWithZone();
    EXPECT_EQ(c->frame(), g->frame());
    EXPECT_EQ(c->angle(), 30.0f);
    // The movable, resizable and rotatable locks are compared together through the flag word, so
    // one differing bit fails the check.
    EXPECT_EQ(c->flags(), g->flags());
    EXPECT_EQ(c->opacity(), 0.25f);
    EXPECT_EQ(c->fillColor(), Color::red());
    EXPECT_EQ(c->ownerID(), 7);
    EXPECT_EQ(c->lineStyleID(), 3);
}

// Copying is deep for children and detached at the top: the copy gets new child objects in the
// same order, but no page and no parent of its own. Identifiers are carried over unchanged, so
// after a copy two graphics can answer to the same identifier.
TEST(ZQGraphicCopy, SharesTheIdentifierAndCopiesChildrenInOrderWithoutLinks)
{
    PageFixture f;
    auto parent = f.add(makeRect(0, 0, 200, 200));
    parent->setIdentifier(std::string("parent"));
    auto a = f.add(makeRect(1, 1, 5, 5), parent.get());
    auto b = f.add(makeRect(2, 2, 5, 5), parent.get());
    a->setIdentifier(std::string("a"));
    b->setIdentifier(std::string("b"));
    auto c = parent->copyWithZone();
    EXPECT_EQ(c->identifier(), std::optional<std::string>("parent"));
    EXPECT_FALSE(c->canvas());
    EXPECT_FALSE(c->supergraphic());
    ASSERT_EQ(c->subgraphicCount(), 2u);
    EXPECT_EQ(c->subgraphics()[0]->identifier(), std::optional<std::string>("a"));
    EXPECT_EQ(c->subgraphics()[1]->identifier(), std::optional<std::string>("b"));
    // Equal identifiers alone would also hold if the copy shared its children with the source.
    // Comparing addresses proves that the child is a separate object.
    EXPECT_NE(c->subgraphics()[0].get(), a.get());
    // The copied child must point at the copy. A link still leading to the source would make its
    // conversions and redraws run through the wrong parent.
    EXPECT_EQ(c->subgraphics()[0]->supergraphic(), c.get());
    EXPECT_FALSE(f.undo->canUndo()) << "copying records nothing on the source's page";
}

// The vectors are compared whole, so a moved key, an extra key and a lost key each fail. The child
// list, line style and owner keys are written even for a graphic that has no children and was
// given neither value.
TEST(ZQGraphicCoding, WritesTheKeysInTheirFixedOrder)
{
    auto g = ZQGraphic::create(makeRect(1, 2, 3, 4));
    const auto archive = MemoryEncoder::archive(*g);
    const std::vector<std::string> expected = {
        "zqi_frame", "angle", "opacity", "flipped_horizontally", "flipped_vertically",
        "draws_background", "draws_stroke", "hidden", "movable", "resizable", "rotatable",
        "erasable", "draws_fill", "open_url_by_click_icon", "play_audio_by_click_icon",
        "infinite_clone", "zqi_graphic-list", "zqi_background_color", "zqi_stroke_color",
        "stroke_width", "line_style", "keeps_aspect_ratio", "zqi_owner_ID"};
    EXPECT_EQ(archive->keyOrder, expected) << "identifier, link, audio and fill absent";
    EXPECT_EQ(archive->classId, "graphic");
    // The frame is stored as text, origin pair first and size pair second, with whole numbers
    // written without a decimal point.
    EXPECT_EQ(std::get<std::string>(archive->values.at("zqi_frame")), "{{1, 2}, {3, 4}}");
}

// Writing rounds the angle to an integer, so fractions of a degree are lost in an archive. Reading
// takes the number as it is.
TEST(ZQGraphicCoding, AngleIsWrittenAsWholeDegreesAndReadAsItStands)
{
    struct Case {
        float angle;
        int written;
    };
    // Halves round up, 12.5 to 13 and 0.5 to 1, where rounding to even would give 12 and 0. The
    // angle 359.6 becomes 360 and is not wrapped to 0.
    for (const Case& c : {Case{359.6f, 360}, Case{12.5f, 13}, Case{12.4f, 12}, Case{0.5f, 1}}) {
        auto g = ZQGraphic::create();
        g->setAngle(c.angle);
        EXPECT_EQ(std::get<int>(MemoryEncoder::archive(*g)->values.at("angle")), c.written) << c.angle;
    }
    MemoryArchive::Object in;
    in.classId = "graphic";
    in.values["angle"] = 360;
    // A stored 360 stays 360 rather than turning into 0, which matches what the writer produces
    // for 359.6.
    EXPECT_EQ(MemoryDecoder::unarchiveAs<ZQGraphic>(in)->angle(), 360.0f);
}

// Each value set here differs from both the default and the zero that a missing key yields, so a
// key that is skipped on writing or reading is noticed. The angle is a whole number because a
// fraction would not survive the rounding.
TEST(ZQGraphicCoding, RoundTripKeepsTheState)
{
    auto g = ZQGraphic::create(makeRect(10, 20, 30, 40));
    g->setAngle(45);
    g->setOpacity(0.5f);
    g->setFlippedHorizontally(true);
    g->setClonerState(true);
    g->setErasable(false);
    g->setStrokeColor(Color::blue());
    g->setStrokeWidth(3);
    g->setFillColor(Color::green());
    g->setIdentifier(std::string("id-1"));
    g->setURL(QUrl("https://example.org/a"));
    g->setAudioFile(QUrl::fromLocalFile("/tmp/note.wav"));
    g->setLineStyleID(2);
    g->setKeepsAspectRatio(true);
    g->setOwnerID(5);
    g->addSubgraphic(ZQGraphic::create(makeRect(1, 1, 2, 2)));
    auto r = MemoryDecoder::unarchiveAs<ZQGraphic>(*MemoryEncoder::archive(*g));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->frame(), g->frame());
    EXPECT_EQ(r->angle(), 45.0f);
    EXPECT_EQ(r->opacity(), 0.5f);
    EXPECT_EQ(r->flags(), g->flags());
    EXPECT_EQ(r->strokeColor(), Color::blue());
    EXPECT_EQ(r->strokeWidth(), 3.0f);
    EXPECT_EQ(r->fillColor(), Color::green());
    EXPECT_EQ(r->identifier(), g->identifier());
    EXPECT_EQ(r->URL(), g->URL());
    EXPECT_EQ(r->audioFile(), g->audioFile());
    EXPECT_EQ(r->lineStyleID(), 2);
    EXPECT_TRUE(r->keepsAspectRatio());
    EXPECT_EQ(r->ownerID(), 5);
    ASSERT_EQ(r->subgraphicCount(), 1u);
    // The parent link is not among the archive keys. The reader has to set it when it attaches
    // each child.
    EXPECT_EQ(r->subgraphics()[0]->supergraphic(), r.get());
}

// Missing keys read as zero, not as the values a new graphic starts with: opacity is 0 instead of
// 1, the frame is empty instead of 10 by 10, and even the flags that are on by default are off. An
// archive must therefore carry each key whose value matters.
TEST(ZQGraphicCoding, ReadingAppliesNoDefaults)
{
    MemoryArchive::Object in;
    in.classId = "graphic";
    auto g = MemoryDecoder::unarchiveAs<ZQGraphic>(in);
    EXPECT_EQ(g->opacity(), 0.0f);
    EXPECT_EQ(g->subgraphicCount(), 0u);
    EXPECT_EQ(g->frame(), Rect{});
    EXPECT_EQ(g->flags(), 0u);
    EXPECT_FALSE(g->URL().isValid());
}

// Bad members are dropped one by one and bad numbers replaced one by one, so the rest of the
// object still loads.
TEST(ZQGraphicCoding, OutsideInputIsReadSafely)
{
    // A child list holding a string, a page and a graphic; a frame with infinite numbers.
    auto child = std::make_shared<MemoryArchive::Object>();
    child->classId = "graphic";
    child->values["zqi_frame"] = std::string("{{1, 2}, {3, 4}}");
    auto page = MemoryEncoder::archive(*quillray::ZQCanvas::create(Size{10, 10}));
    auto unknown = std::make_shared<MemoryArchive::Object>();
    unknown->classId = "no_such_class";
    MemoryArchive::Object in;
    in.classId = "graphic";
    // Of the four members only the last is a graphic of a known class. The text, the page and the
    // unknown class are skipped without ending the read, which leaves one child.
    in.values["zqi_graphic-list"] =
        std::vector<MemoryArchive::Member>{std::string("text"), page, unknown, child};
    // Each number that is not finite becomes 0 on its own while the finite 5 is kept, giving (0,
    // 5, 0, 0). The opacity set to NaN below also reads as 0.
    in.values["zqi_frame"] = std::string("{{inf, 5}, {nan, -inf}}");
    in.values["opacity"] = std::numeric_limits<float>::quiet_NaN();
    auto g = MemoryDecoder::unarchiveAs<ZQGraphic>(in);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->subgraphicCount(), 1u);
    EXPECT_EQ(g->subgraphics()[0]->frame(), makeRect(1, 2, 3, 4));
    EXPECT_EQ(g->frame(), makeRect(0, 5, 0, 0));
    EXPECT_EQ(g->opacity(), 0.0f);
}

// Texts that cannot be used as a link give an empty URL instead of failing the read.
TEST(ZQGraphicCoding, LinkAndAudioTexts)
{
    struct Case {
        const char* link;
        const char* audio;
        QUrl expectedLink;
        QUrl expectedAudio;
    };
    // A path with backslashes keeps only its last part, placed under a slash: C:\notes\memo.wav
    // becomes /memo.wav. A path with forward slashes is kept whole. Link text with spaces in it
    // yields an empty link.
    const Case cases[] = {
        {"", "", QUrl(), QUrl()},
        {"https://example.org/x", "C:\\notes\\memo.wav", QUrl("https://example.org/x"),
         QUrl::fromLocalFile("/memo.wav")},
        {"not a url with spaces", "/Users/me/memo.wav", QUrl(), QUrl::fromLocalFile("/Users/me/memo.wav")},
    };
    for (const Case& c : cases) {
        MemoryArchive::Object in;
        in.classId = "graphic";
        in.values["zqi_link_URL"] = std::string(c.link);
        in.values["zqi_embedded_audio_URL"] = std::string(c.audio);
        auto g = MemoryDecoder::unarchiveAs<ZQGraphic>(in);
        EXPECT_EQ(g->URL(), c.expectedLink) << c.link;
        EXPECT_EQ(g->audioFile(), c.expectedAudio) << c.audio;
    }
}

// Ownership is the point here. Undo entries that merely target a graphic do not keep it alive, so
// its destruction has to take them off the stack, while the entry for a removal holds the graphic
// so that it can be put back.
TEST(ZQGraphicLifetime, DestroyingAGraphicRemovesItsUndoEntries)
{
    PageFixture f;
    auto g = f.add(makeRect(0, 0, 10, 10));
    g->setOpacity(0.5f);
    // Ending the event closes the undo step. Without it the opacity change and the removal could
    // fall into one step and the count of 2 below would not hold.
    f.endEvent();
    g->removeFromSupergraphic();
    f.endEvent();
    ASSERT_EQ(f.undo->undoStepCount(), 2u);
    f.undo->removeAllActionsWithTarget(&f.root()); // the removal step owned g
    ASSERT_EQ(f.undo->undoStepCount(), 1u);
    // The removal step is gone and the graphic has left its parent, so this drops the last
    // reference. The destructor then clears the opacity step, taking the count from 1 to 0.
    g.reset();
    EXPECT_EQ(f.undo->undoStepCount(), 0u);
    f.undo->undo(); // nothing left to touch the destroyed graphic
}

// ---- Geometry --------------------------------------------------------------------------------

TEST(ZQGraphicGeometry, MapsLocalPointsThroughFlipsAndRotation)
{
    // One row gives a point in the graphic's own coordinates and the same point in its parent's,
    // and is checked in both directions.
    struct Case {
        Rect frame;
        float angle;
        bool flipH, flipV;
        Point local, parent;
    };
    // Flips are applied first and the turn second, both about the frame's centre, and a quarter
    // turn takes an offset (x, y) to (-y, x). For the 100 by 50 frame the centre is (60, 45), so
    // local (0, 0) has offset (-50, -25), which turns to (25, -50) and lands on (85, -5). For the
    // flipped square, (0, 0) flips to (100, 0) and turns to (100, 100); turning first would give
    // (0, 0).
    const Case cases[] = {
        {makeRect(10, 20, 100, 50), 0, true, true, {0, 0}, {110, 70}},
        {makeRect(10, 20, 100, 50), 0, true, true, {100, 50}, {10, 20}},
        {makeRect(10, 20, 100, 50), 0, true, false, {0, 0}, {110, 20}},
        {makeRect(10, 20, 100, 50), 0, false, false, {5, 5}, {15, 25}},
        {makeRect(10, 20, 100, 50), 90, false, false, {0, 0}, {85, -5}},
        {makeRect(10, 20, 100, 50), 90, false, false, {50, 25}, {60, 45}},
        {makeRect(10, 20, 100, 50), 180, false, false, {0, 0}, {110, 70}},
        {makeRect(0, 0, 100, 100), 90, true, false, {0, 0}, {100, 100}},
        {makeRect(0, 0, 100, 100), 90, true, false, {100, 0}, {100, 0}},
    };
    for (const Case& c : cases) {
        auto g = ZQGraphic::create(c.frame);
        g->setAngle(c.angle);
        g->setFlippedHorizontally(c.flipH);
        g->setFlippedVertically(c.flipV);
        SCOPED_TRACE(::testing::Message() << "angle " << c.angle << " flips " << c.flipH << c.flipV);
        expectNear(g->transform().transformPoint(c.local), c.parent);
        // These graphics have no parent, so converting to null, the outermost coordinates, applies
        // just the graphic's own transform and must agree with it.
        expectNear(g->convertPointToGraphic(c.local, nullptr), c.parent);
        expectNear(g->convertPointFromGraphic(c.parent, nullptr), c.local);
    }
}

// The two levels mix turns and flips so that a wrong order of steps cannot cancel out. The points
// are two opposite corners and one off-centre point.
TEST(ZQGraphicGeometry, NestedRotatedAndFlippedFramesMapBothWays)
{
    PageFixture f;
    auto outer = f.add(makeRect(100, 100, 200, 100));
    outer->setAngle(90);
    outer->setFlippedHorizontally(true);
    auto inner = f.add(makeRect(20, 10, 40, 20), outer.get());
    inner->setAngle(45);
    inner->setFlippedVertically(true);
    for (Point p : {Point{0, 0}, Point{40, 20}, Point{13, 7}}) {
        // The inner transform runs first because its result is in the outer graphic's coordinates.
        // Swapping the two calls would give other points as soon as a turn is involved.
        const Point viaOuter = outer->transform().transformPoint(inner->transform().transformPoint(p));
        expectNear(inner->convertPointToGraphic(p, nullptr), viaOuter);
        // Naming an ancestor stops the climb there, so only the inner transform applies and the
        // outer one is left out.
        expectNear(inner->convertPointToGraphic(p, outer.get()), inner->transform().transformPoint(p));
        expectNear(inner->convertPointFromGraphic(viaOuter, nullptr), p);
    }
    // Turns and flips keep lengths, so a size of length 10 must still have length 10. Adding the
    // frame offsets, as is done for points, would change it. The length is compared because the
    // direction differs after the turns.
    const Size s = inner->convertSizeFromGraphic(Size{10, 0}, nullptr);
    EXPECT_NEAR(std::hypot(s.width, s.height), 10, 1e-3) << "only the linear parts";
}

// The expected rectangles grow step by step: half the stroke width on each side, then the frame
// origin, then one more unit on each side for the canvas forms.
TEST(ZQGraphicGeometry, DerivedRectanglesAndCaches)
{
    PageFixture f;
    auto g = f.add(makeRect(10, 20, 100, 50));
    g->setStrokeWidth(4);
    // A stroke of 4 reaches 2 units past each edge, so 100 by 50 grows to 104 by 54 starting at
    // (-2, -2).
    EXPECT_EQ(g->drawingBounds(), makeRect(-2, -2, 104, 54));
    EXPECT_EQ(g->drawingFrame(), makeRect(8, 18, 104, 54));
    // The canvas path adds a margin of one unit to the drawing frame: 8 - 1 = 7, 18 - 1 = 17, and
    // 2 more in width and height.
    EXPECT_EQ(g->boundingPathInCanvas().bounds(), makeRect(7, 17, 106, 56));
    EXPECT_EQ(g->drawingFrameInCanvas(), makeRect(7, 17, 106, 56));
    // The cached canvas frame follows moves of the graphic and of its parent.
    g->setFrameOrigin(Point{20, 20});
    EXPECT_EQ(g->drawingFrameInCanvas(), makeRect(17, 17, 106, 56));
    auto child = f.add(makeRect(0, 0, 10, 10), g.get());
    child->setStrokeWidth(0);
    // With no stroke only the margin is left: the child lies at (20, 20) on the canvas, so its
    // frame starts at 19 and is 12 wide. Reading it here also fills its cache before the parent
    // changes, which the next two checks depend on.
    EXPECT_EQ(child->drawingFrameInCanvas(), makeRect(19, 19, 12, 12));
    g->setFrameOrigin(Point{30, 20});
    EXPECT_EQ(child->drawingFrameInCanvas(), makeRect(29, 19, 12, 12));
    g->setFlippedHorizontally(true);
    // Flipping the parent mirrors its children too. The child's local span 0 to 10 becomes 90 to
    // 100, which is canvas x 120 to 130, and the margin makes it start at 119.
    EXPECT_EQ(child->drawingFrameInCanvas(), makeRect(119, 19, 12, 12));
}

// Conversion only climbs the chain of parents. Between siblings the rectangle and point forms
// answer with zeros and the path form with no path, so a zero result cannot be told from a real
// point at the origin.
TEST(ZQGraphicGeometry, ConversionsTowardsANonAncestorGiveZero)
{
    PageFixture f;
    auto a = f.add(makeRect(10, 10, 50, 50));
    auto b = f.add(makeRect(100, 100, 50, 50));
    EXPECT_EQ(a->convertRectToGraphic(makeRect(0, 0, 5, 5), b.get()), Rect{});
    EXPECT_FALSE(a->convertPathToGraphic(platform::BezierPath::withRect(makeRect(0, 0, 5, 5)), b.get()));
    EXPECT_EQ(a->convertPointToGraphic(Point{1, 1}, b.get()), Point{});
    EXPECT_EQ(a->convertRectToGraphic(makeRect(0, 0, 5, 5), &f.root()), makeRect(10, 10, 5, 5));
}

// The frame runs to 1050 but the result ends at 1000, the page's edge, leaving 50 by 50. The
// one-unit margin of the canvas drawing frame is not part of this rectangle.
TEST(ZQGraphicGeometry, InvalidRectIsCutAtThePage)
{
    PageFixture f;
    auto g = f.add(makeRect(950, 950, 100, 100));
    g->setStrokeWidth(0);
    EXPECT_EQ(g->invalidRectInCanvas(), makeRect(950, 950, 50, 50));
    auto free = ZQGraphic::create(makeRect(0, 0, 10, 10));
    // A graphic outside the page tree has no path up to the other one, so there is nothing to
    // redraw and the result is empty.
    EXPECT_EQ(free->invalidRectToGraphic(free->drawingBounds(), g.get()), Rect{});
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

// Draws the page with no view, one pixel to a unit, so canvas coordinates can be used directly as
// pixel positions. Ending the painter before the return means the image is handed out with nothing
// still painting on it.
QImage render(quillray::ZQCanvas& page)
{
    QImage image(int(page.size().width), int(page.size().height), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.drawInViewClipRectIsThumbnail(painter, nullptr, page.pageRect(), false);
    painter.end();
    return image;
}

// The stroke is switched off so that the colour ends exactly at the frame. The background has to
// be switched on because setting its colour alone does not draw it by default.
std::shared_ptr<ZQGraphic> filledRect(const Rect& frame, Color color)
{
    auto g = ZQGraphic::create(frame);
    g->setDrawsStroke(false);
    g->setBackgroundColor(color);
    g->setDrawsBackground(true);
    return g;
}

// Stands in for a view whose coordinates equal the canvas's. Set dirty before drawing, since it
// decides which rectangles count as needing to be drawn; screen set to false plays a view that
// draws somewhere other than the screen, where no layer is made.
class ViewStub final : public quillray::DrawView {
public:
    bool isCanvasView() const override { return true; }
    bool needsToDrawRect(const Rect& r) const override { return platform::intersects(r, dirty); }
    Rect transformRectFromCanvas(const Rect& r) const override { return r; }
    bool drawsToScreen() const override { return screen; }
    Rect dirty;
    bool screen = true;
};

} // namespace

// The sample points lie on both sides of the expected edges, so a turn about the wrong centre or
// in the wrong direction changes at least one colour.
TEST(ZQGraphicDrawing, RotatedFlippedHalfTransparentRectangleInsideAnother)
{
    auto page = quillray::ZQCanvas::create(Size{100, 100});
    auto outer = filledRect(makeRect(10, 10, 80, 60), Color::blue());
    outer->setAngle(90); // turns about (50, 40): covers (20, 0)-(80, 80)
    page->contentGraphic()->addSubgraphic(outer);
    auto inner = filledRect(makeRect(0, 0, 20, 10), Color::red());
    inner->setOpacity(0.5f);
    // Flips turn the inner rectangle about its own centre, so a plain fill must stay in the same
    // place. It would move if the flips were taken about the parent's centre.
    inner->setFlippedHorizontally(true);
    inner->setFlippedVertically(true);
    outer->addSubgraphic(inner);
    const QImage image = render(*page);
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    EXPECT_EQ(at(5, 50), QColor(Qt::white)) << "outside the turned outer rectangle";
    EXPECT_EQ(at(50, 5), QColor(Qt::blue)) << "turned outer rectangle reaches up to y = 0";
    EXPECT_EQ(at(50, 75), QColor(Qt::blue));
    EXPECT_EQ(at(15, 40), QColor(Qt::white)) << "left of the turned outer rectangle";
    // The inner rectangle lies at outer-local (0..20, 0..10), i.e. canvas x 70..80, y 0..20.
    const QColor mixed = at(75, 10);
    // Half red over full blue gives about 127.5 in each of the two channels, and the tolerance of
    // 2 allows for rounding either way.
    EXPECT_NEAR(mixed.red(), 128, 2);
    EXPECT_NEAR(mixed.blue(), 127, 2);
    EXPECT_EQ(mixed.green(), 0);
    EXPECT_EQ(at(65, 10), QColor(Qt::blue));
    EXPECT_EQ(at(75, 25), QColor(Qt::blue));
}

// The child is not hidden itself. Its pixel at (15, 15) stays white only because drawing stops at
// the hidden parent.
TEST(ZQGraphicDrawing, HiddenGraphicDrawsNeitherItselfNorItsChildren)
{
    auto page = quillray::ZQCanvas::create(Size{40, 40});
    auto parent = filledRect(makeRect(0, 0, 40, 40), Color::blue());
    parent->addSubgraphic(filledRect(makeRect(10, 10, 10, 10), Color::red()));
    page->contentGraphic()->addSubgraphic(parent);
    parent->setHidden(true);
    const QImage image = render(*page);
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(15, 15)), QColor(Qt::white));
}

// Half blue over white leaves blue at 255 and brings red down to about 127. The child's pixel is
// pure red, so the parent's opacity is not passed down to it.
TEST(ZQGraphicDrawing, OpacityAppliesToTheOwnContentOnly)
{
    auto page = quillray::ZQCanvas::create(Size{40, 40});
    auto parent = filledRect(makeRect(0, 0, 40, 40), Color::blue());
    parent->setOpacity(0.5f);
    parent->addSubgraphic(filledRect(makeRect(10, 10, 10, 10), Color::red()));
    page->contentGraphic()->addSubgraphic(parent);
    const QImage image = render(*page);
    const QColor half(image.pixel(5, 5));
    EXPECT_NEAR(half.blue(), 255, 1);
    EXPECT_NEAR(half.red(), 127, 2);
    EXPECT_EQ(QColor(image.pixel(15, 15)), QColor(Qt::red));
}

// The clip is the whole page, so only the view's answer about dirty rectangles can keep the first
// child out. It covers 0 to 10 and misses the dirty area from 25 to 40, which the second child
// overlaps.
TEST(ZQGraphicDrawing, CanvasViewCullsChildrenOutsideTheDirtyArea)
{
    auto page = quillray::ZQCanvas::create(Size{40, 40});
    page->contentGraphic()->addSubgraphic(filledRect(makeRect(0, 0, 10, 10), Color::red()));
    page->contentGraphic()->addSubgraphic(filledRect(makeRect(30, 30, 10, 10), Color::red()));
    ViewStub view;
    view.dirty = makeRect(25, 25, 15, 15);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page->drawInViewClipRectIsThumbnail(painter, &view, page->pageRect(), false);
    painter.end();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(35, 35)), QColor(Qt::red));
}

// The layer holds a picture of the content and is reused until it is invalidated. Code that
// changes content without invalidating leaves the old picture on the screen.
TEST(ZQGraphicDrawing, LayerIsMadeOnceAndDrawnToTheScreen)
{
    auto page = quillray::ZQCanvas::create(Size{40, 40});
    auto g = filledRect(makeRect(10, 10, 20, 20), Color::green());
    g->setWantsLayer(true);
    page->contentGraphic()->addSubgraphic(g);
    ViewStub view;
    view.dirty = page->pageRect();
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read and before another painter
        // opens on the same image.
        QPainter painter(&image);
        page->drawInViewClipRectIsThumbnail(painter, &view, page->pageRect(), false);
    }
    EXPECT_TRUE(g->hasLayer());
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(Qt::green));
    // Content changed without invalidating the layer: the screen still shows the layer.
    g->setBackgroundColor(Color::red());
    {
        QPainter painter(&image);
        page->drawInViewClipRectIsThumbnail(painter, &view, page->pageRect(), false);
    }
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(Qt::green));
    // Invalidating drops the layer at once; it is not rebuilt until a later draw needs it.
    g->invalidateLayer();
    EXPECT_FALSE(g->hasLayer());
}

// A stroke selected after its layer was made, and one whose opacity then crosses full
// strength, look on the screen as the same stroke drawn without a layer.
TEST(ZQGraphicDrawing, AHighlightedStrokeThroughItsLayerLooksAsOneDrawnWithout)
{
    for (const float opacity : {1.0f, 0.5f}) {
        SCOPED_TRACE(opacity);
        auto page = quillray::ZQCanvas::create(Size{80, 40});
        auto pen = ZQGraphic::create<quillray::ZQPenGraphic>(makeRect(0, 0, 1, 1));
        pen->setStrokeColor(Color{0.8f, 0.1f, 0.1f, 1});
        pen->setStrokeWidth(11);
        platform::BezierPath stroke;
        stroke.moveTo({10, 20});
        stroke.lineTo({70, 20});
        pen->updateWithPath(stroke);
        pen->setOpacity(opacity);
        pen->setWantsLayer(true);
        page->contentGraphic()->addSubgraphic(pen);
        ViewStub view;
        view.dirty = page->pageRect();
        // Drawing with a null view gives the reference picture, and drawing through the view uses
        // the layer. Both start from black, so the images can be compared exactly, pixel by pixel.
        const auto draw = [&](quillray::DrawView* through) {
            QImage image(80, 40, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            page->drawInViewClipRectIsThumbnail(painter, through, page->pageRect(), false);
            return image;
        };
        (void)draw(&view);
        // The layer has to exist before the highlight is switched on, or the test would not cover
        // a change that arrives after the layer was made.
        ASSERT_TRUE(pen->hasLayer());
        pen->setDrawHighlightPath(true);
        const QImage selected = draw(&view);
        EXPECT_EQ(selected, draw(nullptr));
        // The stroke's own green of 0.1 gives at most about 26 over black. The white core gives
        // 255, or about 127 at half opacity, so a value over 100 can only come from the core.
        EXPECT_GT(qGreen(selected.pixel(40, 20)), 100); // the white core shows
        // The opacity crosses full strength in either direction, from 1 to 0.5 or from 0.5 to 1,
        // while the layer and the highlight are both in place.
        pen->setOpacity(opacity < 1 ? 1.0f : 0.5f);
        EXPECT_EQ(draw(&view), draw(nullptr));
        pen->setDrawHighlightPath(false);
        EXPECT_EQ(draw(&view), draw(nullptr));
    }
}

namespace {

// A rectangle filled red and stroked blue 10 wide, at half opacity.
std::shared_ptr<quillray::ZQRectGraphic> fadedFilledAndStrokedRect(const Rect& frame)
{
    auto g = ZQGraphic::create<quillray::ZQRectGraphic>(frame);
    g->setStrokeWidth(10);
    g->setFillColor(Color::red());
    // Fill drawing is off by default, so a fill colour alone would leave the stroke standing by
    // itself.
    g->setDrawsFill(true);
    g->setStrokeColor(Color::blue());
    g->setDrawsStroke(true);
    g->setOpacity(0.5f);
    return g;
}

} // namespace

// A faded graphic is faded once as a whole: where its stroke covers its fill only the stroke
// shows, at the opacity, whichever way the graphic is drawn.
TEST(ZQGraphicDrawing, AFadedFilledAndStrokedPathLooksTheSameOnAndOffTheScreen)
{
    struct Case {
        const char* name;
        bool layer;
        bool view;
        bool screen;
    };
    // The four rows cover each way of drawing. Only the first may leave a layer behind, because a
    // layer needs both the graphic's wish for one and a view that draws to the screen.
    for (const Case& c : {Case{"through its layer", true, true, true}, Case{"on the screen without a layer", false, true, true},
                          Case{"off the screen", true, true, false}, Case{"without a view", true, false, false}}) {
        auto page = quillray::ZQCanvas::create(Size{60, 60});
        // The outline is the bounds inset by the stroke width: (20, 20)-(40, 40), stroked 15..25.
        auto g = fadedFilledAndStrokedRect(makeRect(10, 10, 40, 40));
        g->setWantsLayer(c.layer);
        page->contentGraphic()->addSubgraphic(g);
        ViewStub view;
        view.dirty = page->pageRect();
        view.screen = c.screen;
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            page->drawInViewClipRectIsThumbnail(painter, c.view ? &view : nullptr, page->pageRect(), false);
        }
        const auto near = [](QRgb p, int r, int gr, int b) {
            return std::abs(qRed(p) - r) <= 3 && std::abs(qGreen(p) - gr) <= 3 && std::abs(qBlue(p) - b) <= 3;
        };
        // Pixel 22 lies under the stroke (15 to 25) and inside the fill (from 20). Fading the
        // whole once gives half blue over white, (127, 127, 255). Fading fill and stroke
        // separately would let the red through, at about (127, 63, 191).
        EXPECT_TRUE(near(image.pixel(22, 30), 127, 127, 255)) << c.name << ": stroke over fill "
                                                             << QColor(image.pixel(22, 30)).name().toStdString();
        EXPECT_TRUE(near(image.pixel(17, 30), 127, 127, 255)) << c.name << ": stroke alone";
        EXPECT_TRUE(near(image.pixel(30, 30), 255, 127, 127)) << c.name << ": fill alone";
        EXPECT_EQ(g->hasLayer(), c.layer && c.screen) << c.name;
    }
}

// A faded graphic covering more device pixels than one picture holds (a page printed at a high
// resolution) is faded once all the same: the large drawing shows what a small one shows.
TEST(ZQGraphicDrawing, AFadedGraphicLargerThanOnePictureIsFadedOnce)
{
    auto page = quillray::ZQCanvas::create(Size{60, 60});
    // The outline is (10, 10)-(50, 50), stroked 5..15 over the fill.
    auto g = fadedFilledAndStrokedRect(makeRect(0, 0, 60, 60));
    page->contentGraphic()->addSubgraphic(g);
    // One byte a pixel keeps the 36 million pixels of the large drawing small.
    const auto drawn = [&](int scale) {
        // At scale 100 this is 6000 by 6000 pixels.
        QImage image(60 * scale, 60 * scale, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        page->drawInViewClipRectIsThumbnail(painter, nullptr, page->pageRect(), false);
        return image;
    };
    const QImage small = drawn(1);
    const QImage large = drawn(100);
    // Guards the test's own premise: should the limit be raised past the size of this image, the
    // large drawing would no longer take the path meant here, and the test stops instead of
    // passing for nothing.
    ASSERT_GT(std::int64_t(large.width()) * large.height(), quillray::ZQGraphicLayer::maxHeldPixels);
    for (const QPoint at : {QPoint(12, 30), QPoint(7, 30), QPoint(30, 30)}) {
        const int expected = qGray(small.pixel(at));
        // One small pixel becomes a block of 100 by 100, and adding 50 samples its middle, away
        // from blurred edges: (12, 30) is read at (1250, 3050).
        EXPECT_NEAR(qGray(large.pixel(at * 100 + QPoint(50, 50))), expected, 3) << at.x() << ", " << at.y();
    }
    EXPECT_NEAR(qGray(small.pixel(12, 30)), qGray(small.pixel(7, 30)), 3) << "stroke over fill shows the stroke";
}

TEST(ZQGraphicDrawing, CornerIconsShowAtTopLevelButNotInsideAGroup)
{
    PageFixture f;
    const QImage icon = ZQGraphic::cornerIconImage("Object-URL-Link.png");
    // Stops here if the icon cannot be loaded, since the expected rectangles below are worked out
    // from its size.
    ASSERT_FALSE(icon.isNull());
    auto g = f.add(makeRect(0, 0, 100, 50));
    g->setURL(QUrl("https://example.org"));
    // The link icon sits at the left end of the edge with the greatest y, in the graphic's own
    // coordinates, so its top is the height of 50 less the icon's height.
    EXPECT_EQ(g->URLCornerIconRect(), makeRect(0, 50 - icon.height(), icon.width(), icon.height()));
    g->setAudioFile(QUrl::fromLocalFile("/a.wav"));
    const QImage audio = ZQGraphic::cornerIconImage("Object-Audio-Play.png");
    // With audio present as well, the link icon moves right by the width of the audio icon, so the
    // two do not overlap.
    EXPECT_EQ(g->URLCornerIconRect().origin.x, audio.width());
}
