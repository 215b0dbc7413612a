#include "setup/app/TessivaneMain.h"

#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <filesystem>
#include <string>

namespace tessivane {

namespace {

// Ends the program by leaving the event loop, so the controller stops its threads and the
// link's before the process goes. A request made before the loop runs takes effect as soon as
// it starts; the caller returns after asking, as with every ProgramExit.
class EventLoopExit final : public platform::ProgramExit {
public:
    void exit(int status, std::string_view reason) override
    {
        // The first request ends the program; what asks again while it ends is not repeated.
        if (asked_.exchange(true))
            return;
        platform::log::info("Tessivane ends (status " + std::to_string(status) + "): " + std::string(reason));
        QMetaObject::invokeMethod(qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    }

private:
    std::atomic<bool> asked_{false};
};

} // namespace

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

    EventLoopExit loopExit;
    platform::Services::Override<platform::ProgramExit> useLoopExit(loopExit);

    int status = 0;
    {
        // The link's own starts wait for the device's replies: never on the main thread.
        EventGeneratorVQ3::setStartsOffMainThread(true);
        std::shared_ptr<QuillrayVQ3Controller> controller = QuillrayVQ3Controller::make();
        controller->awakeFromNib();
        if (started)
            started();
        status = QApplication::exec();

        // The link holds the controller as its delegates: let go of them, stop the monitor and
        // the link's threads, then the windows.
        // From here on nothing starts the link again, whatever work is still under way.
        auto& link = EventGeneratorVQ3::sharedEventGeneratorVQ3();
        link.beginLinkEnd();
        controller->stopDeviceWork();
        controller->stopMonitor();
        controller->uvcAnalysis().stop();
        link.joinGainTableUpload();
        link.setDeviceDelegate(nullptr);
        link.setInfoMessage(nullptr);
        link.endLinkThreads();
    }
    return status;
}

} // namespace tessivane
