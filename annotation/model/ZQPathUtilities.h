#pragma once
// File-system helpers of the drawing model: a free name in a folder and the free space of the
// volume that holds a path.
#include <cstdint>
#include <string>

namespace quillray {

// The first of folder/base.extension, folder/base1.extension, folder/base2.extension ... for
// which nothing exists yet. An empty extension gives names without a dot.
std::string ZQUniquePathInFolder(const std::string& folder, const std::string& baseName,
                                 const std::string& extension);

// The free space, in KiB, of the volume holding the path (its own file system's block size
// / 1024 times the blocks available to the user); 0 when it cannot be queried. 64 bits wide,
// so a volume of more than 4 TiB is not cut short.
std::uint64_t ZQFreeKilobytesAtPath(const std::string& path);

} // namespace quillray
