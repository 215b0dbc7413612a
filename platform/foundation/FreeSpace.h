#pragma once
// Free space of the file system that holds a path.
#include <cstdint>
#include <string>

namespace platform {

// The file system's block size divided by 1024 (rounded down) times its count of blocks
// available to unprivileged users; 0 when the file system cannot be queried (a missing path).
std::uint64_t freeKilobytesAtPath(const std::string& path);

} // namespace platform
