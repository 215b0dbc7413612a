/*
 * Asks statvfs() for the available blocks and counts in 64 bits: 1000 blocks of 4096 bytes give 4
 * * 1000 = 4000.
 */
#include "platform/foundation/FreeSpace.h"

#include <sys/statvfs.h>

namespace platform {

std::uint64_t freeKilobytesAtPath(const std::string& path)
{
    struct statvfs info {};
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bsize / 1024) * static_cast<std::uint64_t>(info.f_bavail);
}

} // namespace platform
