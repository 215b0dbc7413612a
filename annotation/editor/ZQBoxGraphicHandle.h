#pragma once
// The handles the editor shows on a selected graphic. ZQStandardGraphicHandle carries what
// every handle shares: its cursor (the pointing hand), the 12 x 12 view-unit square, the
// hit test (minimum edges inside, maximum edges outside), the blue oval, the cursor turned
// with the graphic, the cursor rectangle and the redraw request. The eight box handles sit on
// the anchors of a graphic's frame: six resize every selected graphic by the same anchor, the
// centre-top handle turns the selection and the top-right handle deletes it. Each handle class
// has one shared instance for every graphic of every editor; handles keep no per-graphic state.
//
// All geometry is in the editor's view coordinates, so a handle keeps its size on screen at
// any scale; changes to graphics are made in canvas coordinates.
#include "annotation/editor/ZQGraphicHandle.h"

#include "platform/geometry/Geometry.h"

#include <QCursor>
#include <QImage>
#include <QPointF>

#include <cstdint>
#include <map>
#include <utility>

#include <memory>
#include <optional>
#include <vector>

namespace quillray {

class ZQCanvasEditor;
class ZQEventSource;
class ZQGraphic;

class ZQStandardGraphicHandle : public ZQGraphicHandle {
public:
    ZQStandardGraphicHandle();
    ~ZQStandardGraphicHandle() override;

    // The size of the square; a handle class that needs another size overrides it.
    virtual platform::Size defaultHandleSize() const { return platform::Size{12, 12}; }
    // The canvas point a dragged handle stands for: the event's point in canvas space less the
    // offset, on the grid when the editor snaps.
    static platform::Point calculatePointFromEventOffsetInEditor(const ZQEvent& event, platform::Size offset,
                                                                 ZQCanvasEditor& editor);

    // The empty rectangle here; every concrete handle has its own.
    platform::Rect handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) override;
    bool hitTestInViewForGraphic(platform::Point viewPoint, ZQCanvasEditor& view, ZQGraphic& graphic) override;
    // The oval: fill (0.56, 0.78, 1.0), stroke width 1 in (0.02, 0.26, 1.0), in the square
    // inset by 0.5. The painter is left as it was found.
    void drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic) override;
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent&, ZQCanvasEditor&, ZQGraphic&,
                                                   ZQEventSource*) override
    {
    }
    void setNeedsDisplayInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) override;
    void resetCursorRectsInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) override;

    // The cursor turned with the graphic's angle; the hot spot stays where it was. Each turn's
    // image is made once and kept while the cursor stays the same.
    virtual QCursor rotateCursorForGraphic(const ZQGraphic& graphic) const;
    // The cursor turned by the angle and back by the quarter turns, from the kept turns.
    QCursor turnedCursor(float angle, int quarterTurns) const;
    const QCursor& cursor() const { return Cursor_; }
    void setCursor(const QCursor& cursor);

    // The image turned clockwise on screen by angle degrees, then a quarter turn back for each
    // of quarterTurns, within a transparent image of the same size.
    static QImage turnedCursorImage(const QImage& image, float angle, int quarterTurns);
    static bool squareContainsPoint(const platform::Rect& square, platform::Point p);
    // The square of the size centred on the view point.
    static platform::Rect squareAround(platform::Point viewPoint, platform::Size size);
    // The angle of a window offset from a centre, with dy measured upward: 0 to the right,
    // growing clockwise on screen (270 straight above). None at the centre itself.
    static std::optional<float> rotationAngleOfOffset(double dx, double dyUp);
    // The pointing-hand image every handle starts with.
    static QImage pointingHandImage();

protected:
    // Draws the named picture scaled into the square.
    static void drawPicture(QPainter& painter, const char* name, const platform::Rect& square);

public:
    // The oval in the square (view coordinates); whole-pixel raster devices get a kept copy of
    // it, the same pixels as drawing it there.
    static void drawOvalInSquare(QPainter& painter, const QRectF& square);

private:
    QCursor Cursor_;
    static constexpr std::size_t maximumKeptTurns = 256;
    // The turned cursors made so far, by the angle's bits and the quarter turns.
    mutable std::map<std::pair<std::uint32_t, int>, QCursor> turned_;
};

// Turns every selected graphic about its own centre by the change of the pointer's angle about
// the clicked graphic's centre (the centre-top and the rotation handles).
void ZQTrackRotation(const ZQEvent& mouseDown, ZQCanvasEditor& editor, ZQGraphic& graphic, ZQEventSource* source);
// The pointer's angle (window point) about the graphic's centre; none at the centre.
std::optional<float> ZQRotationAngleFromInViewForGraphic(QPointF windowPoint, ZQCanvasEditor& editor,
                                                         const ZQGraphic& graphic);

// A handle on one anchor of the frame.
class ZQBoxGraphicHandle : public ZQStandardGraphicHandle {
public:
    virtual platform::Point anchor(const ZQGraphic& graphic) const = 0;
    virtual void setAnchor(ZQGraphic& graphic, platform::Point canvasPoint) const = 0;
    // The point of the graphic's bounds that setAnchor places (the anchor lies on the drawing
    // bounds, outside the stroke), in canvas space: a drag keeps the pointer's distance to it.
    virtual platform::Point draggedPoint(const ZQGraphic& graphic) const = 0;
    // Corner handles turn their cursor a quarter more for each flip.
    virtual bool isCorner() const = 0;

    platform::Rect handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic) override;
    // Draws the handle in its square (handleRectInViewForGraphic), which a caller that has it
    // already passes on: the oval, or the handle's picture.
    virtual void drawInSquare(QPainter& painter, const platform::Rect& square);
    void drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic) override;
    // Resizes every selected graphic by this anchor, each keeping its distance to the pointer.
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                   ZQGraphic& graphic, ZQEventSource* source) override;
    QCursor rotateCursorForGraphic(const ZQGraphic& graphic) const override;
};

#define ZQ_BOX_HANDLE(Class, shared, corner)                                                   \
    class Class final : public ZQBoxGraphicHandle {                                            \
    public:                                                                                    \
        static const std::shared_ptr<Class>& shared();                                         \
        platform::Point anchor(const ZQGraphic& graphic) const override;                       \
        void setAnchor(ZQGraphic& graphic, platform::Point canvasPoint) const override;        \
        platform::Point draggedPoint(const ZQGraphic& graphic) const override;                 \
        bool isCorner() const override { return corner; }

ZQ_BOX_HANDLE(ZQTopLeftGraphicHandle, sharedTopLeftGraphicHandle, true)
};
ZQ_BOX_HANDLE(ZQCenterLeftGraphicHandle, sharedCenterLeftGraphicHandle, false)
};
ZQ_BOX_HANDLE(ZQBottomLeftGraphicHandle, sharedBottomLeftGraphicHandle, true)
};
ZQ_BOX_HANDLE(ZQCenterBottomGraphicHandle, sharedCenterBottomGraphicHandle, false)
};
ZQ_BOX_HANDLE(ZQCenterRightGraphicHandle, sharedCenterRightGraphicHandle, false)
};
ZQ_BOX_HANDLE(ZQBottomRightGraphicHandle, sharedBottomRightGraphicHandle, true)
};
// Turns the selection; drawn as the picture "rotate_10x10".
ZQ_BOX_HANDLE(ZQCenterTopGraphicHandle, sharedCenterTopGraphicHandle, false)
    void drawInSquare(QPainter& painter, const platform::Rect& square) override;
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                   ZQGraphic& graphic, ZQEventSource* source) override;
    std::optional<float> rotationAngleFromInViewForGraphic(QPointF windowPoint, ZQCanvasEditor& view,
                                                           const ZQGraphic& graphic) const;
};
// Deletes the selection at the press itself; drawn as the picture "delete_10x10".
ZQ_BOX_HANDLE(ZQTopRightGraphicHandle, sharedTopRightGraphicHandle, true)
    void drawInSquare(QPainter& painter, const platform::Rect& square) override;
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                   ZQGraphic& graphic, ZQEventSource* source) override;
};

#undef ZQ_BOX_HANDLE

// The eight box handles of a selected graphic, in the order the shell draws and tests them.
std::vector<std::shared_ptr<ZQGraphicHandle>> allBoxGraphicHandles();

} // namespace quillray
