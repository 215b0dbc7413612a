#pragma once
// What the controller tests share: the edition lists of a small build (three editions, this
// one edition 1 with product id 1280, a newer model), the desktop and status-bar fakes, a
// queued main thread, and a controller made from them.
#include "setup/app/ControllerState.h"
#include "setup/app/QuillrayVQ3Controller.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/StatusBar.h"
#include "platform/foundation/MainThread.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/testing/FakeDesktopGeometry.h"
#include "platform/testing/FakeDesktopWindows.h"
#include "platform/testing/FakeStatusBar.h"
#include "platform/testing/QueuedMainThread.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessivane::testing {

// The signature of a command the device received: group, rw or register code, sub-command.
inline std::vector<std::vector<int>> signatures(const std::vector<platform::HidReport>& writes)
{
    std::vector<std::vector<int>> out;
    for (const auto& w : writes)
        out.push_back({w[0], w[1], w[2]});
    return out;
}

// Whether the button shows the shipped picture of that name (its pixels, not only its size).
inline bool showsPicture(const QAbstractButton& button, const std::string& name)
{
    const QImage expected(QString::fromStdString(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/" + name + ".png"));
    const QList<QSize> sizes = button.icon().availableSizes(QIcon::Disabled);
    if (expected.isNull() || sizes.isEmpty())
        return false;
    return button.icon().pixmap(sizes.first(), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A data entry holding the UTF-8 text of the given code units (each below 0x80).
platform::PropertyList textTable(std::initializer_list<int> units);

// The lists of the test build. Edition 1: product id 1280 (newer with PIDrange 1296), FPGA main
// version 3, hardware variant 1, nine targets; editions 0 and 2 are there to be indexed past.
platform::PropertyList testVq();
platform::PropertyList testSystemSetting();
platform::PropertyList testPanelLayout();

// Sleeps of the test's own thread pass at once on the virtual time of the link tests; every
// other thread (the monitor, the link's threads) pauses briefly in real time instead, so that
// a background loop neither spins nor moves the test's time.
class TestThreadSleeper final : public platform::Sleeper {
public:
    explicit TestThreadSleeper(AutoClock& clock) : clock_(clock), testThread_(std::this_thread::get_id()) {}
    void sleepFor(std::chrono::microseconds d) override
    {
        // The controller's device thread runs the read-outs the tests look at: virtual too.
        if (std::this_thread::get_id() == testThread_ || QuillrayVQ3Controller::onDeviceThread())
            clock_.sleepFor(d);
        else if (d.count() > 0)
            std::this_thread::sleep_for(std::min<std::chrono::microseconds>(d, std::chrono::milliseconds(2)));
    }

private:
    AutoClock& clock_;
    std::thread::id testThread_;
};

class ControllerEnvironment : public LinkEnvironment {
protected:
    ControllerEnvironment();
    ~ControllerEnvironment() override;
    // The controller's monitor and delegates go before the base discards the link they use.
    void TearDown() override;

    // Writes the lists into the bundle (tests change them first).
    void writeLists();
    // The controller, made once (the class initialiser runs with it).
    QuillrayVQ3Controller& controller();
    std::shared_ptr<QuillrayVQ3Controller> controllerPointer();
    // Every debug line "<operation>: not built yet" logged so far, counted.
    int pendingCalls(const std::string& operation) const;
    // How often the line was logged so far.
    int loggedLines(const std::string& text) const;
    // Stops the monitor and unregisters the controller from the link.
    void shutDown();
    // Runs the controller's device thread and the main thread's queue until both are idle:
    // no work queued or running on the device thread and no main-thread hop pending.
    void settle();
    // Device-side work (what the program only runs on the device thread) run there, then
    // settled; answers once it and what it handed back have run.
    void onWorker(std::function<void()> work);
    // The shared link, made off the interface thread as the program makes it (the attached
    // device's start waits for its replies).
    EventGeneratorVQ3& link();
    // The device plugged in again; the link's start and the set-up that follows it run off the
    // interface thread (the program's start thread), then settle.
    void replug(SimulatedVQ3Device& device);
    // The device's read-out, run on the device thread as start-up and arrival run it.
    int readOut();
    // One pass of the monitor over a kit that did not answer, off the interface thread.
    void monitorPass(EventGeneratorVQ3& l);
    // A user's click: the control is clicked, then the device worker's work and what it hands
    // back to the interface thread run until both are idle.
    void clickAndSettle(QAbstractButton& control);
    // How often the controller's device thread waited d.
    int waitsOfDeviceThread(std::chrono::microseconds d);

    platform::PropertyList vq = testVq();
    platform::PropertyList systemSetting = testSystemSetting();
    platform::PropertyList panelLayout = testPanelLayout();
    platform::testing::FakeDesktopGeometry desktop{{QRect(0, 0, 1920, 1080)}};
    platform::testing::FakeStatusBar statusBar;
    platform::testing::FakeDesktopWindows desktopWindows;
    platform::testing::QueuedMainThread mainThread;
    TestThreadSleeper sleeper{clock};

private:
    platform::Services::Override<platform::Sleeper> useSleeper_;
    platform::Services::Override<platform::DesktopGeometry> useDesktop_;
    platform::Services::Override<platform::StatusBar> useStatusBar_;
    platform::Services::Override<platform::DesktopWindows> useDesktopWindows_;
    platform::Services::Override<platform::MainThread> useMainThread_;
    std::shared_ptr<QuillrayVQ3Controller> controller_;
};

} // namespace tessivane::testing
