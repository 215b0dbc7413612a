#pragma once
// The processor time the calling thread has spent since the clock started. A bound on work done
// in the thread itself holds on a busy machine too, where wall time also counts the time the
// thread waited for a processor.
#include <cstdint>
#include <ctime>

namespace testsupport {

class ThreadCpuClock {
public:
    ThreadCpuClock() : start_(now()) {}
    void restart() { start_ = now(); }
    // Milliseconds of processor time since the start.
    std::int64_t elapsed() const { return (now() - start_) / 1000000; }

private:
    static std::int64_t now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    std::int64_t start_;
};

} // namespace testsupport
