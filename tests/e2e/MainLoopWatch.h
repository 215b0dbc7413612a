#pragma once
// How long the setup program holds its main loop, watched from a 10 ms timer in the loop
// itself, by phase of a run. What the program holds it for is counted: the time the main
// thread only waited for a processor, which other programs on a busy machine took, is left out
// (and said). While the loop is held, a watch thread says where the main thread is, every
// 400 ms of the hold (E2E_HOLD_SAMPLE_MS: another period), so that a failed run names the wait. Include it after XTestScript.h (it
// reports through e2e::fail).
#include "tests/support/TestSupport.h"

#include "platform/testing/StackSampler.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace e2e {

// The longest main-loop hold a phase may have, in ms (stretched for sanitizer builds).
inline qint64 longestHoldMs() { return 1000 * testsupport::timeFactor(); }

// How long the calling thread has waited for a processor since it started, in ms, from the
// kernel's scheduler statistics (/proc/thread-self/schedstat: time on a processor, time
// waiting for one, in ns); 0 where the kernel keeps none.
inline qint64 runQueueWaitMs()
{
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long running = 0, waiting = 0;
    const bool read = std::fscanf(file, "%llu %llu", &running, &waiting) == 2;
    std::fclose(file);
    return read ? static_cast<qint64>(waiting / 1000000) : 0;
}

// The longest time the main loop went without running its timers, by phase.
class MainLoopWatch {
public:
    struct Hold {
        qint64 ms = 0, waitedMs = 0;
        qint64 held() const { return ms - waitedMs; }
    };

    MainLoopWatch() = default;
    MainLoopWatch(const MainLoopWatch&) = delete;
    MainLoopWatch& operator=(const MainLoopWatch&) = delete;
    ~MainLoopWatch()
    {
        {
            std::lock_guard lock(sampleMutex_);
            stopSampling_ = true;
        }
        sampleWake_.notify_all();
        if (sampler_.joinable())
            sampler_.join();
    }

    void start()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(10);
        sinceTick_.start();
        waitedAtTick_ = runQueueWaitMs();
        lastTickNs_ = nowNs();
        sampler_ = std::thread([this, mainThread = pthread_self()] { sampleHolds(mainThread); });
    }
    // From now on holds count for the named phase; the time since the last tick still counts
    // for the phase before.
    void phase(const std::string& name)
    {
        tick();
        {
            std::lock_guard lock(phaseMutex_);
            phase_ = name;
        }
        std::printf("phase: %s\n", name.c_str());
        std::fflush(stdout);
    }
    // Counts a hold that ended before the loop ran (start-up, before the timer exists): ms in
    // all, of which waitedMs for a processor.
    void hold(const std::string& name, qint64 ms, qint64 waitedMs)
    {
        Hold& worst = worst_[name];
        if (ms - waitedMs > worst.held())
            worst = {ms, waitedMs};
    }
    // The phase's longest hold so far (none: zero).
    Hold worst(const std::string& name) const
    {
        const auto it = worst_.find(name);
        return it == worst_.end() ? Hold{} : it->second;
    }
    // Prints each phase's longest hold; fails (and answers false) when one reached the bound.
    bool report() const
    {
        bool ok = true;
        for (const auto& [name, worst] : worst_) {
            const qint64 held = worst.held();
            std::printf("longest main-loop hold, %s: %lld ms (%lld ms in all, less %lld ms waiting for a processor)\n",
                        name.c_str(), static_cast<long long>(held), static_cast<long long>(worst.ms),
                        static_cast<long long>(worst.waitedMs));
            if (held >= longestHoldMs()) {
                fail("the main loop was held " + std::to_string(held) + " ms in " + name);
                ok = false;
            }
        }
        std::fflush(stdout);
        return ok;
    }

private:
    static std::int64_t nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The watch thread: each 400 ms without a tick, the main thread's stack, printed.
    void sampleHolds(pthread_t mainThread)
    {
        // E2E_HOLD_SAMPLE_MS sets another period (to look at shorter holds).
        const char* period = std::getenv("E2E_HOLD_SAMPLE_MS");
        const std::int64_t kEveryNs = 1'000'000LL * (period && std::atoi(period) > 0 ? std::atoi(period) : 400);
        std::int64_t sampledTick = 0;
        int samples = 0;
        std::unique_lock lock(sampleMutex_);
        while (!sampleWake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopSampling_; })) {
            const std::int64_t tick = lastTickNs_.load();
            const std::int64_t held = nowNs() - tick;
            if (tick != sampledTick) {
                sampledTick = tick;
                samples = 0;
            }
            if (held < kEveryNs * (samples + 1) || samples >= 5)
                continue;
            ++samples;
            const std::vector<std::string> frames = platform::testing::sampleStack(mainThread, std::chrono::milliseconds(200));
            std::string text;
            for (std::size_t i = 0; i < frames.size() && i < 24; ++i)
                text += "\n      " + frames[i];
            std::printf("  main loop not run for %lld ms in %s; the main thread is in:%s\n",
                        static_cast<long long>(held / 1'000'000), phaseName().c_str(),
                        text.empty() ? " (no answer)" : text.c_str());
            std::fflush(stdout);
        }
    }
    std::string phaseName() const
    {
        std::lock_guard lock(phaseMutex_);
        return phase_;
    }

    void tick()
    {
        lastTickNs_ = nowNs();
        if (!sinceTick_.isValid())
            return;
        const qint64 waited = runQueueWaitMs();
        hold(phase_, sinceTick_.restart(), waited - waitedAtTick_);
        waitedAtTick_ = waited;
    }

    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 waitedAtTick_ = 0;
    std::string phase_ = "start-up";
    mutable std::mutex phaseMutex_;
    std::map<std::string, Hold> worst_;
    std::atomic<std::int64_t> lastTickNs_{0};
    std::mutex sampleMutex_;
    std::condition_variable sampleWake_;
    bool stopSampling_ = false;
    std::thread sampler_;
};

} // namespace e2e
