#pragma once
// The drawing state the annotation program keeps in the user defaults, and the values derived
// from it: the registered defaults, the tool and shape ids, the width-button title, the eraser
// diameter, the cursor and the status-bar picture of each tool. Plain functions, no windows.
#include "platform/foundation/PropertyList.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillray {

// Defaults keys.
inline constexpr const char* SelectedToolKey = "SelectedTool";
inline constexpr const char* SelectedWidthKey = "SelectedWidth";
inline constexpr const char* SelectedShapeKey = "SelectedShape";
inline constexpr const char* SelectedStrokeColorKey = "SelectedStrokeColor";
inline constexpr const char* userImageSavePathKey = "userImageSavePath";
inline constexpr const char* exportFormatKey = "exportFormat";

// Tool ids (SelectedTool).
enum ToolId : int {
    mouseToolId = 1,
    redPenToolId = 2,
    greenPenToolId = 3,
    bluePenToolId = 4,
    markerToolId = 5,
    shapeToolId = 6,
    eraserToolId = 7,
    selectToolId = 20,
};

// Shape ids (SelectedShape).
enum ShapeId : int {
    circleShapeId = 1,
    rectangleShapeId = 2,
    rightTriangleShapeId = 3,
    isoscelesShapeId = 4,
    lineShapeId = 5,
};

inline constexpr float defaultPenWidth = 10.0f;
inline constexpr float markerWidth = 20.0f;
inline constexpr float markerAlpha = 0.5f;
// The widest width the width panel and the marker use.
inline constexpr float widestPenWidth = 20.0f;

// Whether a stored SelectedWidth can be drawn with: finite, above 0 and no wider than the
// widest the bar offers. Any other reads as the registered width.
bool usablePenWidth(double width);

// "<home>/Pictures/": where pictures are saved by default (a slash is put between the two
// parts when the home folder has none at its end).
std::string defaultImageSavePath(std::string_view homeDirectory);

// The registered defaults: SelectedTool 1, SelectedWidth 10.0, SelectedShape 0,
// SelectedStrokeColor the given stored form of blue, userImageSavePath as above. exportFormat
// is not registered (it reads as 0).
platform::PropertyList::Dictionary registeredToolDefaults(std::string_view homeDirectory,
                                                          platform::PropertyList blueStrokeColor);

// The pen colour a pen tool selects (red, green, blue for tools 2, 3, 4), else nothing.
std::optional<platform::Color> penColorForTool(int toolId);
// The marker's colour: yellow at half opacity.
platform::Color markerColor();
// A colour picked in the colour panel as it is stored: with the marker, its alpha becomes 0.5.
platform::Color pickedStrokeColor(const platform::Color& picked, int toolId);

// Which of the four width buttons shows the width: the one of the bar in use.
enum class WidthButton { colorButton, colorTopButton, whiteBroadColorButton, whiteTopBroadColorButton };
WidthButton widthButtonFor(bool isRLTBpanelMode, bool isWhiteBoardMode);

// "02", "04", "06", "08" or "10" for exactly those widths, "20" for any other.
std::string widthButtonTitle(float width);

// The eraser's diameter for a pen width: 55 for 20, else 4 x width truncated (a width that
// gives no finite diameter counts as 0; huge ones are held at the int range).
int eraserDiameter(float width);

// A cursor picture and its hot spot (pixels from the picture's top left).
struct CursorPicture {
    std::string imageName;
    platform::Point hotSpot;
    friend bool operator==(const CursorPicture&, const CursorPicture&) = default;
};

// The eraser cursor for a pen width: "eraser_cursor_2/4/6/8/10" for exactly those widths,
// "eraser_cursor_20" for any other; the hot spot is the middle of the picture's ring, whose
// diameter is what the eraser cuts (twice its diameter above: 16 for width 2 ... 110 for 20).
CursorPicture eraserCursorPicture(float width);

// The cursor of a tool: none for the mouse tool (and unknown ids), the system crosshair for
// the shape tool, else a picture.
struct ToolCursor {
    enum class Kind { None, Crosshair, Picture };
    Kind kind = Kind::None;
    CursorPicture picture; // for Kind::Picture
    friend bool operator==(const ToolCursor&, const ToolCursor&) = default;
};
ToolCursor toolCursor(int toolId, float width);

// The status-bar picture of a tool ("status_mouse", ...), or nothing for an unknown id.
std::optional<std::string> statusPictureForTool(int toolId);

} // namespace quillray
