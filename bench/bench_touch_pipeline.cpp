// Report-to-event latency through the points thread, and the thread's CPU use while idle and
// while a finger moves. Reports arrive at 200 per second on a fixed schedule, as the device
// sends them, whatever the loop does meanwhile; the poster only timestamps what it is given.
// The link runs on the system version the program reads at start, so the loop takes the
// branch it takes on this system.
//
// The full measurement (10,000 reports, 50 s) runs when TESSIVANE_BENCH_FULL is set; without
// it the benchmark streams 400 reports so that a smoke run stays short.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/input/EventPoster.h"
#include "platform/usb/HidReportQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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
    bool postMouseEvent(const platform::MouseEvent& event) override
    {
        {
            std::lock_guard lock(mutex);
            posted.push_back({Clock::now(), event.location.x});
        }
        changed.notify_all();
        return true;
    }
    bool postKeyEvent(platform::PostedKey, bool) override { return true; }
    std::mutex mutex;
    std::condition_variable changed;
    struct Posted {
        Clock::time_point at;
        int x;
    };
    std::vector<Posted> posted;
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
        // What the link reads at its start.
        const auto version = platform::dottedVersionNumbers(
            platform::Services::get<platform::SystemVersion>().productVersion());
        tessivane::link::device.linkSystemMajor = version.major;
        tessivane::link::device.linkSystemMinor = version.minor;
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

constexpr int kFirstX = 1000;
constexpr int kStepX = 300;
constexpr int kSteps = 100;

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
    double idleCpu = 0, touchCpu = 0, lost = 0;
    for (auto _ : state) {
        platform::HidReportQueue queue(1);
        queue.setKeepsNewest(true);
        PointsRun run(queue);

        // Idle: one second of empty loops.
        std::this_thread::sleep_for(50ms);
        std::int64_t c0 = run.cpuNanos_.load();
        std::this_thread::sleep_for(1s);
        idleCpu = double(run.cpuNanos_.load() - c0) / 1e9;

        // Touching: a finger moving at 200 reports a second, across the screen in 100 steps
        // of about 18 pixels and back to the start. Each report posts one event (a down, then
        // drags); an event is matched to the report by its place, so a report the loop never
        // saw (the queue keeps only the newest) counts as lost, not as a late event.
        {
            std::lock_guard lock(poster.mutex);
            poster.posted.clear();
        }
        c0 = run.cpuNanos_.load();
        const auto start = Clock::now();
        std::vector<Clock::time_point> sent;
        sent.reserve(static_cast<std::size_t>(reports));
        for (int i = 0; i < reports; ++i) {
            std::this_thread::sleep_until(start + i * 5ms);
            sent.push_back(Clock::now());
            queue.push(touchReport(kFirstX + (i % kSteps) * kStepX, 16000));
        }
        std::this_thread::sleep_for(100ms);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        touchCpu = double(run.cpuNanos_.load() - c0) / 1e9 / seconds;
        std::lock_guard lock(poster.mutex);
        std::vector<bool> answered(sent.size(), false);
        for (const auto& event : poster.posted) {
            const double step = (event.x * 32767.0 / 1920.0 - kFirstX) / kStepX;
            const int k = std::clamp(static_cast<int>(std::lround(step)), 0, kSteps - 1);
            // The latest report of that step sent before the event.
            for (std::size_t i = sent.size(); i-- > 0;) {
                if (static_cast<int>(i) % kSteps != k || sent[i] > event.at)
                    continue;
                if (!answered[i]) {
                    answered[i] = true;
                    latencies.push_back(std::chrono::duration<double, std::micro>(event.at - sent[i]).count());
                }
                break;
            }
        }
        lost = static_cast<double>(std::count(answered.begin(), answered.end(), false));
    }
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["idle_cpu_s_per_s"] = idleCpu;
    state.counters["touch_cpu_s_per_s"] = touchCpu;
    state.counters["reports"] = static_cast<double>(latencies.size());
    state.counters["reports_without_event"] = lost;
}

} // namespace

BENCHMARK(BM_ReportToEventLatency)
    ->Arg(std::getenv("TESSIVANE_BENCH_FULL") ? 10000 : 400)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
