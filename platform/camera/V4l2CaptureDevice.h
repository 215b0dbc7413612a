#pragma once
// A video4linux capture node driven with its own ioctls: the format set at exactly the asked
// size (MJPEG, else YUYV), four mmap buffers, STREAMON, then one capture thread that polls,
// dequeues and re-queues. The first frames after STREAMON are dropped (sensors settle).
//
// The node is reached through a V4l2Channel, so tests can play the driver's part.
#include "platform/camera/CaptureDevice.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// One open video4linux node.
class V4l2Channel {
public:
    virtual ~V4l2Channel() = default;
    // ioctl with a pointer argument; -1 on failure, with error() the errno value.
    virtual int control(unsigned long request, void* argument) = 0;
    virtual int error() const = 0;
    // mmap of a buffer (read and write, shared); null on failure.
    virtual void* map(std::size_t length, std::int64_t offset) = 0;
    virtual void unmap(void* address, std::size_t length) = 0;
    // Waits up to timeout for the node: 1 readable (or an error to read), 0 nothing yet or
    // woken by interrupt(), -1 failure (error() says why).
    virtual int wait(std::chrono::milliseconds timeout) = 0;
    // Wakes a wait() now or about to start. Any thread.
    virtual void interrupt() = 0;
    // The clock of the buffer timestamps (CLOCK_MONOTONIC).
    virtual std::chrono::microseconds now() const = 0;

    // Opens a node (read-write, non-blocking); null with *error set when it cannot.
    static std::unique_ptr<V4l2Channel> openNode(const std::string& path, std::string* error);
};

class V4l2CaptureDevice final : public CaptureDevice {
public:
    using ChannelFactory = std::function<std::unique_ptr<V4l2Channel>(std::string* error)>;

    static constexpr int kBufferCount = 4;
    static constexpr int kDroppedFrames = 2;

    V4l2CaptureDevice(std::string name, ChannelFactory openChannel);
    ~V4l2CaptureDevice() override;

    const std::string& name() const override { return name_; }
    bool open(int width, int height) override;
    bool isOpen() const override { return open_.load(); }
    CapturePixelFormat pixelFormat() const override;
    void close() override;
    void requestStill(StillHandler handler) override;
    void setContinuousHandler(StillHandler handler) override;
    void setRemovalHandler(std::function<void()> handler) override;
    std::string lastError() const override;
    // Frames skipped since the device was made because they could not be read (damaged or
    // torn JPEG, another size, a short frame); the first of them is logged.
    std::uint64_t skippedFrames() const { return skippedFrames_.load(); }

private:
    struct Buffer {
        void* address = nullptr;
        std::size_t length = 0;
    };
    struct Request {
        std::chrono::microseconds requested;
        StillHandler handler;
    };

    bool negotiate(int width, int height);
    bool startStream();
    void captureLoop();
    // Answers false when the frame could not be read (the requests stay waiting).
    bool deliver(const std::uint8_t* bytes, std::size_t used, std::chrono::microseconds stamp);
    void endStream();   // with channelMutex_: STREAMOFF, unmap, release the buffers, close
    void closeLocked();
    void fail(std::string text);
    void answerAll(CaptureStatus status, const std::string& error);
    void removed();

    const std::string name_;
    ChannelFactory openChannel_;
    std::mutex lifecycleMutex_;   // open and close
    // The channel and the buffers: the capture thread releases them itself when the device
    // goes away (so that the node is closed at once), else close() does after the join.
    std::mutex channelMutex_;
    std::unique_ptr<V4l2Channel> channel_;
    std::vector<Buffer> buffers_;
    std::thread thread_;
    std::atomic<bool> open_{false};
    std::atomic<bool> stop_{false};
    bool streaming_ = false;
    int width_ = 0;
    int height_ = 0;
    int bytesPerLine_ = 0;
    CapturePixelFormat format_ = CapturePixelFormat::None;
    int dropped_ = 0;
    bool warnedFrame_ = false;
    std::atomic<std::uint64_t> skippedFrames_{0};

    mutable std::mutex mutex_;   // requests, handlers, error text
    std::deque<Request> requests_;
    StillHandler continuous_;
    std::function<void()> removal_;
    std::string error_;
};

} // namespace platform
