#pragma once
// The end of a worker thread that a stop or a close waits for.
#include "platform/foundation/Log.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace tessivane {

// Joins `thread`; when the calling thread is that thread itself (a worker whose own run ends
// it), lets it go instead.
inline void joinUnlessCurrent(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() != std::this_thread::get_id())
        thread.join();
    else
        thread.detach();
}

// How long a stop waits for one thread before it goes on without it.
inline constexpr std::chrono::milliseconds kThreadEndBound{2000};

// A thread whose end can be waited for with a bound: a stop that waits for it never waits for
// ever, and says what it waited for when the wait is long or gives up.
class WorkerThread {
public:
    WorkerThread() = default;
    template <class Body>
        requires(!std::is_same_v<std::decay_t<Body>, WorkerThread>)
    explicit WorkerThread(Body&& body) : end_(std::make_shared<End>())
    {
        thread_ = std::thread([end = end_, body = std::forward<Body>(body)]() mutable {
            struct Mark {
                End& end;
                ~Mark() { end.mark(); }
            } mark{*end};
            body();
        });
    }
    WorkerThread(WorkerThread&&) noexcept = default;
    WorkerThread& operator=(WorkerThread&& other) noexcept
    {
        if (this != &other) {
            if (thread_.joinable())
                thread_.detach();   // never reached: every owner joins before it replaces
            thread_ = std::move(other.thread_);
            end_ = std::move(other.end_);
        }
        return *this;
    }
    ~WorkerThread()
    {
        if (thread_.joinable())
            thread_.detach();
    }

    bool joinable() const { return thread_.joinable(); }
    std::thread::id get_id() const { return thread_.get_id(); }
    bool ended() const { return !end_ || end_->ended(); }

    // Joins the thread within `bound` (the calling thread itself is let go). A thread that
    // does not end in time is left to end on its own and logged, and false is answered.
    bool joinWithin(const std::string& what, std::chrono::milliseconds bound = kThreadEndBound)
    {
        if (!thread_.joinable())
            return true;
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
            return true;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool ended = !end_ || end_->waitFor(bound);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (!ended) {
            platform::log::error("The " + what + " did not end within " + std::to_string(bound.count())
                                 + " ms: it is left to end on its own.");
            thread_.detach();
            return false;
        }
        thread_.join();
        if (waited >= std::chrono::milliseconds(200))
            platform::log::info("Waited " + std::to_string(waited.count()) + " ms for the " + what + " to end.");
        return true;
    }

    // Joins the thread however long it takes (its owner goes after it, so it cannot be left
    // behind), saying what it waits for when the wait is long.
    void join(const std::string& what)
    {
        if (!thread_.joinable())
            return;
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
            return;
        }
        if (end_ && !end_->waitFor(std::chrono::milliseconds(500)))
            platform::log::info("Waiting for the " + what + " to end.");
        thread_.join();
    }

private:
    class End {
    public:
        void mark()
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
        bool ended() const
        {
            std::lock_guard lock(mutex_);
            return ended_;
        }
        bool waitFor(std::chrono::milliseconds bound)
        {
            std::unique_lock lock(mutex_);
            return changed_.wait_for(lock, bound, [this] { return ended_; });
        }

    private:
        mutable std::mutex mutex_;
        std::condition_variable changed_;
        bool ended_ = false;
    };

    std::thread thread_;
    std::shared_ptr<End> end_;
};

} // namespace tessivane
