#pragma once
// ZQDocument: the ordered pages of one drawing and the one undo manager they share. The
// document hands its manager to every page it holds, so every change of any page or graphic
// lands on one undo stack; inserting and removing a page are undoable steps of it.
#include "annotation/model/KeyValueAnnouncer.h"
#include "annotation/model/ZQArchivable.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {
class UndoManager;
}

namespace quillray {

class ZQCanvas;

class ZQDocument : public ZQArchivable {
public:
    // Posted with the document as object and the page (ZQCanvas*) under CanvasKey.
    static constexpr const char* CanvasWillRemoveFromDocumentNotification =
        "ZQCanvasWillRemoveFromDocument";
    static constexpr const char* CanvasDidRemoveFromDocumentNotification =
        "ZQCanvasDidRemoveFromDocument";
    static constexpr const char* CanvasKey = "canvas";

    ZQDocument();
    ~ZQDocument() override;

    static std::shared_ptr<ZQDocument> create();

    void initWithCoder(KeyedDecoder& coder) override;
    void encodeWithCoder(KeyedEncoder& coder) const override;
    std::string xmlClassName() const override { return "document"; }
    std::string xmlNodeName() const override { return "zqi_document"; }

    const std::vector<std::shared_ptr<ZQCanvas>>& canvases() const { return Canvases_; }
    // Replaces the list ("canvases" announced); no undo, the pages' managers untouched.
    void setCanvases(std::vector<std::shared_ptr<ZQCanvas>> canvases);
    // "Insert Page"; the index is clamped to the page count.
    void insertCanvasAtIndexKVONotify(const std::shared_ptr<ZQCanvas>& canvas, std::size_t index,
                                      bool notify);
    void insertCanvasAtIndex(const std::shared_ptr<ZQCanvas>& canvas, std::size_t index);
    // One "canvases" announcement around the whole batch; one step per page.
    void insertCanvasesAtIndex(const std::vector<std::shared_ptr<ZQCanvas>>& canvases,
                               std::size_t index);
    void addCanvas(const std::shared_ptr<ZQCanvas>& canvas);
    // "Remove Page"; a page that is not in the document is ignored.
    void removeCanvas(ZQCanvas* canvas);

    platform::UndoManager* undoManager() const { return UndoManager_.get(); }
    const std::shared_ptr<platform::UndoManager>& sharedUndoManager() const { return UndoManager_; }
    void setUndoManager(std::shared_ptr<platform::UndoManager> manager);

    KeyValueAnnouncer& keyValueAnnouncer() const { return kvo_; }

private:
    std::vector<std::shared_ptr<ZQCanvas>> Canvases_;
    std::shared_ptr<platform::UndoManager> UndoManager_;
    mutable KeyValueAnnouncer kvo_;
};

} // namespace quillray
