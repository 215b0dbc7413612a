/*
 * Detects work on the Qt application's thread and either logs it once per kind or treats each case
 * as an error. One process-wide Rule, guarded by its mutex, holds the mode, the reporter and the
 * kinds already logged. A separate atomic count of suspensions makes the check see no interface
 * thread while it is above zero.
 */
#include "platform/foundation/InterfaceThread.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

namespace platform {

namespace {

struct Rule {
    std::mutex mutex;
    bool failing = false;
    std::function<void(const std::string&)> reporter;
    std::set<std::string, std::less<>> logged;
};

Rule& rule()
{
    static Rule r;
    return r;
}

std::atomic<int> suspensions{0};

} // namespace

bool onInterfaceThread()
{
    if (suspensions.load() > 0)
        return false;
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void failInterfaceThreadWork(std::function<void(const std::string&)> reporter)
{
    std::lock_guard lock(rule().mutex);
    rule().failing = true;
    rule().reporter = std::move(reporter);
}

void logInterfaceThreadWork()
{
    std::lock_guard lock(rule().mutex);
    rule().failing = false;
    rule().reporter = nullptr;
    rule().logged.clear();
}

bool interfaceThreadWorkFails()
{
    std::lock_guard lock(rule().mutex);
    return rule().failing;
}

bool refuseInterfaceThread(std::string_view kind, std::string_view detail, const char* file, int line)
{
    if (!onInterfaceThread())
        return false;
    std::string text = std::string(kind) + " ran on the interface thread: " + std::string(detail) + ".";
    // Mode and reporter are copied out and the lock is released before anything is logged or
    // reported, so a reporter may itself call the functions of this file without deadlocking.
    std::function<void(const std::string&)> reporter;
    bool failing = false;
    {
        std::lock_guard lock(rule().mutex);
        failing = rule().failing;
        reporter = rule().reporter;
        // emplace() fails for a kind already in the set: a second "A device command" still answers
        // true but logs nothing, even with another detail.
        if (!failing && !rule().logged.emplace(kind).second)
            return true;   // said once already
    }
    log::error(text);
    if (failing) {
        if (!reporter)
            throwProgrammingError(std::move(text), file, line);
        reporter(text);
    }
    return true;
}

InterfaceThreadCheckSuspension::InterfaceThreadCheckSuspension() { ++suspensions; }
InterfaceThreadCheckSuspension::~InterfaceThreadCheckSuspension() { --suspensions; }

} // namespace platform
