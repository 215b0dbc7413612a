#include "platform/foundation/MainThread.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <string>

namespace platform {

namespace detail {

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
    bool isMainThread() const override
    {
        const auto* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    void post(std::function<void()> call) override
    {
        if (!call)
            return;
        auto* app = application("post");
        QMetaObject::invokeMethod(
            app, [call = std::move(call)] { detail::runPostedCall(call); },
            Qt::QueuedConnection);
    }

    void postAndWait(std::function<void()> call) override
    {
        if (!call)
            return;
        if (isMainThread()) {
            call();
            return;
        }
        auto* app = application("postAndWait");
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
    static QCoreApplication* application(const char* operation)
    {
        auto* app = QCoreApplication::instance();
        PLATFORM_ASSERT(app, std::string("MainThread::") + operation +
                                 " needs the application object");
        return app;
    }
};

} // namespace

std::unique_ptr<MainThread> MainThread::makeDefault()
{
    return std::make_unique<QtMainThread>();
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
