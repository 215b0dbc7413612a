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

// The peak since the start or the last reset, in bytes; -1 when unknown.
inline std::int64_t residentPeakBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            std::int64_t kilobytes = -1;
            fields >> kilobytes;
            return kilobytes < 0 ? -1 : kilobytes * 1024;
        }
    }
    return -1;
}

} // namespace testsupport
