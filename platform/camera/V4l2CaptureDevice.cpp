/*
 * Streams frames from a V4L2 node through memory-mapped buffers and answers still requests from
 * them. open() negotiates a format, maps and queues the buffers, and starts a thread whose
 * captureLoop() dequeues a frame, passes it to deliver() and queues the buffer again.
 * lifecycleMutex_ serialises open and close, channelMutex_ guards the channel and its teardown,
 * and mutex_ guards the requests, handlers and error text. Where locks nest they are taken in that
 * order. User handlers are called with neither channelMutex_ nor mutex_ held.
 */
#include "platform/camera/V4l2CaptureDevice.h"

#include "platform/foundation/Log.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// The channel over a real node. It owns both descriptors: the node, and an eventfd that lets
// another thread end a wait() early.
class NodeChannel final : public V4l2Channel {
public:
    NodeChannel(int fd, int wake) : fd_(fd), wake_(wake) {}
    ~NodeChannel() override
    {
        ::close(fd_);
        ::close(wake_);
    }

    int control(unsigned long request, void* argument) override
    {
        int rc;
        do {
            rc = ::ioctl(fd_, request, argument);
        } while (rc < 0 && errno == EINTR);
        // Kept apart from errno, which a later library call may overwrite before the caller asks
        // for it.
        error_ = rc < 0 ? errno : 0;
        return rc;
    }
    int error() const override { return error_; }

    void* map(std::size_t length, std::int64_t offset) override
    {
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
        if (p == MAP_FAILED) {
            error_ = errno;
            return nullptr;
        }
        return p;
    }
    void unmap(void* address, std::size_t length) override { ::munmap(address, length); }

    // Answers 1 when a dequeue is worth trying, 0 on a timeout, a signal or an interrupt, and -1
    // on failure. The caller has to look at its own stop flag after a 0.
    int wait(std::chrono::milliseconds timeout) override
    {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int rc = ::poll(fds, 2, static_cast<int>(timeout.count()));
        if (rc < 0) {
            error_ = errno;
            return errno == EINTR ? 0 : -1;
        }
        // The read resets the eventfd counter; without it every later poll would return at once.
        // Several interrupts before the read collapse into one.
        if (fds[1].revents & POLLIN) {
            std::uint64_t n;
            [[maybe_unused]] const ssize_t r = ::read(wake_, &n, sizeof n);
            return 0;
        }
        // POLLERR and POLLHUP come with a removed device: the dequeue tells which.
        return (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) ? 1 : 0;
    }

    void interrupt() override
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t r = ::write(wake_, &one, sizeof one);
    }

    std::chrono::microseconds now() const override
    {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        // For example, 12 s and 345678901 ns give 12345678 microseconds; the rest below a
        // microsecond is cut off.
        return std::chrono::microseconds(static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000);
    }

private:
    int fd_;
    int wake_;
    int error_ = 0;
};

bool isRemoval(int error) { return error == ENODEV || error == ENXIO; }

const char* formatName(std::uint32_t f) { return f == V4L2_PIX_FMT_MJPEG ? "MJPEG" : "YUYV"; }

std::string sizeText(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

std::unique_ptr<V4l2Channel> V4l2Channel::openNode(const std::string& path, std::string* error)
{
    // With O_NONBLOCK a dequeue without a ready frame returns EAGAIN instead of blocking, which
    // captureLoop() relies on to keep noticing a stop.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        if (error)
            *error = std::string("eventfd: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<NodeChannel>(fd, wake);
}

V4l2CaptureDevice::V4l2CaptureDevice(std::string name, ChannelFactory openChannel)
    : name_(std::move(name)), openChannel_(std::move(openChannel))
{
}

V4l2CaptureDevice::~V4l2CaptureDevice()
{
    std::lock_guard lock(lifecycleMutex_);
    closeLocked();
}

CapturePixelFormat V4l2CaptureDevice::pixelFormat() const { return open_.load() ? format_ : CapturePixelFormat::None; }

std::string V4l2CaptureDevice::lastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

// Takes mutex_ itself, so it is called without that lock; startStream() calls it while holding
// channelMutex_, which fixes the order of the two.
void V4l2CaptureDevice::fail(std::string text)
{
    log::warning("camera \"" + name_ + "\": " + text);
    std::lock_guard lock(mutex_);
    error_ = std::move(text);
}

bool V4l2CaptureDevice::open(int width, int height)
{
    std::lock_guard lock(lifecycleMutex_);
    // Also joins a thread that ended by itself, after a failure, a removal or a close from a
    // handler; assigning to thread_ while it is still joinable would terminate the program.
    closeLocked();
    // An odd width is refused because YUYV stores pixels in pairs.
    if (width <= 0 || height <= 0 || width % 2) {
        fail("no stream of " + sizeText(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
        return false;
    }
    std::string error;
    auto channel = openChannel_ ? openChannel_(&error) : nullptr;
    if (!channel) {
        fail(error.empty() ? "cannot open the device" : error);
        return false;
    }
    {
        // The lock is for requestStill(), which may read channel_ from another thread. The plain
        // reads below need none: lifecycleMutex_ is held and no capture thread runs yet.
        std::lock_guard c(channelMutex_);
        channel_ = std::move(channel);
    }
    v4l2_capability cap{};
    if (channel_->control(VIDIOC_QUERYCAP, &cap) < 0) {
        fail(std::string("VIDIOC_QUERYCAP: ") + std::strerror(channel_->error()));
        std::lock_guard c(channelMutex_);
        endStream();
        return false;
    }
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        fail("not a streaming capture device");
        std::lock_guard c(channelMutex_);
        endStream();
        return false;
    }
    // The format comes first, since the driver sizes its buffers by it. Whatever startStream() had
    // set up when it failed is undone by endStream().
    if (!negotiate(width, height) || !startStream()) {
        std::lock_guard c(channelMutex_);
        endStream();
        return false;
    }
    {
        std::lock_guard m(mutex_);
        error_.clear();
        // Set before the thread starts: the loop clears open_ when the stream fails, and a later
        // store here would undo that.
        open_ = true;
    }
    dropped_ = 0;
    // closeLocked() leaves stop_ set after a join, and the new loop would end at once if it were
    // not cleared first.
    stop_ = false;
    thread_ = std::thread([this] { captureLoop(); });
    return true;
}

// VIDIOC_S_FMT may succeed with values the driver changed, so the answer is compared with the
// request. If both formats come back as 1280x720 for a request of 640x480, the error lists "MJPEG
// 1280x720, YUYV 1280x720".
bool V4l2CaptureDevice::negotiate(int width, int height)
{
    std::string answers;
    for (const std::uint32_t wanted : {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}) {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = static_cast<std::uint32_t>(width);
        f.fmt.pix.height = static_cast<std::uint32_t>(height);
        f.fmt.pix.pixelformat = wanted;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        if (channel_->control(VIDIOC_S_FMT, &f) < 0) {
            // A device that is gone will not take the second format either, so this ends the
            // search; other errors just move on to the next format.
            if (isRemoval(channel_->error())) {
                fail("the device went away");
                return false;
            }
            continue;
        }
        if (f.fmt.pix.pixelformat != wanted)
            continue;   // the driver put another format in: it has not this one
        if (f.fmt.pix.width != static_cast<std::uint32_t>(width) ||
            f.fmt.pix.height != static_cast<std::uint32_t>(height)) {
            answers += std::string(answers.empty() ? "" : ", ") + formatName(wanted) + " " +
                       sizeText(f.fmt.pix.width, f.fmt.pix.height);
            continue;
        }
        width_ = width;
        height_ = height;
        if (wanted == V4L2_PIX_FMT_YUYV) {
            // Drivers may pad lines, so their line length is kept. One too small to hold a line,
            // such as 0, is replaced: a width of 640 gives 1280 bytes.
            bytesPerLine_ = static_cast<int>(f.fmt.pix.bytesperline);
            if (bytesPerLine_ < width * 2)
                bytesPerLine_ = width * 2;
            format_ = CapturePixelFormat::Yuyv;
        } else {
            bytesPerLine_ = 0;
            format_ = CapturePixelFormat::Mjpeg;
        }
        return true;
    }
    fail("cannot capture at " + sizeText(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)) +
         (answers.empty() ? std::string(" in MJPEG or YUYV") : " (the driver answered " + answers + ")"));
    return false;
}

bool V4l2CaptureDevice::startStream()
{
    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may grant another count than was asked for. With a single buffer it would have
    // none to fill while deliver() reads that one.
    if (channel_->control(VIDIOC_REQBUFS, &req) < 0 || req.count < 2) {
        fail(std::string("VIDIOC_REQBUFS: ") +
             (req.count < 2 ? "too few buffers" : std::strerror(channel_->error())));
        return false;
    }
    std::lock_guard c(channelMutex_);
    buffers_.assign(req.count, Buffer{});
    for (std::uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (channel_->control(VIDIOC_QUERYBUF, &b) < 0) {
            fail(std::string("VIDIOC_QUERYBUF: ") + std::strerror(channel_->error()));
            return false;
        }
        void* address = channel_->map(b.length, b.m.offset);
        if (!address) {
            fail(std::string("mmap: ") + std::strerror(channel_->error()));
            return false;
        }
        // Recorded before the buffer is queued, so that endStream() unmaps it even if queueing
        // fails.
        buffers_[i] = {address, b.length};
        if (channel_->control(VIDIOC_QBUF, &b) < 0) {
            fail(std::string("VIDIOC_QBUF: ") + std::strerror(channel_->error()));
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (channel_->control(VIDIOC_STREAMON, &type) < 0) {
        fail(std::string("VIDIOC_STREAMON: ") + std::strerror(channel_->error()));
        return false;
    }
    streaming_ = true;
    return true;
}

// Undoes as much of open() as was done, and does nothing without a channel. The caller holds
// channelMutex_. The order matters: streaming stops before the memory is unmapped, and the buffers
// are unmapped before VIDIOC_REQBUFS with a count of 0 frees them, which a driver may refuse while
// mappings remain.
void V4l2CaptureDevice::endStream()
{
    if (!channel_)
        return;
    if (streaming_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        channel_->control(VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    bool mapped = false;
    for (auto& b : buffers_) {
        if (b.address) {
            channel_->unmap(b.address, b.length);
            mapped = true;
        }
    }
    buffers_.clear();
    if (mapped) {
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        channel_->control(VIDIOC_REQBUFS, &req);
    }
    channel_.reset();
}

void V4l2CaptureDevice::close()
{
    std::lock_guard lock(lifecycleMutex_);
    closeLocked();
}

// Called with lifecycleMutex_ held. Stops and joins the thread before tearing the stream down,
// because the loop uses channel_ and buffers_ without a lock.
void V4l2CaptureDevice::closeLocked()
{
    if (thread_.joinable()) {
        stop_ = true;
        // A thread cannot join itself, and the stream has to stay up because the loop still
        // touches the buffer once the handler returns.
        if (std::this_thread::get_id() == thread_.get_id()) {
            // A handler closes the device: the loop ends after it, the next open or close
            // from another thread joins.
            std::lock_guard m(mutex_);
            open_ = false;
            return;
        }
        {
            // The wake-up spares the rest of the 200 ms wait. The channel may already be gone if
            // the loop ran removed(). The lock is released before the join, since removed() needs
            // it to finish.
            std::lock_guard c(channelMutex_);
            if (channel_)
                channel_->interrupt();
        }
        thread_.join();
    }
    {
        std::lock_guard c(channelMutex_);
        endStream();
    }
    {
        std::lock_guard m(mutex_);
        open_ = false;
    }
    // open_ is already false, so no new request can enter the queue after it is emptied here.
    answerAll(CaptureStatus::Closed, "closed");
}

void V4l2CaptureDevice::requestStill(StillHandler handler)
{
    if (!handler)
        return;
    // Taken from the channel's clock, which deliver() compares with frame stamps; it stays 0 when
    // there is no channel.
    std::chrono::microseconds now{0};
    {
        std::lock_guard c(channelMutex_);
        if (channel_)
            now = channel_->now();
    }
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock as the push, so a request is either queued before a close
        // empties the queue or answered NotOpen.
        if (open_.load()) {
            requests_.push_back({now, std::move(handler)});
            return;
        }
    }
    StillResult r;
    r.status = CaptureStatus::NotOpen;
    r.error = "the device is not open";
    handler(r);
}

void V4l2CaptureDevice::setContinuousHandler(StillHandler handler)
{
    std::lock_guard lock(mutex_);
    continuous_ = std::move(handler);
}

void V4l2CaptureDevice::setRemovalHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    removal_ = std::move(handler);
}

// Swaps the queue out under the lock and calls the handlers after releasing it. A handler can
// therefore make a new request without changing the list being walked.
void V4l2CaptureDevice::answerAll(CaptureStatus status, const std::string& error)
{
    std::deque<Request> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(requests_);
    }
    StillResult r;
    r.status = status;
    r.error = error;
    for (auto& q : waiting)
        q.handler(r);
}

// Runs on the capture thread, so it ends the stream itself instead of going through closeLocked(),
// which would have to join. The thread stays joinable until the next open or close. The caller
// must leave the loop afterwards, as channel_ is null.
void V4l2CaptureDevice::removed()
{
    log::warning("camera \"" + name_ + "\" went away");
    std::function<void()> removal;
    {
        std::lock_guard m(mutex_);
        open_ = false;
        error_ = "the device went away";
        removal = removal_;
    }
    {
        // Close the node now: a driver cannot be unloaded while it is open.
        std::lock_guard c(channelMutex_);
        endStream();
    }
    answerAll(CaptureStatus::Removed, "the device went away");
    if (removal)
        removal();
}

void V4l2CaptureDevice::captureLoop()
{
    using namespace std::chrono_literals;
    // Ends the stream's service after an error; each caller returns from the loop right after it.
    // open_ is cleared before the requests are answered, so a handler that asks again gets NotOpen
    // instead of joining a queue that nobody serves.
    auto broken = [this](const char* what, int e) {
        if (isRemoval(e)) {
            removed();
            return;
        }
        fail(std::string(what) + ": " + std::strerror(e));
        {
            std::lock_guard m(mutex_);
            open_ = false;
        }
        answerAll(CaptureStatus::Failed, std::string(what) + " failed");
    };
    while (!stop_.load()) {
        // channel_ is read without its lock: while the loop runs, only this thread resets it, in
        // removed().
        const int ready = channel_->wait(200ms);
        if (stop_.load())
            break;
        if (ready < 0) {
            broken("poll", channel_->error());
            return;
        }
        if (ready == 0)
            continue;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (channel_->control(VIDIOC_DQBUF, &b) < 0) {
            const int e = channel_->error();
            if (e == EAGAIN || e == EINTR)
                continue;
            broken("VIDIOC_DQBUF", e);
            return;
        }
        // The index comes from the driver and is checked before it selects a buffer. EINVAL does
        // not count as a removal, so waiting requests are answered Failed.
        if (b.index >= buffers_.size()) {
            broken("VIDIOC_DQBUF", EINVAL);
            return;
        }
        // The first kDroppedFrames frames after each open go back to the driver undelivered, as do
        // frames it flags as faulty.
        if (dropped_ < kDroppedFrames) {
            ++dropped_;
        } else if (!(b.flags & V4L2_BUF_FLAG_ERROR)) {
            std::chrono::microseconds stamp(static_cast<std::int64_t>(b.timestamp.tv_sec) * 1000000 +
                                            b.timestamp.tv_usec);
            // Without a monotonic stamp the time of the dequeue stands in.
            if ((b.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC)
                stamp = channel_->now();
            // The driver's byte count is capped at the mapped length, so deliver() cannot read
            // past the mapping.
            const std::size_t used = std::min<std::size_t>(b.bytesused, buffers_[b.index].length);
            deliver(static_cast<const std::uint8_t*>(buffers_[b.index].address), used, stamp);
        }
        // Queued again only after deliver() returns, because its bytes point into this buffer. A
        // buffer not given back would be lost to the stream, so dropped frames come through here
        // too.
        if (channel_->control(VIDIOC_QBUF, &b) < 0) {
            broken("VIDIOC_QBUF", channel_->error());
            return;
        }
    }
}

// Serves the requests older than the frame, then the continuous handler. The bytes are valid only
// during the call, so whatever a handler gets is a copy.
bool V4l2CaptureDevice::deliver(const std::uint8_t* bytes, std::size_t used, std::chrono::microseconds stamp)
{
    std::vector<StillHandler> due;
    StillHandler continuous;
    {
        std::lock_guard lock(mutex_);
        // Strictly older: with requests at 1000 and 3000, a frame stamped 2000 serves the first
        // and leaves the second, and one stamped 1000 serves neither.
        while (!requests_.empty() && requests_.front().requested < stamp) {
            due.push_back(std::move(requests_.front().handler));
            requests_.pop_front();
        }
        // Copied under the lock, so a handler replaced during the decode still gets this frame.
        continuous = continuous_;
    }
    // Without a taker the frame is not decoded at all.
    if (due.empty() && !continuous)
        return true;

    auto still = std::make_shared<CaptureStill>();
    still->timestamp = stamp;
    std::string error;
    bool ok = false;
    if (format_ == CapturePixelFormat::Mjpeg) {
        // A frame of another size than the mode is refused from its header, undecoded.
        ok = decodeJpegOfSize(bytes, used, width_, height_, still->frame, &error);
        if (ok)
            still->jpeg.assign(bytes, bytes + used);
    } else {
        // The last line needs no padding: at 640x480 with lines of 1344 bytes, 1344 x 479 + 1280 =
        // 645056 bytes are enough.
        const std::size_t needed = static_cast<std::size_t>(bytesPerLine_) * static_cast<std::size_t>(height_ - 1) +
                                   static_cast<std::size_t>(width_) * 2;
        ok = used >= needed;
        if (ok)
            yuyvToRgb(bytes, width_, height_, bytesPerLine_, still->frame);
        else
            error = "a short frame of " + std::to_string(used) + " bytes";
    }
    if (!ok) {
        // The requests wait for the next frame.
        ++skippedFrames_;
        // Only the first skipped frame is logged; a camera sending bad frames would otherwise fill
        // the log at its frame rate.
        if (!warnedFrame_) {
            warnedFrame_ = true;
            log::warning("camera \"" + name_ + "\": skipped " + error);
        }
        std::lock_guard lock(mutex_);
        // Walking backwards keeps the order: A and B, pushed as B then A, stand again as A, B
        // ahead of newer requests. They have passed the time test once, so a stamp of 0 lets the
        // next frame serve them.
        for (auto it = due.rbegin(); it != due.rend(); ++it)
            requests_.push_front({std::chrono::microseconds(0), std::move(*it)});
        return false;
    }
    StillResult r;
    r.status = CaptureStatus::Ok;
    r.still = std::move(still);
    // All handlers share one read-only still. They run on the capture thread while the driver is
    // short of this buffer, so a slow handler holds up the stream.
    for (auto& h : due)
        h(r);
    if (continuous)
        continuous(r);
    return true;
}

} // namespace platform
