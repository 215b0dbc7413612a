#pragma once
// The program has no caller for this class; only its tests use it.
// A document of pages that can serve as a canvas editor's delegate: every selected graphic gets
// seven box handles (no delete button), and the tool of a mouse-down comes from the document's
// own delegate when that answers currentTool. The document keeps its delegate alive while it
// holds it.
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/model/ZQDocument.h"

#include <memory>
#include <vector>

namespace quillray {

class ZQCanvasEditorTool;

class UWDocumentDelegate {
public:
    virtual ~UWDocumentDelegate() = default;
    // Whether currentTool is answered; the document asks it first.
    virtual bool answersCurrentTool() const { return false; }
    virtual std::shared_ptr<ZQCanvasEditorTool> currentTool() { return nullptr; }
};

class UWDocument : public ZQDocument, public ZQCanvasEditorDelegate {
public:
    const std::shared_ptr<UWDocumentDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UWDocumentDelegate> delegate) { delegate_ = std::move(delegate); }

    // The handles and the tool; the editor's other questions keep its defaults.
    bool answers(Operation op) const override;
    std::vector<std::shared_ptr<ZQGraphicHandle>> graphicHandlesInCanvasEditorForGraphic(ZQCanvasEditor& editor,
                                                                                         ZQGraphic* graphic) override;
    std::shared_ptr<ZQCanvasEditorTool> canvasEditorGraphicToolForEvent(ZQCanvasEditor& editor,
                                                                        const ZQEvent& event) override;

private:
    std::shared_ptr<UWDocumentDelegate> delegate_;
};

} // namespace quillray
