/*
 * Polls the mouse on a timer and calls back when another screen should be used. Each pass hands
 * the fresh positions and the stored state to decide, which touches no members, then stores the
 * new state and makes the request.
 */
#include "annotation/app/ScreenFollower.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"

#include <QPointer>

namespace quillray {

bool ScreenFollower::insideBand(QPoint mouse, const QRect& frame)
{
    const int h = mouse.x();
    const int v = mouse.y();
    // Both edges count: a frame from 0 with width 1920 accepts 50 to 1870. A frame under 100 wide
    // or high accepts nothing.
    return frame.x() + margin <= h && h <= frame.x() + frame.width() - margin
           && frame.y() + margin <= v && v <= frame.y() + frame.height() - margin;
}

ScreenFollower::Step ScreenFollower::decide(QPoint mouse, const std::vector<QRect>& screens, int state)
{
    // In a margin or off both screens this stands: no request, state unchanged.
    Step step{std::nullopt, state};
    if (screens.empty())
        return step;
    const QRect& a = screens[0];
    const QRect& b = screens.size() > 1 ? screens[1] : screens[0];
    if (insideBand(mouse, a)) {
        if (state != 1)
            step.switchTo = 0;
        step.state = 1;
    } else if (insideBand(mouse, b)) {
        if (state != 2 && screens.size() > 1)
            step.switchTo = 1;
        if (screens.size() > 1)
            step.state = 2;
    }
    return step;
}

ScreenFollower::ScreenFollower(SwitchRequest switchTo, GestureQuery isTrackingGesture, QObject* parent)
    : QObject(parent), switchTo_(std::move(switchTo)), isTrackingGesture_(std::move(isTrackingGesture))
{
    timer_.setInterval(period);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { pass(); });
}

ScreenFollower::~ScreenFollower() = default;

void ScreenFollower::start()
{
    state_ = 0;
    timer_.start();
    // The posted pass may run after the follower is destroyed or stopped; the guarded pointer and
    // isRunning cover both.
    QPointer<ScreenFollower> self(this);
    platform::postToMainThread([self] {
        if (self && self->isRunning())
            self->pass();
    });
}

void ScreenFollower::stop()
{
    timer_.stop();
}

void ScreenFollower::pass()
{
    if (isTrackingGesture_ && isTrackingGesture_())
        return;
    ++passes_;
    const auto& geometry = platform::Services::get<platform::DesktopGeometry>();
    const Step step = decide(geometry.mouseLocation(), geometry.screenFrames(), state_);
    // Stored before the callback, so a pass started from inside it does not ask again.
    state_ = step.state;
    if (step.switchTo && switchTo_)
        switchTo_(*step.switchTo);
}

} // namespace quillray
