#pragma once
// The stack of another thread of this process, taken while it runs: the thread is interrupted
// by a signal whose handler records its return addresses, and the sampler names them. For
// test drivers that want to say where a thread was held; one sample at a time.
#include <pthread.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::testing {

// The thread's frames, innermost first (the signal handler's own left out), as
// callerStack() names them; empty when the thread did not answer within `wait`.
std::vector<std::string> sampleStack(pthread_t thread, std::chrono::milliseconds wait);

} // namespace platform::testing
