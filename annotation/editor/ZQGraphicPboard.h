#pragma once
// The pasteboard content that carries graphics, shared by the clipboard commands, the
// selection tool's drag and the drop destination, and the formats that stand for the editor's
// pasteboard type names.
//
// ZQGraphicPboardType holds an XML property list: an array of data items, one per graphic in
// back-to-front order, each the UTF-8 bytes of one pretty-printed graphic archive whose root
// object is that graphic with its subtree. ZQGraphicPointerPboardType (drags only) holds an
// array of 4-byte items, one per graphic, with ids that tell the items of one drag apart and
// mean nothing outside it.
#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace quillray {

class ZQGraphic;

// MIME formats of the two graphic types.
inline constexpr const char* ZQGraphicPboardType = "application/x-zqgraphicpboardtype";
inline constexpr const char* ZQGraphicPointerPboardType = "application/x-zqgraphicpointerpboardtype";

// The ZQGraphicPboardType bytes for the graphics.
QByteArray graphicPboardData(const std::vector<std::shared_ptr<ZQGraphic>>& graphics);

struct ZQGraphicPboardReadResult {
    // The graphics read, in order; empty whenever `error` is set.
    std::vector<std::shared_ptr<ZQGraphic>> graphics;
    // Items left out by themselves: not data, not XML, or no graphic at their root.
    int skipped = 0;
    // The archive reader's error that ended the read; empty when none.
    std::string error;
};
// The most items one paste or drop places: each becomes a graphic of its own on the page, and
// what placing one costs (its place in the page's list, its selection, its redraw, its undo
// step) comes with each, however small it is. Content of more items is refused whole, before
// any item is read.
inline constexpr std::size_t maximumPlacedGraphics = 10000;

// Reads every item before answering, so that a reader error in any item gives no graphic at
// all. Bytes that are no property list of an array give no graphic and no error; a list of
// more than maximumPlacedGraphics items gives none and an error.
ZQGraphicPboardReadResult readGraphicPboardData(QByteArrayView bytes);

// The formats that stand for one of the editor's pasteboard type names (empty for a type with
// no counterpart on this desktop).
const std::vector<std::string>& formatsForPboardType(std::string_view pboardType);
// Whether a URI list ("text/uri-list") names local files only, at least one (a file list)
// rather than links.
bool uriListNamesFiles(const QByteArray& bytes);
// The first of the editor's pasteboard types (in their order of preference) that the offered
// formats provide; empty when none does. `data` answers a format's bytes, for a file list and a
// link, which share one format and are told apart by their content.
std::string firstOfferedPboardType(const std::vector<std::string>& offered,
                                   const std::function<std::optional<QByteArray>(const std::string&)>& data);

// The drag image of a drag this process runs now: while the selection tool's drag of `mime`
// runs, the distance from the pointer to the image's bottom-left corner, which a destination
// in this process cannot learn from Qt. The scope records it for its life.
class ZQDraggedImageOffsetScope {
public:
    ZQDraggedImageOffsetScope(const QMimeData* mime, QPointF offset);
    ~ZQDraggedImageOffsetScope();
    ZQDraggedImageOffsetScope(const ZQDraggedImageOffsetScope&) = delete;
    ZQDraggedImageOffsetScope& operator=(const ZQDraggedImageOffsetScope&) = delete;

private:
    const QMimeData* previousMime_;
    QPointF previousOffset_;
};
// The recorded offset of the drag carrying `mime`; none for a drag this process did not start.
std::optional<QPointF> draggedImageOffsetForMimeData(const QMimeData* mime);

} // namespace quillray
