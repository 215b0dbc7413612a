#pragma once
// The resident peak of the test's own process (Linux): reset it before the work measured, read
// it after. Other tests run in the same process before do not count once it is reset.
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESTSUPPORT_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESTSUPPORT_SANITIZED_BUILD 1
#endif
#endif

namespace testsupport {

// Sets the peak to the resident size now; false when the kernel does not offer it.
inline bool resetResidentPeak()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return bool(refs);
}

// A field of /proc/self/status in bytes ("VmHWM:", "VmRSS:"); -1 when unknown.
inline std::int64_t statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            std::istringstream fields(line.substr(field.size()));
            std::int64_t kilobytes = -1;
            fields >> kilobytes;
            return kilobytes < 0 ? -1 : kilobytes * 1024;
        }
    }
    return -1;
}

// The peak since the start or the last reset, in bytes; -1 when unknown.
inline std::int64_t residentPeakBytes() { return statusBytes("VmHWM:"); }

// What the work since the reset added to the resident size at its peak: resets the peak and
// answers a function that tells the peak's growth over the size now. It holds under the
// sanitizers too, whose own memory is there before the work.
struct ResidentGrowth {
    std::int64_t start = -1;
    ResidentGrowth()
    {
        resetResidentPeak();
        start = statusBytes("VmRSS:");
    }
    std::int64_t bytes() const { return residentPeakBytes() - start; }
};

// A bound on the resident peak, as a test compares it. Under AddressSanitizer and
// ThreadSanitizer the peak holds the sanitizer's own shadow memory, redzones and quarantine of
// freed blocks, hundreds of megabytes that the work measured never asked for: there the bound
// is left to the plain Debug and Release runs, and any figure passes.
inline std::int64_t residentBound(std::int64_t bytes)
{
#ifdef TESTSUPPORT_SANITIZED_BUILD
    (void)bytes;
    return std::numeric_limits<std::int64_t>::max();
#else
    return bytes;
#endif
}

} // namespace testsupport
