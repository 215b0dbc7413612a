// Grouping, ungrouping and the anchor marker of the canvas editor.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/UndoManager.h"

#include <QPainter>
#include <QPointer>

namespace quillray {

using platform::Point;
using platform::Rect;

void ZQCanvasEditor::groupSelection()
{
    // This counts the raw selection; groupGraphicsWithGraphic counts again after
    // shouldGroupGraphic has filtered it, so it can still return null.
    if (selectedGraphics().size() < 2)
        return;
    const auto ordered = orderedSelectedGraphics();
    for (const auto& g : ordered)
        g->stopPlayAudio();
    if (auto group = groupGraphicsWithGraphic(ordered, nullptr))
        selectGraphicByExtendingSelection(group.get(), false);
}

// Puts the graphics into the given group, or into a new one when it is null. The undo of
// ungroupGraphic passes the old group back in, so the same object returns to the page. Returns
// null when there is no page, or when fewer than two graphics qualify for a new group.
std::shared_ptr<ZQGraphic> ZQCanvasEditor::groupGraphicsWithGraphic(
    const std::vector<std::shared_ptr<ZQGraphic>>& graphics, const std::shared_ptr<ZQGraphic>& group)
{
    // Off the main thread the call reruns itself there and blocks until it is done, which is why
    // the lambda may capture locals by reference.
    if (!platform::isMainThread()) {
        std::shared_ptr<ZQGraphic> result;
        platform::postToMainThreadAndWait(
            [&] { result = groupGraphicsWithGraphic(graphics, group); });
        return result;
    }
    if (graphics.empty())
        return group;
    ZQCanvas* page = graphics.front()->canvas() ? graphics.front()->canvas() : canvas();
    if (!page)
        return nullptr;
    platform::UndoManager* undo = page->undoManager();
    std::shared_ptr<ZQGraphic> result;
    std::vector<std::shared_ptr<ZQGraphic>> accepted;
    {
        // The moves between parents are not recorded one by one: the single inverse registered
        // below stands for them. The pause has to end with this block, or it would cover that
        // registration too.
        platform::UndoRegistrationPause pause(undo);
        Rect F;
        for (const auto& g : graphics)
            if (shouldGroupGraphic(g.get())) {
                F = platform::unionRect(F, g->drawingFrameInCanvas());
                accepted.push_back(g);
            }
        unselectAllGraphics();
        // Only a new group needs two members; a given one is refilled with whatever qualifies.
        if (!group && accepted.size() < 2)
            return nullptr;
        result = group;
        if (!result)
            result = ZQGraphic::create<ZQGroupGraphic>(F);
        result->setKeepsAspectRatio(true);
        page->contentGraphic()->addSubgraphic(result);
        auto* holder = dynamic_cast<ZQGroupGraphic*>(result.get());
        for (const auto& g : accepted) {
            auto keep = g;
            keep->removeFromSupergraphic();
            if (holder)
                holder->addGroupedSubgraphic(keep);
            else
                result->addSubgraphic(keep);
        }
    }
    if (undo) {
        if (!undo->isUndoing() && !undo->isRedoing())
            undo->setActionName(ZQLocalizedString("Group"));
        QPointer<ZQCanvasEditor> guard(this);
        // groupGraphicsWithGraphic and ungroupGraphic register each other as the inverse, which
        // gives redo as well. The closure shares ownership of the group but holds the editor
        // through a QPointer, which turns null if the editor is destroyed first.
        undo->registerUndo(this, [guard, result] {
            if (guard)
                guard->ungroupGraphic(result);
        });
    }
    return result;
}

void ZQCanvasEditor::ungroupSelection()
{
    // The list is taken before the selection is cleared; afterwards there would be nothing left to
    // walk.
    const auto ordered = orderedSelectedGraphics();
    unselectAllGraphics();
    for (const auto& g : ordered) {
        if (!dynamic_cast<ZQGroupGraphic*>(g.get()))
            continue;
        unselectGraphic(g.get());
        ungroupGraphic(g);
    }
}

void ZQCanvasEditor::ungroupGraphic(const std::shared_ptr<ZQGraphic>& group)
{
    if (!group)
        return;
    ZQCanvas* page = group->canvas();
    if (!page)
        return;
    platform::UndoManager* undo = page->undoManager();
    std::vector<std::shared_ptr<ZQGraphic>> children;
    {
        platform::UndoRegistrationPause pause(undo);
        auto keep = group;
        // A group inside other groups is first taken out of each of them in turn, as a group
        // takes out a child, so that its frame is in page space and its children land on the
        // top level where they showed.
        ZQGraphic* top = page->contentGraphic();
        // With A on the page, B in A and the group in B, the first pass moves the group from B to
        // A; the second takes it out of A and stops, because A's parent is the page's content.
        while (auto* parent = dynamic_cast<ZQGroupGraphic*>(keep->supergraphic())) {
            if (parent == top)
                break;
            ZQGraphic* grandparent = parent->supergraphic();
            parent->removeGroupedSubgraphic(keep);
            if (!grandparent || grandparent == top)
                break;
            grandparent->addSubgraphic(keep);
        }
        keep->removeFromSupergraphic();
        // A copy, because the loop below takes the children out of the group while walking them,
        // and the undo closure needs the list afterwards.
        children = keep->subgraphics();
        auto* holder = dynamic_cast<ZQGroupGraphic*>(keep.get());
        for (const auto& child : children) {
            auto alive = child;
            if (holder)
                holder->removeGroupedSubgraphic(alive);
            else
                alive->removeFromSupergraphic();
            page->contentGraphic()->addSubgraphic(alive);
        }
    }
    if (undo) {
        if (!undo->isUndoing() && !undo->isRedoing())
            undo->setActionName(ZQLocalizedString("Ungroup"));
        QPointer<ZQCanvasEditor> guard(this);
        undo->registerUndo(this, [guard, children, group] {
            if (guard)
                guard->groupGraphicsWithGraphic(children, group);
        });
    }
}

// ---- Anchor marker --------------------------------------------------------------------------

Rect ZQCanvasEditor::anchorMarkerFrame() const
{
    // Centred on the anchor: for (20, 30) the square runs from (16, 26) to (24, 34).
    return platform::makeRect(anchorPoint_.x - 4, anchorPoint_.y - 4, 8, 8);
}

Rect ZQCanvasEditor::anchorMarkerInnerFrame() const
{
    return platform::makeRect(anchorPoint_.x - 2.5f, anchorPoint_.y - 2.5f, 5, 5);
}

void ZQCanvasEditor::setAnchorPoint(Point viewPoint)
{
    if (viewPoint == anchorPoint_)
        return;
    // (-1, -1) stands for no anchor. The old frame is marked before the assignment and the new one
    // after it, since anchorMarkerFrame reads anchorPoint_.
    const Point none{-1, -1};
    if (anchorPoint_ != none)
        setNeedsDisplayInRect(anchorMarkerFrame());
    anchorPoint_ = viewPoint;
    if (anchorPoint_ != none)
        setNeedsDisplayInRect(anchorMarkerFrame());
}

void ZQCanvasEditor::drawAnchorMarker(QPainter& painter)
{
    if (anchorPoint_ == Point{-1, -1})
        return;
    painter.save();
    QColor red(255, 0, 0);
    red.setAlphaF(0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawEllipse(platform::toQRectF(anchorMarkerFrame()));
    // This disc lies over the first, so the half-transparent red covers twice here: 0.5 + 0.5 *
    // 0.5 = 0.75, and the centre shows stronger than the rim.
    painter.drawEllipse(platform::toQRectF(anchorMarkerInnerFrame()));
    painter.restore();
}

} // namespace quillray
