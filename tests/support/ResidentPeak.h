#pragma once
// The resident peak of the test's own process (Linux): reset it before the work measured, read
// it after. Other tests run in the same process before do not count once it is reset.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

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

} // namespace testsupport
