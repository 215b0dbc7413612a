/*
 * Implements handles that act on the selection as one rectangle. A handle picks a point of the
 * selection's union rectangle, and the square around that point serves drawing, hit testing, the
 * cursor and redrawing alike. A resize handle uses one point formula twice: on the union to place
 * its square, and on each graphic's own frame to move that graphic during a drag. Nothing about
 * the selection is stored, so each call works from the editor's present state.
 */
#include "annotation/app/UWGraphicHandle.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQEventSource.h"
#include "annotation/editor/ZQPushedCursor.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/ProgrammingError.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace quillray {

using platform::Point;
using platform::Rect;

namespace {

constexpr const char* kUseWholeSelection = "use UWGraphicHandle instead";

template <class T>
const std::shared_ptr<T>& sharedInstance()
{
    // The pointer is made on first use and deliberately never deleted, so no handle is destroyed
    // during static destruction at exit, and the returned reference stays valid until the end.
    static const auto* instance = new std::shared_ptr<T>(std::make_shared<T>());
    return *instance;
}

} // namespace

// ---- Whole-selection operations -------------------------------------------------------------

Rect UWGraphicHandle::selectionRectInView(ZQCanvasEditor& view)
{
    return view.unionRectForGraphics(view.selectedGraphics());
}

Rect UWGraphicHandle::handleRectInView(ZQCanvasEditor& view)
{
    // The subclass picks the point through pointOfRect; the other whole-selection methods come
    // here, so the square seen is the square that can be hit.
    return squareAround(pointOfRect(selectionRectInView(view)), defaultHandleSize());
}

bool UWGraphicHandle::hitTestInView(Point viewPoint, ZQCanvasEditor& view)
{
    return squareContainsPoint(handleRectInView(view), viewPoint);
}

void UWGraphicHandle::drawInView(QPainter& painter, ZQCanvasEditor& view)
{
    const Rect square = handleRectInView(view);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half a unit in on each side keeps the 1-wide outline inside the square: for a square from 10
    // to 18 the line runs along 10.5 and 17.5 and covers 10 to 18.
    const QRectF inset = platform::toQRectF(square).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(inset, Qt::black);
    painter.setPen(QPen(QApplication::palette().color(QPalette::Highlight), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inset);
    painter.restore();
}

void UWGraphicHandle::trackMouseInViewWithEventSource(const ZQEvent&, ZQCanvasEditor&, ZQEventSource*) {}

void UWGraphicHandle::resetCursorRectsInView(ZQCanvasEditor& view)
{
    view.addCursorRect(handleRectInView(view), QCursor(Qt::PointingHandCursor));
}

void UWGraphicHandle::setNeedsDisplayInView(ZQCanvasEditor& view)
{
    // Marks the square where it is now. When the selection is about to move, the old place needs
    // its own call before the change.
    view.setNeedsDisplayInRect(handleRectInView(view));
}

// ---- Closed per-graphic operations ----------------------------------------------------------

Rect UWGraphicHandle::handleRectInViewForGraphic(ZQCanvasEditor&, ZQGraphic&)
{
    // The square belongs to the union of the selection, so there is no answer for a single
    // graphic; the same holds for the five operations below.
    PLATFORM_FAIL(kUseWholeSelection);
}

bool UWGraphicHandle::hitTestInViewForGraphic(Point, ZQCanvasEditor&, ZQGraphic&)
{
    PLATFORM_FAIL(kUseWholeSelection);
}

void UWGraphicHandle::drawInViewForGraphic(QPainter&, ZQCanvasEditor&, ZQGraphic&)
{
    PLATFORM_FAIL(kUseWholeSelection);
}

void UWGraphicHandle::trackMouseInViewForGraphicWithEventSource(const ZQEvent&, ZQCanvasEditor&, ZQGraphic&,
                                                                ZQEventSource*)
{
    PLATFORM_FAIL(kUseWholeSelection);
}

void UWGraphicHandle::setNeedsDisplayInViewForGraphic(ZQCanvasEditor&, ZQGraphic&)
{
    PLATFORM_FAIL(kUseWholeSelection);
}

void UWGraphicHandle::resetCursorRectsInViewForGraphic(ZQCanvasEditor&, ZQGraphic&)
{
    PLATFORM_FAIL(kUseWholeSelection);
}

// ---- Resizing -------------------------------------------------------------------------------

void UWResizeGraphicHandle::trackMouseInViewWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                            ZQEventSource* source)
{
    // Leaves before the cursor is pushed, since without a source there are no drags to follow.
    if (!source)
        return;
    // Start and later points are both converted to view coordinates, so their difference is travel
    // in view units.
    Point last = view.convertPointFromWindow(mouseDown.locationInWindow);
    ZQPushedCursor cursor{QCursor(Qt::ClosedHandCursor)};
    // The closure holds last and view by reference, so it may run only while this call is in
    // progress.
    source->trackLeftDrags(mouseDown, [&](const ZQEvent& e) {
        const Point current = view.convertPointFromWindow(e.locationInWindow);
        // Travel since the previous event, not since the mouse-down: pointer positions 100, 104
        // and 110 give steps of 4 and 6.
        const float dx = current.x - last.x;
        const float dy = current.y - last.y;
        // A copy: a setter may change the selection's order of notifications, not its members.
        const auto selection = view.selectedGraphics();
        for (const auto& g : selection) {
            // The frame is read afresh at each event, so the steps add up. For the bottom-right
            // handle, a frame at 10, 20 of size 30 x 40 gives the point 40, 60; a step of 5, -2
            // sets it to 45, 58.
            const Point p = framePoint(g->frame());
            setFramePoint(*g, Point{p.x + dx, p.y + dy});
        }
        // Without this the steps would overlap: positions 100, 104 and 110 would add 4 and then
        // 10, moving the point by 14 instead of 10.
        last = current;
    });
}

// Writes the three members of one resize handle. The px and py arguments are expressions in f, the
// parameter name of framePoint, and setter is the name of a ZQGraphic method; renaming f breaks
// the uses below.
#define UW_RESIZE_HANDLE_IMPL(Class, sharedName, px, py, setter)                                \
    const std::shared_ptr<Class>& Class::sharedName() { return sharedInstance<Class>(); }      \
    Point Class::framePoint(const Rect& f) const { return Point{px, py}; }                     \
    void Class::setFramePoint(ZQGraphic& graphic, Point p) const { graphic.setter(p); }

// Y grows downward, so top points use origin.y and bottom points add the height. A frame at 10, 20
// of size 30 x 40 has its centre-left point at 10, 40.
UW_RESIZE_HANDLE_IMPL(UWTopLeftGraphicHandle, sharedTopLeftGraphicHandle, f.origin.x, f.origin.y, setTopLeft)
UW_RESIZE_HANDLE_IMPL(UWBottomLeftGraphicHandle, sharedBottomLeftGraphicHandle, f.origin.x, f.origin.y + f.size.height, setBottomLeft)
UW_RESIZE_HANDLE_IMPL(UWBottomRightGraphicHandle, sharedBottomRightGraphicHandle, f.origin.x + f.size.width, f.origin.y + f.size.height,
                      setBottomRight)
UW_RESIZE_HANDLE_IMPL(UWCenterLeftGraphicHandle, sharedCenterLeftGraphicHandle, f.origin.x, f.origin.y + f.size.height / 2, setCenterLeft)
UW_RESIZE_HANDLE_IMPL(UWCenterBottomGraphicHandle, sharedCenterBottomGraphicHandle, f.origin.x + f.size.width / 2, f.origin.y + f.size.height,
                      setCenterBottom)
UW_RESIZE_HANDLE_IMPL(UWCenterRightGraphicHandle, sharedCenterRightGraphicHandle, f.origin.x + f.size.width, f.origin.y + f.size.height / 2,
                      setCenterRight)

#undef UW_RESIZE_HANDLE_IMPL

// ---- Delete and rotation ----------------------------------------------------------------------

const std::shared_ptr<UWTopRightGraphicHandle>& UWTopRightGraphicHandle::sharedTopRightGraphicHandle()
{
    return sharedInstance<UWTopRightGraphicHandle>();
}

Point UWTopRightGraphicHandle::pointOfRect(const Rect& u) const
{
    return Point{u.origin.x + u.size.width, u.origin.y};
}

void UWTopRightGraphicHandle::trackMouseInViewWithEventSource(const ZQEvent&, ZQCanvasEditor& view, ZQEventSource*)
{
    // Acts at once on the mouse-down, without waiting for the release, and needs no event source,
    // so a null one is fine here.
    view.delete_();
}

const std::shared_ptr<UWCenterTopGraphicHandle>& UWCenterTopGraphicHandle::sharedCenterTopGraphicHandle()
{
    return sharedInstance<UWCenterTopGraphicHandle>();
}

Point UWCenterTopGraphicHandle::pointOfRect(const Rect& u) const
{
    // This class leaves the tracking method to the base, whose empty body makes a drag do nothing.
    return Point{u.origin.x + u.size.width / 2, u.origin.y};
}

std::optional<float> UWCenterTopGraphicHandle::rotationAngleFromInViewForGraphic(QPointF windowPoint,
                                                                                 ZQCanvasEditor& view,
                                                                                 const ZQGraphic& graphic) const
{
    // The angle comes from the shared function, and an empty result is passed on, so callers must
    // check for it.
    return ZQRotationAngleFromInViewForGraphic(windowPoint, view, graphic);
}

} // namespace quillray
