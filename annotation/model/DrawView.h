#pragma once
// What drawing asks of the view it draws for. The canvas view implements it; the model knows
// nothing else of views. Drawing without a view (thumbnails, whole-page images) passes none.
#include "platform/geometry/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillray {

class ZQGraphic;

class DrawView {
public:
    virtual ~DrawView() = default;

    // A canvas view culls children by their canvas frames mapped into view coordinates.
    virtual bool isCanvasView() const { return false; }
    // Whether the area (view coordinates) lies in the part being redrawn.
    virtual bool needsToDrawRect(const platform::Rect& viewRect) const = 0;
    // Canvas space to view coordinates.
    virtual platform::Rect transformRectFromCanvas(const platform::Rect& canvasRect) const = 0;
    // needsToDrawRect of the area mapped from canvas space; a view may answer it faster.
    virtual bool needsToDrawCanvasRect(const platform::Rect& canvasRect) const
    {
        return needsToDrawRect(transformRectFromCanvas(canvasRect));
    }
    // Whether the painting goes to the screen (graphics that want a layer draw through it only
    // then).
    virtual bool drawsToScreen() const { return true; }
    // The part of the page the view shows (canvas space): a layer covers no more of its
    // graphic than this. None: the painter's own device is all there is to show.
    virtual std::optional<platform::Rect> visibleRectInCanvas() const { return std::nullopt; }
    // Whether a canvas view draws the child with the page (a view may draw one apart).
    virtual bool drawsGraphic(const ZQGraphic*) const { return true; }
    // The positions in parent's list of children (its subgraphics, as they are now) of those
    // that may need drawing in the part being drawn, in increasing order; none: every child.
    // A view that draws one area in many parts files the children by place once for all of
    // them. Each child named is still tested as any other; the list lives until the next call.
    virtual const std::vector<std::uint32_t>* subgraphicsToTest(const ZQGraphic& /*parent*/,
                                                                const std::vector<std::shared_ptr<ZQGraphic>>&)
    {
        return nullptr;
    }
};

} // namespace quillray
