#pragma once
// The delegate calls of one link in progress. Every delegate getter of the link hands out its
// delegate through lease(): the lease lasts while any copy of the returned pointer lives, so
// a link thread's call into a delegate is always inside one. A setter that detaches a delegate
// (sets nullptr) calls waitUntilIdle(), so that the owner may destroy the object as soon as the
// setter returns, even when the link holds it without owning it.
//
// The wait leaves out leases held by the calling thread (a delegate call may detach a
// delegate itself). A delegate call must not wait for the thread that detaches it.
//
// Once the program's end began (beginEnd), the wait is bounded: a thread that still holds a
// lease then (a worker in a long delegate call) is logged and left to end on its own. The
// lease keeps the delegate it hands out alive, so the object outlives that call.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivane {

class DelegateCalls {
public:
    template <class T>
    std::shared_ptr<T> lease(std::shared_ptr<T> delegate) const
    {
        if (!delegate)
            return delegate;
        T* object = delegate.get();
        const std::thread::id holder = begin();
        return std::shared_ptr<T>(object, [state = state_, holder, held = std::move(delegate)](T*) mutable {
            held.reset();
            end(*state, holder);
        });
    }

    // Returns once no other thread holds a lease; after beginEnd, at the latest after
    // kEndBound, answering false when a lease is still held.
    bool waitUntilIdle() const;
    void beginEnd();
    static constexpr std::chrono::milliseconds kEndBound{1500};

private:
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        std::vector<std::thread::id> holders; // one entry per lease
        bool ending = false;
    };
    std::thread::id begin() const;
    static void end(State& state, std::thread::id holder);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tessivane
