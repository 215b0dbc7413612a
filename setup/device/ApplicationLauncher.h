#pragma once
// Finding and starting the installed setup application, for the relaunch after a removal.
//
// The installed application is an executable path. It "runs" when a process's executable
// resolves to that path. Reached as platform::Services::get<ApplicationLauncher>(); tests
// install a recording fake.
#include <memory>
#include <string>

namespace tessivane {

class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;
    static std::unique_ptr<ApplicationLauncher> makeDefault();

    // Where the installed application named `name` lives: $TESSIVANE_INSTALLED_APP when set,
    // else <install prefix>/bin/<name>.
    virtual std::string installedApplicationPath(const std::string& name) const;
    // The path is a regular executable file.
    virtual bool isInstalled(const std::string& path) const;
    // Processes whose executable resolves to the path (this one included).
    virtual int runningInstances(const std::string& path) const;
    // Starts the executable detached from this process; false when it could not be started.
    virtual bool launchDetached(const std::string& path);
};

} // namespace tessivane
