#pragma once
// A value that is only reached under its own lock.
//
// Tables that several threads share sit in a Guarded<T>: readers take a copy with
// snapshot(), writers and readers that need more than a copy run a function on the value
// with the lock held. There is no way to reach the value without the lock, so a caller can
// neither forget it nor keep a reference past it.
//
// The function runs with the lock held: it must not call back into the same Guarded value.
#include <mutex>
#include <type_traits>
#include <utility>

namespace platform {

template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // A copy of the value as it is now.
    T snapshot() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // Runs fn(value) under the lock and answers what fn answers.
    template <class Fn>
    decltype(auto) with(Fn&& fn)
    {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(value_);
    }
    template <class Fn>
    decltype(auto) with(Fn&& fn) const
    {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(std::as_const(value_));
    }

    // Replaces the whole value.
    void set(T value)
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace platform
