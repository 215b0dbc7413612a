#pragma once
// ZQTextCreationTool: creates text graphics. A click puts a copy of the delegate's prototype
// text graphic at the press point in its natural size and edits it in place with the width
// following the text; a drag spans a text box from the press point, edited (with a fixed
// width) from its creation at the first move on, and a box smaller than 15 units in a
// dimension gets 256 (width) or 100 (height) there when the button goes up. The addition is
// the one step the tool records ("Create Text"). The press that has just ended an edit, and
// a press while a graphic is edited, create nothing. The tool never closes the shell's
// region-notification gate.
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQEventSource.h"

#include <memory>

namespace platform {
class UndoManager;
}

namespace quillray {

class ZQCanvasEditor;
class ZQGraphic;

// What the text tool asks of its delegate; each operation is sent only when answered.
class ZQTextCreationToolDelegate {
public:
    enum class Operation {
        TextGraphicPrototypeForEvent,
        UndoManagerForCreationTool,
        TextToolDidCreateGraphic,
    };
    virtual ~ZQTextCreationToolDelegate() = default;
    virtual bool answers(Operation) const { return false; }
    // The text graphic to copy; none: the press does nothing.
    virtual std::shared_ptr<ZQGraphic>
    creationToolTextGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&)
    {
        return nullptr;
    }
    virtual platform::UndoManager* undoManagerForCreationTool(ZQCanvasEditorTool&) { return nullptr; }
    virtual void textToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) {}
};

class ZQTextCreationTool : public ZQCanvasEditorTool, public ZQEventSourceHolder {
public:
    // A dragged box smaller than this in a dimension gets the default extent there.
    static constexpr float minimumDraggedExtent = 15;
    static constexpr float defaultWidth = 256;
    static constexpr float defaultHeight = 100;

    ZQTextCreationTool() = default;
    // Forgets the tool's actions in its delegate's undo manager.
    ~ZQTextCreationTool() override;

    ZQTextCreationToolDelegate* delegate() const { return delegate_; }
    void setDelegate(ZQTextCreationToolDelegate* delegate) { delegate_ = delegate; }

    void canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event) override;
    void canvasEditorMouseDragged(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseUp(ZQCanvasEditor&, const ZQEvent&) override {}

private:
    bool answers(ZQTextCreationToolDelegate::Operation op) const { return delegate_ && delegate_->answers(op); }

    ZQTextCreationToolDelegate* delegate_ = nullptr;
};

} // namespace quillray
