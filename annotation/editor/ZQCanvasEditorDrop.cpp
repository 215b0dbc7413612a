// The editor as a drop destination: the operation it offers while a drag moves over it, and
// what a drop adds to the page. Graphics dragged out of an editor arrive as archives and are
// added as new graphics; everything else goes through the import that paste uses.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQDraggingInfo.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQPasteboardImport.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/PdfPageRenderer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <exception>
#include <functional>
#include <string>

namespace quillray {

using platform::Point;
using platform::Rect;

unsigned ZQDragOperationMaskFromQt(Qt::DropActions actions)
{
    unsigned mask = ZQDragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= ZQDragOperationCopy;
    if (actions & Qt::MoveAction)
        mask |= ZQDragOperationMove;
    return mask;
}

Qt::DropAction ZQDragOperationToQt(unsigned operation)
{
    if (operation & ZQDragOperationCopy)
        return Qt::CopyAction;
    if (operation & ZQDragOperationMove)
        return Qt::MoveAction;
    return Qt::IgnoreAction;
}

namespace {

// Copy when allowed, else move when allowed, else none.
unsigned copyElseMove(unsigned mask)
{
    if (mask & ZQDragOperationCopy)
        return ZQDragOperationCopy;
    if (mask & ZQDragOperationMove)
        return ZQDragOperationMove;
    return ZQDragOperationNone;
}

// Whether a file list names a file the import would take: an image that reads (told from its
// header: nothing is decoded while the drag hovers), a sound, a movie or a graphic file.
bool fileListHasImportableFile(const platform::Pasteboard& board)
{
    const std::optional<QByteArray> list = dataForPboardType(board, "NSFilenamesPboardType");
    if (!list)
        return false;
    for (const QString& path : filesOfUriList(*list)) {
        switch (importFileKind(path)) {
        case ZQImportFileKind::Image:
            if (imageFileLooksReadable(path))
                return true;
            break; // one that does not load is passed over
        case ZQImportFileKind::Sound:
        case ZQImportFileKind::Movie:
        case ZQImportFileKind::GraphicFile:
            return true;
        case ZQImportFileKind::Other:
            break;
        }
    }
    return false;
}

} // namespace

unsigned ZQCanvasEditor::draggingEntered(const ZQDraggingInfo& sender)
{
    fileListOperation_.reset(); // a new drag
    return draggingOperation(sender);
}

unsigned ZQCanvasEditor::draggingUpdated(const ZQDraggingInfo& sender) { return draggingOperation(sender); }

void ZQCanvasEditor::draggingExited() { fileListOperation_.reset(); }

unsigned ZQCanvasEditor::draggingOperation(const ZQDraggingInfo& sender)
{
    if (!sender.pasteboard)
        return ZQDragOperationNone;
    const platform::Pasteboard& board = *sender.pasteboard;
    const unsigned mask = sender.sourceOperationMask;
    const std::string type = firstOfferedPboardType(board);
    if (type == "ZQGraphicPboardType") {
        const unsigned preferred = sender.optionKeyDown ? ZQDragOperationCopy : ZQDragOperationMove;
        return (mask & preferred) ? preferred : copyElseMove(mask);
    }
    if (type == "NSFilenamesPboardType") {
        // The source's mask does not count here. The answer reads files' headers: once per drag.
        if (!fileListOperation_)
            fileListOperation_ = fileListHasImportableFile(board) ? ZQDragOperationCopy : ZQDragOperationNone;
        return *fileListOperation_;
    }
    if (!type.empty())
        return copyElseMove(mask);
    return ZQDragOperationNone;
}

bool ZQCanvasEditor::prepareForDragOperation(const ZQDraggingInfo&) { return true; }

bool ZQCanvasEditor::performDragOperation(const ZQDraggingInfo& sender)
{
    if (!sender.pasteboard)
        return true;
    const platform::Pasteboard& board = *sender.pasteboard;
    const std::string type = firstOfferedPboardType(board);
    if (type.empty()) {
        // Nothing placed is no success: the source learns that the drop was not taken.
        platform::log::warning("Drop: nothing the page takes could be read from the dragged content");
        return false;
    }
    const Point l = sender.draggingLocation;
    if (!platform::containsPoint(platform::intersection(canvasFrame(), visibleRect()), l))
        return false; // off the visible page: nothing is read
    const Point i = sender.draggedImageLocation;
    const Point c = convertPointToCanvas(l);
    const platform::OutsideContentBudget budget; // all the drop's pictures together
    if (type == "ZQGraphicPboardType") {
        const std::optional<QByteArray> bytes = board.dataForType(ZQGraphicPboardType);
        return bytes && dropGraphics(*bytes, Point{c.x + (i.x - l.x), c.y + (i.y - l.y)});
    }
    // Content offered but not given (a source in another program that no longer answers) is
    // refused, and the log says so, rather than taken as a drop that placed nothing.
    const std::optional<QByteArray> offered = dataForPboardType(board, type);
    if ((!offered || offered->isEmpty()) && !(type == "NSTIFFPboardType" && !board.image().isNull())) {
        platform::log::warning("Drop: the dragged content (" + type + ") did not read from its source");
        return false;
    }
    if (type == "NSFilenamesPboardType")
        return readDataFromPasteboardWithPboardTypeToPoint(board, type, c);
    return readDataFromPasteboardWithPboardTypeToPoint(board, type, Point{c.x - (l.x - i.x), c.y + (i.y - l.y)});
}

bool ZQCanvasEditor::dropGraphics(const QByteArray& bytes, Point imageCorner)
{
    const ZQGraphicPboardReadResult read = readGraphicPboardData(bytes);
    if (!read.error.empty())
        platform::log::warning("Drop: the dragged graphics do not read: " + read.error);
    ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
    // Nothing added answers NO, so that a moving source keeps what it dragged.
    if (read.graphics.empty() || !root)
        return false;
    Rect u;
    for (const auto& g : read.graphics)
        u = platform::unionRect(u, g->frame());
    // The union's bottom-left corner goes to the image's: its top-left then lies where the
    // image's does.
    const float dx = imageCorner.x - u.origin.x;
    const float dy = imageCorner.y - u.size.height - u.origin.y;
    const SelectionChanges changes(*this);
    for (const auto& g : read.graphics) {
        const Point o = g->frame().origin;
        g->setFrameOrigin(Point{o.x + dx, o.y + dy});
        root->addSubgraphic(g);
        selectGraphicByExtendingSelection(g.get(), false);
    }
    return true;
}

// ---- Qt's drag events -----------------------------------------------------------------------

namespace {

ZQDraggingInfo draggingInfoOf(const QDropEvent& event, const platform::Pasteboard& board)
{
    ZQDraggingInfo info;
    info.pasteboard = &board;
    info.sourceOperationMask = ZQDragOperationMaskFromQt(event.possibleActions());
    info.optionKeyDown = event.modifiers() & Qt::AltModifier;
    info.draggingLocation = platform::fromQPointF(event.position());
    const std::optional<QPointF> offset = draggedImageOffsetForMimeData(event.mimeData());
    info.draggedImageLocation = offset ? platform::fromQPointF(event.position() + *offset) : info.draggingLocation;
    return info;
}

// The pasteboard of the drag over an editor now, one for the whole drag (main thread only, as
// drags are), so that what the drag offers is read from its source once and the drop places
// what the drag over looked at.
std::unique_ptr<platform::Pasteboard> dragBoard;
const QMimeData* dragBoardMime = nullptr;

// The drag's pasteboard over the content: a new one for a new drag, else the drag's own.
const platform::Pasteboard& dragPasteboard(const QMimeData& mime, bool newDrag)
{
    if (newDrag || !dragBoard || dragBoardMime != &mime) {
        dragBoard = platform::Pasteboard::overMimeData(mime);
        dragBoardMime = &mime;
    }
    return *dragBoard;
}

void endDragPasteboard()
{
    dragBoard.reset();
    dragBoardMime = nullptr;
}

// The drag's pasteboard for its drop, taken over: whatever the drop runs cannot end it.
std::unique_ptr<platform::Pasteboard> takeDragPasteboard(const QMimeData& mime)
{
    std::unique_ptr<platform::Pasteboard> board =
        dragBoard && dragBoardMime == &mime ? std::move(dragBoard) : platform::Pasteboard::overMimeData(mime);
    endDragPasteboard();
    return board;
}

// Runs one step of a drag over the editor. Besides programming errors, anything else thrown
// while the dragged content is read or decoded (memory for a large picture, at least) ends the
// step, logged, and never the program.
void guardedDragStep(const char* step, const std::function<void()>& body)
{
    try {
        platform::runGuarded(step, body);
    } catch (const std::exception& e) {
        platform::log::error(std::string(step) + ": " + e.what());
    }
}

// Accepts the event with the operation, or ignores it for none.
void answer(QDropEvent& event, unsigned operation)
{
    const Qt::DropAction action = ZQDragOperationToQt(operation);
    if (action == Qt::IgnoreAction) {
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
}

} // namespace

void ZQCanvasEditor::dragEnterEvent(QDragEnterEvent* event) { answerDragOver(*event, true); }

void ZQCanvasEditor::dragMoveEvent(QDragMoveEvent* event) { answerDragOver(*event, false); }

void ZQCanvasEditor::answerDragOver(QDragMoveEvent& event, bool entered)
{
    if (!event.mimeData())
        return event.ignore();
    const platform::Pasteboard& board = dragPasteboard(*event.mimeData(), entered);
    unsigned operation = ZQDragOperationNone;
    guardedDragStep(entered ? "drag enter" : "drag move", [&] {
        const ZQDraggingInfo info = draggingInfoOf(event, board);
        operation = entered ? draggingEntered(info) : draggingUpdated(info);
    });
    answer(event, operation);
}

void ZQCanvasEditor::dragLeaveEvent(QDragLeaveEvent* event)
{
    draggingExited();
    endDragPasteboard();
    event->accept();
}

void ZQCanvasEditor::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()) {
        draggingExited();
        endDragPasteboard();
        return event->ignore();
    }
    const std::unique_ptr<platform::Pasteboard> board = takeDragPasteboard(*event->mimeData());
    unsigned operation = ZQDragOperationNone;
    bool dropped = false;
    guardedDragStep("drop", [&] {
        const ZQDraggingInfo info = draggingInfoOf(*event, *board);
        operation = draggingOperation(info);
        dropped = prepareForDragOperation(info) && performDragOperation(info);
    });
    draggingExited();
    answer(*event, dropped ? operation : ZQDragOperationNone);
}

} // namespace quillray
