// The size rule (at least 1 by 1, the aspect ratio kept on request), the frame set from a
// local rectangle, the anchor points of a graphic, and the setters that drag one corner or edge
// while the opposite one stays where it is on screen, under any angle and flips.
#include "annotation/model/ZQGraphic.h"

#include "annotation/model/ZQGraphicInternal.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/UndoManager.h"

#include <algorithm>

namespace quillray {

using platform::AffineTransform;
using platform::BezierPath;
using platform::Point;
using platform::Rect;
using platform::Size;
using graphic_internal::finite;

namespace {

// A requested side that is not above 0 (or not a number) becomes 1.
float atLeastOne(float side)
{
    return side > 0 ? side : 1.0f;
}

// The local point under a canvas point, and the coordinates clamped so that a side dragged
// onto or past the far side leaves the graphic 1 unit thick.
struct DragPoint {
    // Kept unclamped for the setters that move the right or bottom side, where a point beyond the
    // side means growth.
    Point q;
    float x; // q.x, or maxX - 1 past the right side
    float y; // q.y, or maxY - 1 past the bottom side
};

} // namespace

// ---- Anchor points (canvas space) --------------------------------------------------------

Point ZQGraphic::center() const
{
    // The centre comes from bounds, while the eight anchors below come from drawingBounds. The
    // null target graphic asks for canvas coordinates.
    const Rect b = bounds();
    return convertPointToGraphic(Point{platform::midX(b), platform::midY(b)}, nullptr);
}

Point ZQGraphic::topLeft() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::minX(d), platform::minY(d)}, nullptr);
}

Point ZQGraphic::topRight() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::maxX(d), platform::minY(d)}, nullptr);
}

Point ZQGraphic::bottomLeft() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::minX(d), platform::maxY(d)}, nullptr);
}

Point ZQGraphic::bottomRight() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::maxX(d), platform::maxY(d)}, nullptr);
}

Point ZQGraphic::centerLeft() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::minX(d), platform::midY(d)}, nullptr);
}

Point ZQGraphic::centerRight() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::maxX(d), platform::midY(d)}, nullptr);
}

Point ZQGraphic::centerTop() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::midX(d), platform::minY(d)}, nullptr);
}

Point ZQGraphic::centerBottom() const
{
    const Rect d = drawingBounds();
    return convertPointToGraphic(Point{platform::midX(d), platform::maxY(d)}, nullptr);
}

// ---- Anchor setters ----------------------------------------------------------------------

void ZQGraphic::setTopLeft(Point p) { setTopLeftKeepAspectRatio(p, keepsAspectRatio()); }
void ZQGraphic::setTopRight(Point p) { setTopRightKeepAspectRatio(p, keepsAspectRatio()); }
void ZQGraphic::setBottomLeft(Point p) { setBottomLeftKeepAspectRatio(p, keepsAspectRatio()); }
void ZQGraphic::setBottomRight(Point p) { setBottomRightKeepAspectRatio(p, keepsAspectRatio()); }
void ZQGraphic::setCenterLeft(Point p) { setCenterLeftKeepAspectRatio(p, keepsAspectRatio()); }
void ZQGraphic::setCenterRight(Point p) { setCenterRightKeepAspectRatio(p, keepsAspectRatio()); }
void ZQGraphic::setCenterTop(Point p) { setCenterTopKeepAspectRatio(p, keepsAspectRatio()); }
void ZQGraphic::setCenterBottom(Point p) { setCenterBottomKeepAspectRatio(p, keepsAspectRatio()); }

// The two-argument forms do not consult their flag: the size rule reads the graphic's own
// keepsAspectRatio.

namespace {

DragPoint dragPoint(const ZQGraphic& g, Point p)
{
    // With bounds from 0 to 100 across, a point at 130 gives q.x 130 but x 99, so a left side
    // dragged that far leaves a width of 100 - 99 = 1, not -30.
    const Point q = g.convertPointFromGraphic(p, nullptr);
    const Rect b = g.bounds();
    return DragPoint{q, q.x > platform::maxX(b) ? platform::maxX(b) - 1 : q.x,
                     q.y > platform::maxY(b) ? platform::maxY(b) - 1 : q.y};
}

} // namespace

void ZQGraphic::setTopLeftKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    // With frame and bounds both 100 by 50 at (0, 0), a drag to local (20, 30) asks for 80 by 20.
    // Keeping the ratio makes that 80 by 40, and measuring back from the bottom right corner puts
    // the origin at (20, 10), so that corner does not move.
    const Size s = constrainSizeWithOption(Size{platform::maxX(b) - d.x, platform::maxY(b) - d.y}, 0);
    updateFrameFromBounds(platform::makeRect(platform::maxX(b) - s.width,
                                             platform::maxY(b) - s.height, s.width, s.height));
}

void ZQGraphic::setTopRightKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    const float h = atLeastOne(platform::maxY(b) - d.y);
    // The width uses q.x, since x would stop it at 1 short of the old right side. For a point
    // above the bottom side, d.y + h is that side, so subtracting the final height keeps it in
    // place. Bounds of 100 by 50 dragged to (120, 10) ask for 120 by 40; with the ratio kept they
    // become 120 by 60, with the top at 10 + 40 - 60 = -10.
    const Size s = constrainSizeWithOption(Size{atLeastOne(d.q.x - platform::minX(b)), h}, 0);
    updateFrameFromBounds(platform::makeRect(platform::minX(b), d.y + h - s.height, s.width,
                                             s.height));
}

void ZQGraphic::setBottomLeftKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    const float w = atLeastOne(platform::maxX(b) - d.x);
    // The mirror case of the top right corner: the height takes the unclamped q.y and the left
    // side is found from the right one. Bounds of 100 by 50 dragged to (20, 80) ask for 80 by 80;
    // a kept ratio of 2 gives 160 by 80, and the left side goes to 20 + 80 - 160 = -60.
    const Size s = constrainSizeWithOption(Size{w, atLeastOne(d.q.y - platform::minY(b))}, 0);
    updateFrameFromBounds(platform::makeRect(d.x + w - s.width, platform::minY(b), s.width,
                                             s.height));
}

void ZQGraphic::setBottomRightKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    // Both sides grow away from the fixed top left corner, so the unclamped point serves for both
    // and the origin needs no correction after the size rule.
    const Size s = constrainSizeWithOption(
        Size{atLeastOne(d.q.x - platform::minX(b)), atLeastOne(d.q.y - platform::minY(b))}, 0);
    updateFrameFromBounds(platform::makeRect(platform::minX(b), platform::minY(b), s.width,
                                             s.height));
}

void ZQGraphic::setCenterLeftKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    const float w = atLeastOne(platform::maxX(b) - d.x);
    const float h = atLeastOne(platform::height(b));
    // Option 1 lets the width lead. Any change of height is then split evenly above and below: 100
    // by 50 with the left side dragged to 20 becomes 80 by 40 with the ratio kept, and its top
    // moves to 0 - (40 - 50) / 2 = 5, which leaves the middle at 25.
    const Size s = constrainSizeWithOption(Size{w, h}, 1);
    updateFrameFromBounds(platform::makeRect(d.x + w - s.width,
                                             platform::minY(b) - (s.height - h) / 2, s.width,
                                             s.height));
}

void ZQGraphic::setCenterRightKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    const float w = atLeastOne(d.q.x - platform::minX(b));
    const float h = atLeastOne(platform::height(b));
    // The width leads here too, but the left side is the fixed one, so x stays at minX whatever
    // width comes back.
    const Size s = constrainSizeWithOption(Size{w, h}, 1);
    updateFrameFromBounds(platform::makeRect(platform::minX(b),
                                             platform::minY(b) - (s.height - h) / 2, s.width,
                                             s.height));
}

void ZQGraphic::setCenterTopKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    const float w = atLeastOne(platform::width(b));
    const float h = atLeastOne(platform::maxY(b) - d.y);
    // Option 2 lets the height lead and splits the change of width left and right. 100 by 50 with
    // the top dragged to 10 becomes 80 by 40 with the ratio kept, and its left side moves to 0 -
    // (80 - 100) / 2 = 10.
    const Size s = constrainSizeWithOption(Size{w, h}, 2);
    updateFrameFromBounds(platform::makeRect(platform::minX(b) - (s.width - w) / 2,
                                             d.y + h - s.height, s.width, s.height));
}

void ZQGraphic::setCenterBottomKeepAspectRatio(Point p, bool)
{
    const Rect b = bounds();
    const DragPoint d = dragPoint(*this, p);
    const float w = atLeastOne(platform::width(b));
    const float h = atLeastOne(d.q.y - platform::minY(b));
    const Size s = constrainSizeWithOption(Size{w, h}, 2);
    updateFrameFromBounds(platform::makeRect(platform::minX(b) - (s.width - w) / 2,
                                             platform::minY(b), s.width, s.height));
}

// ============================================================================================
// Size rule, frame from bounds, aspect ratio
// ============================================================================================

Size ZQGraphic::constrainSizeWithOption(Size size, int option) const
{
    // The order of the arguments matters: std::max returns its first one when the comparison is
    // false, so a side that is not a number becomes 1.
    float w = std::max(1.0f, size.width);
    float h = std::max(1.0f, size.height);
    if (!KeepsAspectRatio_)
        return Size{w, h};
    const float fw = m_Frame.size.width, fh = m_Frame.size.height;
    // A frame without height has no finite ratio: answer the request as it stands.
    if (!(fh != 0) || !finite(fw / fh))
        return Size{w, h};
    // The ratio is that of the current frame, so it has to be read before the frame takes the new
    // size.
    const float r = fw / fh;
    // Option 1 keeps the width, 2 keeps the height, and the default keeps whichever side makes the
    // other grow, so that the result covers the request. With a ratio of 2, 100 by 80 becomes 160
    // by 80 and 300 by 100 becomes 300 by 150. A frame without width has ratio 0, which must not
    // be divided by.
    switch (option) {
    case 1:
        return r == 0 ? Size{w, 0} : Size{w, w / r};
    case 2:
        return Size{r * h, h};
    default:
        if (r > w / h)
            return Size{r * h, h};
        return r == 0 ? Size{w, 0} : Size{w, w / r};
    }
}

void ZQGraphic::updateFrameFromBounds(const Rect& localRect)
{
    // Read before setFrame, because localRect is expressed in the space of the frame as it is now.
    const AffineTransform t = transform();
    BezierPath path = t.transformPath(BezierPath::withRect(localRect));
    if (m_Angle != 0) {
        // A frame is stored unrotated, with the angle beside it, so the turn has to come out
        // before the bounds are taken. It is undone about the new rectangle's own centre, which
        // therefore stays where it was. At 90 degrees a local 80 by 40 shows as 40 by 80; without
        // this step that would be stored as the frame and then be turned again.
        const Point c = t.transformPoint(Point{platform::midX(localRect), platform::midY(localRect)});
        AffineTransform back;
        back.translate(c.x, c.y);
        back.rotate(m_Angle);
        back.translate(-c.x, -c.y);
        back.invert();
        path = back.transformPath(path);
    }
    setFrame(path.bounds());
    // setFrame records "Resize" and then "Move" when both size and origin change; naming the
    // action last labels the whole drag as a resize.
    if (platform::UndoManager* manager = undoManager())
        manager->setActionName(ZQLocalizedString("Resize"));
}

void ZQGraphic::setKeepsAspectRatio(bool keeps)
{
    // The scope opens before the equality test, so it also spans a call that changes nothing.
    auto scope = announce("keepsAspectRatio");
    if (keeps == KeepsAspectRatio_)
        return;
    invalidate();
    const bool old = KeepsAspectRatio_;
    // Changing the flag leaves the frame as it is; the ratio takes effect at the next size that
    // goes through the rule.
    recordUndo("Keep Aspect Ratio", [this, old] { setKeepsAspectRatio(old); });
    KeepsAspectRatio_ = keeps;
    invalidate();
}

} // namespace quillray
