#pragma once
// The tool interface: the editor sends a tool the mouse events its delegate names it for.
// A tool's mouse-down runs the whole gesture (its drag loop takes the follow-up events from
// the tool's event source) and returns when it is over.
#include "annotation/editor/ZQEvent.h"

namespace quillray {

class ZQCanvasEditor;

class ZQCanvasEditorTool {
public:
    virtual ~ZQCanvasEditorTool() = default;
    virtual void canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event) = 0;
    virtual void canvasEditorMouseDragged(ZQCanvasEditor& editor, const ZQEvent& event) = 0;
    virtual void canvasEditorMouseUp(ZQCanvasEditor& editor, const ZQEvent& event) = 0;
};

} // namespace quillray
