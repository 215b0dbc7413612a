// The screen-geometry thread: follows the controller's choice of screen and keeps the frame
// and the scale from device units that the decoder maps touches with, about four times a
// second. Screens are plain values copied on the main thread (the controller answers
// nsreencopy_() from its copy); this thread never touches a QScreen.
//
// Frames are in Qt's desktop coordinates, whose origin is the top left of the virtual desktop,
// so a screen's top edge is its frame's y whatever the other screens' heights: no vertical
// offset between screens is needed.
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Services.h"

#include <algorithm>

namespace tessivane {

namespace {
using namespace std::chrono_literals;
// The thread re-reads the clock at least this often while it waits, so virtual time and a
// stop are both noticed.
constexpr auto kWaitSlice = 50ms;
} // namespace

TouchGeometry EventGeneratorVQ3::touchGeometry() const
{
    std::lock_guard lock(touchMutex_);
    return touchGeometry_;
}

TouchPoint EventGeneratorVQ3::selectedScreenSize() const
{
    std::lock_guard lock(touchMutex_);
    return selectedScreenSize_;
}

TouchPoint EventGeneratorVQ3::screenResolution() const
{
    std::lock_guard lock(touchMutex_);
    return screenResolution_;
}

void EventGeneratorVQ3::takeControllersScreen()
{
    if (auto dd = deviceDelegate())
        if (auto chosen = dd->nsreencopy_())
            link::setSelectedScreen(*chosen);
}

void EventGeneratorVQ3::beginScreenGeometry()
{
    takeControllersScreen();
    link::ScreenFrame first;
    link::tables().with([&](link::Tables& t) {
        const auto& screens = t.linkScreens;
        if (!screens.empty())
            first = screens.front();
    });
    std::lock_guard lock(touchMutex_);
    selectedScreenSize_ = {first.width, first.height};
    touchGeometry_ = TouchGeometry::forFrame(touchGeometry_.left, touchGeometry_.top, first.width, first.height);
}

void EventGeneratorVQ3::refreshScreenGeometry()
{
    takeControllersScreen();
    const link::ScreenFrame screen = link::selectedScreen();
    if (!screen.valid)
        return;   // no screen: everything stays as it was
    std::lock_guard lock(touchMutex_);
    touchGeometry_ = TouchGeometry::forFrame(screen.x, screen.y, screen.width, screen.height);
    selectedScreenSize_ = {screen.width, screen.height};
    if (screen.width != 0 && (screenResolution_.x != screen.width || screenResolution_.y != screen.height))
        screenResolution_ = {screen.width, screen.height};
}

void EventGeneratorVQ3::pauseScreenGeometry() { geometryPaused_ = true; }

void EventGeneratorVQ3::resumeScreenGeometry()
{
    geometryPaused_ = false;
    threadWake_.notify_all();
}

bool EventGeneratorVQ3::screenGeometryRunning() const
{
    return geometryThreadRunning_.load() && !geometryPaused_.load();
}

void EventGeneratorVQ3::waitInGeometryThread(std::chrono::microseconds duration)
{
    auto& clock = platform::Services::get<platform::Clock>();
    const auto deadline = clock.now() + duration;
    std::unique_lock lock(threadMutex_);
    while (geometryThreadRunning_.load()) {
        const auto now = clock.now();
        if (now >= deadline)
            return;
        threadWake_.wait_for(lock, std::min<std::chrono::microseconds>(deadline - now, kWaitSlice));
    }
}

void EventGeneratorVQ3::geometryThreadLoop()
{
    beginScreenGeometry();
    while (geometryThreadRunning_.load()) {
        if (!geometryPaused_.load())
            refreshScreenGeometry();
        waitInGeometryThread(sleepTimeDuration(0.488157));
        waitInGeometryThread(sleepTimeDuration(44.95));
    }
}

int EventGeneratorVQ3::regionFromPoint(double x, double y)
{
    takeControllersScreen();
    const link::ScreenFrame screen = link::selectedScreen();
    const double width = screen.valid ? screen.width : 0;
    const double height = screen.valid ? screen.height : 0;
    if (x < 0)
        return 0;
    if (x > width)
        return 1;
    if (y < 0)
        return 2;
    if (y > height)
        return 3;
    return 4;
}

} // namespace tessivane
