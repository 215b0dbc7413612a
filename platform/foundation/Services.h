#pragma once
// The one way subsystem code reaches platform services.
//
// Every service interface T provides `static std::unique_ptr<T> makeDefault()`, which builds
// its real backend. Services::get<T>() answers the innermost override when a test installed
// one, else the process-wide default (made on first use). Tests swap a backend for a scope:
//
//     platform::testing::VirtualClock clock;
//     platform::Services::Override<platform::Clock> useClock(clock);
//
// Overrides nest and are restored in reverse order; they are meant to be installed while no
// other thread is using the service.
#include <atomic>
#include <memory>

namespace platform {

class Services {
    template <class T>
    struct Slot {
        static inline std::atomic<T*> current{nullptr};
    };

public:
    template <class T>
    static T& get()
    {
        if (T* o = Slot<T>::current.load(std::memory_order_acquire))
            return *o;
        static const std::unique_ptr<T> fallback = T::makeDefault();
        return *fallback;
    }

    template <class T>
    class Override {
    public:
        explicit Override(T& replacement)
            : previous_(Slot<T>::current.exchange(&replacement, std::memory_order_acq_rel))
        {
        }
        ~Override() { Slot<T>::current.store(previous_, std::memory_order_release); }
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        T* previous_;
    };
};

} // namespace platform
