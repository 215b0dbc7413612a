/*
 * Keeps an ordered list of pages and passes one shared undo manager down to them. Inserts funnel
 * through insertCanvasAtIndexKVONotify and removals through removeCanvas; each registers the other
 * as its inverse, so undoing a step records its redo. Both clamp or look up the position first and
 * wrap the list change in a "canvases" announcement, which a batch insert replaces with a single
 * outer one. Decoding and setCanvases bypass this path and leave the undo stack alone.
 */
#include "annotation/model/ZQDocument.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <algorithm>

namespace quillray {

ZQDocument::ZQDocument() = default;

ZQDocument::~ZQDocument()
{
    // Registered inverses capture a plain this, and the manager is shared and may outlive the
    // document. Dropping them here keeps a later undo from calling into a destroyed object.
    if (UndoManager_)
        UndoManager_->removeAllActionsWithTarget(this);
}

std::shared_ptr<ZQDocument> ZQDocument::create() { return std::make_shared<ZQDocument>(); }

void ZQDocument::initWithCoder(KeyedDecoder& coder)
{
    // Outside input: members that are not pages are skipped. Read pages get no manager.
    Canvases_.clear();
    for (const auto& member : coder.decodeObjectArray("zqi_canvas-list"))
        if (auto page = std::dynamic_pointer_cast<ZQCanvas>(member))
            Canvases_.push_back(page);
}

void ZQDocument::encodeWithCoder(KeyedEncoder& coder) const
{
    // Borrowed pointers: Canvases_ keeps the pages alive during the call.
    std::vector<const ZQArchivable*> pages;
    for (const auto& page : Canvases_)
        pages.push_back(page.get());
    coder.encodeObjectArray(pages, "zqi_canvas-list");
}

void ZQDocument::setCanvases(std::vector<std::shared_ptr<ZQCanvas>> canvases)
{
    KeyValueAnnouncer::Scope scope(kvo_, "canvases");
    Canvases_ = std::move(canvases);
}

void ZQDocument::insertCanvasAtIndexKVONotify(const std::shared_ptr<ZQCanvas>& canvas,
                                              std::size_t index, bool notify)
{
    PLATFORM_ASSERT(canvas != nullptr, "canvas is nil");
    if (UndoManager_) {
        // The inverse holds the page by shared_ptr, so the page lives as long as the step does.
        UndoManager_->registerUndo(this, [this, canvas] { removeCanvas(canvas.get()); });
        // During undo or redo the step keeps the name it was given first.
        if (!UndoManager_->isUndoing() && !UndoManager_->isRedoing())
            UndoManager_->setActionName(ZQLocalizedString("Insert Page"));
    }
    canvas->setUndoManager(UndoManager_);
    // With 3 pages, index 7 becomes 3 and the page is appended; begin() + index stays within the
    // vector.
    index = std::min(index, Canvases_.size());
    if (notify)
        kvo_.willChange("canvases");
    Canvases_.insert(Canvases_.begin() + static_cast<std::ptrdiff_t>(index), canvas);
    if (notify)
        kvo_.didChange("canvases");
}

void ZQDocument::insertCanvasAtIndex(const std::shared_ptr<ZQCanvas>& canvas, std::size_t index)
{
    insertCanvasAtIndexKVONotify(canvas, index, true);
}

void ZQDocument::insertCanvasesAtIndex(const std::vector<std::shared_ptr<ZQCanvas>>& canvases,
                                       std::size_t index)
{
    KeyValueAnnouncer::Scope scope(kvo_, "canvases");
    index = std::min(index, Canvases_.size());
    // Adding i keeps the batch in order: A and B inserted at 1 land at 1 and 2. The inner calls
    // stay silent because the scope above announces for them.
    for (std::size_t i = 0; i < canvases.size(); ++i)
        insertCanvasAtIndexKVONotify(canvases[i], index + i, false);
}

void ZQDocument::addCanvas(const std::shared_ptr<ZQCanvas>& canvas)
{
    insertCanvasAtIndex(canvas, Canvases_.size());
}

void ZQDocument::removeCanvas(ZQCanvas* canvas)
{
    const auto it = std::find_if(Canvases_.begin(), Canvases_.end(),
                                 [canvas](const auto& page) { return page.get() == canvas; });
    if (it == Canvases_.end())
        return;
    const std::shared_ptr<ZQCanvas> kept = *it; // alive until both notifications are out
    // Taken before the erase, so that undo can put the page back at its old place.
    const std::size_t index = static_cast<std::size_t>(it - Canvases_.begin());
    if (UndoManager_) {
        UndoManager_->registerUndo(this, [this, kept, index] { insertCanvasAtIndex(kept, index); });
        if (!UndoManager_->isUndoing() && !UndoManager_->isRedoing())
            UndoManager_->setActionName(ZQLocalizedString("Remove Page"));
    }
    // Without a manager, graphics on the removed page record no undo. Observers of the first
    // notification still find the page in the list, but already without its manager.
    kept->setUndoManager(nullptr);
    auto& center = platform::Services::get<platform::NotificationCenter>();
    platform::UserInfo info;
    info.emplace(CanvasKey, kept.get());
    center.post(CanvasWillRemoveFromDocumentNotification, this, info);
    kvo_.willChange("canvases");
    Canvases_.erase(Canvases_.begin() + static_cast<std::ptrdiff_t>(index));
    kvo_.didChange("canvases");
    center.post(CanvasDidRemoveFromDocumentNotification, this, info);
}

void ZQDocument::setUndoManager(std::shared_ptr<platform::UndoManager> manager)
{
    // Without this test, setting the same manager again would wipe the document's own steps from
    // it.
    if (manager == UndoManager_)
        return;
    if (UndoManager_)
        UndoManager_->removeAllActionsWithTarget(this);
    UndoManager_ = std::move(manager);
    // A null manager is passed on too, which switches recording off for the pages.
    for (const auto& page : Canvases_)
        page->setUndoManager(UndoManager_);
}

} // namespace quillray
