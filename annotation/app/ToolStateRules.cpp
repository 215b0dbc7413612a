/*
 * Works out tool defaults, colours, widths, cursors and picture names from the arguments alone,
 * keeping no state between calls. Tool ids without a rule fall to an empty or default result.
 * Titles and eraser pictures compare the width exactly with 2, 4, 6, 8 and 10, and other widths
 * share the entry for 20.
 */
#include "annotation/app/ToolStateRules.h"

#include <cmath>
#include <limits>

namespace quillray {

std::string defaultImageSavePath(std::string_view homeDirectory)
{
    std::string path(homeDirectory);
    // One slash is added only where needed: "/home/a" and "/home/a/" both give
    // "/home/a/Pictures/". An empty home gives "/Pictures/".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "Pictures/";
    return path;
}

platform::PropertyList::Dictionary registeredToolDefaults(std::string_view homeDirectory,
                                                          platform::PropertyList blueStrokeColor)
{
    platform::PropertyList::Dictionary values;
    values[SelectedToolKey] = platform::PropertyList(static_cast<int>(mouseToolId));
    values[SelectedWidthKey] = platform::PropertyList(static_cast<double>(defaultPenWidth));
    values[SelectedShapeKey] = platform::PropertyList(0);
    values[SelectedStrokeColorKey] = std::move(blueStrokeColor);
    values[userImageSavePathKey] = platform::PropertyList(defaultImageSavePath(homeDirectory));
    return values;
}

bool usablePenWidth(double width)
{
    // Zero, negative and non-finite widths are refused; widestPenWidth itself is accepted.
    return std::isfinite(width) && width > 0.0 && width <= static_cast<double>(widestPenWidth);
}

std::optional<platform::Color> penColorForTool(int toolId)
{
    switch (toolId) {
    case redPenToolId:
        return platform::Color::red();
    case greenPenToolId:
        return platform::Color::green();
    case bluePenToolId:
        return platform::Color::blue();
    default:
        return std::nullopt;
    }
}

platform::Color markerColor()
{
    return platform::Color::yellow().withAlpha(markerAlpha);
}

platform::Color pickedStrokeColor(const platform::Color& picked, int toolId)
{
    return toolId == markerToolId ? picked.withAlpha(markerAlpha) : picked;
}

WidthButton widthButtonFor(bool isRLTBpanelMode, bool isWhiteBoardMode)
{
    if (isRLTBpanelMode)
        return isWhiteBoardMode ? WidthButton::whiteTopBroadColorButton : WidthButton::colorTopButton;
    return isWhiteBoardMode ? WidthButton::whiteBroadColorButton : WidthButton::colorButton;
}

std::string widthButtonTitle(float width)
{
    if (width == 2.0f)
        return "02";
    if (width == 4.0f)
        return "04";
    if (width == 6.0f)
        return "06";
    if (width == 8.0f)
        return "08";
    if (width == 10.0f)
        return "10";
    // Any unlisted width ends here, so a stored 5 is also shown as "20".
    return "20";
}

int eraserDiameter(float width)
{
    // Four times the pen width, except that 20 uses 2.75 and gives 55 instead of 80; a width of 10
    // gives 40.
    const double diameter = width == 20.0f ? 20.0 * 2.75 : static_cast<double>(width) * 4.0;
    if (!std::isfinite(diameter))
        return 0;
    const double truncated = std::trunc(diameter);
    // Converting a double outside the range of int is undefined in C++, so both ends are held
    // before the cast.
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(truncated);
}

CursorPicture eraserCursorPicture(float width)
{
    // Each picture is a ring of twice the eraser's width with one pixel of room around it,
    // centred on its hot spot: the eraser cuts every stroke whose line comes within its width
    // of the pointer, so the ring shows what a cut takes.
    const auto centred = [](const char* name, float penWidth) {
        // For width 4 the eraser measures 16, so the ring is 32 across, the picture 34 with its
        // border, and the middle lies at 17.
        const auto middle = static_cast<float>(eraserDiameter(penWidth) + 1);
        return CursorPicture{name, {middle, middle}};
    };
    if (width == 2.0f)
        return centred("eraser_cursor_2", 2);
    if (width == 4.0f)
        return centred("eraser_cursor_4", 4);
    if (width == 6.0f)
        return centred("eraser_cursor_6", 6);
    if (width == 8.0f)
        return centred("eraser_cursor_8", 8);
    if (width == 10.0f)
        return centred("eraser_cursor_10", 10);
    // The hot spot follows the picture, not the width passed in: a width of 5 gets the picture for
    // 20 with its middle at 56.
    return centred("eraser_cursor_20", 20);
}

ToolCursor toolCursor(int toolId, float width)
{
    switch (toolId) {
    case redPenToolId:
    case greenPenToolId:
    case bluePenToolId:
    case markerToolId:
        // The pens and the marker share one picture whose active point is its top left corner.
        return {ToolCursor::Kind::Picture, {"cursor_pen", {0, 0}}};
    case shapeToolId:
        return {ToolCursor::Kind::Crosshair, {}};
    case eraserToolId:
        return {ToolCursor::Kind::Picture, eraserCursorPicture(width)};
    case selectToolId:
        // The status bar picture doubles as the cursor here, with its active point at (8, 6), so
        // changing that picture affects both uses.
        return {ToolCursor::Kind::Picture, {"status_select", {8, 6}}};
    default:
        return {};
    }
}

std::optional<std::string> statusPictureForTool(int toolId)
{
    switch (toolId) {
    case mouseToolId:
        return "status_mouse";
    case redPenToolId:
        return "status_red";
    case greenPenToolId:
        return "status_green";
    case bluePenToolId:
        return "status_blue";
    case markerToolId:
        return "status_marker";
    case shapeToolId:
        return "status_shape";
    case eraserToolId:
        return "status_eraser";
    case selectToolId:
        return "status_select";
    // An unknown id gives no name, which lets a caller tell it from the mouse tool.
    default:
        return std::nullopt;
    }
}

} // namespace quillray
