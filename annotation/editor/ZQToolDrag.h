#pragma once
// What a tool holds for the length of a drag: the application's function events held back
// (the gate, closed at each tracking event), the page's thumbnail purging and redraw requests
// paused, undo registration off but for the drag's own addition, and an undo group around the
// whole drag. Each is asked for when the drag is made, may be put back early, and is put back
// when the drag goes, also when an exception ends it, in this order: gate, the tool's own
// restorations (atEnd), redraws, registration, purging, group.
#include "platform/foundation/UndoManager.h"
#include "platform/geometry/Geometry.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillray {

class ZQCanvas;
class ZQCanvasEditor;
class ZQGraphic;

// A window point of an event as a point on the editor's page, on the grid when snap is asked
// and the editor snaps.
platform::Point toolPagePoint(const ZQCanvasEditor& editor, QPointF windowPoint, bool snap);
// Where a creation tool's press starts its graphic: the press point on the page, snapped to
// the grid when the editor snaps; nullopt when the page has no content or the unsnapped point
// misses it.
std::optional<platform::Point> toolPressAnchor(const ZQCanvasEditor& editor, const ZQCanvas* page,
                                               QPointF windowPoint);

class ZQToolDrag {
public:
    struct Pauses {
        bool thumbnailPurging = false;
        bool undoRegistration = false;
        bool pageUpdates = false;
        bool undoGroup = false;
    };

    ZQToolDrag(ZQCanvas* page, platform::UndoManager* undo, Pauses pauses);
    ~ZQToolDrag();
    ZQToolDrag(const ZQToolDrag&) = delete;
    ZQToolDrag& operator=(const ZQToolDrag&) = delete;

    // The gate: no function events while the pointer is tracked; open again when it ends.
    void closeGate();
    void openGate();
    // The one switch of the application's function events (the editor's own loops use it too).
    static void setFunctionEventGate(bool open);

    // Runs at the end of the drag, after the gate opens (rendering options, coalescing).
    void atEnd(std::function<void()> restore);

    // The drag's graphic goes onto the page as one named undo step, whatever the registration.
    void add(const std::shared_ptr<ZQGraphic>& graphic, const char* actionName);

    // Puts back the page's purge flag now.
    void resumePurging();
    // Puts back everything but the undo group.
    void finish();
    // Ends the undo group the drag opened.
    void endUndoGroup();

private:
    ZQCanvas* page_;
    platform::UndoManager* undo_;
    std::vector<std::function<void()>> atEnd_;
    bool purgePaused_ = false;
    bool purge_ = false;
    bool registrationPaused_ = false;
    bool updatesPaused_ = false;
    bool groupOpen_ = false;
    bool gateClosed_ = false;
};

} // namespace quillray
