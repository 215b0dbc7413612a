#pragma once
// What a drop destination learns of a drag while the drag moves over it and at the drop, and
// the drag operations as the editor counts them (none 0, copy 1, move 16; a source's mask is a
// bit set of them). Qt counts copy 1 and move 2: the conversions below map the two.
#include "platform/geometry/Geometry.h"

#include <Qt>

namespace platform {
class Pasteboard;
}

namespace quillray {

enum ZQDragOperation : unsigned {
    ZQDragOperationNone = 0,
    ZQDragOperationCopy = 1,
    ZQDragOperationMove = 16,
};

struct ZQDraggingInfo {
    // The drag's content.
    const platform::Pasteboard* pasteboard = nullptr;
    // The operations the source allows.
    unsigned sourceOperationMask = ZQDragOperationNone;
    // Alt (the option key) held.
    bool optionKeyDown = false;
    // The pointer, in the destination view's coordinates.
    platform::Point draggingLocation;
    // The drag image's bottom-left corner, in the same coordinates (the pointer when the drag
    // comes from another program: Qt does not tell a destination where the image is).
    platform::Point draggedImageLocation;
};

unsigned ZQDragOperationMaskFromQt(Qt::DropActions actions);
Qt::DropAction ZQDragOperationToQt(unsigned operation);

} // namespace quillray
