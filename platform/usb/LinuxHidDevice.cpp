/*
 * Moves fixed-size reports between one open hidraw descriptor and its users. Callers write on
 * their own threads, while one reader thread polls the node and pushes complete reports into the
 * queues, which are held weakly so that a dropped queue disappears by itself. Losing the device
 * closes the queues but keeps the descriptors; close() stops the reader first and then releases
 * them.
 */
#include "platform/usb/LinuxHidDevice.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

LinuxHidDevice::LinuxHidDevice(int fd, HidInterfaceInfo info)
    : info_(std::move(info)), fd_(fd), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wakeFd_ < 0) {
        // Without a wake-up descriptor the reader could not be stopped: run without one.
        log::error("HID: no eventfd for the reader of " + info_.node + ": " + std::strerror(errno));
        // gone_ stays false, so write() answers NotOpen rather than NoDevice. The destructor still
        // closes fd_.
        open_.store(false);
        return;
    }
    reader_ = std::thread([this] { readLoop(); });
}

LinuxHidDevice::~LinuxHidDevice()
{
    close();
}

IoReturn LinuxHidDevice::write(const std::uint8_t* report64)
{
    if (!report64)
        return IoReturn::BadArgument;
    // Writers may overlap, but close() cannot release the descriptor while one of them is using
    // it.
    std::shared_lock lock(fdMutex_);
    // markGone() also clears open_, so gone_ has to be tested first for a lost device to give
    // NoDevice.
    if (gone_.load())
        return IoReturn::NoDevice;
    if (!open_.load() || fd_ < 0)
        return IoReturn::NotOpen;
    std::uint8_t buffer[kHidReportSize + 1];
    buffer[0] = 0;  // report id 0: the device uses unnumbered reports
    std::memcpy(buffer + 1, report64, kHidReportSize);
    for (;;) {
        const ssize_t n = ::write(fd_, buffer, sizeof buffer);
        if (n == static_cast<ssize_t>(sizeof buffer))
            return IoReturn::Success;
        if (n >= 0)
            return IoReturn::IoError;  // a short write leaves the report incomplete
        if (errno == EINTR)
            continue;
        // Saved because markGone() may change errno before it is translated.
        const int error = errno;
        if (error == ENODEV || error == ESHUTDOWN)
            markGone();
        return ioReturnFromErrno(error);
    }
}

std::shared_ptr<HidReportQueue> LinuxHidDevice::createQueue(std::size_t depth)
{
    auto queue = std::make_shared<HidReportQueue>(depth);
    std::lock_guard lock(queuesMutex_);
    // Tested under queuesMutex_. close() and markGone() clear open_ before they take this mutex,
    // so a new queue is either refused here or found in the list and closed by them.
    if (!open_.load()) {
        queue->close();
        return queue;
    }
    std::erase_if(queues_, [](const std::weak_ptr<HidReportQueue>& q) { return q.expired(); });
    queues_.push_back(queue);
    return queue;
}

// Must not run on the reader thread, because it joins that thread.
void LinuxHidDevice::close()
{
    std::lock_guard closing(closeMutex_);
    if (closed_)
        return;
    closed_ = true;
    open_.store(false);
    if (reader_.joinable()) {
        const std::uint64_t one = 1;
        // Nothing reads the counter back, so wakeFd_ stays readable and the reader sees it even if
        // it was not in poll() at this moment.
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
        reader_.join();
    }
    {
        // The reader has ended by now; the exclusive lock waits for writes still in progress.
        std::unique_lock lock(fdMutex_);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        wakeFd_ = -1;
    }
    std::lock_guard lock(queuesMutex_);
    for (auto& weak : queues_)
        if (auto q = weak.lock())
            q->close();
    queues_.clear();
}

// Runs on the reader or on a writing thread, so it neither joins nor closes descriptors. A second
// call finds the queue list empty.
void LinuxHidDevice::markGone()
{
    gone_.store(true);
    open_.store(false);
    std::lock_guard lock(queuesMutex_);
    for (auto& weak : queues_)
        if (auto q = weak.lock())
            q->close();
    queues_.clear();
}

void LinuxHidDevice::deliver(const HidReport& report)
{
    std::lock_guard lock(queuesMutex_);
    std::erase_if(queues_, [](const std::weak_ptr<HidReportQueue>& q) { return q.expired(); });
    for (auto& weak : queues_)
        if (auto q = weak.lock())
            q->push(report);
}

void LinuxHidDevice::readLoop()
{
    // One report is exactly kHidReportSize bytes. hidraw hands out one report per read; a
    // stream-like node may split or join reports, so bytes are gathered until a report is
    // complete.
    HidReport report{};
    // Bytes gathered so far: reads of 40 and 24 bytes make one 64-byte report, and the count
    // starts again at 0.
    std::size_t have = 0;
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            log::error("HID: poll failed on " + info_.node + ": " + std::strerror(errno));
            markGone();
            return;
        }
        // Tested before the node, so a steady flow of reports cannot delay a stop.
        if (fds[1].revents)
            return;  // close() asked the reader to stop
        // Input comes before the hang-up test, so reports still buffered are delivered before the
        // device is declared gone.
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(fd_, report.data() + have, kHidReportSize - have);
            if (n > 0) {
                have += static_cast<std::size_t>(n);
                if (have == kHidReportSize) {
                    deliver(report);
                    have = 0;
                }
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // End of file or a read error: the device is gone.
            if (n < 0 && errno != ENODEV && errno != EIO)
                log::warning("HID: read failed on " + info_.node + ": " + std::strerror(errno));
            markGone();
            return;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            markGone();
            return;
        }
    }
}

} // namespace platform
