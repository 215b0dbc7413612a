#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQPathGraphic.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QPointer>
#include <QTextDocument>

#include <algorithm>

namespace quillray {

using platform::Rect;

namespace {
ZQApplicationDelegate* sharedApplicationDelegate = nullptr;

// Runs the call on the main thread later, unless the editor is gone by then.
template <class Call>
void rerunOnMainThread(ZQCanvasEditor* editor, Call call)
{
    QPointer<ZQCanvasEditor> guard(editor);
    platform::postToMainThread([guard, call] {
        if (guard)
            call(guard.data());
    });
}
} // namespace

ZQApplicationDelegate* ZQApplicationDelegate::shared() { return sharedApplicationDelegate; }
void ZQApplicationDelegate::setShared(ZQApplicationDelegate* delegate)
{
    sharedApplicationDelegate = delegate;
}

const std::vector<std::string>& ZQCanvasEditor::pasteboardTypes()
{
    static const std::vector<std::string> types = {
        "ZQGraphicPboardType", "NSFilenamesPboardType", "NSFileContentsPboardType",
        "NSTIFFPboardType",    "NSPICTPboardType",      "NSPDFPboardType",
        "NSURLPboardType",     "NSRTFPboardType",       "NSStringPboardType",
    };
    return types;
}

ZQCanvasEditor::ZQCanvasEditor(QWidget* parent)
    : ZQCanvasView(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAnchorPoint({-1, -1});
}

ZQCanvasEditor::~ZQCanvasEditor()
{
    endEditing();
    if (platform::UndoManager* undo = undoManager())
        undo->removeAllActionsWithTarget(this);
    delegateObservers_.clear();
}

platform::UndoManager* ZQCanvasEditor::undoManager() const
{
    return canvas() ? canvas()->undoManager() : nullptr;
}

void ZQCanvasEditor::setCanvas(const std::shared_ptr<ZQCanvas>& canvas)
{
    if (canvas == sharedCanvas())
        return;
    CurrentPointForPaste_ = {5, 5};
    unselectAllGraphics();
    endEditing();
    ZQCanvasView::setCanvas(canvas);
}

void ZQCanvasEditor::setDelegate(ZQCanvasEditorDelegate* delegate)
{
    if (delegate == m_Delegate)
        return;
    delegateObservers_.clear();
    m_Delegate = delegate;
    if (!delegate)
        return;
    auto& center = platform::Services::get<platform::NotificationCenter>();
    using Op = ZQCanvasEditorDelegate::Operation;
    if (delegate->answers(Op::SelectionDidChange))
        delegateObservers_.push_back(center.addObserver(
            SelectionDidChangeNotification, this,
            [delegate](const platform::Notification& n) { delegate->canvasEditorSelectionDidChange(n); }));
    if (delegate->answers(Op::SelectionWillChange))
        delegateObservers_.push_back(center.addObserver(
            SelectionWillChangeNotification, this,
            [delegate](const platform::Notification& n) { delegate->canvasEditorSelectionWillChange(n); }));
}

// ---- Gates ----------------------------------------------------------------------------------

using Op = ZQCanvasEditorDelegate::Operation;

bool ZQCanvasEditor::shouldSelectGraphic(ZQGraphic* graphic)
{
    if (!graphic || graphic->hidden())
        return false;
    if (m_Delegate && m_Delegate->answers(Op::ShouldSelectGraphic))
        return m_Delegate->canvasEditorShouldSelectGraphic(*this, graphic);
    return true;
}

bool ZQCanvasEditor::shouldDeleteGraphic(ZQGraphic* graphic)
{
    if (m_Delegate && m_Delegate->answers(Op::ShouldDeleteGraphic))
        return m_Delegate->canvasEditorShouldDeleteGraphic(*this, graphic);
    return true;
}

bool ZQCanvasEditor::shouldGroupGraphic(ZQGraphic* graphic)
{
    if (m_Delegate && m_Delegate->answers(Op::ShouldGroupGraphic))
        return m_Delegate->canvasEditorShouldGroupGraphic(*this, graphic);
    return true;
}

bool ZQCanvasEditor::shouldMoveGraphic(ZQGraphic* graphic)
{
    if (!graphic || !graphic->movable())
        return false;
    if (m_Delegate && m_Delegate->answers(Op::ShouldMoveGraphic))
        return m_Delegate->canvasEditorShouldMoveGraphic(*this, graphic);
    return true;
}

bool ZQCanvasEditor::shouldDrawFocusRingOnGraphic(ZQGraphic* graphic)
{
    if (m_Delegate && m_Delegate->answers(Op::ShouldDrawFocusRingOnGraphic))
        return m_Delegate->canvasEditorShouldDrawFocusRingOnGraphic(*this, graphic);
    return true;
}

std::vector<std::shared_ptr<ZQGraphicHandle>> ZQCanvasEditor::handlesForGraphic(ZQGraphic* graphic)
{
    if (m_Delegate && m_Delegate->answers(Op::GraphicHandlesForGraphic))
        return m_Delegate->graphicHandlesInCanvasEditorForGraphic(*this, graphic);
    return {};
}

// ---- Selection queries ----------------------------------------------------------------------

ZQGraphic* ZQCanvasEditor::selectedGraphic() const
{
    return m_SelectedGraphics.empty() ? nullptr : m_SelectedGraphics.front().get();
}

bool ZQCanvasEditor::isGraphicSelected(const ZQGraphic* graphic) const
{
    return std::any_of(m_SelectedGraphics.begin(), m_SelectedGraphics.end(),
                       [graphic](const auto& g) { return g.get() == graphic; });
}

std::vector<std::shared_ptr<ZQGraphic>> ZQCanvasEditor::orderedSelectedGraphics() const
{
    std::vector<std::pair<std::size_t, std::shared_ptr<ZQGraphic>>> keyed;
    ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
    const std::size_t last = std::numeric_limits<std::size_t>::max();
    for (const auto& g : m_SelectedGraphics) {
        std::size_t index = last;
        if (root && g->supergraphic() == root)
            index = root->indexOfSubgraphic(g.get()).value_or(last);
        keyed.emplace_back(index, g);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<ZQGraphic>> out;
    for (auto& k : keyed)
        out.push_back(std::move(k.second));
    return out;
}

ZQGraphic* ZQCanvasEditor::graphicUnderPoint(platform::Point viewPoint)
{
    return graphicUnderPointWithBoundingPath(viewPoint, false);
}

ZQGraphic* ZQCanvasEditor::graphicUnderPointWithBoundingPath(platform::Point viewPoint,
                                                             bool withBoundingPath)
{
    if (!canvas())
        return nullptr;
    return canvas()->graphicUnderPointWithBoundingPath(convertPointToCanvas(viewPoint),
                                                       withBoundingPath);
}

Rect ZQCanvasEditor::unionRectForGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics) const
{
    Rect u;
    for (const auto& g : graphics)
        u = platform::unionRect(u, g->drawingFrame());
    return platform::insetBy(u, -2, -2);
}

Rect ZQCanvasEditor::drawingFrameOfUnionrect(const Rect& rect) { return platform::insetBy(rect, -10, -10); }

std::shared_ptr<ZQGraphic> ZQCanvasEditor::sharedGraphic(ZQGraphic* graphic) const
{
    return graphic ? graphic->sharedSelf() : nullptr;
}

// ---- Selection operations -------------------------------------------------------------------

void ZQCanvasEditor::selectionWillChange()
{
    endEditing();
    platform::postNotification(SelectionWillChangeNotification, this);
    unionRectOfSelectedGraphics_ = drawingFrameOfUnionrect(unionRectForGraphics(m_SelectedGraphics));
    setNeedsDisplayInRect(unionRectOfSelectedGraphics_);
}

void ZQCanvasEditor::selectionDidChange()
{
    platform::postNotification(SelectionDidChangeNotification, this);
    kvo_.willChange(SelectedGraphicKey);
    kvo_.didChange(SelectedGraphicKey);
    kvo_.willChange(SelectedGraphicsKey);
    kvo_.didChange(SelectedGraphicsKey);
    unionRectOfSelectedGraphics_ = drawingFrameOfUnionrect(unionRectForGraphics(m_SelectedGraphics));
    setNeedsDisplayInRect(unionRectOfSelectedGraphics_);
    resetCursorRects();
}

bool ZQCanvasEditor::stillOnPage(const ZQGraphic& graphic) const
{
    return canvas() && graphic.canvas() == canvas()
        && (graphic.supergraphic() || &graphic == canvas()->contentGraphic());
}

void ZQCanvasEditor::setHighlight(ZQGraphic* graphic, bool on)
{
    if (auto* path = dynamic_cast<ZQPathGraphic*>(graphic))
        path->setDrawHighlightPath(on);
}

void ZQCanvasEditor::selectGraphicByExtendingSelection(ZQGraphic* graphic, bool extend)
{
    if (!graphic || !canvas() || graphic->canvas() != canvas() || isGraphicSelected(graphic))
        return;
    if (!shouldSelectGraphic(graphic))
        return;
    if (!platform::isMainThread()) {
        auto keep = sharedGraphic(graphic);
        rerunOnMainThread(this, [keep, extend](ZQCanvasEditor* e) {
            extend ? e->selectGraphicExtend(keep.get()) : e->selectGraphicNoExtend(keep.get());
        });
        return;
    }
    if (extend) {
        selectGraphicExtend(graphic);
    } else {
        unselectAllGraphics();
        selectGraphicNoExtend(graphic);
    }
}

void ZQCanvasEditor::selectGraphicNoExtend(ZQGraphic* graphic)
{
    auto keep = sharedGraphic(graphic);
    if (!keep)
        return;
    selectionWillChange();
    m_SelectedGraphics.clear();
    // The edit that the change ended may have taken the graphic off the page.
    if (stillOnPage(*keep)) {
        m_SelectedGraphics.push_back(keep);
        updateSelectFontWithGraphic(graphic);
        setHighlight(graphic, true);
    }
    selectionDidChange();
}

void ZQCanvasEditor::selectGraphicExtend(ZQGraphic* graphic)
{
    auto keep = sharedGraphic(graphic);
    if (!keep || isGraphicSelected(graphic))
        return;
    selectionWillChange();
    if (stillOnPage(*keep) && !isGraphicSelected(graphic)) {
        m_SelectedGraphics.push_back(keep);
        updateSelectFontWithGraphic(graphic);
        setHighlight(graphic, true);
    }
    selectionDidChange();
}

void ZQCanvasEditor::unselectGraphic(ZQGraphic* graphic)
{
    if (!platform::isMainThread()) {
        auto keep = sharedGraphic(graphic);
        rerunOnMainThread(this, [keep](ZQCanvasEditor* e) { e->unselectGraphic(keep.get()); });
        return;
    }
    if (!isGraphicSelected(graphic))
        return;
    selectionWillChange();
    // Ending the edit on the way may have unselected the graphic already (an edit that ends
    // empty takes its graphic off the page, and that unselects it): a graphic no longer in
    // the selection is left alone.
    const auto it = std::find_if(m_SelectedGraphics.begin(), m_SelectedGraphics.end(),
                                 [graphic](const auto& g) { return g.get() == graphic; });
    if (it != m_SelectedGraphics.end()) {
        const std::shared_ptr<ZQGraphic> keep = *it;
        m_SelectedGraphics.erase(it);
        setHighlight(keep.get(), false);
    }
    selectionDidChange();
}

void ZQCanvasEditor::unselectAllGraphics()
{
    if (!platform::isMainThread()) {
        rerunOnMainThread(this, [](ZQCanvasEditor* e) { e->unselectAllGraphics(); });
        return;
    }
    if (m_SelectedGraphics.empty())
        return;
    selectionWillChange();
    for (const auto& g : m_SelectedGraphics)
        setHighlight(g.get(), false);
    m_SelectedGraphics.clear();
    selectionDidChange();
}

void ZQCanvasEditor::setSelectedGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    if (!platform::isMainThread()) {
        rerunOnMainThread(this, [graphics](ZQCanvasEditor* e) { e->setSelectedGraphics(graphics); });
        return;
    }
    std::vector<bool> wasOnPage;
    for (const auto& g : graphics)
        wasOnPage.push_back(g && stillOnPage(*g));
    selectionWillChange();
    m_SelectedGraphics.clear();
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const auto& g = graphics[i];
        // No graphic twice, and none that the ended edit took off the page.
        if (g && !isGraphicSelected(g.get()) && (!wasOnPage[i] || stillOnPage(*g)))
            m_SelectedGraphics.push_back(g);
    }
    updateSelectFontWithGraphic(nullptr);
    selectionDidChange();
}

void ZQCanvasEditor::selectAllGraphics()
{
    if (!canvas())
        return;
    std::vector<std::shared_ptr<ZQGraphic>> all;
    for (const auto& g : canvas()->contentGraphic()->subgraphics())
        if (shouldSelectGraphic(g.get()))
            all.push_back(g);
    setSelectedGraphics(all);
}

void ZQCanvasEditor::selectGraphicInsideRectByExtendingSelection(const Rect& viewRect, bool extend)
{
    if (!extend)
        unselectAllGraphics();
    if (!canvas())
        return;
    for (const auto& g : canvas()->graphicsInsideRect(transformRectToCanvas(viewRect)))
        selectGraphicByExtendingSelection(g.get(), true);
}

void ZQCanvasEditor::selectGraphicInRectByExtendingSelection(const Rect& viewRect, bool extend)
{
    if (!extend)
        unselectAllGraphics();
    if (!canvas())
        return;
    for (const auto& g : canvas()->graphicsIntersectWithRect(transformRectToCanvas(viewRect)))
        selectGraphicByExtendingSelection(g.get(), true);
}

void ZQCanvasEditor::updateSelectFontWithGraphic(ZQGraphic* graphic)
{
    if (!platform::isMainThread()) {
        auto keep = sharedGraphic(graphic);
        rerunOnMainThread(this, [keep](ZQCanvasEditor* e) { e->updateSelectFontWithGraphic(keep.get()); });
        return;
    }
    ZQTextStorage storage;
    if (graphic) {
        storage = graphic->textStorage();
    } else {
        for (const auto& g : m_SelectedGraphics)
            if ((storage = g->textStorage()))
                break;
    }
    if (!storage)
        return;
    emit selectedFontChanged(storage->defaultFont(), false);
}

// ---- Stacking order -------------------------------------------------------------------------

void ZQCanvasEditor::bringGraphicsToFront(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    for (const auto& g : graphics)
        if (ZQGraphic* parent = g->supergraphic())
            parent->moveSubgraphicToIndex(g.get(), parent->subgraphicCount() - 1);
}

void ZQCanvasEditor::sendGraphicsToBack(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if (ZQGraphic* parent = (*it)->supergraphic())
            parent->moveSubgraphicToIndex(it->get(), 0);
}

void ZQCanvasEditor::bringSelectedGraphicsToFront() { bringGraphicsToFront(orderedSelectedGraphics()); }
void ZQCanvasEditor::sendSelectedGraphicsToBack() { sendGraphicsToBack(orderedSelectedGraphics()); }

void ZQCanvasEditor::bringSelectedGraphicsForward()
{
    const auto ordered = orderedSelectedGraphics();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        if (ZQGraphic* parent = (*it)->supergraphic())
            parent->bringSubgraphicForward(it->get());
}

void ZQCanvasEditor::sendSelectedGraphicsBackward()
{
    for (const auto& g : orderedSelectedGraphics())
        if (ZQGraphic* parent = g->supergraphic())
            parent->sendSubgraphicBackward(g.get());
}

// ---- Deletion and keys ----------------------------------------------------------------------

void ZQCanvasEditor::delete_()
{
    const auto ordered = orderedSelectedGraphics();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        if (!shouldDeleteGraphic(it->get()))
            continue;
        (*it)->removeFromSupergraphic();
        (*it)->willBeDeleted();
    }
}

void ZQCanvasEditor::deleteAll()
{
    if (!canvas())
        return;
    auto page = sharedCanvas();
    page->disableUpdate();
    struct Resume {
        ZQCanvas* page;
        ~Resume() { page->enableUpdate(); }
    } resume{page.get()};
    selectAllGraphics();
    delete_();
    selectAllGraphics();
}

bool ZQCanvasEditor::keyDown(int character)
{
    if (character == 127 && !m_SelectedGraphics.empty()) {
        delete_();
        return true;
    }
    return false;
}

} // namespace quillray
