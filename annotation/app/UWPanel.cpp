#include "annotation/app/UWPanel.h"

#include "platform/desktop/WindowStack.h"

#include <cmath>

namespace quillray {

Qt::WindowFlags shellPanelWindowFlags()
{
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
}

UWPanel::UWPanel(QWidget* parent) : QWidget(parent, shellPanelWindowFlags())
{
    // A panel only holds buttons: it never needs the keyboard, so showing it leaves the
    // active window as it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never active, yet its buttons' tool tips show.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    platform::WindowStack::shared().setLevel(*this, platform::WindowLevel::Cursor);
}

void UWPanel::setFrameOrigin(const QPoint& topLeft)
{
    if (!isMovable_)
        return;
    move(topLeft);
}

void UWPanel::setFrameOrigin(const platform::Point& topLeft)
{
    if (!std::isfinite(topLeft.x) || !std::isfinite(topLeft.y))
        return;
    setFrameOrigin(QPoint(static_cast<int>(std::lround(topLeft.x)),
                          static_cast<int>(std::lround(topLeft.y))));
}

} // namespace quillray
