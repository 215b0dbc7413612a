#pragma once
// The commands whose menu items and tool-bar buttons the view and the editor enable or
// disable (validateUserInterfaceItem); the shell maps its QActions onto them.
namespace quillray {

enum class ZQUserInterfaceAction {
    ZoomIn,
    ZoomOut,
    ZoomWithRatio,
    ZoomToPageWidth,
    ZoomToPageHeight,
    ZoomToFit,
    Paste,
    Cut,
    Copy,
    Delete,
    Duplicate,
    FlippedHorizontally,
    FlippedVertically,
    RotateBy90DegreesClockwise,
    RotateBy90DegreesCounterClockwise,
    RotateBy45DegreesClockwise,
    RotateBy45DegreesCounterClockwise,
    SetTransparency,
    GroupSelection,
    UngroupSelection,
    StartEditingTextGraphic,
    BringSelectedGraphicsToFront,
    BringSelectedGraphicsForward,
    SendSelectedGraphicsToBack,
    SendSelectedGraphicsBackward,
    SelectAll,
    Other,
};

} // namespace quillray
