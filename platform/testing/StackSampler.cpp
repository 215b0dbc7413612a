/*
 * Interrupts another thread with a real-time signal, lets the handler store that thread's return
 * addresses in a static buffer, and names them later on the calling thread. The atomic count is
 * the handshake between the two: -1 means no answer yet, and zero or more says the buffer is
 * filled.
 */
#include "platform/testing/StackSampler.h"

#include "platform/testing/CallerStack.h"

#include <cerrno>
#include <execinfo.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform::testing {

namespace {

constexpr int kMaxFrames = 64;
void* sampledFrames[kMaxFrames];
std::atomic<int> sampledCount{-1};

void recordFrames(int)
{
    // backtrace() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    // The release store pairs with the acquire load in sampleStack(), so whoever sees the count
    // also sees the frames.
    sampledCount.store(backtrace(sampledFrames, kMaxFrames), std::memory_order_release);
    errno = saved;
}

int samplingSignal()
{
    static const int signal = [] {
        // backtrace() loads its unwinder on its first call: not inside a handler.
        void* warm[1];
        backtrace(warm, 1);
        struct sigaction action {};
        action.sa_handler = recordFrames;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        const int number = SIGRTMIN + 3;
        sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

} // namespace

std::vector<std::string> sampleStack(pthread_t thread, std::chrono::milliseconds wait)
{
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    const int signal = samplingSignal();
    // Reset before signalling, or the previous sample's count would pass for an answer.
    sampledCount.store(-1);
    if (pthread_kill(thread, signal) != 0)
        return {};
    const auto until = std::chrono::steady_clock::now() + wait;
    int count = -1;
    while ((count = sampledCount.load(std::memory_order_acquire)) < 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (count < 0)
        return {};
    // Frame 0 is the handler, frame 1 the signal's return into the thread.
    constexpr int kHandlerFrames = 2;
    // With 10 frames recorded, 8 are named, starting at index 2.
    return count > kHandlerFrames ? frameNames(sampledFrames + kHandlerFrames, count - kHandlerFrames)
                                  : std::vector<std::string>{};
}

} // namespace platform::testing
