/*
 * Runs functions on the Qt application's thread by queueing them in its event loop. post() returns
 * at once and whatever its call throws ends in the log; postAndWait() blocks until the call has
 * run and rethrows its exception to the caller. The application object is fetched anew for each
 * operation, so its end is noticed and later calls are dropped.
 */
#include "platform/foundation/MainThread.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <string>

namespace platform {

namespace detail {

// Lets no exception out, since one must not pass through Qt's event loop. ProgrammingError is
// caught first so that its source position reaches the log.
void runPostedCall(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ProgrammingError& e) {
        log::error("main-thread call: " + e.message() + " in " + e.sourceFile() + ":" +
                   std::to_string(e.line()));
    } catch (const std::exception& e) {
        log::error(std::string("main-thread call failed: ") + e.what());
    } catch (...) {
        log::error("main-thread call failed with an unknown exception");
    }
}

} // namespace detail

namespace {

// Main-thread calls through the Qt application object's event queue.
class QtMainThread final : public MainThread {
public:
    explicit QtMainThread(QCoreApplication* (*application)()) : application_(application) {}

    bool isMainThread() const override
    {
        const auto* app = application_();
        return app && QThread::currentThread() == app->thread();
    }

    void post(std::function<void()> call) override
    {
        if (!call)
            return;
        auto* app = application("post");
        if (!app)
            return;
        // Queued even when the caller is on the main thread, so the call never runs inside post().
        QMetaObject::invokeMethod(
            app, [call = std::move(call)] { detail::runPostedCall(call); },
            Qt::QueuedConnection);
    }

    void postAndWait(std::function<void()> call) override
    {
        if (!call)
            return;
        // Waiting here for the main thread's own event loop would deadlock, so the call runs
        // directly and its exceptions reach the caller unaided.
        if (isMainThread()) {
            call();
            return;
        }
        auto* app = application("postAndWait");
        if (!app)
            return;
        // The lambda may use call and failure by reference because the blocking connection holds
        // this frame until it has finished. The exception crosses back to the waiting thread in
        // failure.
        std::exception_ptr failure;
        QMetaObject::invokeMethod(
            app,
            [&call, &failure] {
                try {
                    call();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    // The application object, or null once it is gone: the program is ending and no main
    // thread will run the call, so it is dropped (said once) rather than thrown at a thread
    // that is winding down.
    QCoreApplication* application(const char* operation)
    {
        auto* app = application_();
        // exchange() shows false to a single caller, so the message appears once even when several
        // threads post at the same moment.
        if (!app && !droppedSaid_.exchange(true))
            log::info(std::string("MainThread::") + operation +
                      ": the application has ended; calls posted from now on are dropped");
        return app;
    }

    QCoreApplication* (*application_)();
    std::atomic<bool> droppedSaid_{false};
};

} // namespace

std::unique_ptr<MainThread> MainThread::makeDefault()
{
    return detail::makeQtMainThread(&QCoreApplication::instance);
}

std::unique_ptr<MainThread> detail::makeQtMainThread(QCoreApplication* (*application)())
{
    return std::make_unique<QtMainThread>(application);
}

bool isMainThread()
{
    return Services::get<MainThread>().isMainThread();
}

void postToMainThread(std::function<void()> call)
{
    Services::get<MainThread>().post(std::move(call));
}

void postToMainThreadAndWait(std::function<void()> call)
{
    Services::get<MainThread>().postAndWait(std::move(call));
}

} // namespace platform
