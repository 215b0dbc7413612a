/*
 * Keeps one process-wide runner behind a mutex and passes work to it.
 */
#include "setup/calibration/DeviceWork.h"

#include <mutex>

namespace tessivane::calib {

namespace {
std::mutex runnerMutex;
DeviceWorkRunner installedRunner;
} // namespace

void setDeviceWorkRunner(DeviceWorkRunner runner)
{
    std::lock_guard lock(runnerMutex);
    installedRunner = std::move(runner);
}

void runDeviceWork(std::function<void()> work)
{
    // Called from a copy outside the lock, so work that comes back here does not deadlock.
    DeviceWorkRunner runner;
    {
        std::lock_guard lock(runnerMutex);
        runner = installedRunner;
    }
    if (runner)
        runner(std::move(work));
    else
        work();
}

} // namespace tessivane::calib
