#pragma once
// ZQGroupGraphic: other graphics held as one unit. The group is moved, resized, rotated and
// mirrored as a whole; its children keep their frames in the group's local space and are
// scaled with it. Style changes made on the group pass through to the children, and its style
// getters answer the first (backmost) child's values. A click on a child hits the group; its
// empty area is no hit. addGroupedSubgraphic / removeGroupedSubgraphic move a graphic into and
// out of the group while keeping its place on screen.
#include "annotation/model/ZQGraphic.h"

namespace quillray {

class ZQGroupGraphic : public ZQGraphic {
public:
    // Out of line, so every use of the class links in its class-id registration.
    std::string xmlClassName() const override;
    // The base reading, with the pass-through setters switched off, so the children keep
    // their own archived styles.
    void initWithCoder(KeyedDecoder& coder) override;

    // ---- Pass-through styles -----------------------------------------------------------

    void setStrokeColor(const std::optional<platform::Color>& color) override;
    void setFillColor(const std::optional<platform::Color>& color) override;
    void setOpacity(float opacity) override;
    void setLineStyleID(int lineStyleID) override;
    // Sent to every child, then the group is sized to fit them.
    void setStrokeWidth(float width) override;
    // Sent to every child that has a shape style (shapes and groups).
    void setShapeStyle(int shapeStyle);

    std::optional<platform::Color> strokeColor() const override;
    std::optional<platform::Color> fillColor() const override;
    float strokeWidth() const override;
    float opacity() const override;
    int lineStyleID() const override;
    // The first child's, in list order, that has a shape style; 0 when none has.
    int shapeStyle() const;

    bool isGroupGraphic() const override { return true; }
    bool drawsStroke() const override { return false; }
    bool drawsFill() const override { return false; }
    bool wantsLayer() const override { return false; }

    void toggleTextStorageUnderline(bool underline) override;
    void toggleTextStorageUnderline() override;
    void changeAttributes(const ZQAttributeConverter& converter) override;
    // Every child's fonts, then the frame grown over children that grew: one undo step named
    // "Change Text".
    void changeFont(const ZQFontConverter& fontManager) override;
    // Grows the frame (size only) to cover children that grew, undoably.
    void adjustFrameAfterFontChange();

    // ---- Geometry and the tree ---------------------------------------------------------

    ZQGraphic* graphicUnderPointWithBoundingPath(platform::Point point,
                                                 bool withBoundingPath) override;
    // Scales every child's frame with the group, unless sizing to fit. An old side of 0 (or
    // one that is not finite) scales that axis by 1.
    void resizeSubgraphicsWithOldSize(platform::Size oldSize) override;
    void removeAllSubgraphicsMatching(const std::function<bool(const ZQGraphic&)>& isKind,
                                      bool recursively) override;

    bool sizingToFit() const { return SizingToFit_; }
    // Undoable without an action name.
    void setSizingToFit(bool sizing);
    // Shrinks or grows the group to the union of its children's drawing frames; nothing moves
    // on screen.
    void sizeToFit();

    // The linear part of the group's transform: each flip's mirroring, then the rotation.
    platform::AffineTransform GroupingTransform() const;
    // Makes the graphic (frame in the group's parent space) the topmost child without moving
    // it on screen. While undoing it reverses removeGroupedSubgraphic. Off the main thread it
    // re-runs there and waits.
    void addGroupedSubgraphic(const std::shared_ptr<ZQGraphic>& graphic);
    // Takes the child out and gives it a frame, angle and flips in the group's parent space
    // under which it shows where it did; the caller then places it.
    void removeGroupedSubgraphic(const std::shared_ptr<ZQGraphic>& graphic);

private:
    template <class Call>
    void forEachChild(Call call) const
    {
        for (const auto& child : subgraphics())
            call(*child);
    }
    std::shared_ptr<ZQGraphic> firstChild() const;

    bool SizingToFit_ = false;
    bool IsDecoding_ = false;
};

// Moves a graphic held below the page's top level (in a group nested in another, say) to the
// top of the page's content graphic, where it shows where it did: its frame, angle and flips
// are carried through every former ancestor's space into the page's. Groups the move leaves
// empty are taken off the page. Undoable (the graphic goes back into its former parent at its
// former index); a graphic already at the top level is left alone.
void ZQLiftGraphicToTopLevel(const std::shared_ptr<ZQGraphic>& graphic);

} // namespace quillray
