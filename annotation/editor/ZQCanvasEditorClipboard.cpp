// The editor's clipboard: the paste point, copy, cut, paste and duplicate of graphics, and the
// selection commands (flip, rotate, transparency), with the edit keys that run them.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQLocalizedString.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QKeyEvent>

namespace quillray {

using platform::Point;
using platform::Rect;

namespace {

constexpr float pasteStep = 20;
const Point pasteHome{5, 5};

platform::Pasteboard& generalPasteboard() { return platform::Services::get<platform::Pasteboard>(); }

std::string firstOfferedType(const platform::Pasteboard& board)
{
    return firstOfferedPboardType(board.types(),
                                  [&board](const std::string& format) { return board.dataForType(format); });
}

// The union of the frames; the zero rectangle it starts from adds nothing.
Rect unionOfFrames(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    Rect u;
    for (const auto& g : graphics)
        u = platform::unionRect(u, g->frame());
    return u;
}

} // namespace

// ---- Paste point ----------------------------------------------------------------------------

void ZQCanvasEditor::setCurrentPointForPaste(Point point)
{
    if (point == CurrentPointForPaste_)
        return;
    const platform::Size page = canvas() ? canvas()->size() : platform::Size{};
    const bool inside = point.x >= 0 && point.y >= 0 && point.x < page.width && point.y < page.height;
    CurrentPointForPaste_ = inside ? point : pasteHome;
}

void ZQCanvasEditor::advanceCurrentPointForPaste()
{
    setCurrentPointForPaste(Point{CurrentPointForPaste_.x + pasteStep, CurrentPointForPaste_.y + pasteStep});
}

// ---- Copy, cut, paste, duplicate ------------------------------------------------------------

bool ZQCanvasEditor::shouldCopyGraphic(ZQGraphic* graphic)
{
    if (m_Delegate && m_Delegate->answers(ZQCanvasEditorDelegate::Operation::ShouldCopyGraphic))
        return m_Delegate->canvasEditorShouldCopyGraphic(*this, graphic);
    return true;
}

bool ZQCanvasEditor::pasteboardHasGraphic() const
{
    return !firstOfferedType(generalPasteboard()).empty();
}

void ZQCanvasEditor::copy()
{
    std::vector<std::shared_ptr<ZQGraphic>> copied;
    for (const auto& g : orderedSelectedGraphics())
        if (shouldCopyGraphic(g.get()))
            copied.push_back(g);
    const Rect u = unionOfFrames(copied);
    generalPasteboard().setContents({{ZQGraphicPboardType, graphicPboardData(copied)}});
    setCurrentPointForPaste(Point{u.origin.x + pasteStep, u.origin.y + pasteStep});
}

void ZQCanvasEditor::cut()
{
    copy();
    delete_();
}

void ZQCanvasEditor::paste()
{
    if (!pasteboardHasGraphic())
        return;
    const Point point = CurrentPointForPaste_;
    advanceCurrentPointForPaste();
    platform::Pasteboard& board = generalPasteboard();
    const std::string type = firstOfferedType(board);
    if (type == ZQCanvasEditor::pasteboardTypes().front()) {
        if (std::optional<QByteArray> bytes = board.dataForType(ZQGraphicPboardType))
            pasteGraphics(*bytes, point);
    } else if (!type.empty()) {
        readDataFromPasteboardWithPboardTypeToPoint(board, type, point);
    }
    if (platform::UndoManager* undo = undoManager())
        undo->setActionName(ZQLocalizedString("Paste"));
}

void ZQCanvasEditor::pasteGraphics(const QByteArray& bytes, Point point)
{
    ZQGraphicPboardReadResult read = readGraphicPboardData(bytes);
    if (!read.error.empty()) {
        platform::log::warning("Paste: the clipboard's graphics do not read: " + read.error);
        return;
    }
    ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
    if (!root)
        return;
    unselectAllGraphics();
    const Rect u = unionOfFrames(read.graphics);
    std::vector<std::shared_ptr<ZQGraphic>> selected;
    for (const auto& g : read.graphics) {
        const Point o = g->frame().origin;
        g->setFrameOrigin(Point{o.x + point.x - u.origin.x, o.y + point.y - u.origin.y});
        root->addSubgraphic(g);
        if (g->canvas() == canvas() && shouldSelectGraphic(g.get()))
            selected.push_back(g);
    }
    // Each pasted graphic joins the selection, in one selection change: one per graphic would
    // go over the growing selection every time.
    setSelectedGraphics(selected);
    for (const auto& g : selected)
        setHighlight(g.get(), true);
}

bool ZQCanvasEditor::readDataFromPasteboardWithPboardTypeToPoint(const platform::Pasteboard&, const std::string&,
                                                                  Point)
{
    return false; // foreign content is not read yet
}

void ZQCanvasEditor::duplicate()
{
    const auto sources = orderedSelectedGraphics();
    unselectAllGraphics();
    for (const auto& source : sources) {
        if (!shouldCopyGraphic(source.get()))
            continue;
        ZQGraphic* parent = source->supergraphic();
        if (!parent)
            continue;
        std::shared_ptr<ZQGraphic> copy = source->copyWithZone();
        if (auto* text = dynamic_cast<ZQTextGraphic*>(copy.get()))
            if (const auto* from = dynamic_cast<const ZQTextGraphic*>(source.get()))
                text->setModified(from->modified());
        const Point o = source->frame().origin;
        copy->setFrameOrigin(Point{o.x + pasteStep, o.y + pasteStep});
        parent->addSubgraphic(copy);
        selectGraphicByExtendingSelection(copy.get(), true);
    }
}

// ---- Selection commands ---------------------------------------------------------------------

void ZQCanvasEditor::flippedHorizontally()
{
    for (const auto& g : std::vector(m_SelectedGraphics))
        g->setFlippedHorizontally(!g->flippedHorizontally());
}

void ZQCanvasEditor::flippedVertically()
{
    for (const auto& g : std::vector(m_SelectedGraphics))
        g->setFlippedVertically(!g->flippedVertically());
}

void ZQCanvasEditor::rotateSelectionBy(float degrees)
{
    for (const auto& g : std::vector(m_SelectedGraphics))
        g->setAngle(g->angle() + degrees);
}

void ZQCanvasEditor::rotateBy90DegreesClockwise() { rotateSelectionBy(90); }
void ZQCanvasEditor::rotateBy90DegreesCounterClockwise() { rotateSelectionBy(-90); }
void ZQCanvasEditor::rotateBy45DegreesClockwise() { rotateSelectionBy(45); }
void ZQCanvasEditor::rotateBy45DegreesCounterClockwise() { rotateSelectionBy(-45); }

void ZQCanvasEditor::setTransparency(int tag)
{
    const float opacity = float(tag) / 100.0f;
    for (const auto& g : std::vector(m_SelectedGraphics))
        g->setOpacity(opacity);
}

// ---- Keys -----------------------------------------------------------------------------------

bool ZQCanvasEditor::runClipboardCommand(ZQUserInterfaceAction action)
{
    using A = ZQUserInterfaceAction;
    void (ZQCanvasEditor::*run)() = nullptr;
    const char* name = nullptr;
    switch (action) {
    case A::Copy:
        run = &ZQCanvasEditor::copy, name = "copy";
        break;
    case A::Cut:
        run = &ZQCanvasEditor::cut, name = "cut";
        break;
    case A::Paste:
        run = &ZQCanvasEditor::paste, name = "paste";
        break;
    case A::Duplicate:
        run = &ZQCanvasEditor::duplicate, name = "duplicate";
        break;
    default:
        return false;
    }
    if (!validateUserInterfaceItem(action))
        return false;
    platform::runGuarded(name, [&] { (this->*run)(); });
    return true;
}

bool ZQCanvasEditor::clipboardKeyCommand(const QKeyEvent& event)
{
    using A = ZQUserInterfaceAction;
    if (event.matches(QKeySequence::Copy))
        return runClipboardCommand(A::Copy);
    if (event.matches(QKeySequence::Cut))
        return runClipboardCommand(A::Cut);
    if (event.matches(QKeySequence::Paste))
        return runClipboardCommand(A::Paste);
    if (event.key() == Qt::Key_D && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
        return runClipboardCommand(A::Duplicate);
    return false;
}

} // namespace quillray
