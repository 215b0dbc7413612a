/*
 * Checks the rules that turn tool ids, widths and mode flags into colours, button titles, cursors
 * and status picture names. The functions are called with plain values and no widget or stored
 * settings, so the tests share no state. The width rules feed the tool rules: toolCursor takes the
 * width too, and for the eraser its picture and hot spot follow that width. An unlisted width
 * falls back to the title and picture of 20, while the eraser's diameter still follows the number.
 */
#include "annotation/app/ToolStateRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillray {
namespace {

using platform::Color;
using platform::PropertyList;

TEST(ToolStateRules, RegisteredDefaults)
{
    // The colour is handed through as it is, without being decoded, so three arbitrary bytes will
    // do.
    const PropertyList blue(PropertyList::Data{1, 2, 3});
    const auto values = registeredToolDefaults("/home/ada", blue);
    EXPECT_EQ(values.at(SelectedToolKey).integer(), 1);
    EXPECT_EQ(values.at(SelectedToolKey).type(), PropertyList::Type::Integer);
    EXPECT_EQ(values.at(SelectedWidthKey).real(), 10.0);
    EXPECT_EQ(values.at(SelectedWidthKey).type(), PropertyList::Type::Real);
    EXPECT_EQ(values.at(SelectedShapeKey).integer(), 0);
    EXPECT_EQ(values.at(SelectedStrokeColorKey), blue);
    EXPECT_EQ(values.at(userImageSavePathKey).string(), "/home/ada/Pictures/");
    EXPECT_FALSE(values.contains(exportFormatKey));

    // A slash at the end of the home folder is not doubled, and the result ends in one, so a file
    // name can be appended directly.
    EXPECT_EQ(defaultImageSavePath("/home/ada/"), "/home/ada/Pictures/");
    EXPECT_EQ(defaultImageSavePath(""), "/Pictures/");
}

TEST(ToolStateRules, ColoursOfPensMarkerAndPicks)
{
    EXPECT_EQ(penColorForTool(redPenToolId), Color::red());
    EXPECT_EQ(penColorForTool(greenPenToolId), Color::green());
    EXPECT_EQ(penColorForTool(bluePenToolId), Color::blue());
    // The marker, 5, is in this list because its colour comes from markerColor() and not from
    // penColorForTool.
    for (int other : {0, 1, 5, 6, 7, 20, 99})
        EXPECT_FALSE(penColorForTool(other)) << other;

    EXPECT_EQ(markerColor(), (Color{1, 1, 0, 0.5f}));

    const Color picked{0.2f, 0.4f, 0.6f, 0.9f};
    // The marker replaces the alpha of the pick, it does not scale it: 0.9 becomes 0.5, not 0.45.
    EXPECT_EQ(pickedStrokeColor(picked, markerToolId), (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    for (int tool : {1, 2, 3, 4, 6, 7, 20})
        EXPECT_EQ(pickedStrokeColor(picked, tool), picked) << tool;
}

TEST(ToolStateRules, WidthButtonByModeFlags)
{
    // Both parameters are bool, so swapped arguments would still compile. The two mixed cases
    // below are the ones that tell the flags apart.
    EXPECT_EQ(widthButtonFor(true, true), WidthButton::whiteTopBroadColorButton);
    EXPECT_EQ(widthButtonFor(true, false), WidthButton::colorTopButton);
    EXPECT_EQ(widthButtonFor(false, true), WidthButton::whiteBroadColorButton);
    EXPECT_EQ(widthButtonFor(false, false), WidthButton::colorButton);
}

TEST(ToolStateRules, WidthTitleEraserDiameterAndCursorByWidth)
{
    struct Case {
        float width;
        const char* title;
        int diameter;
        CursorPicture cursor;
    };
    // The diameter is four times the width, so 7 gives 28 and 2.5 gives 10, except that 20 gives
    // 55 instead of 80. Titles and cursors need an exact match with a listed width.
    const Case cases[] = {
        {2, "02", 8, {"eraser_cursor_2", {9, 9}}},
        {4, "04", 16, {"eraser_cursor_4", {17, 17}}},
        {6, "06", 24, {"eraser_cursor_6", {25, 25}}},
        {8, "08", 32, {"eraser_cursor_8", {33, 33}}},
        {10, "10", 40, {"eraser_cursor_10", {41, 41}}},
        {20, "20", 55, {"eraser_cursor_20", {56, 56}}},
        {7, "20", 28, {"eraser_cursor_20", {56, 56}}},
        {2.5f, "20", 10, {"eraser_cursor_20", {56, 56}}},
        {0, "20", 0, {"eraser_cursor_20", {56, 56}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(widthButtonTitle(c.width), c.title);
        EXPECT_EQ(eraserDiameter(c.width), c.diameter);
        EXPECT_EQ(eraserCursorPicture(c.width), c.cursor);
    }
}

TEST(ToolStateRules, EraserDiameterOfWidthsFromABrokenDefaultsFile)
{
    // Converting a float outside the range of int is undefined in C++, so these values must be
    // caught before the cast. NaN and infinity give 0, while finite values stop at the limits of
    // int.
    EXPECT_EQ(eraserDiameter(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(eraserDiameter(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(eraserDiameter(1e30f), std::numeric_limits<int>::max());
    EXPECT_EQ(eraserDiameter(-1e30f), std::numeric_limits<int>::min());
}

TEST(ToolStateRules, CursorAndStatusPictureByTool)
{
    using Kind = ToolCursor::Kind;
    const CursorPicture pen{"cursor_pen", {0, 0}};
    struct Case {
        int tool;
        ToolCursor cursor;
        const char* status;
    };
    // Tools 1, 8 and 0 all have no cursor, but only 1 has a status picture. A tool without a
    // cursor is therefore not necessarily an unknown one.
    const Case cases[] = {
        {1, {Kind::None, {}}, "status_mouse"},
        {2, {Kind::Picture, pen}, "status_red"},
        {3, {Kind::Picture, pen}, "status_green"},
        {4, {Kind::Picture, pen}, "status_blue"},
        {5, {Kind::Picture, pen}, "status_marker"},
        {6, {Kind::Crosshair, {}}, "status_shape"},
        {7, {Kind::Picture, {"eraser_cursor_8", {33, 33}}}, "status_eraser"},
        {20, {Kind::Picture, {"status_select", {8, 6}}}, "status_select"},
        {8, {Kind::None, {}}, nullptr},
        {0, {Kind::None, {}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(toolCursor(c.tool, 8), c.cursor);
        if (c.status)
            EXPECT_EQ(statusPictureForTool(c.tool), std::optional<std::string>(c.status));
        else
            EXPECT_FALSE(statusPictureForTool(c.tool));
    }
    // The eraser follows the width.
    EXPECT_EQ(toolCursor(eraserToolId, 20).picture, (CursorPicture{"eraser_cursor_20", {56, 56}}));
}

} // namespace
} // namespace quillray
