/*
 * Hands reports from a pushing backend to readers that poll or wait, with one mutex over the deque
 * and its flags. The beforePoll hook runs without that mutex, because it may push into this same
 * queue. Closing or stopping leaves held reports readable.
 */
#include "platform/usb/HidReportQueue.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <utility>

namespace platform {

// A depth of at least 1 also means that a full queue has a front to pop in push().
HidReportQueue::HidReportQueue(std::size_t depth, std::function<void()> beforePoll)
    : depth_(std::max<std::size_t>(depth, 1)), beforePoll_(std::move(beforePoll))
{
}

void HidReportQueue::start()
{
    std::lock_guard lock(mutex_);
    started_ = true;
}

void HidReportQueue::stop()
{
    std::lock_guard lock(mutex_);
    started_ = false;
}

bool HidReportQueue::isStarted() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

bool HidReportQueue::tryNext(HidReport& out)
{
    if (beforePoll_)
        beforePoll_();
    std::lock_guard lock(mutex_);
    if (reports_.empty())
        return false;
    out = reports_.front();
    reports_.pop_front();
    return true;
}

bool HidReportQueue::waitNext(HidReport& out, std::chrono::microseconds timeout)
{
    if (beforePoll_)
        beforePoll_();
    std::unique_lock lock(mutex_);
    Services::get<Sleeper>().waitFor(lock, ready_, timeout,
                                     [this] { return !reports_.empty() || closed_ || interrupted_; });
    // Cleared however the wait ended, so one request ends no more than one wait.
    interrupted_ = false;
    if (reports_.empty() && beforePoll_ && !closed_) {
        // Reports that came due while the simulated backend's clock ran.
        lock.unlock();
        beforePoll_();
        lock.lock();
    }
    // Checked after the wait whatever ended it: a report already held is still handed out when the
    // queue was closed or interrupted.
    if (reports_.empty())
        return false;
    out = reports_.front();
    reports_.pop_front();
    return true;
}

std::size_t HidReportQueue::size() const
{
    std::lock_guard lock(mutex_);
    return reports_.size();
}

std::uint64_t HidReportQueue::droppedCount() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

bool HidReportQueue::isClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

void HidReportQueue::setKeepsNewest(bool on)
{
    std::lock_guard lock(mutex_);
    keepsNewest_ = on;
}

bool HidReportQueue::push(const HidReport& report)
{
    {
        std::lock_guard lock(mutex_);
        if (!started_ || closed_)
            return false;
        // With depth 2 holding A and B, offering C normally leaves A and B and returns false; with
        // keepsNewest_ it leaves B and C and returns true. Either way one report counts as
        // dropped.
        if (reports_.size() >= depth_) {
            ++dropped_;
            if (!keepsNewest_)
                return false;
            reports_.pop_front();
        }
        reports_.push_back(report);
    }
    ready_.notify_all();
    return true;
}

void HidReportQueue::interruptWait()
{
    {
        std::lock_guard lock(mutex_);
        // The flag stays set until a wait consumes it, so a request made between two waits is not
        // lost.
        interrupted_ = true;
    }
    ready_.notify_all();
}

void HidReportQueue::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

} // namespace platform
