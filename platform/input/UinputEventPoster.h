#pragma once
// Posts mouse events through a uinput absolute pointer: one virtual device with the left and
// right buttons and two absolute axes of 0..32767 spanning the whole virtual desktop. The
// window system maps the axes onto the whole desktop (the root window on X11), so our own
// code maps the desktop's pixels onto the axes.
//
// Each mouse event is written as one frame: ABS_X, ABS_Y, the button key when the event has
// one (press 1, release 0; moves and drags have none), then SYN_REPORT. The kernel drops key
// events that repeat the key's state.
//
// The device node is reached through a UinputChannel, so tests can check the exact setup
// calls and bytes a poster writes.
#include "platform/input/DesktopLayout.h"
#include "platform/input/EventPoster.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// The uinput device node: its ioctls and writes.
class UinputChannel {
public:
    virtual ~UinputChannel() = default;
    // An ioctl whose argument is an integer (or absent: pass 0). Answers ioctl's result.
    virtual int controlValue(unsigned long request, int value) = 0;
    // An ioctl whose argument points to a structure of the given size.
    virtual int controlStruct(unsigned long request, const void* data, std::size_t size) = 0;
    // Answers the number of bytes written, or -1.
    virtual long write(const void* data, std::size_t size) = 0;
    // Text of the last failure (errno's message for the real node).
    virtual std::string lastError() const = 0;

    // Opens the device node for writing; null with *error set when it cannot be opened.
    static std::unique_ptr<UinputChannel> openNode(const std::string& path, std::string* error);
};

class UinputEventPoster final : public EventPoster {
public:
    static constexpr int axisMaximum = 32767;

    // Sets the virtual device up on the channel at once (a device must exist a while before
    // its first event, or that event can be lost). isConnected() says whether it worked.
    UinputEventPoster(std::unique_ptr<UinputChannel> channel, std::function<DesktopLayout()> layout,
                      std::string deviceName);
    ~UinputEventPoster() override;

    // The page keys are posted through this poster (XTest) when one is given.
    void setKeyPoster(std::unique_ptr<EventPoster> keyPoster);

    bool isConnected() const override { return created_; }
    std::string_view backendName() const override { return "uinput"; }
    bool postMouseEvent(const MouseEvent& event) override;
    bool postKeyEvent(PostedKey key, bool down) override;

    // Why the device could not be set up (empty when it was).
    const std::string& setupError() const { return setupError_; }

    // Axis value of a pixel on an axis that starts at origin and spans extent pixels: the
    // first pixel gives 0, the last axisMaximum, outside pixels are clamped.
    static int axisValue(int pixel, int origin, int extent);

private:
    bool setUp(const std::string& deviceName);

    std::mutex mutex_;
    std::unique_ptr<UinputChannel> channel_;
    std::function<DesktopLayout()> layout_;
    std::unique_ptr<EventPoster> keyPoster_;
    bool created_ = false;
    std::string setupError_;
    std::atomic<bool> warnedWrite_{false};
    std::atomic<bool> warnedLayout_{false};
    std::atomic<bool> warnedKeys_{false};
};

} // namespace platform
