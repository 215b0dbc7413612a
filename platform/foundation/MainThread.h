#pragma once
// Running work on the main thread (the thread of the Qt application object).
//
// post() queues the call and returns at once. postAndWait() runs the call on the main thread
// and returns after it; called on the main thread it runs the call inline. An exception from
// a postAndWait call reaches the waiting caller; one from a posted call is logged on the main
// thread and never crosses the event loop. A posted call must own (shared_ptr or weak_ptr)
// whatever it touches. Once the application object is gone the program is ending: a call
// posted then (by a thread that is still winding down) is dropped, and the log says so once.
#include <functional>
#include <memory>

class QCoreApplication;

namespace platform {

class MainThread {
public:
    virtual ~MainThread() = default;

    static std::unique_ptr<MainThread> makeDefault();

    virtual bool isMainThread() const = 0;
    virtual void post(std::function<void()> call) = 0;
    virtual void postAndWait(std::function<void()> call) = 0;
};

// Shorthands for Services::get<MainThread>().
bool isMainThread();
void postToMainThread(std::function<void()> call);
void postToMainThreadAndWait(std::function<void()> call);

namespace detail {
// Runs a posted call at the main-thread boundary: logs a ProgrammingError or another
// exception instead of letting it escape.
void runPostedCall(const std::function<void()>& call);
// The Qt backend over the given way to find the application object (makeDefault passes
// QCoreApplication::instance).
std::unique_ptr<MainThread> makeQtMainThread(QCoreApplication* (*application)());
} // namespace detail

} // namespace platform
