/*
 * Creates a virtual pointer through the uinput node and writes each mouse event to it as one batch
 * of input events. The constructor runs the whole setup sequence, and its result decides whether
 * later mouse posts are attempted. A post asks the layout source for the current screens, converts
 * the logical location to pixels, scales these to the axes and writes the frame under the mutex.
 * Page keys take another path, through the poster given to setKeyPoster.
 */
#include "platform/input/UinputEventPoster.h"

#include "platform/foundation/Log.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Owns the file descriptor: it is closed with the channel, so a UinputEventPoster must send its
// destroy request before the channel member goes.
class NodeChannel final : public UinputChannel {
public:
    explicit NodeChannel(int fd) : fd_(fd) {}
    ~NodeChannel() override { ::close(fd_); }

    int controlValue(unsigned long request, int value) override
    {
        return remember(::ioctl(fd_, request, value));
    }

    int controlStruct(unsigned long request, const void* data, std::size_t) override
    {
        return remember(::ioctl(fd_, request, data));
    }

    long write(const void* data, std::size_t size) override
    {
        ssize_t n;
        // A signal can interrupt the write before any byte is taken; it is then repeated instead
        // of being reported as a failure.
        do {
            n = ::write(fd_, data, size);
        } while (n < 0 && errno == EINTR);
        return static_cast<long>(remember(static_cast<int>(n)));
    }

    std::string lastError() const override { return error_; }

private:
    // Saves errno's text right after the failing call, since later calls may change errno before
    // lastError() is asked. A success leaves the earlier text in place.
    int remember(int result)
    {
        if (result < 0)
            error_ = std::strerror(errno);
        return result;
    }

    int fd_;
    std::string error_;
};

input_event inputEvent(unsigned short type, unsigned short code, int value)
{
    input_event e;
    std::memset(&e, 0, sizeof e); // the kernel stamps the time
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

} // namespace

std::unique_ptr<UinputChannel> UinputChannel::openNode(const std::string& path, std::string* error)
{
    // O_CLOEXEC keeps programs started by this process from inheriting the device descriptor.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<NodeChannel>(fd);
}

UinputEventPoster::UinputEventPoster(std::unique_ptr<UinputChannel> channel,
                                     std::function<DesktopLayout()> layout, std::string deviceName)
    : channel_(std::move(channel)), layout_(std::move(layout))
{
    if (!channel_) {
        setupError_ = "no uinput device node";
        return;
    }
    created_ = setUp(deviceName);
}

// Runs while channel_ is still alive, as members are destroyed after this body. A device that was
// not created has nothing to remove.
UinputEventPoster::~UinputEventPoster()
{
    if (created_)
        channel_->controlValue(UI_DEV_DESTROY, 0);
}

// Declares the event types, buttons and axes first, then the identity, and creates the device
// last, because the kernel fixes the capabilities at UI_DEV_CREATE. The first failing step ends
// the setup, and its name with the channel's error goes to setupError_.
bool UinputEventPoster::setUp(const std::string& deviceName)
{
    auto fail = [this](const char* step) {
        setupError_ = std::string(step) + " failed: " + channel_->lastError();
        return false;
    };
    if (channel_->controlValue(UI_SET_EVBIT, EV_SYN) < 0)
        return fail("UI_SET_EVBIT EV_SYN");
    if (channel_->controlValue(UI_SET_EVBIT, EV_KEY) < 0)
        return fail("UI_SET_EVBIT EV_KEY");
    if (channel_->controlValue(UI_SET_KEYBIT, BTN_LEFT) < 0)
        return fail("UI_SET_KEYBIT BTN_LEFT");
    if (channel_->controlValue(UI_SET_KEYBIT, BTN_RIGHT) < 0)
        return fail("UI_SET_KEYBIT BTN_RIGHT");
    if (channel_->controlValue(UI_SET_EVBIT, EV_ABS) < 0)
        return fail("UI_SET_EVBIT EV_ABS");
    // UI_ABS_SETUP also enables the axis it describes, so no separate UI_SET_ABSBIT call is
    // needed.
    for (unsigned short axis : {static_cast<unsigned short>(ABS_X), static_cast<unsigned short>(ABS_Y)}) {
        uinput_abs_setup abs;
        std::memset(&abs, 0, sizeof abs);
        abs.code = axis;
        abs.absinfo.minimum = 0;
        abs.absinfo.maximum = axisMaximum;
        if (channel_->controlStruct(UI_ABS_SETUP, &abs, sizeof abs) < 0)
            return fail("UI_ABS_SETUP");
    }
    uinput_setup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.version = 1;
    // Copies at most one byte less than the field holds; the memset above leaves the final zero,
    // so a long name is cut but still terminated.
    std::strncpy(setup.name, deviceName.c_str(), UINPUT_MAX_NAME_SIZE - 1);
    if (channel_->controlStruct(UI_DEV_SETUP, &setup, sizeof setup) < 0)
        return fail("UI_DEV_SETUP");
    if (channel_->controlValue(UI_DEV_CREATE, 0) < 0)
        return fail("UI_DEV_CREATE");
    return true;
}

void UinputEventPoster::setKeyPoster(std::unique_ptr<EventPoster> keyPoster)
{
    std::lock_guard lock(mutex_);
    keyPoster_ = std::move(keyPoster);
}

// Divides by extent - 1 so that the last pixel reaches the axis end. With origin 0 and extent
// 1920, pixel 960 gives 960 * 32767 / 1919 = 16392.04, rounded to 16392, and pixel 1919 gives
// 32767. The arithmetic is in double, so the product cannot overflow an int.
int UinputEventPoster::axisValue(int pixel, int origin, int extent)
{
    // An axis of one pixel would divide by zero.
    if (extent <= 1)
        return 0;
    const double value = (double(pixel) - origin) * axisMaximum / (extent - 1);
    return static_cast<int>(std::lround(std::clamp(value, 0.0, double(axisMaximum))));
}

bool UinputEventPoster::postMouseEvent(const MouseEvent& event)
{
    if (!created_)
        return false;
    // The layout is read for every event, so a changed screen arrangement takes effect on the next
    // post. It is read before mutex_ is taken, which keeps the layout source's work outside the
    // lock.
    const DesktopLayout layout = layout_ ? layout_() : DesktopLayout();
    if (layout.isEmpty()) {
        // exchange returns the previous value, so one thread logs the warning and later drops stay
        // silent.
        if (!warnedLayout_.exchange(true))
            log::warning("uinput pointer: the desktop has no screen yet; mouse events are dropped");
        return false;
    }
    const PixelRect bounds = layout.pixelBounds();
    const PixelPoint pixel = layout.toPixels(event.location.x, event.location.y);

    // Room for the largest frame: two axes, one button change and the closing report.
    std::array<input_event, 4> frame;
    std::size_t n = 0;
    frame[n++] = inputEvent(EV_ABS, ABS_X, axisValue(pixel.x, bounds.x, bounds.width));
    frame[n++] = inputEvent(EV_ABS, ABS_Y, axisValue(pixel.y, bounds.y, bounds.height));
    switch (event.type) {
    case MouseEventType::LeftDown: frame[n++] = inputEvent(EV_KEY, BTN_LEFT, 1); break;
    case MouseEventType::LeftUp: frame[n++] = inputEvent(EV_KEY, BTN_LEFT, 0); break;
    case MouseEventType::RightDown: frame[n++] = inputEvent(EV_KEY, BTN_RIGHT, 1); break;
    case MouseEventType::RightUp: frame[n++] = inputEvent(EV_KEY, BTN_RIGHT, 0); break;
    case MouseEventType::Moved:
    case MouseEventType::LeftDragged: break;
    }
    // The report ends the frame, so readers of the device take the position and the button change
    // together.
    frame[n++] = inputEvent(EV_SYN, SYN_REPORT, 0);

    // One write per event: the whole frame reaches the kernel at once.
    const std::size_t size = n * sizeof(input_event);
    std::lock_guard lock(mutex_);
    // A partial write counts as a failure too, since the frame did not arrive whole.
    if (channel_->write(frame.data(), size) != static_cast<long>(size)) {
        if (!warnedWrite_.exchange(true))
            log::warning("uinput pointer: writing an event failed: " + channel_->lastError());
        return false;
    }
    return true;
}

bool UinputEventPoster::postKeyEvent(PostedKey key, bool down)
{
    // The lock keeps setKeyPoster from replacing the key poster during the call.
    std::lock_guard lock(mutex_);
    if (keyPoster_)
        return keyPoster_->postKeyEvent(key, down);
    if (!warnedKeys_.exchange(true))
        log::warning("uinput pointer: page keys cannot be posted without an X display");
    return false;
}

} // namespace platform
