/*
 * Each sleeping thread puts a record with its deadline in a list and waits on one condition
 * variable, while advance() steps the time from deadline to deadline. A wake-up is a handshake
 * under the mutex: the waker sets released, the sleeper sets left, and then the waker erases the
 * record. The std::list keeps the iterators of both sides valid while other records come and go.
 */
#include "platform/testing/VirtualClock.h"

#include <algorithm>

namespace platform::testing {

using std::chrono::microseconds;

VirtualClock::VirtualClock(microseconds start)
    : now_(start)
{
}

VirtualClock::~VirtualClock()
{
    std::unique_lock lock(mutex_);
    // Set before the wake-up, so that a thread which sleeps again returns at once and adds no new
    // record.
    closing_ = true;
    releaseAll(lock);
}

microseconds VirtualClock::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualClock::sleepFor(microseconds duration)
{
    std::unique_lock lock(mutex_);
    if (duration.count() <= 0 || closing_) {
        ++completed_;
        return;
    }
    auto me = sleepers_.insert(sleepers_.end(), Sleeper{now_ + duration, nextOrder_++});
    // Lets waitForSleepers() count again.
    changed_.notify_all();
    changed_.wait(lock, [&] { return me->released; });
    me->left = true;
    ++completed_;
    changed_.notify_all();
    // The waker removes the record once it has seen us leave.
}

void VirtualClock::advance(microseconds duration)
{
    std::unique_lock lock(mutex_);
    if (duration.count() <= 0)
        return;
    const microseconds target = now_ + duration;
    for (;;) {
        // The earliest deadline due, earliest sleeper first.
        auto next = sleepers_.end();
        for (auto it = sleepers_.begin(); it != sleepers_.end(); ++it) {
            if (it->released || it->deadline > target)
                continue;
            if (next == sleepers_.end() || it->deadline < next->deadline ||
                (it->deadline == next->deadline && it->order < next->order))
                next = it;
        }
        if (next == sleepers_.end())
            break;
        // From time 0 with deadlines 300 and 500, advance(1000) shows the woken threads 300, then
        // 500, and ends at 1000. The max keeps time from running backwards.
        now_ = std::max(now_, next->deadline);
        next->released = true;
        changed_.notify_all();
        // Waiting gives up the mutex so the sleeper can leave. If it sleeps again before the mutex
        // is retaken, the next scan finds its new deadline.
        changed_.wait(lock, [&] { return next->left; });
        sleepers_.erase(next);
    }
    now_ = target;
}

int VirtualClock::sleeping() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(sleepers_.begin(), sleepers_.end(),
                                          [](const Sleeper& s) { return !s.released; }));
}

bool VirtualClock::waitForSleepers(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::count_if(sleepers_.begin(), sleepers_.end(),
                             [](const Sleeper& s) { return !s.released; }) >= count;
    });
}

microseconds VirtualClock::nextDeadline() const
{
    std::lock_guard lock(mutex_);
    // -1 marks that no sleeper has been found yet.
    microseconds best(-1);
    for (const auto& s : sleepers_) {
        if (!s.released && (best.count() < 0 || s.deadline < best))
            best = s.deadline;
    }
    return best;
}

std::int64_t VirtualClock::completedSleeps() const
{
    std::lock_guard lock(mutex_);
    return completed_;
}

void VirtualClock::releaseAll(std::unique_lock<std::mutex>& lock)
{
    for (auto& s : sleepers_)
        s.released = true;
    changed_.notify_all();
    // Sleepers still write through their iterators, so the records must stay until each has left.
    changed_.wait(lock, [&] {
        return std::all_of(sleepers_.begin(), sleepers_.end(),
                           [](const Sleeper& s) { return s.left; });
    });
    sleepers_.clear();
}

} // namespace platform::testing
