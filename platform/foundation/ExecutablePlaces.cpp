/*
 * Resolves the /proc/self/exe link to find the program's folder and builds two candidate paths
 * from it, the sibling file first. A failed read gives no candidates instead of paths starting at
 * the root.
 */
#include "platform/foundation/ExecutablePlaces.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string executableFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

std::vector<std::string> placesBesideTheExecutable(const std::string& fileName, const std::string& installedPath)
{
    const std::string folder = executableFolder();
    if (folder.empty())
        return {};
    return {folder + "/" + fileName, folder + "/" + installedPath};
}

} // namespace platform
