#pragma once
// ZQPathEraserTool: the path eraser. Every press and drag segment becomes a dab, a short
// straight path as thick as the application's current eraser width, which travels down the
// page's graphic tree (separateWithPath). Every erasable path graphic whose outline the dab
// covers is replaced by copies of itself that keep only the parts of the outline outside the
// dab, or is removed when nothing is left.
//
// The cutting operations are free functions over the model (they belong to the eraser, not to
// the graphics); the tool class drives them from the editor's mouse-down.
#include "annotation/editor/ZQCanvasEditorTool.h"
#include "annotation/editor/ZQEventSource.h"

#include "platform/geometry/BezierPath.h"
#include "platform/geometry/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillray {

class ZQCanvasEditor;
class ZQGraphic;
class ZQGroupGraphic;
class ZQPathGraphic;

// The dab dictionary: "eraserID", "path" and "canvasEditor".
struct ZQEraserDab {
    int eraserID = 0;
    // One straight segment whose line width is the eraser width, in the space of the parent of
    // the graphic it is handed to (page coordinates for the page's root graphic).
    platform::BezierPath path;
    ZQCanvasEditor* canvasEditor = nullptr;
};

// Dissolves a group whose children received cut pieces: its children go to the top of the
// page's root graphic and the group leaves the page (the editor's ungroupGraphic).
using ZQUngroupFunction = std::function<void(const std::shared_ptr<ZQGroupGraphic>&)>;

// Sends the dab down the tree below (and including) the graphic; true when something was cut.
// The dab is mapped into a graphic's space for its children, and again after each cut below
// it, so changes made by earlier cuts (a group sized to fit) never shift it. Once the whole
// walk has returned, the graphics cut on the page's top level leave it together and their
// pieces go on top of the page, and the groups that received pieces are dissolved with ungroup
// (without ungroup: the model's own moves), all in the order the cuts came, each step recorded
// with the page's undo manager.
bool separateWithPath(ZQGraphic& graphic, const ZQEraserDab& dab,
                      const ZQUngroupFunction& ungroup = {});

// The default ungrouping: the children move, keeping their look, to the top of the page's root
// graphic (the group's topmost ancestor below the page), then the group leaves its parent.
void ungroupGraphicOnPage(const std::shared_ptr<ZQGroupGraphic>& group);

// The dab's path mapped by the inverse of the graphic's transform, from the parent's space into
// the graphic's own; the line width is kept.
platform::BezierPath eraserPathInLocal(const ZQGraphic& graphic, const ZQEraserDab& dab);

// The element type at the index; for a move, a line and a close the point (a close's point is
// the first point of its subpath) goes to point when given. A curve is a ProgrammingError
// ("Doesn't support curve").
platform::PathElementType pathElementInPathAtIndexAssociatedPoint(const platform::BezierPath& path,
                                                                  std::size_t index,
                                                                  platform::Point* point);

// Whether the point lies on the dab drawn in the mode at the width: within the whole width of
// the dab's segment for a stroke (2), within half the width for fill and stroke (3). A dab that
// is not one straight segment is tested with the model's general path test.
bool eraserDabContainsPoint(const platform::BezierPath& dab, platform::Point point, int mode,
                            float width);

// The cut of one outline by a dab in the same space: the pieces left outside the dab, and
// whether the dab touched the outline at all. A curve in the outline is a ProgrammingError.
struct ZQOutlineCut {
    std::vector<platform::BezierPath> pieces;
    bool cut = false;
};
ZQOutlineCut cutOutlineWithDab(const platform::BezierPath& outline, const platform::BezierPath& dab,
                               int mode);

// The tool: the press and every drag segment become dabs of the application's current eraser
// width (asked anew for every dab), each applied to the page before the next event is taken.
// No grid snapping and no hit test; the page's thumbnail is purged once, at the end.
class ZQPathEraserTool : public ZQCanvasEditorTool, public ZQEventSourceHolder {
public:
    // A size kept for the tool's owner; the dabs do not use it.
    float size() const { return Size_; }
    void setSize(float size) { Size_ = size; }
    // 0 erases every erasable graphic, another id only graphics of that owner.
    int eraserID() const { return EraserID_; }
    void setEraserID(int eraserID) { EraserID_ = eraserID; }

    void canvasEditorMouseDown(ZQCanvasEditor& editor, const ZQEvent& event) override;
    void canvasEditorMouseDragged(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseUp(ZQCanvasEditor&, const ZQEvent&) override {}

private:
    void applyDab(ZQCanvasEditor& editor, ZQGraphic& content, platform::Point from, platform::Point to);

    float Size_ = 0;
    int EraserID_ = 0;
};

} // namespace quillray
