#pragma once
// The editor's delegate. The editor sends an operation only when the delegate answers it
// (answers(op)); otherwise the default written beside it applies.
#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <vector>

namespace quillray {

class ZQCanvasEditor;
class ZQCanvasEditorTool;
class ZQGraphic;
class ZQGraphicHandle;
struct ZQEvent;

class ZQCanvasEditorDelegate {
public:
    enum class Operation {
        ShouldSelectGraphic,
        ShouldDeleteGraphic,
        ShouldGroupGraphic,
        ShouldMoveGraphic,
        ShouldCopyGraphic,
        ShouldDrawFocusRingOnGraphic,
        GraphicDoubleClicked,
        GraphicToolForEvent,
        GraphicHandlesForGraphic,
        SelectionWillChange,
        SelectionDidChange,
    };

    virtual ~ZQCanvasEditorDelegate() = default;
    virtual bool answers(Operation) const { return false; }

    // Defaults: yes.
    virtual bool canvasEditorShouldSelectGraphic(ZQCanvasEditor&, ZQGraphic*) { return true; }
    virtual bool canvasEditorShouldDeleteGraphic(ZQCanvasEditor&, ZQGraphic*) { return true; }
    virtual bool canvasEditorShouldGroupGraphic(ZQCanvasEditor&, ZQGraphic*) { return true; }
    virtual bool canvasEditorShouldMoveGraphic(ZQCanvasEditor&, ZQGraphic*) { return true; }
    virtual bool canvasEditorShouldCopyGraphic(ZQCanvasEditor&, ZQGraphic*) { return true; }
    virtual bool canvasEditorShouldDrawFocusRingOnGraphic(ZQCanvasEditor&, ZQGraphic*) { return true; }
    // Not sent by default.
    virtual void canvasEditorGraphicDoubleClicked(ZQCanvasEditor&, ZQGraphic*) {}
    // Default: no tool.
    virtual std::shared_ptr<ZQCanvasEditorTool> canvasEditorGraphicToolForEvent(ZQCanvasEditor&,
                                                                                const ZQEvent&)
    {
        return nullptr;
    }
    // Default: no handles.
    virtual std::vector<std::shared_ptr<ZQGraphicHandle>>
    graphicHandlesInCanvasEditorForGraphic(ZQCanvasEditor&, ZQGraphic*)
    {
        return {};
    }
    // Observers of the editor's selection notifications, registered only when answered.
    virtual void canvasEditorSelectionWillChange(const platform::Notification&) {}
    virtual void canvasEditorSelectionDidChange(const platform::Notification&) {}
};

// What the editor and the tools ask of the application itself (its delegate in the shell),
// found through the application, not through the editor: the cursor refresh at every press
// and the region-notification gate that tools close while they track a drag.
class ZQApplicationDelegate {
public:
    virtual ~ZQApplicationDelegate() = default;
    virtual void refreshCursor() {}
    virtual void setShouldGenerateFunctionEvent(bool) {}
    virtual float currentEraserWidth() const { return 0; }

    // The program's application delegate, or none (then the calls are not made). Unowned.
    static ZQApplicationDelegate* shared();
    static void setShared(ZQApplicationDelegate* delegate);
};

} // namespace quillray
