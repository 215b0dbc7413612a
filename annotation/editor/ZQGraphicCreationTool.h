#pragma once
// The shape creation tools. ZQGraphicCreationTool drags out a copy of its delegate's prototype
// (rectangles and every other shape style) over the rectangle between the press and the
// pointer; ZQCircleCreationTool drags ovals out from their centre; ZQIsoscelesCreationTool and
// ZQRightTriangleCreationTool flip their triangles with the direction of the drag. The copy is
// added at the first drag event away from the press point (a click adds it there with the
// prototype's size); its addition is the one step the tool records ("Create Object").
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQEventSource.h"

#include "platform/geometry/Geometry.h"

#include <memory>
#include <optional>

namespace platform {
class UndoManager;
}

namespace quillray {

class ZQCanvasEditor;
class ZQGraphic;

// What the shape tools ask of their delegate; each operation is sent only when answered.
class ZQGraphicCreationToolDelegate {
public:
    enum class Operation {
        GraphicPrototypeForEvent,
        CircleGraphicPrototypeForEvent,
        IsoscelesGraphicPrototypeForEvent,
        RightTriangleGraphicPrototypeForEvent,
        ProposeRect,
        CircleProposeRect,
        IsoscelesProposeRect,
        RightTriangleProposeRect,
        DidCreateGraphic,
        CircleDidCreateGraphic,
        IsoscelesDidCreateGraphic,
        RightTriangleDidCreateGraphic,
        UndoManagerForCreationTool,
    };
    virtual ~ZQGraphicCreationToolDelegate() = default;
    virtual bool answers(Operation) const { return false; }

    // The graphic to copy; none: the press does nothing.
    virtual std::shared_ptr<ZQGraphic>
    creationToolGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&)
    {
        return nullptr;
    }
    virtual std::shared_ptr<ZQGraphic>
    creationToolCircleGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&)
    {
        return nullptr;
    }
    virtual std::shared_ptr<ZQGraphic>
    creationToolIsoscelesGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&)
    {
        return nullptr;
    }
    virtual std::shared_ptr<ZQGraphic>
    creationToolRightTriangleGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&,
                                                              ZQCanvasEditor&)
    {
        return nullptr;
    }
    // The rectangle the graphic takes instead of the one the tool computed.
    virtual platform::Rect creationToolProposeRectAnchorForGraphicWithEvent(
        ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic&, const ZQEvent&)
    {
        return rect;
    }
    virtual platform::Rect circleCreationToolProposeRectAnchorForGraphicWithEvent(
        ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic&, const ZQEvent&)
    {
        return rect;
    }
    virtual platform::Rect isoscelesCreationToolProposeRectAnchorForGraphicWithEvent(
        ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic&, const ZQEvent&)
    {
        return rect;
    }
    virtual platform::Rect rightTriangleCreationToolProposeRectAnchorForGraphicWithEvent(
        ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic&, const ZQEvent&)
    {
        return rect;
    }
    // Once the graphic exists, before the page's thumbnail is purged.
    virtual void creationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) {}
    virtual void circleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&, ZQCanvasEditor&) {}
    virtual void isoscelesCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                               ZQCanvasEditor&)
    {
    }
    virtual void rightTriangleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                                   ZQCanvasEditor&)
    {
    }
    // The manager whose registration the tool switches; none: the model's own records stand.
    virtual platform::UndoManager* undoManagerForCreationTool(ZQCanvasEditorTool&) { return nullptr; }
};

class ZQGraphicCreationTool : public ZQCanvasEditorTool, public ZQEventSourceHolder {
public:
    ZQGraphicCreationTool() = default;
    // Forgets the tool's actions in its delegate's undo manager.
    ~ZQGraphicCreationTool() override;

    ZQGraphicCreationToolDelegate* delegate() const { return delegate_; }
    void setDelegate(ZQGraphicCreationToolDelegate* delegate) { delegate_ = delegate; }

    // The whole drag; returns when the button is up.
    void canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event) override;
    void canvasEditorMouseDragged(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseUp(ZQCanvasEditor&, const ZQEvent&) override {}

protected:
    // The delegate operations of the tool's kind.
    virtual std::shared_ptr<ZQGraphic> prototypeForEvent(const ZQEvent& event, ZQCanvasEditor& editor);
    virtual std::optional<platform::Rect> proposedRect(const platform::Rect& rect, platform::Point anchor,
                                                       ZQGraphic& graphic, const ZQEvent& event);
    virtual void didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor);
    // The rectangle for the pointer q and the anchor a, before the proposal.
    virtual platform::Rect rectForPoint(platform::Point q, platform::Point a) const;
    // After the proposal: what a tool does when the delegate proposed nothing, and the flips.
    virtual platform::Rect rectWithoutProposal(const platform::Rect& rect, platform::Point q,
                                               platform::Point a, const ZQGraphic& prototype) const;
    virtual void setFlipsForPoint(ZQGraphic& graphic, platform::Point q, platform::Point a) const;

    bool delegateAnswers(ZQGraphicCreationToolDelegate::Operation op) const
    {
        return delegate_ && delegate_->answers(op);
    }

private:
    ZQGraphicCreationToolDelegate* delegate_ = nullptr;
};

class ZQCircleCreationTool : public ZQGraphicCreationTool {
protected:
    std::shared_ptr<ZQGraphic> prototypeForEvent(const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::optional<platform::Rect> proposedRect(const platform::Rect& rect, platform::Point anchor,
                                               ZQGraphic& graphic, const ZQEvent& event) override;
    void didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor) override;
    // Centred on the anchor.
    platform::Rect rectForPoint(platform::Point q, platform::Point a) const override;
    // The size passed through the path graphic's size rule with the prototype's stroke width.
    platform::Rect rectWithoutProposal(const platform::Rect& rect, platform::Point q, platform::Point a,
                                       const ZQGraphic& prototype) const override;
};

class ZQIsoscelesCreationTool : public ZQGraphicCreationTool {
protected:
    std::shared_ptr<ZQGraphic> prototypeForEvent(const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::optional<platform::Rect> proposedRect(const platform::Rect& rect, platform::Point anchor,
                                               ZQGraphic& graphic, const ZQEvent& event) override;
    void didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor) override;
    // Flipped vertically unless the pointer is below the anchor.
    void setFlipsForPoint(ZQGraphic& graphic, platform::Point q, platform::Point a) const override;
};

class ZQRightTriangleCreationTool : public ZQGraphicCreationTool {
protected:
    std::shared_ptr<ZQGraphic> prototypeForEvent(const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::optional<platform::Rect> proposedRect(const platform::Rect& rect, platform::Point anchor,
                                               ZQGraphic& graphic, const ZQEvent& event) override;
    void didCreateGraphic(ZQGraphic& graphic, ZQCanvasEditor& editor) override;
    // Flipped vertically unless below the anchor, horizontally unless right of it.
    void setFlipsForPoint(ZQGraphic& graphic, platform::Point q, platform::Point a) const override;
};

} // namespace quillray
