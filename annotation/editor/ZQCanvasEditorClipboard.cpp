// The editor's clipboard: the paste point, copy, cut, paste and duplicate of graphics, the
// import of foreign content (files, pictures, links, rich and plain text) that paste and drop
// share, and the selection commands (flip, rotate, transparency), with the edit keys that run
// them.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQPasteboardImport.h"
#include "annotation/model/ZQAudioPlayer.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQImageAddition.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQLocalizedString.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/PdfPageRenderer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace quillray {

using platform::Point;
using platform::Rect;

namespace {

constexpr float pasteStep = 20;
const Point pasteHome{5, 5};

platform::Pasteboard& generalPasteboard() { return platform::Services::get<platform::Pasteboard>(); }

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
    return !firstOfferedPboardType(generalPasteboard()).empty();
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
    // What the paste reads is read first, each format once, without waiting on the clipboard's
    // owner when it is another program; the paste itself runs once all of it is there.
    auto pastBound = std::make_shared<bool>(false);
    platform::PasteboardReadLimits limits = pastedFormatLimits();
    limits.pastBound = [pastBound](const std::string& format, std::size_t bound) {
        *pastBound = true;
        logPastedFormatPastBound(format, bound);
    };
    pasteRead_ = generalPasteboard().read(
        [](const platform::Pasteboard& board) { readPastedFormats(board); },
        [this, pastBound](const platform::Pasteboard& board) {
            platform::runGuarded("paste", [&] { pasteFrom(board, *pastBound); });
        },
        std::move(limits));
}

void ZQCanvasEditor::pasteFrom(const platform::Pasteboard& board, bool refusedForSize)
{
    const std::string type = firstOfferedPboardType(board);
    if (type.empty()) // pasteboardHasGraphic
        return;
    // However many pictures the clipboard brings (a file list, archived pictures), they share
    // one helper time and one count of pixels.
    const platform::OutsideContentBudget budget;
    const Point point = CurrentPointForPaste_;
    advanceCurrentPointForPaste();
    if (type == ZQCanvasEditor::pasteboardTypes().front()) {
        if (std::optional<QByteArray> bytes = board.dataForType(ZQGraphicPboardType))
            pasteGraphics(*bytes, point);
    } else {
        // Content offered but not given (an owner in another program that does not answer in
        // time) places nothing, and the log says so (content too large has said why).
        const std::optional<QByteArray> offered = dataForPboardType(board, type);
        if (!refusedForSize && (!offered || offered->isEmpty()) && !(type == "NSTIFFPboardType" && !board.image().isNull()))
            platform::log::warning("Paste: the clipboard's content (" + type + ") did not read from its owner");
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
    const SelectionChanges changes(*this);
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

// ---- Foreign content ------------------------------------------------------------------------

bool ZQCanvasEditor::readDataFromPasteboardWithPboardTypeToPoint(const platform::Pasteboard& pasteboard,
                                                                  const std::string& type, Point p)
{
    // The clipboard is the general case; any other pasteboard is a drag's.
    const bool general = &pasteboard.source() == &generalPasteboard();
    const platform::Size page = canvas() ? canvas()->size() : platform::Size{};
    // An origin past the page comes back by one page width or height (once, no more).
    const auto wrapped = [&page](Point origin) {
        if (origin.y > page.height)
            origin.y -= page.height;
        if (origin.x > page.width)
            origin.x -= page.width;
        return origin;
    };
    const auto addImageWithOrigin = [this](const QImage& image, Point origin) {
        addImageGraphicWithImageAtPoint(image, Point{origin.x, origin.y + pixelsSize(image).height});
    };

    if (type == "NSFilenamesPboardType") {
        const std::optional<QByteArray> list = dataForPboardType(pasteboard, type);
        const std::vector<QString> files = list ? filesOfUriList(*list) : std::vector<QString>{};
        for (std::size_t i = 0; i < files.size(); ++i) {
            const QString& path = files[i];
            switch (importFileKind(path)) {
            case ZQImportFileKind::Image: {
                const QImage image = imageOfFile(path);
                const float offset = pasteStep * float(i);
                if (!image.isNull())
                    addImageWithOrigin(image, wrapped(Point{p.x + offset, p.y + offset}));
                break;
            }
            case ZQImportFileKind::Sound:
                addAudioGraphicWithFileAtPoint(path.toStdString(), p);
                break;
            case ZQImportFileKind::Movie:
                break; // nothing here would show or play it: no graphic
            case ZQImportFileKind::GraphicFile:
                addZQGraphicWithFileAtPoint(path.toStdString(), p);
                break;
            case ZQImportFileKind::Other:
                break;
            }
        }
        return true;
    }
    if (type == "NSFileContentsPboardType" || type == "NSTIFFPboardType" || type == "NSPICTPboardType"
        || type == "NSPDFPboardType") {
        const QImage image = imageOfPboardType(pasteboard, type);
        if (image.isNull())
            return true;
        if (general)
            addImageWithOrigin(image, wrapped(p));
        else
            addImageGraphicWithImageAtPoint(image, p); // its bottom edge on the point
        return true;
    }
    if (type == "NSURLPboardType") {
        const std::optional<QUrl> link = linkOfPasteboard(pasteboard);
        if (link)
            addURLGraphicWithLinkAtPoint(*link, p);
        return true;
    }
    if (type == "NSRTFPboardType") {
        const std::shared_ptr<QTextDocument> text = richTextOfPasteboard(pasteboard);
        if (!text || text->isEmpty())
            return true;
        const float h = laidOutTextSize(*text).height;
        addTextGraphicWithStringAtPoint(text, general ? Point{p.x, p.y + h} : Point{p.x, p.y - h});
        return true;
    }
    if (type == "NSStringPboardType") {
        const QString string = plainTextOfPasteboard(pasteboard);
        if (string.isEmpty())
            return true;
        auto text = std::make_shared<QTextDocument>();
        ZQTextLayoutManager::prepare(*text);
        text->setPlainText(string);
        if (general) {
            addTextGraphicWithStringAtPoint(text, p);
        } else {
            const platform::Size size = laidOutTextSize(*text);
            addTextGraphicWithStringAtPoint(text, Point{p.x - size.width * 0.5f, p.y + size.height * 0.5f});
        }
        return true;
    }
    return false;
}

void ZQCanvasEditor::addGraphicOnTopSelectedAlone(const std::shared_ptr<ZQGraphic>& graphic)
{
    ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
    if (!root)
        return;
    root->addSubgraphic(graphic);
    selectGraphicByExtendingSelection(graphic.get(), false);
}

void ZQCanvasEditor::addImageGraphicWithImageAtPoint(const QImage& image, Point point)
{
    const platform::Size size = pixelsSize(image);
    auto graphic = ZQGraphic::create<ZQImageGraphic>(Rect{Point{point.x, point.y - size.height}, size});
    graphic->setImage(image);
    graphic->setKeepsAspectRatio(true);
    addGraphicOnTopSelectedAlone(graphic);
}

void ZQCanvasEditor::addTextGraphicWithStringAtPoint(const std::shared_ptr<QTextDocument>& string, Point point)
{
    auto graphic = ZQGraphic::create<ZQTextGraphic>(Rect{point, platform::Size{}});
    graphic->setTextStorage(string);
    graphic->setFrameSizeConstrainWithScale(graphic->naturalSize(), false, false);
    graphic->setKeepsAspectRatio(true);
    graphic->recordAttributes();
    addGraphicOnTopSelectedAlone(graphic);
}

void ZQCanvasEditor::addURLGraphicWithLinkAtPoint(const QUrl& link, Point p)
{
    auto graphic = ZQGraphic::create<ZQTextGraphic>(Rect{p, platform::Size{}});
    graphic->setTextStorage(ZQGraphic::attributeStringForURL(link));
    graphic->setURL(link);
    platform::Size size = graphic->naturalSize();
    if (graphic->openURLByClickIcon())
        size.height += graphic->URLCornerIconRect().size.height;
    const platform::Size inset = graphic->textContainerInset();
    graphic->setFrameOrigin(Point{p.x - inset.width, std::max(0.0f, p.y + inset.height - size.height)});
    graphic->setFrameSizeConstrainWithScale(size, false, false);
    addGraphicOnTopSelectedAlone(graphic);
}

void ZQCanvasEditor::addAudioGraphicWithFileAtPoint(const std::string& path, Point p)
{
    // Only a regular file whose first bytes are a sound's, of at most the size a player holds,
    // becomes a note (a pipe would never end). It is told from the file's header: the sound
    // is read when the note first plays.
    if (const std::string problem = ZQSoundFileProblem(path); !problem.empty()) {
        platform::log::warning("Sound not added: " + problem);
        return;
    }
    const ZQTextStorage caption =
        ZQGraphic::attributeStringForAudio(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
    auto graphic = ZQGraphic::create<ZQTextGraphic>(Rect{p, laidOutTextSize(*caption)});
    graphic->setAudioFile(QUrl::fromLocalFile(QString::fromStdString(path)));
    graphic->setTextStorage(caption);
    platform::Size size = graphic->naturalSize();
    if (graphic->playAudioByClickIcon())
        size.height += graphic->audioCornerIconRect().size.height;
    graphic->setFrameSize(size);
    const Rect v = visibleRect();
    const bool inside = platform::minX(v) < p.x && p.x + size.width < platform::maxX(v) && platform::minY(v) < p.y
        && p.y + size.height < platform::maxY(v);
    if (!inside)
        graphic->setFrameOrigin(pasteHome);
    addGraphicOnTopSelectedAlone(graphic);
}

void ZQCanvasEditor::addZQGraphicWithFileAtPoint(const std::string& path, Point p)
{
    // Only a regular file of at most the bound is read; the kind is taken from the opened file,
    // so a pipe or device put in its place meanwhile is refused without waiting on it.
    const platform::RegularFileRead file = platform::readRegularFile(path, maximumGraphicFileSize);
    if (!file.ok()) {
        platform::log::warning("Graphic file not read: " + file.error);
        return;
    }
    ZQDocUnarchiver::Result read = ZQDocUnarchiver::unarchiveObjectWithData(
        QByteArrayView(file.bytes.data(), qsizetype(file.bytes.size())));
    auto graphic = std::dynamic_pointer_cast<ZQGraphic>(read.object);
    if (!graphic) {
        platform::log::warning("Graphic file not read: " + path
                               + (read.error.empty() ? std::string(": no graphic in it") : ": " + read.error));
        return;
    }
    // Centred on the point whatever the graphic's movable flag says: an archive without the
    // flag reads as a graphic that cannot move. The graphic is on no page: no undo step.
    const platform::Size size = graphic->frame().size;
    const bool movable = graphic->movable();
    graphic->setMovable(true);
    graphic->setFrameOrigin(Point{p.x - size.width * 0.5f, p.y - size.height * 0.5f});
    graphic->setMovable(movable);
    addGraphicOnTopSelectedAlone(graphic);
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
    // Whether the clipboard offers something to paste is told by the paste's own read, which
    // does not wait for the clipboard's owner; asking here would.
    if (action != A::Paste && !validateUserInterfaceItem(action))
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
