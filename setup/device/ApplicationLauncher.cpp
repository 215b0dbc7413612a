/*
 * Locates the installed application, checks that it can be executed, counts its processes through
 * /proc and starts it. A caller gets the path first and passes it to the other methods, which keep
 * no state between calls.
 */
#include "setup/device/ApplicationLauncher.h"

#include <QProcess>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef TESSIVANE_INSTALL_PREFIX
#define TESSIVANE_INSTALL_PREFIX "/usr/local"
#endif

namespace tessivane {

namespace fs = std::filesystem;

std::unique_ptr<ApplicationLauncher> ApplicationLauncher::makeDefault()
{
    return std::make_unique<ApplicationLauncher>();
}

std::string ApplicationLauncher::installedApplicationPath(const std::string& name) const
{
    // An empty variable counts as unset. A set one replaces the whole path, so `name` is then
    // ignored.
    if (const char* configured = std::getenv("TESSIVANE_INSTALLED_APP"); configured && *configured)
        return configured;
    return (fs::path(TESSIVANE_INSTALL_PREFIX) / "bin" / name).string();
}

bool ApplicationLauncher::isInstalled(const std::string& path) const
{
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // status() follows symbolic links, so a link to an executable file counts as installed.
    if (ec || !fs::is_regular_file(status))
        return false;
    return (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec))
           != fs::perms::none;
}

int ApplicationLauncher::runningInstances(const std::string& path) const
{
    std::error_code ec;
    // Both sides are resolved the same way, so a path that leads through a symbolic link still
    // equals the process's real executable.
    const fs::path wanted = fs::weakly_canonical(path, ec);
    if (ec)
        return 0;
    int count = 0;
    // The process table: every numeric folder of /proc with an "exe" link we may read.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(it->path() / "exe", linkError);
        // A process may end between the listing and this read, or belong to another user; it is
        // skipped and the count goes on.
        if (linkError)
            continue;
        std::error_code canonicalError;
        const fs::path resolved = fs::weakly_canonical(exe, canonicalError);
        if (!canonicalError && resolved == wanted)
            ++count;
    }
    return count;
}

bool ApplicationLauncher::launchDetached(const std::string& path)
{
    // The path goes in as the program with an empty argument list, so spaces in it do not split
    // it.
    return QProcess::startDetached(QString::fromStdString(path), {});
}

} // namespace tessivane
