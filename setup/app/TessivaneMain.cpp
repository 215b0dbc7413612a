#include "setup/app/TessivaneMain.h"

#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/QuitSignals.h"
#include "platform/foundation/Services.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <filesystem>
#include <string>

namespace tessivane {

namespace {

// Ends the program by leaving the event loop, so the controller stops its threads and the
// link's before the process goes. A request made before the loop runs takes effect as soon as
// it starts; the caller returns after asking, as with every ProgramExit. The end itself
// begins with the request (`endBegins`, on the asking thread): from then on nothing new is
// sent to the device and the workers stop, so the program is gone soon after.
class EventLoopExit final : public platform::ProgramExit {
public:
    void exit(int status, std::string_view reason) override
    {
        // The first request ends the program; what asks again while it ends is not repeated.
        if (asked_.exchange(true))
            return;
        platform::log::info("Tessivane ends (status " + std::to_string(status) + "): " + std::string(reason));
        {
            std::lock_guard lock(mutex_);
            if (endBegins_)
                endBegins_();
        }
        QMetaObject::invokeMethod(qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    }

    void setEndBegins(std::function<void()> endBegins)
    {
        std::lock_guard lock(mutex_);
        endBegins_ = std::move(endBegins);
    }

private:
    std::atomic<bool> asked_{false};
    std::mutex mutex_;
    std::function<void()> endBegins_;
};

// A thread of the last run was left running past its bound.
std::atomic<bool> threadsLeft{false};

} // namespace

bool threadsLeftRunning() { return threadsLeft.load(); }

int runTessivane(int argc, char** argv, const std::function<void()>& started)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tessivane");
    // The program lives in its status menu: closing a panel or a message ends nothing.
    QApplication::setQuitOnLastWindowClosed(false);

    // A copy of the program without its resources has no edition to set up: said as such.
    const std::string resources = platform::Services::get<platform::Bundle>().resourcePath();
    std::error_code error;
    if (!std::filesystem::is_directory(resources, error)) {
        platform::log::error("Tessivane ends (status 1): its resource folder " + resources + " is missing.");
        return 1;
    }
    // Nor has a folder without the edition list (empty, or another program's).
    if (!EditionConfig::hasList(EditionConfig::kVqList)) {
        platform::log::error("Tessivane ends (status 1): its resource folder " + resources + " has no "
                             + EditionConfig::kFolder + "/" + EditionConfig::kVqList + ".");
        return 1;
    }

    EventLoopExit loopExit;
    platform::Services::Override<platform::ProgramExit> useLoopExit(loopExit);
    // SIGTERM and SIGINT end the program as its Exit does.
    platform::QuitSignals quitSignals([](int signal) {
        platform::exitProgram(0, std::string("the signal ") + platform::QuitSignals::name(signal) + " asks it to quit.");
    });

    int status = 0;
    {
        // The link's own starts wait for the device's replies: never on the main thread.
        EventGeneratorVQ3::setStartsOffMainThread(true);
        std::shared_ptr<QuillrayVQ3Controller> controller = QuillrayVQ3Controller::make();
        {
            std::weak_ptr<QuillrayVQ3Controller> weak = controller;
            loopExit.setEndBegins([weak] {
                if (auto c = weak.lock())
                    c->beginProgramEnd();
            });
        }
        controller->awakeFromNib();
        if (started)
            started();
        status = QApplication::exec();
        loopExit.setEndBegins(nullptr);

        // The controller's threads end first, then the link lets go of it as its delegates and
        // stops its own threads. From here on nothing starts the link again, whatever work is
        // still under way.
        const auto start = std::chrono::steady_clock::now();
        auto& link = EventGeneratorVQ3::sharedEventGeneratorVQ3();
        const bool allEnded = controller->endProgram();
        link.setDeviceDelegate(nullptr);
        link.setInfoMessage(nullptr);
        link.endLinkThreads();
        // Nothing else talks to the device now (the points thread's save was the last).
        controller->restoreNormalModeAtEnd();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (took >= std::chrono::milliseconds(500))
            platform::log::info("The program's end took " + std::to_string(took.count()) + " ms.");
        if (!allEnded) {
            // A thread left to end on its own may still reach the controller: it stays.
            platform::log::error("A thread of the program did not end in time: the controller is kept until the "
                                 "process ends.");
            static auto* kept = new std::shared_ptr<QuillrayVQ3Controller>();   // never freed
            *kept = controller;
            threadsLeft.store(true);
        }
    }
    return status;
}

} // namespace tessivane
