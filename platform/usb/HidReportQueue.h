#pragma once
// A bounded queue of 64-byte HID input reports.
//
// An open HidDevice hands every input report it reads to each of its started queues (each
// queue gets its own copy). A full queue drops the new report and keeps the ones it holds, as
// the device's event queues do. A queue is made by HidDevice::createQueue(), starts at once
// and lives as long as its owner keeps the shared_ptr; dropping it unregisters it.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

constexpr std::size_t kHidReportSize = 64;
using HidReport = std::array<std::uint8_t, kHidReportSize>;

class HidReportQueue {
public:
    // depth 0 is taken as 1. beforePoll, when set, runs at the start of every tryNext/waitNext
    // (the simulated backend delivers reports that have come due through it).
    explicit HidReportQueue(std::size_t depth, std::function<void()> beforePoll = {});
    HidReportQueue(const HidReportQueue&) = delete;
    HidReportQueue& operator=(const HidReportQueue&) = delete;

    std::size_t depth() const { return depth_; }

    // When set, a full queue drops its oldest report to take the new one, so the last report
    // the device sent is never the one lost (a lift behind a touch must arrive).
    void setKeepsNewest(bool on);

    // A stopped queue takes no reports; it keeps what it holds.
    void start();
    void stop();
    bool isStarted() const;

    // Takes the oldest report without waiting; false when the queue is empty.
    bool tryNext(HidReport& out);
    // Waits up to timeout for a report and takes it; false when none came or the queue was
    // closed (the device went away). The wait is the Sleeper's: real time, where a push
    // ends it at once, or virtual time in tests.
    bool waitNext(HidReport& out, std::chrono::microseconds timeout);
    // Ends the wait under way, or else the next one, at once and without a report: a reader
    // that waits long while nothing comes is woken when it is told to stop.
    void interruptWait();

    std::size_t size() const;
    std::uint64_t droppedCount() const;   // reports refused because the queue was full
    bool isClosed() const;                 // the device feeding it was closed or went away

    // Backend side: offer one report (ignored when stopped or closed; dropped when full).
    // Returns whether the report was taken.
    bool push(const HidReport& report);
    // Backend side: no further reports will come; wakes every waiter.
    void close();

private:
    const std::size_t depth_;
    const std::function<void()> beforePoll_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<HidReport> reports_;
    bool started_ = true;
    bool closed_ = false;
    bool keepsNewest_ = false;
    bool interrupted_ = false;
    std::uint64_t dropped_ = 0;
};

} // namespace platform
