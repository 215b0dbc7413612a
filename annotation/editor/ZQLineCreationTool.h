#pragma once
// ZQLineCreationTool: drags out a straight line. The press point is the start point, the end
// point follows the pointer until the button goes up; a click gives a short diagonal line to
// 20 units right of and below the press. The addition of the line is the one step the tool
// records ("Create Line").
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQEventSource.h"

#include <memory>

namespace platform {
class UndoManager;
}

namespace quillray {

class ZQCanvasEditor;
class ZQGraphic;

// What the line tool asks of its delegate; each operation is sent only when answered.
class ZQLineCreationToolDelegate {
public:
    enum class Operation {
        LineGraphicPrototypeForEvent,
        UndoManagerForCreationTool,
        LineToolDidCreateGraphic,
    };
    virtual ~ZQLineCreationToolDelegate() = default;
    virtual bool answers(Operation) const { return false; }
    // The line graphic to copy; none: the press does nothing.
    virtual std::shared_ptr<ZQGraphic>
    creationToolLineGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&)
    {
        return nullptr;
    }
    virtual platform::UndoManager* undoManagerForCreationTool(ZQCanvasEditorTool&) { return nullptr; }
    virtual void lineToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) {}
};

class ZQLineCreationTool : public ZQCanvasEditorTool, public ZQEventSourceHolder {
public:
    // Where a click puts the end point, from the start point.
    static constexpr float clickLength = 20;

    ZQLineCreationTool() = default;
    ~ZQLineCreationTool() override;

    ZQLineCreationToolDelegate* delegate() const { return delegate_; }
    void setDelegate(ZQLineCreationToolDelegate* delegate) { delegate_ = delegate; }

    void canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event) override;
    void canvasEditorMouseDragged(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseUp(ZQCanvasEditor&, const ZQEvent&) override {}

private:
    bool answers(ZQLineCreationToolDelegate::Operation op) const { return delegate_ && delegate_->answers(op); }

    ZQLineCreationToolDelegate* delegate_ = nullptr;
};

} // namespace quillray
