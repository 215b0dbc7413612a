/*
 * Answers two of a canvas editor's questions, which handles a selected graphic gets and which tool
 * takes a mouse-down, and passes the tool question on to the document's own delegate.
 */
#include "annotation/app/UWDocument.h"

#include "annotation/editor/ZQBoxGraphicHandle.h"

namespace quillray {

bool UWDocument::answers(Operation op) const
{
    // Must name the same operations as the overrides below: a new override needs its entry here
    // too.
    return op == Operation::GraphicHandlesForGraphic || op == Operation::GraphicToolForEvent;
}

std::vector<std::shared_ptr<ZQGraphicHandle>> UWDocument::graphicHandlesInCanvasEditorForGraphic(ZQCanvasEditor&,
                                                                                                 ZQGraphic*)
{
    // Every box handle but the top-right delete button, in this order.
    return {
        ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle(),
        ZQCenterLeftGraphicHandle::sharedCenterLeftGraphicHandle(),
        ZQBottomLeftGraphicHandle::sharedBottomLeftGraphicHandle(),
        ZQCenterTopGraphicHandle::sharedCenterTopGraphicHandle(),
        ZQCenterBottomGraphicHandle::sharedCenterBottomGraphicHandle(),
        ZQCenterRightGraphicHandle::sharedCenterRightGraphicHandle(),
        ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle(),
    };
}

std::shared_ptr<ZQCanvasEditorTool> UWDocument::canvasEditorGraphicToolForEvent(ZQCanvasEditor&, const ZQEvent&)
{
    // Null comes back both without a delegate and when the delegate does not answer, so callers
    // must accept a null tool.
    if (delegate_ && delegate_->answersCurrentTool())
        return delegate_->currentTool();
    return nullptr;
}

} // namespace quillray
