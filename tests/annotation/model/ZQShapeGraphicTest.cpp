/*
 * Checks where shape graphics get their outlines: from a numeric style in ZQShapeGraphic, or from
 * the bounds and stroke width in the classes with a fixed outline. The first test looks at the raw
 * figures by style; the later ones follow such a figure through a graphic as it is fitted to the
 * frame, undone, flattened, coded and copied. The style decides the outline, except that -1 leaves
 * whatever outline is there. The last test also fills the shared class registry and makes a
 * graphic from each listed class id.
 */
#include "annotation/model/ZQEllipseGraphic.h"
#include "annotation/model/ZQGraphicSubclasses.h"
#include "annotation/model/ZQIsoscelesGraphic.h"
#include "annotation/model/ZQParallelogramGraphic.h"
#include "annotation/model/ZQPentagonGraphic.h"
#include "annotation/model/ZQRectGraphic.h"
#include "annotation/model/ZQRhombusGraphic.h"
#include "annotation/model/ZQRightTriangleGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include <gtest/gtest.h>

using namespace quillray;
using modeltest::expectPointNear;
using modeltest::expectRectNear;
using platform::BezierPath;
using platform::makeRect;
using platform::PathElementType;
using platform::Point;
using platform::Rect;

TEST(ZQShapeGraphic, UnitFiguresOfEachStyle)
{
    // The count includes the opening move and, for a closed figure, the closing element. Style 3
    // has five corners: one move, four lines and a close make 6. Style 0 has four corners but no
    // close, so a fourth line runs back to the start and the count is 5.
    const struct {
        int style;
        std::size_t elements;
        bool closed;
    } cases[] = {{0, 5, false}, {1, 6, true}, {2, 5, true}, {3, 6, true},
                 {4, 5, true},  {5, 4, false}, {6, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const auto figure = ZQShapeGraphic::pathForID(c.style);
        ASSERT_TRUE(figure);
        EXPECT_EQ(figure->elementCount(), c.elements);
        EXPECT_EQ(figure->elements().back().type == PathElementType::ClosePath, c.closed);
    }
    // The square ends on its start point; the pentagon and triangle turn by 72 and 120 degrees.
    const auto square = ZQShapeGraphic::pathForID(0);
    EXPECT_EQ(square->elements().front().endPoint(), square->elements().back().endPoint());
    // Corner k of the pentagon is (sin a, -cos a) with a = 72k degrees, counted from the move to
    // (0, -1), which is element 0. Element 4 is at 288 degrees and mirrors element 1; element 2 of
    // the triangle is at 240 degrees, which gives (-0.8660, 0.5).
    expectPointNear(ZQShapeGraphic::pathForID(3)->element(1).endPoint(), Point{0.9511f, -0.3090f}, 1e-4f);
    expectPointNear(ZQShapeGraphic::pathForID(3)->element(4).endPoint(), Point{-0.9511f, -0.3090f}, 1e-4f);
    expectPointNear(ZQShapeGraphic::pathForID(5)->element(2).endPoint(), Point{-0.8660f, 0.5f}, 1e-4f);
    // The oval fills a 100 x 100 box from the origin and does not lie on the unit circle, so
    // whatever fits a figure to a graphic has to go by the figure's bounds.
    expectRectNear(ZQShapeGraphic::pathForID(1)->bounds(), makeRect(0, 0, 100, 100));
    EXPECT_FALSE(ZQShapeGraphic::pathForID(7));
    EXPECT_FALSE(ZQShapeGraphic::pathForID(-1));
}

TEST(ZQShapeGraphic, StyleIsUndoableAndReplacesTheOutline)
{
    modeltest::TestPage t;
    auto shape = t.add<ZQShapeGraphic>(makeRect(10, 10, 200, 100));
    EXPECT_EQ(shape->shapeStyle(), -1);
    EXPECT_FALSE(shape->path());
    shape->setShapeStyle(1);
    // Separates the two style changes, so that the one undo below returns to 1 and not to -1.
    t.settle();
    // The outline is in the graphic's own coordinates: the frame starts at (10, 10), the outline
    // at the origin.
    expectRectNear(shape->path()->bounds(), makeRect(0, 0, 200, 100)); // touches all four sides

    // An unknown style is stored all the same but leaves no outline, so undo has to bring back
    // both.
    shape->setShapeStyle(7);
    EXPECT_FALSE(shape->path());
    t.endEvent();
    EXPECT_EQ(t.undo->undoActionName(), "Set Shape Style");
    t.undo->undo();
    EXPECT_EQ(shape->shapeStyle(), 1);
    ASSERT_TRUE(shape->path());
    expectRectNear(shape->path()->bounds(), makeRect(0, 0, 200, 100));
}

TEST(ZQShapeGraphic, OnlyTheOvalIsFlattenedAndOnlyOnce)
{
    auto oval = ZQGraphic::create<ZQShapeGraphic>(makeRect(0, 0, 100, 100));
    oval->setShapeStyle(1);
    // Flattening puts short lines in place of the curves, so the 6 elements of the oval become
    // more than 8. The second call must leave that outline alone, and the style stays 1 although
    // the curves are gone.
    oval->flattenPathIfNeeded();
    const auto flat = oval->originalPath();
    ASSERT_TRUE(flat);
    for (const auto& e : flat->elements())
        EXPECT_NE(e.type, PathElementType::CurveTo);
    EXPECT_GT(flat->elementCount(), 8u);
    oval->flattenPathIfNeeded();
    EXPECT_EQ(oval->originalPath(), flat);
    EXPECT_TRUE(oval->isFlatten());
    EXPECT_EQ(oval->shapeStyle(), 1);

    auto rhombus = ZQGraphic::create<ZQShapeGraphic>(makeRect(0, 0, 100, 100));
    rhombus->setShapeStyle(4);
    const auto before = rhombus->originalPath();
    rhombus->flattenPathIfNeeded();
    EXPECT_EQ(rhombus->originalPath(), before);
}

TEST(ZQShapeGraphic, ReadingAndCopyingDeriveTheOutlineFromTheStyle)
{
    auto shape = ZQGraphic::create<ZQShapeGraphic>(makeRect(0, 0, 100, 100));
    shape->setShapeStyle(4);
    modeltest::MemoryCoder coder;
    shape->encodeWithCoder(coder);
    coder.values["shape_style"] = 3; // the stored outline is still the rhombus
    auto read = std::dynamic_pointer_cast<ZQShapeGraphic>(
        modeltest::MemoryCoder::decode({"shape_graphic", std::make_shared<modeltest::MemoryCoder>(coder)}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->shapeStyle(), 3);
    EXPECT_EQ(read->originalPath()->elementCount(), 6u); // a pentagon

    // Style -1 keeps the outline that was read or copied.
    auto free = ZQGraphic::create<ZQShapeGraphic>(makeRect(0, 0, 100, 100));
    // No style has a figure of 3 elements, so finding 3 after the round trip shows that the
    // outline was kept and not rebuilt.
    BezierPath zigzag;
    zigzag.moveTo({0, 0});
    zigzag.lineTo({10, 10});
    zigzag.lineTo({20, 0});
    free->setPath(zigzag);
    auto kept = modeltest::roundTrip<ZQShapeGraphic>(*free);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->shapeStyle(), -1);
    EXPECT_EQ(kept->originalPath()->elementCount(), 3u);
    auto copy = std::dynamic_pointer_cast<ZQShapeGraphic>(shape->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->shapeStyle(), 4);
    EXPECT_EQ(copy->originalPath()->elementCount(), 5u); // the rhombus again
    EXPECT_EQ(copy->xmlClassName(), "shape_graphic");
}

// The fixed-outline classes draw in the bounds inset by the whole stroke width.
TEST(ZQShapeGraphic, FixedOutlinesFillTheInsetBounds)
{
    // An inset of half the stroke width would give (2, 2, 96, 56) and fail.
    const Rect r = makeRect(4, 4, 92, 52); // 100 x 60 at stroke width 4
    const auto check = [&](std::shared_ptr<ZQShapeGraphic> g, const char* classId, std::size_t elements) {
        SCOPED_TRACE(classId);
        // Comes before the outline is read, because the inset depends on it.
        g->setStrokeWidth(4);
        EXPECT_EQ(g->xmlClassName(), classId);
        const auto outline = g->path();
        ASSERT_TRUE(outline);
        expectRectNear(outline->bounds(), r);
        EXPECT_EQ(outline->elementCount(), elements);
        EXPECT_EQ(outline->elements().back().type, PathElementType::ClosePath);
        // Reading brings back the class and its outline.
        auto read = modeltest::roundTrip<ZQShapeGraphic>(*g);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->xmlClassName(), classId);
        expectRectNear(read->path()->bounds(), r);
    };
    const Rect frame = makeRect(0, 0, 100, 60);
    // For the figures with straight sides the count is the number of corners plus one: a triangle
    // is one move, two lines and a close.
    check(ZQGraphic::create<ZQEllipseGraphic>(frame), "ellipse_graphic", 6);
    check(ZQGraphic::create<ZQRectGraphic>(frame), "rect_graphic", 5);
    check(ZQGraphic::create<ZQParallelogramGraphic>(frame), "parallelogram_graphic", 5);
    check(ZQGraphic::create<ZQIsoscelesGraphic>(frame), "isosceles_graphic", 4);
    check(ZQGraphic::create<ZQPentagonGraphic>(frame), "pentagon_graphic", 6);
    check(ZQGraphic::create<ZQRhombusGraphic>(frame), "rhombus_graphic", 5);
    check(ZQGraphic::create<ZQRightTriangleGraphic>(frame), "right_triangle_graphic", 4);

    // Every class id is known to the registry, also for classes no code uses.
    ZQRegisterGraphicSubclasses(ZQClassRegistry::shared());
    for (const char* id : {"path_graphic", "pen_graphic", "line_graphic", "group_graphic", "shape_graphic",
                           "ellipse_graphic", "rect_graphic", "parallelogram_graphic",
                           "isosceles_graphic", "pentagon_graphic", "rhombus_graphic",
                           "right_triangle_graphic"}) {
        // The graphic made reports its own class id, so an id registered for the wrong class fails
        // here.
        auto made = std::dynamic_pointer_cast<ZQGraphic>(ZQClassRegistry::shared().make(id));
        ASSERT_TRUE(made) << id;
        EXPECT_EQ(made->xmlClassName(), id);
    }
}
