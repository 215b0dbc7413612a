/*
 * Turns window points into page points for the tools and holds state changed for the length of one
 * drag. The constructor makes the pauses asked for and sets a flag for each one it really made;
 * finish and endUndoGroup act only on set flags and clear them, so early restoration and the
 * destructor can follow one another without restoring twice. Page and undo manager are plain
 * pointers, so both must outlive a drag that paused something on them.
 */
#include "annotation/editor/ZQToolDrag.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQLocalizedString.h"

namespace quillray {

platform::Point toolPagePoint(const ZQCanvasEditor& editor, QPointF windowPoint, bool snap)
{
    platform::Point p = editor.convertPointToCanvas(editor.convertPointFromWindow(windowPoint));
    if (snap && editor.snapsToGrid())
        p = editor.snapsPointToGrid(p);
    return p;
}

std::optional<platform::Point> toolPressAnchor(const ZQCanvasEditor& editor, const ZQCanvas* page,
                                               QPointF windowPoint)
{
    if (!page || !page->contentGraphic())
        return std::nullopt;
    // The hit test takes the unsnapped point, because snapping first could pull a press from just
    // outside the content onto it.
    const platform::Point p = toolPagePoint(editor, windowPoint, false);
    if (!page->contentGraphic()->hitTest(p))
        return std::nullopt;
    return editor.snapsToGrid() ? editor.snapsPointToGrid(p) : p;
}

ZQToolDrag::ZQToolDrag(ZQCanvas* page, platform::UndoManager* undo, Pauses pauses)
    : page_(page), undo_(undo)
{
    // The group opens before registration goes off, and the destructor closes it after
    // registration is back on.
    if (pauses.undoGroup && undo_) {
        undo_->beginUndoGrouping();
        groupOpen_ = true;
    }
    if (pauses.undoRegistration && undo_) {
        undo_->disableUndoRegistration();
        registrationPaused_ = true;
    }
    if (pauses.thumbnailPurging && page_) {
        // The old value is kept, since the page may already have had purging off.
        purge_ = page_->purgeThumbnailOnInvalidate();
        page_->setPurgeThumbnailOnInvalidate(false);
        purgePaused_ = true;
    }
    if (pauses.pageUpdates && page_) {
        page_->disableUpdate();
        updatesPaused_ = true;
    }
}

ZQToolDrag::~ZQToolDrag()
{
    finish();
    endUndoGroup();
}

void ZQToolDrag::setFunctionEventGate(bool open)
{
    if (ZQApplicationDelegate* app = ZQApplicationDelegate::shared())
        app->setShouldGenerateFunctionEvent(open);
}

void ZQToolDrag::closeGate()
{
    gateClosed_ = true;
    setFunctionEventGate(false);
}

void ZQToolDrag::openGate()
{
    gateClosed_ = false;
    setFunctionEventGate(true);
}

void ZQToolDrag::atEnd(std::function<void()> restore) { atEnd_.push_back(std::move(restore)); }

void ZQToolDrag::add(const std::shared_ptr<ZQGraphic>& graphic, const char* actionName)
{
    // Lifts the drag's own pause just long enough for the addition and its name to be registered.
    if (registrationPaused_)
        undo_->enableUndoRegistration();
    page_->contentGraphic()->addSubgraphic(graphic);
    if (undo_)
        undo_->setActionName(ZQLocalizedString(actionName));
    if (registrationPaused_)
        undo_->disableUndoRegistration();
}

void ZQToolDrag::resumePurging()
{
    if (!purgePaused_)
        return;
    purgePaused_ = false;
    page_->setPurgeThumbnailOnInvalidate(purge_);
}

void ZQToolDrag::finish()
{
    if (gateClosed_)
        openGate();
    // Swapping the list out first means a second finish runs no restoration again.
    std::vector<std::function<void()>> restores;
    restores.swap(atEnd_);
    for (auto& restore : restores)
        restore();
    if (updatesPaused_) {
        updatesPaused_ = false;
        page_->enableUpdate();
    }
    if (registrationPaused_) {
        registrationPaused_ = false;
        undo_->enableUndoRegistration();
    }
    resumePurging();
}

void ZQToolDrag::endUndoGroup()
{
    if (!groupOpen_)
        return;
    groupOpen_ = false;
    undo_->endUndoGrouping();
}

} // namespace quillray
