#pragma once
// MainThread for tests: the thread that made it counts as the main thread, and posted calls
// wait in a queue until the test runs them. postAndWait from another thread blocks until the
// test has run that call; on the main thread it runs inline.
#include "platform/foundation/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::testing {

class QueuedMainThread final : public MainThread {
public:
    QueuedMainThread();
    ~QueuedMainThread() override;

    bool isMainThread() const override;
    void post(std::function<void()> call) override;
    void postAndWait(std::function<void()> call) override;

    // Runs the queued calls on the calling thread, also those queued while running, and
    // answers how many ran. An exception from a posted call is logged; one from a
    // postAndWait call goes back to its waiting caller.
    std::size_t runPending();
    // Runs at most one queued call; answers whether one ran.
    bool runOne();
    std::size_t pending() const;
    // Waits (in real time, up to timeout) until at least count calls are queued.
    bool waitForPending(std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

private:
    struct Entry;

    std::thread::id mainId_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Entry>> queue_;
    int waiters_ = 0;
    bool closing_ = false;
};

} // namespace platform::testing
