// Report-to-event latency through the points thread, and the thread's CPU use while idle and
// while a finger moves. Reports arrive at 200 per second, as the device sends them; the
// poster only timestamps what it is given.
//
// The full measurement (10,000 reports, 50 s) runs when TESSIVANE_BENCH_FULL is set; without
// it the benchmark streams 400 reports so that a smoke run stays short.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/Services.h"
#include "platform/input/EventPoster.h"
#include "platform/usb/HidReportQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <ctime>

#include <time.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class TimestampingPoster final : public platform::EventPoster {
public:
    bool isConnected() const override { return true; }
    std::string_view backendName() const override { return "timestamps"; }
    bool postMouseEvent(const platform::MouseEvent&) override
    {
        {
            std::lock_guard lock(mutex);
            posted.push_back(Clock::now());
        }
        changed.notify_all();
        return true;
    }
    bool postKeyEvent(platform::PostedKey, bool) override { return true; }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Clock::time_point> posted;
};

// CPU time of the calling thread.
std::int64_t threadCpuNanos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

platform::HidReport touchReport(int x, int y)
{
    return tessivane::TouchReport::of(tessivane::TouchReport::kTouchKind,
                                      {{0, tessivane::TouchReport::kTouching, static_cast<std::uint16_t>(x),
                                        static_cast<std::uint16_t>(y)}})
        .encode();
}

// Runs the points loop on its own thread over a queue of depth one, as the link does.
struct PointsRun {
    explicit PointsRun(platform::HidReportQueue& queue) : queue_(queue)
    {
        tessivane::link::setSelectedScreen({0, 0, 1920, 1080, true});
        link_.refreshScreenGeometry();
        thread_ = std::thread([this] {
            auto state = link_.beginPointsThread();
            state.quietCounter = 1100;   // the start-up quiet period is over
            while (running_.load()) {
                link_.pointsLoopPass(state, &queue_);
                cpuNanos_ = threadCpuNanos();
            }
        });
    }
    ~PointsRun()
    {
        running_ = false;
        thread_.join();
    }
    tessivane::EventGeneratorVQ3 link_;
    platform::HidReportQueue& queue_;
    std::atomic<bool> running_{true};
    std::atomic<std::int64_t> cpuNanos_{0};
    std::thread thread_;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[i];
}

void BM_ReportToEventLatency(benchmark::State& state)
{
    const int reports = static_cast<int>(state.range(0));
    TimestampingPoster poster;
    platform::Services::Override<platform::EventPoster> usePoster(poster);
    std::vector<double> latencies;
    double idleCpu = 0, touchCpu = 0;
    for (auto _ : state) {
        platform::HidReportQueue queue(1);
        PointsRun run(queue);

        // Idle: one second of empty loops.
        std::this_thread::sleep_for(50ms);
        std::int64_t c0 = run.cpuNanos_.load();
        std::this_thread::sleep_for(1s);
        idleCpu = double(run.cpuNanos_.load() - c0) / 1e9;

        // Touching: a finger moving at 200 reports a second.
        c0 = run.cpuNanos_.load();
        const auto start = Clock::now();
        std::vector<Clock::time_point> sent;
        sent.reserve(static_cast<std::size_t>(reports));
        for (int i = 0; i < reports; ++i) {
            std::this_thread::sleep_until(start + i * 5ms);
            {
                std::lock_guard lock(poster.mutex);
                poster.posted.clear();
            }
            sent.push_back(Clock::now());
            queue.push(touchReport(1000 + (i % 2000) * 10, 16000));
            // Each report posts one event (down, then drags); wait for it before the next.
            std::unique_lock lock(poster.mutex);
            if (poster.changed.wait_for(lock, 20ms, [&] { return !poster.posted.empty(); }))
                latencies.push_back(
                    std::chrono::duration<double, std::micro>(poster.posted.front() - sent.back()).count());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        touchCpu = double(run.cpuNanos_.load() - c0) / 1e9 / seconds;
    }
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["idle_cpu_s_per_s"] = idleCpu;
    state.counters["touch_cpu_s_per_s"] = touchCpu;
    state.counters["reports"] = static_cast<double>(latencies.size());
}

} // namespace

BENCHMARK(BM_ReportToEventLatency)
    ->Arg(std::getenv("TESSIVANE_BENCH_FULL") ? 10000 : 400)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
