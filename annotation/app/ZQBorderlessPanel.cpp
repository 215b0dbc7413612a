/*
 * Builds a dark floating panel and pulls its position onto nearby screen edges. Placement runs
 * from setFrame through constrainFrameRect, which finds the visible area, to the static function
 * that snaps each axis on its own; the size is never changed.
 */
#include "annotation/app/ZQBorderlessPanel.h"

#include "annotation/app/UWPanel.h"

#include "platform/desktop/WindowStack.h"

#include <QScreen>

#include <cmath>

namespace quillray {

namespace {

// The near edge is tried first and wins when both are in reach. With a visible span of 0 to 1000
// and length 200, origin 15 becomes 0, and origin 790, whose end is 10 short, becomes 800.
// Overhanging edges snap too, as the distance is absolute.
void snapAxis(float& origin, float length, float visibleOrigin, float visibleLength)
{
    if (std::fabs(origin - visibleOrigin) <= ZQBorderlessPanel::kSnapDistance)
        origin = visibleOrigin;
    else if (std::fabs(origin + length - (visibleOrigin + visibleLength)) <= ZQBorderlessPanel::kSnapDistance)
        origin = visibleOrigin + visibleLength - length;
}

platform::Rect toRect(const QRect& r)
{
    return platform::makeRect(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
}

} // namespace

ZQBorderlessPanel::ZQBorderlessPanel(const QRect& frame, QWidget* parent) : QWidget(parent, shellPanelWindowFlags())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30, 230));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    setAutoFillBackground(true);
    // The first frame is taken as given, without snapping, and is set before the panel is brought
    // to the front.
    setGeometry(frame);
    auto& stack = platform::WindowStack::shared();
    stack.setLevel(*this, platform::WindowLevel::Cursor);
    stack.orderFront(*this);
}

platform::Rect ZQBorderlessPanel::constrainFrameRectToVisibleFrame(platform::Rect rect, const platform::Rect& visible)
{
    snapAxis(rect.origin.x, rect.size.width, visible.origin.x, visible.size.width);
    snapAxis(rect.origin.y, rect.size.height, visible.origin.y, visible.size.height);
    return rect;
}

platform::Rect ZQBorderlessPanel::constrainFrameRect(const platform::Rect& rect,
                                                     std::optional<platform::Rect> visibleFrame) const
{
    if (!visibleFrame) {
        const QScreen* s = screen();
        visibleFrame = s ? toRect(s->availableGeometry()) : platform::Rect{};
    }
    return constrainFrameRectToVisibleFrame(rect, *visibleFrame);
}

void ZQBorderlessPanel::setFrame(const QRect& frame)
{
    const platform::Rect r = constrainFrameRect(toRect(frame));
    // Just the origin comes from the snapped rectangle, rounded to whole pixels; width and height
    // are the caller's.
    setGeometry(QRect(int(std::lround(r.origin.x)), int(std::lround(r.origin.y)), frame.width(), frame.height()));
}

} // namespace quillray
