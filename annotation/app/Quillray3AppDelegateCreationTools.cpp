// Quillray3AppDelegate: the answers to the creation tools - the prototypes they draw, the
// proposed frames of the triangles and the anchor point of a shape being drawn.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQPathGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"

#include "platform/foundation/ProgrammingError.h"

namespace quillray {

// ---- Creation-tool delegate --------------------------------------------------------------

bool Quillray3AppDelegate::answers(ZQFreehandCreationToolDelegate::Operation op) const
{
    // The prototype is the only freehand question answered here. A freehand stroke sets no anchor
    // point, so nothing has to be cleared when it is finished.
    return op == ZQFreehandCreationToolDelegate::Operation::FreehandGraphicPrototypeForEvent;
}

// Must agree with the methods further down: each operation listed in the switch has its own method
// in this file. An operation added there needs its case here as well.
bool Quillray3AppDelegate::answers(ZQGraphicCreationToolDelegate::Operation op) const
{
    using Op = ZQGraphicCreationToolDelegate::Operation;
    switch (op) {
    case Op::GraphicPrototypeForEvent:
    case Op::CircleGraphicPrototypeForEvent:
    case Op::IsoscelesGraphicPrototypeForEvent:
    case Op::RightTriangleGraphicPrototypeForEvent:
    case Op::IsoscelesProposeRect:
    case Op::RightTriangleProposeRect:
    case Op::DidCreateGraphic:
    case Op::CircleDidCreateGraphic:
    case Op::IsoscelesDidCreateGraphic:
    case Op::RightTriangleDidCreateGraphic:
        return true;
    // Operations not listed count as unanswered, so a new enumerator yields false until it gets a
    // case.
    default:
        return false;
    }
}

bool Quillray3AppDelegate::answers(ZQLineCreationToolDelegate::Operation op) const
{
    using Op = ZQLineCreationToolDelegate::Operation;
    // These two belong together: the prototype method sets the anchor point and the did-create
    // method clears it again.
    return op == Op::LineGraphicPrototypeForEvent || op == Op::LineToolDidCreateGraphic;
}

// Turns the ID of the chosen shape into the style number that setShapeStyle takes. An ID without a
// style gives nullopt, and shapePrototype then leaves the new shape's own style alone.
std::optional<int> Quillray3AppDelegate::shapeStyleForShapeID(int shapeID)
{
    switch (shapeID) {
    case circleShapeID: return 1;
    case rectangleShapeID: return 0;
    case rightTriangleShapeID: return 6;
    case isoscelesShapeID: return 5;
    case lineShapeID:
        // Lines are ZQLineGraphic objects made by the line tool's prototype method and have no
        // shape style, so getting here is a programming error.
        PLATFORM_FAIL_AS("Quillray3AppDelegate.cpp", "Should not use ZQGraphicCreationTool to create line");
    default: return std::nullopt;
    }
}

// Shared by the pen, shape and line prototypes. The width is passed in because the marker has its
// own; the colour is read at each call, so a prototype gets the pen colour in force when it is
// made.
void Quillray3AppDelegate::finishPrototype(ZQGraphic& graphic, float width)
{
    graphic.setErasable(true);
    graphic.setStrokeWidth(width);
    graphic.setStrokeColor(currentPenColor());
}

// Converts the event's window position to the editor's coordinates before storing it. Without an
// editor no anchor is set.
void Quillray3AppDelegate::setAnchorFromEvent(const ZQEvent& event)
{
    // The delegate's own editor, whichever editor asked.
    if (canvasEditor)
        canvasEditor->setAnchorPoint(canvasEditor->convertPointFromWindow(event.locationInWindow));
}

// Common path of the general, circle and triangle tools. The event supplies only the anchor point;
// the shape itself starts as a 1 by 1 rectangle at the origin.
std::shared_ptr<ZQGraphic> Quillray3AppDelegate::shapePrototype(std::optional<int> shapeStyle,
                                                                const ZQEvent& event)
{
    auto shape = ZQGraphic::create<ZQShapeGraphic>(platform::Rect{0, 0, 1, 1});
    // Tests whether a style is present, not its value: a rectangle has style 0, which must still
    // be set.
    if (shapeStyle)
        shape->setShapeStyle(*shapeStyle);
    finishPrototype(*shape, currentStrokePenWidth());
    setAnchorFromEvent(event);
    return shape;
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolFreehandGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(platform::Rect{0, 0, 1, 1});
    // The marker tool draws with its own width; any other current tool uses the ordinary pen
    // width.
    finishPrototype(*pen, currentTool() == markerToolID ? currentMarkPerWidth() : currentStrokePenWidth());
    return pen;
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    // The style follows the shape chosen at this moment: isoscelesShapeID, for example, gives 5,
    // the same style the isosceles tool's own method passes.
    return shapePrototype(shapeStyleForShapeID(currentShape()), event);
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolLineGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    // Does not go through shapePrototype, since a line is another graphic class without a style,
    // but takes the same width, colour and anchor steps.
    auto line = ZQGraphic::create<ZQLineGraphic>(platform::Rect{0, 0, 1, 1});
    finishPrototype(*line, currentStrokePenWidth());
    setAnchorFromEvent(event);
    return line;
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolCircleGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    // Style 1 is fixed here, so the circle tool does not depend on currentShape(). It must stay
    // equal to the value for circleShapeID.
    return shapePrototype(1, event);
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolIsoscelesGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    // Fixed like the circle's; must match the value for isoscelesShapeID.
    return shapePrototype(5, event);
}

std::shared_ptr<ZQGraphic>
Quillray3AppDelegate::creationToolRightTriangleGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&,
                                                                                const ZQEvent& event,
                                                                                ZQCanvasEditor&)
{
    // Must match the value for rightTriangleShapeID.
    return shapePrototype(6, event);
}

// Keeps the proposed origin and adjusts only the size. The stroke width comes from the graphic,
// not from the current pen setting, so the limit fits the graphic being drawn.
platform::Rect Quillray3AppDelegate::isoscelesCreationToolProposeRectAnchorForGraphicWithEvent(
    ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic& graphic, const ZQEvent&)
{
    return {rect.origin, ZQPathGraphic::constrainSizeWithStrokeWidth(rect.size, graphic.strokeWidth())};
}

platform::Rect Quillray3AppDelegate::rightTriangleCreationToolProposeRectAnchorForGraphicWithEvent(
    ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic& graphic, const ZQEvent&)
{
    // Same rule as for the isosceles triangle; a change to one usually belongs in both.
    return {rect.origin, ZQPathGraphic::constrainSizeWithStrokeWidth(rect.size, graphic.strokeWidth())};
}

void Quillray3AppDelegate::creationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                                ZQCanvasEditor&)
{
    // Ends what setAnchorFromEvent began, on the same editor: the delegate's own, not the one
    // passed in.
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::lineToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                            ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::circleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                                      ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::isoscelesCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&,
                                                                         ZQGraphic&, ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::rightTriangleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&,
                                                                             ZQGraphic&,
                                                                             ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

} // namespace quillray
