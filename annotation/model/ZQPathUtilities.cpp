/*
 * Builds paths in a folder and probes the disk until one is not taken; nothing is created or
 * reserved, so the caller must use the result promptly.
 */
#include "annotation/model/ZQPathUtilities.h"

#include "platform/foundation/FreeSpace.h"

#include <QFileInfo>
#include <QString>

#include <limits>

namespace quillray {

namespace {

std::string pathOf(const std::string& folder, const std::string& name, const std::string& extension)
{
    std::string path = folder;
    // An empty folder gives "/", so the name lands in the root, not the working directory.
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    if (!extension.empty())
        path += "." + extension;
    return path;
}

bool exists(const std::string& path)
{
    // A dangling link is a name that is taken too.
    const QFileInfo info(QString::fromStdString(path));
    // exists() follows a link to its target, so it alone is false for a dangling one.
    return info.exists() || info.isSymLink();
}

} // namespace

std::string ZQUniquePathInFolder(const std::string& folder, const std::string& baseName,
                                 const std::string& extension)
{
    std::string path = pathOf(folder, baseName, extension);
    // With "a.png" and "a1.png" taken, the result is "a2.png".
    for (int n = 1; exists(path) && n < std::numeric_limits<int>::max(); ++n)
        path = pathOf(folder, baseName + std::to_string(n), extension);
    return path;
}

std::uint64_t ZQFreeKilobytesAtPath(const std::string& path)
{
    return platform::freeKilobytesAtPath(path);
}

} // namespace quillray
