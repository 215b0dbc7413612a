/*
 * Turns a caller's point into the 16-bit location an event carries, gives events readable text for
 * logs, and chooses the backend that will post them. The choice tries the uinput device first,
 * then XTest, then a poster that drops everything. Each failed attempt leaves its reason in a
 * string, and these reasons end up in the log line or in the last poster. One layout source is
 * shared by the backends that are tried, so they map positions from the same screen data.
 */
#include "platform/input/EventPoster.h"

#include "platform/foundation/Log.h"
#include "platform/input/DesktopLayoutTracker.h"
#include "platform/input/UinputEventPoster.h"
#include "platform/input/UnavailableEventPoster.h"
#include "platform/input/XTestEventPoster.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform {

namespace {
constexpr const char* uinputNode = "/dev/uinput";
}

std::int16_t EventLocation::wrap16(double coordinate)
{
    if (!std::isfinite(coordinate))
        return 0;
    // The truncated value is an integer, so fmod is exact and keeps its low 16 bits.
    double low = std::fmod(std::trunc(coordinate), 65536.0);
    // Converting a negative double to an unsigned type is undefined, so the value is first moved
    // into 0..65535: -10 becomes 65526, whose bits read as signed give -10 again.
    if (low < 0)
        low += 65536.0;
    const auto bits = static_cast<std::uint16_t>(low);
    return static_cast<std::int16_t>(bits);
}

EventLocation EventLocation::fromPoint(double x, double y)
{
    return {wrap16(x), wrap16(y)};
}

const char* mouseEventTypeName(MouseEventType type)
{
    switch (type) {
    case MouseEventType::LeftDown: return "left down";
    case MouseEventType::LeftUp: return "left up";
    case MouseEventType::RightDown: return "right down";
    case MouseEventType::RightUp: return "right up";
    case MouseEventType::Moved: return "moved";
    case MouseEventType::LeftDragged: return "left dragged";
    }
    return "unknown";
}

const char* postedKeyName(PostedKey key)
{
    return key == PostedKey::PageUp ? "Page Up" : "Page Down";
}

std::string describe(const MouseEvent& e)
{
    return std::string(mouseEventTypeName(e.type)) + " at (" + std::to_string(e.location.x) + ", " +
           std::to_string(e.location.y) + ") number " + std::to_string(e.eventNumber) + " clicks " +
           std::to_string(e.clickCount) + " pressure " + std::to_string(e.pressure);
}

std::string describe(const KeyEvent& e)
{
    return std::string(postedKeyName(e.key)) + (e.down ? " down" : " up");
}

std::ostream& operator<<(std::ostream& out, const MouseEvent& event) { return out << describe(event); }
std::ostream& operator<<(std::ostream& out, const KeyEvent& event) { return out << describe(event); }

std::unique_ptr<EventPoster> EventPoster::makeDefault()
{
    auto layout = DesktopLayoutTracker::source(std::make_shared<DesktopLayoutTracker>());

    std::string uinputProblem;
    // errno is saved at once, before another call can overwrite it; 0 stands for a writable node.
    const int access = ::access(uinputNode, W_OK) == 0 ? 0 : errno;
    if (access == 0) {
        // Opening can still fail after the access check; uinputProblem then holds the reason and
        // control falls through to XTest.
        if (auto channel = UinputChannel::openNode(uinputNode, &uinputProblem)) {
            std::string name = QCoreApplication::applicationName().toStdString();
            name = name.empty() ? "virtual pointer" : name + " pointer";
            auto poster = std::make_unique<UinputEventPoster>(std::move(channel), layout, name);
            if (poster->isConnected()) {
                std::string keyProblem;
                auto keys = XTestEventPoster::open(layout, &keyProblem);
                // The line is built while keys is still owned here, because the move below empties
                // it.
                log::info(std::string("Mouse events are posted through uinput (") + uinputNode + "); page keys " +
                          (keys ? "through XTest on " + keys->displayName() : "unavailable: " + keyProblem));
                // A null key poster is accepted: mouse events still work and page keys answer
                // false.
                poster->setKeyPoster(std::move(keys));
                return poster;
            }
            // The setup error is copied out before the poster is destroyed at the end of this
            // block.
            uinputProblem = std::string(uinputNode) + ": " + poster->setupError();
        }
    } else {
        uinputProblem = std::string(uinputNode) + " is not writable: " + std::strerror(access);
    }

    std::string xProblem;
    if (auto poster = XTestEventPoster::open(layout, &xProblem)) {
        log::info("Mouse and key events are posted through XTest on " + poster->displayName() + " (" +
                  uinputProblem + ")");
        return poster;
    }
    return std::make_unique<UnavailableEventPoster>(uinputProblem + "; " + xProblem);
}

} // namespace platform
