/*
 * Keeps the editor's selection and runs the commands that act on it: selecting, reordering and
 * deleting graphics. A change goes through selectionWillChange, then the private add, remove or
 * clear helpers, then selectionDidChange. The selection lives in an ordered list and a set of the
 * same pointers, which must be changed together, and cached unions and redraw areas are derived
 * from the list. An open SelectionChanges scope postpones the redraw to its end, while
 * notifications still go out per change. Ending a text edit can itself alter the selection, so
 * code after selectionWillChange checks again what it knew before.
 */
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQPathGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QPointer>
#include <QTextDocument>

#include <algorithm>

namespace quillray {

using platform::Rect;

namespace {
// Not owned here: setShared stores the pointer as given, and shared() answers null until it has
// been called.
ZQApplicationDelegate* sharedApplicationDelegate = nullptr;

// Runs the call on the main thread later, unless the editor is gone by then.
template <class Call>
void rerunOnMainThread(ZQCanvasEditor* editor, Call call)
{
    // QPointer turns null when the QObject is destroyed, so a call still queued at that time is
    // dropped. The call is copied into the closure, so what it captures must stay valid until
    // then; callers capture shared pointers, not raw graphics.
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
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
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
    // Without tracking, Qt delivers move events only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // (-1, -1) stands for no anchor, the same value clearAnchorPoint sets.
    setAnchorPoint({-1, -1});
}

// The order matters: the edit ends while the page and its undo manager can still be reached, and
// the undo actions go afterwards, so that any action registered for this target while the edit
// ends is removed too.
ZQCanvasEditor::~ZQCanvasEditor()
{
    dragged_.reset();
    pasteRead_.reset(); // a paste still waiting for the clipboard does not happen
    endEditing();
    if (platform::UndoManager* undo = undoManager())
        undo->removeAllActionsWithTarget(this);
    delegateObservers_.clear();
}

platform::UndoManager* ZQCanvasEditor::undoManager() const
{
    // Null while the editor has no page, so callers test the result before use.
    return canvas() ? canvas()->undoManager() : nullptr;
}

// Everything tied to the old page is undone before the base class switches: setHighlight marks a
// redraw only for graphics of the current page, so unselecting after the switch would leave the
// old page's graphics without one.
void ZQCanvasEditor::setCanvas(const std::shared_ptr<ZQCanvas>& canvas)
{
    if (canvas == sharedCanvas())
        return;
    CurrentPointForPaste_ = {5, 5};
    unselectAllGraphics();
    // Needed even after unselecting, because unselectAllGraphics returns early on an empty
    // selection and then ends no edit.
    endEditing();
    ZQCanvasView::setCanvas(canvas);
}

// The delegate is held as a raw pointer, also inside the observer closures, so it must be replaced
// or set to null here before it is destroyed.
void ZQCanvasEditor::setDelegate(ZQCanvasEditorDelegate* delegate)
{
    if (delegate == m_Delegate)
        return;
    // The old observers go first, even when the new delegate is null, or the former delegate would
    // go on receiving selection notifications.
    delegateObservers_.clear();
    m_Delegate = delegate;
    if (!delegate)
        return;
    auto& center = platform::Services::get<platform::NotificationCenter>();
    using Op = ZQCanvasEditorDelegate::Operation;
    // Whether the delegate wants the two notifications is asked once, here; a later change of its
    // answer has no effect until another delegate is set. The gates below ask again on each call.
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
    // A null or hidden graphic is refused before the delegate is asked, so the delegate cannot
    // make a hidden one selectable.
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
    // A graphic that is not movable is refused without asking; the delegate can narrow this rule
    // but not lift it.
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
    // Without a delegate that answers, a graphic has no handles.
    return {};
}

// ---- Selection queries ----------------------------------------------------------------------

ZQGraphic* ZQCanvasEditor::selectedGraphic() const
{
    const auto& selection = selectedGraphics();
    // The first in selection order, which need not be the frontmost or backmost on the page.
    return selection.empty() ? nullptr : selection.front().get();
}

bool ZQCanvasEditor::isGraphicSelected(const ZQGraphic* graphic) const
{
    // Answered from the set alone, so it costs one lookup and is right even while the list still
    // has gaps.
    return graphic && selectedSet_.count(graphic) != 0;
}

// Builds the list in two parts: selected children of the page in page order, then the rest in
// selection order. With page children A, B, C and the selection C, N, A, where N lies inside a
// group, the result is A, C, N. Without a page the selection order is kept.
std::vector<std::shared_ptr<ZQGraphic>> ZQCanvasEditor::orderedSelectedGraphics() const
{
    const auto& selection = selectedGraphics();
    ZQGraphic* root = canvas() ? canvas()->contentGraphic() : nullptr;
    std::vector<std::shared_ptr<ZQGraphic>> out;
    out.reserve(selection.size());
    // The top-level ones in the page's order, found in one pass over the page's children.
    std::size_t topLevel = 0;
    if (root) {
        for (const auto& g : selection)
            topLevel += g->supergraphic() == root ? 1 : 0;
        // The walk over all the page's children is skipped when no selected graphic is among them.
        if (topLevel > 0)
            for (const auto& child : root->subgraphics())
                if (isGraphicSelected(child.get()))
                    out.push_back(child);
    }
    for (const auto& g : selection)
        if (!root || g->supergraphic() != root)
            out.push_back(g);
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
    // A negative inset grows the rectangle: a union at (10, 10) of 100 x 50 becomes one at (8, 8)
    // of 104 x 54.
    return platform::insetBy(u, -2, -2);
}

Rect ZQCanvasEditor::drawingFrameOfUnionrect(const Rect& rect) { return platform::insetBy(rect, -10, -10); }

// Carries the cached union on from its last count instead of folding the whole selection again:
// with 1000 graphics folded and 3 added, the loop visits just indexes 1000 to 1002. The reference
// points into the cache, so take what is needed before the selection changes again.
const ZQCanvasEditor::SelectionUnion& ZQCanvasEditor::foldSelectionUnion() const
{
    const auto& selection = selectedGraphics(); // closes the gaps, which starts the union anew
    const std::uint64_t serial = ZQGraphic::arrangementSerial();
    const platform::AffineTransform t = transform();
    // A new start is needed when a graphic may have moved (the serial differs), when the view
    // transform changed, which makes inView wrong, or when fewer graphics are selected than were
    // folded, because a union cannot be shrunk by taking one out.
    if (!selectionUnion_ || selectionUnion_->serial != serial || !(selectionUnion_->transform == t)
        || selectionUnion_->count > selection.size())
        selectionUnion_ = SelectionUnion{Rect{}, Rect{}, 0, serial, t};
    // As unionRectForGraphics folds them, in the selection's order.
    for (std::size_t i = selectionUnion_->count; i < selection.size(); ++i) {
        selectionUnion_->rect = platform::unionRect(selectionUnion_->rect, selection[i]->drawingFrame());
        selectionUnion_->inView = platform::unionRect(selectionUnion_->inView, viewRectOfGraphic(*selection[i]));
    }
    selectionUnion_->count = selection.size();
    return *selectionUnion_;
}

Rect ZQCanvasEditor::unionRectOfSelection() const { return platform::insetBy(foldSelectionUnion().rect, -2, -2); }

Rect ZQCanvasEditor::unionRectOfSelectionInView() const
{
    return platform::insetBy(foldSelectionUnion().inView, -2, -2);
}

Rect ZQCanvasEditor::viewRectOfGraphic(const ZQGraphic& graphic) const
{
    return transformRectFromCanvas(graphic.drawingFrameInCanvas());
}

std::shared_ptr<ZQGraphic> ZQCanvasEditor::sharedGraphic(ZQGraphic* graphic) const
{
    return graphic ? graphic->sharedSelf() : nullptr;
}

// ---- Selection operations -------------------------------------------------------------------

void ZQCanvasEditor::closeSelectionGaps() const
{
    // The remaining entries keep their selection order. Their indexes shift, though, so the union,
    // which counts folded entries from the front, has to go as well.
    std::erase_if(m_SelectedGraphics, [this](const auto& g) { return selectedSet_.count(g.get()) == 0; });
    selectionUnion_.reset();
    selectionHasGaps_ = false;
    // Entries of overlayReach_ match the list by index, so more entries than graphics means they
    // belong to an older list. The cast is there because this method is const for readers and that
    // field is not mutable.
    if (overlayReach_.size() > m_SelectedGraphics.size())
        const_cast<ZQCanvasEditor*>(this)->overlayReach_.clear();
}

// Requires a non-null graphic, since its frame may be read below; a graphic already selected is
// ignored, which keeps the list free of duplicates.
void ZQCanvasEditor::addToSelection(const std::shared_ptr<ZQGraphic>& graphic)
{
    if (isGraphicSelected(graphic.get()))
        return;
    // A graphic let go and selected again must not keep its old entry too.
    if (selectionHasGaps_)
        closeSelectionGaps();
    // Set and list change together. Had a gap for A been left in the list A, B, inserting A into
    // the set would revive the old entry and the push would give A, B, A.
    selectedSet_.insert(graphic.get());
    m_SelectedGraphics.push_back(graphic);
    if (selectionChangesDepth_ > 0) {
        const Rect frame = viewRectOfGraphic(*graphic);
        selectedInScope_ = platform::unionRect(selectedInScope_, frame);
        // Once something has been let go, the scope's end redraws whole areas, and single frames
        // are no longer used.
        if (!selectionShrankInScope_)
            framesSelectedInScope_.push_back(frame);
    }
}

// Runs at most once per scope, before the first removal, while the old selection can still be
// measured. Outside a scope selectionWillChange has marked the old area already.
void ZQCanvasEditor::markSelectionBeforeLettingGo()
{
    if (selectionChangesDepth_ == 0 || selectionShrankInScope_ || selectedSet_.empty())
        return;
    selectionShrankInScope_ = true;
    framesSelectedInScope_.clear();
    // What was selected before the scope, with what it has added so far.
    setNeedsDisplayOverPageInRect(drawingFrameOfUnionrect(unionRectOfSelectionInView()));
}

void ZQCanvasEditor::removeFromSelection(const ZQGraphic* graphic)
{
    if (!isGraphicSelected(graphic))
        return;
    // Must come before the erase, because the area is computed from the graphics still in the set.
    markSelectionBeforeLettingGo();
    selectedSet_.erase(graphic);
    selectionHasGaps_ = true;
    // The entries go by index in selection order, so those after the removed graphic would
    // describe the wrong ones.
    overlayReach_.clear();
}

void ZQCanvasEditor::clearSelection()
{
    // Has to precede the clearing, or there would be no old area left to mark.
    markSelectionBeforeLettingGo();
    m_SelectedGraphics.clear();
    selectionUnion_.reset();
    overlayReach_.clear();
    selectedSet_.clear();
    selectionHasGaps_ = false;
}

ZQCanvasEditor::SelectionChanges::SelectionChanges(ZQCanvasEditor& editor)
    : marks_(editor)
    , editor_(editor)
{
    ++editor_.selectionChangesDepth_;
}

// The outermost scope does the work. The body runs before marks_ is destroyed, so the redraw marks
// made by endSelectionChanges still fall within the lifetime of marks_.
ZQCanvasEditor::SelectionChanges::~SelectionChanges()
{
    if (--editor_.selectionChangesDepth_ == 0)
        editor_.endSelectionChanges();
}

void ZQCanvasEditor::endSelectionChanges()
{
    // Gaps are closed even when no change was announced, because outside a scope the list must
    // have none.
    if (selectionHasGaps_)
        closeSelectionGaps();
    if (!selectionChangedInScope_)
        return;
    selectionChangedInScope_ = false;
    unionRectOfSelectedGraphics_ = drawingFrameOfUnionrect(unionRectOfSelection());
    if (selectionShrankInScope_) {
        // Two areas may be needed here: that of the final selection, and that of graphics selected
        // meanwhile when the first does not contain it. The old selection's area was marked when
        // the first graphic was let go.
        const Rect inView = drawingFrameOfUnionrect(unionRectOfSelectionInView());
        setNeedsDisplayOverPageInRect(inView);
        // Graphics selected and let go again within the scope are drawn without their highlight.
        if (!platform::isEmpty(selectedInScope_) && !platform::containsRect(inView, selectedInScope_))
            setNeedsDisplayOverPageInRect(drawingFrameOfUnionrect(platform::insetBy(selectedInScope_, -2, -2)));
    } else {
        // Only added to: what was selected before looks as it did, and each graphic added gets
        // its outline and handles (within the same reach as the selection's area).
        for (const Rect& frame : framesSelectedInScope_)
            setNeedsDisplayOverPageInRect(drawingFrameOfUnionrect(platform::insetBy(frame, -2, -2)));
    }
    selectionShrankInScope_ = false;
    framesSelectedInScope_.clear();
    selectedInScope_ = Rect{};
    cursorRectsChanged();
}

void ZQCanvasEditor::selectionWillChange()
{
    // The picture and the edit end before the notification, so observers find neither in progress.
    // Ending an edit may take a graphic off the page and out of the selection.
    endDraggedPicture();
    endEditing();
    platform::postNotification(SelectionWillChangeNotification, this);
    if (selectionChangesDepth_ > 0) {
        // The old area is marked when the first graphic goes (markSelectionBeforeLettingGo).
        if (!selectionChangedInScope_) {
            // The first change in a scope resets its records; later ones must leave them alone, or
            // the areas collected so far would not be redrawn.
            selectionChangedInScope_ = true;
            selectionShrankInScope_ = false;
            framesSelectedInScope_.clear();
            selectedInScope_ = Rect{};
        }
        return;
    }
    unionRectOfSelectedGraphics_ = drawingFrameOfUnionrect(unionRectOfSelection());
    setNeedsDisplayOverPageInRect(drawingFrameOfUnionrect(unionRectOfSelectionInView()));
}

void ZQCanvasEditor::selectionDidChange()
{
    platform::postNotification(SelectionDidChangeNotification, this);
    // Both halves of each pair are sent after the change, so an observer that reads the selection
    // at willChange already sees the new one.
    kvo_.willChange(SelectedGraphicKey);
    kvo_.didChange(SelectedGraphicKey);
    kvo_.willChange(SelectedGraphicsKey);
    kvo_.didChange(SelectedGraphicsKey);
    if (selectionChangesDepth_ > 0)
        return; // the scope's end redraws and resets once
    unionRectOfSelectedGraphics_ = drawingFrameOfUnionrect(unionRectOfSelection());
    setNeedsDisplayOverPageInRect(drawingFrameOfUnionrect(unionRectOfSelectionInView()));
    cursorRectsChanged();
}

// A graphic without a parent counts as off the page, except the content graphic itself, which is
// the root.
bool ZQCanvasEditor::stillOnPage(const ZQGraphic& graphic) const
{
    return canvas() && graphic.canvas() == canvas()
        && (graphic.supergraphic() || &graphic == canvas()->contentGraphic());
}

void ZQCanvasEditor::setHighlight(ZQGraphic* graphic, bool on)
{
    // Other kinds of graphic have no highlight flag and are left alone, as is null, for which the
    // cast gives null.
    auto* path = dynamic_cast<ZQPathGraphic*>(graphic);
    if (!path || path->drawHighlightPath() == on)
        return;
    path->setDrawHighlightPath(on);
    // The highlight is drawn with the stroke, in the page: the editor redraws it there.
    if (path->canvas() == canvas())
        markCanvasRect(path->invalidRectInCanvas());
}

// The entry that applies the gates: selectGraphicExtend and selectGraphicNoExtend do not ask the
// delegate. A graphic of another page or one already selected is ignored, so without extend a
// selected graphic leaves the others selected too.
void ZQCanvasEditor::selectGraphicByExtendingSelection(ZQGraphic* graphic, bool extend)
{
    if (!graphic || !canvas() || graphic->canvas() != canvas() || isGraphicSelected(graphic))
        return;
    if (!shouldSelectGraphic(graphic))
        return;
    if (!platform::isMainThread()) {
        // The shared pointer keeps the graphic alive until the main thread gets to the call.
        auto keep = sharedGraphic(graphic);
        rerunOnMainThread(this, [keep, extend](ZQCanvasEditor* e) {
            extend ? e->selectGraphicExtend(keep.get()) : e->selectGraphicNoExtend(keep.get());
        });
        return;
    }
    if (extend) {
        selectGraphicExtend(graphic);
    } else {
        // Joins the unselecting and the selecting into one redraw. unselectAllGraphics is needed
        // besides the clearing in selectGraphicNoExtend, because it also turns the old graphics'
        // highlights off.
        SelectionChanges changes(*this);
        unselectAllGraphics();
        selectGraphicNoExtend(graphic);
    }
}

void ZQCanvasEditor::selectGraphicNoExtend(ZQGraphic* graphic)
{
    // Holds the graphic through the end of the edit, which may drop it from the page.
    auto keep = sharedGraphic(graphic);
    if (!keep)
        return;
    selectionWillChange();
    clearSelection();
    // The edit that the change ended may have taken the graphic off the page.
    if (stillOnPage(*keep)) {
        addToSelection(keep);
        updateSelectFontWithGraphic(graphic);
        setHighlight(graphic, true);
    }
    // Sent even when nothing was added, so that each will-change has its did-change.
    selectionDidChange();
}

void ZQCanvasEditor::selectGraphicExtend(ZQGraphic* graphic)
{
    auto keep = sharedGraphic(graphic);
    if (!keep || isGraphicSelected(graphic))
        return;
    selectionWillChange();
    // Asked a second time because ending the edit, or an observer of the notification, may have
    // changed the answer.
    if (stillOnPage(*keep) && !isGraphicSelected(graphic)) {
        addToSelection(keep);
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
    const std::shared_ptr<ZQGraphic> keep = sharedGraphic(graphic);
    selectionWillChange();
    // Ending the edit on the way may have unselected the graphic already (an edit that ends
    // empty takes its graphic off the page, and that unselects it): a graphic no longer in
    // the selection is left alone.
    if (isGraphicSelected(graphic)) {
        removeFromSelection(graphic);
        // Outside a scope nothing else would close the gap at once; inside one it is left, so that
        // letting go of many graphics costs a single pass over the list.
        if (selectionChangesDepth_ == 0)
            closeSelectionGaps();
        setHighlight(graphic, false);
    }
    selectionDidChange();
}

void ZQCanvasEditor::unselectAllGraphics()
{
    if (!platform::isMainThread()) {
        rerunOnMainThread(this, [](ZQCanvasEditor* e) { e->unselectAllGraphics(); });
        return;
    }
    if (selectedSet_.empty())
        return;
    SelectionChanges changes(*this);
    selectionWillChange();
    // Read after selectionWillChange, whose ended edit may have shortened the selection.
    const auto selection = selectedGraphics();
    for (const auto& g : selection)
        setHighlight(g.get(), false);
    clearSelection();
    selectionDidChange();
}

void ZQCanvasEditor::setSelectedGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    if (!platform::isMainThread()) {
        rerunOnMainThread(this, [graphics](ZQCanvasEditor* e) { e->setSelectedGraphics(graphics); });
        return;
    }
    SelectionChanges changes(*this);
    // Remembers which graphics were on the page before the edit ends. One that was and no longer
    // is gets left out; one that was not on it to begin with is taken as given.
    std::vector<bool> wasOnPage;
    wasOnPage.reserve(graphics.size());
    for (const auto& g : graphics)
        wasOnPage.push_back(g && stillOnPage(*g));
    selectionWillChange();
    clearSelection();
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const auto& g = graphics[i];
        // No graphic twice, and none that the ended edit took off the page.
        if (g && (!wasOnPage[i] || stillOnPage(*g)))
            addToSelection(g);
    }
    // Null makes it look for the first selected graphic that has text.
    updateSelectFontWithGraphic(nullptr);
    selectionDidChange();
}

// Asks the gate for each top-level graphic, because setSelectedGraphics does not. Graphics inside
// groups are not considered.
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

// Without extend the old selection goes first, even when there is no page. The scope turns the
// many single selections into one redraw, though notifications are still posted per graphic.
void ZQCanvasEditor::selectGraphicInsideRectByExtendingSelection(const Rect& viewRect, bool extend)
{
    SelectionChanges changes(*this);
    if (!extend)
        unselectAllGraphics();
    if (!canvas())
        return;
    // Those selected already are passed over, as selecting them again would.
    const auto unselected = [this](const ZQGraphic* g) { return !isGraphicSelected(g); };
    for (const auto& g : canvas()->graphicsInsideRect(transformRectToCanvas(viewRect), unselected))
        selectGraphicByExtendingSelection(g.get(), true);
}

void ZQCanvasEditor::selectGraphicInRectByExtendingSelection(const Rect& viewRect, bool extend)
{
    SelectionChanges changes(*this);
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
    // A given graphic without text emits nothing; the selection is searched only when null is
    // passed.
    if (graphic) {
        storage = graphic->textStorage();
    } else {
        for (const auto& g : selectedGraphics())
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
    // Moving them in the given order keeps that order at the front: with A, B, C, D and A, C to
    // move, the page becomes B, C, D, A and then B, D, A, C. The last index is count - 1 because a
    // move does not change the count.
    for (const auto& g : graphics)
        if (ZQGraphic* parent = g->supergraphic())
            parent->moveSubgraphicToIndex(g.get(), parent->subgraphicCount() - 1);
}

void ZQCanvasEditor::sendGraphicsToBack(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    // Backwards for the same reason: with A, B, C, D and B, D to move, D goes first to give D, A,
    // B, C, then B to give B, D, A, C.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if (ZQGraphic* parent = (*it)->supergraphic())
            parent->moveSubgraphicToIndex(it->get(), 0);
}

void ZQCanvasEditor::bringSelectedGraphicsToFront() { bringGraphicsToFront(orderedSelectedGraphics()); }
void ZQCanvasEditor::sendSelectedGraphicsToBack() { sendGraphicsToBack(orderedSelectedGraphics()); }

void ZQCanvasEditor::bringSelectedGraphicsForward()
{
    const auto ordered = orderedSelectedGraphics();
    // The frontmost moves first and makes room for the one behind it. In the other order, with
    // neighbours A and B selected, A would pass B and B would then pass A again, leaving both
    // where they began.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        if (ZQGraphic* parent = (*it)->supergraphic())
            parent->bringSubgraphicForward(it->get());
}

void ZQCanvasEditor::sendSelectedGraphicsBackward()
{
    // The mirror case: the backmost moves first, so selected neighbours do not trade places with
    // each other.
    for (const auto& g : orderedSelectedGraphics())
        if (ZQGraphic* parent = g->supergraphic())
            parent->sendSubgraphicBackward(g.get());
}

// ---- Deletion and keys ----------------------------------------------------------------------

void ZQCanvasEditor::delete_()
{
    SelectionChanges changes(*this);
    // A copy that holds the graphics, since taking one off the page may change the selection
    // during the loop. Those the delegate refuses stay in place.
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
    // Opened before Resume, so it is destroyed after it: the final selection redraw comes once
    // page updates are on again.
    SelectionChanges changes(*this);
    // Held so that the page outlives the Resume guard, which has just a raw pointer to it.
    auto page = sharedCanvas();
    page->disableUpdate();
    struct Resume {
        ZQCanvas* page;
        ~Resume() { page->enableUpdate(); }
    } resume{page.get()};
    // Hidden graphics and those the delegate will not select are not picked up here, so they are
    // not deleted.
    selectAllGraphics();
    delete_();
    // Selects what the delegate kept from deletion; with nothing left to select, this empties the
    // selection.
    selectAllGraphics();
}

bool ZQCanvasEditor::keyDown(int character)
{
    // With nothing selected the key is not taken, so the caller can pass it on.
    if (character == 127 && !selectedSet_.empty()) {
        delete_();
        return true;
    }
    return false;
}

} // namespace quillray
