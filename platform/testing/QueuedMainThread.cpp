/*
 * Carries calls to the thread that runs the queue, as shared entries under one mutex. A single
 * condition variable announces new entries, finished ones and departing waiters, so each wait has
 * its own predicate and changes wake everybody.
 */
#include "platform/testing/QueuedMainThread.h"

#include <exception>

namespace platform::testing {

// Shared by the queue, the runner and a blocked caller, so it lives on after leaving the queue.
struct QueuedMainThread::Entry {
    std::function<void()> call;
    bool waited = false; // a postAndWait caller is blocked on it
    bool done = false;
    std::exception_ptr failure;
};

QueuedMainThread::QueuedMainThread()
    : mainId_(std::this_thread::get_id())
{
}

QueuedMainThread::~QueuedMainThread()
{
    // Waiting callers are let go with their calls not run.
    std::unique_lock lock(mutex_);
    closing_ = true;
    for (auto& e : queue_)
        e->done = true;
    queue_.clear();
    changed_.notify_all();
    // Woken callers still use the mutex and the condition variable, so destruction waits until the
    // last one has left.
    changed_.wait(lock, [&] { return waiters_ == 0; });
}

bool QueuedMainThread::isMainThread() const
{
    return std::this_thread::get_id() == mainId_;
}

void QueuedMainThread::post(std::function<void()> call)
{
    if (!call)
        return;
    auto entry = std::make_shared<Entry>();
    entry->call = std::move(call);
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(entry));
    changed_.notify_all();
}

void QueuedMainThread::postAndWait(std::function<void()> call)
{
    if (!call)
        return;
    if (isMainThread()) {
        // Queueing here would block the thread that is expected to run the queue.
        call();
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->call = std::move(call);
    entry->waited = true;
    std::unique_lock lock(mutex_);
    if (closing_)
        return;
    queue_.push_back(entry);
    ++waiters_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return entry->done; });
    --waiters_;
    // Tells a destructor waiting for the count to reach zero.
    changed_.notify_all();
    if (entry->failure)
        std::rethrow_exception(entry->failure);
}

bool QueuedMainThread::runOne()
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return false;
        // Taken out under the lock but run without it, so the call may itself post.
        entry = std::move(queue_.front());
        queue_.pop_front();
    }
    if (entry->waited) {
        try {
            entry->call();
        } catch (...) {
            // Stored before done is set under the lock, so the woken caller finds it complete.
            entry->failure = std::current_exception();
        }
    } else {
        detail::runPostedCall(entry->call);
    }
    {
        std::lock_guard lock(mutex_);
        entry->done = true;
        changed_.notify_all();
    }
    return true;
}

std::size_t QueuedMainThread::runPending()
{
    std::size_t ran = 0;
    while (runOne())
        ++ran;
    return ran;
}

std::size_t QueuedMainThread::pending() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool QueuedMainThread::waitForPending(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return queue_.size() >= count; });
}

} // namespace platform::testing
