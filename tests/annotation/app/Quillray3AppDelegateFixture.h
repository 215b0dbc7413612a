#pragma once
// A fixture that builds the annotation program's application delegate over test backends of
// every platform service it reaches and runs its start-up as the program does (the
// constructor, awakeFromNib, applicationDidFinishLaunching), then delivers what the start-up
// posted to the main thread (the follower's first pass, distributed notifications).
//
// Screens and mouse are set before the start-up by overriding beforeStartUp(); the default is
// one 1440 x 900 screen with the mouse in its middle. The program's resources (pictures,
// string tables) come from the source tree; user defaults live in a temporary folder.
//
//     class TwoScreens : public Quillray3AppDelegateFixture {
//         void beforeStartUp() override { geometry.setScreenFrames({mainFrame, extendedFrame}); }
//     };
#include "annotation/app/Quillray3AppDelegate.h"
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/ScreenFollower.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocument.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/KeyboardViewer.h"
#include "platform/desktop/LoginItems.h"
#include "platform/desktop/ScreenCapture.h"
#include "platform/desktop/StatusBar.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DistributedNotificationCenter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/EventPoster.h"
#include "platform/testing/FakeAlert.h"
#include "platform/testing/FakeDesktopGeometry.h"
#include "platform/testing/FakeDesktopWindows.h"
#include "platform/testing/FakeFilePanels.h"
#include "platform/testing/FakeGlobalShortcuts.h"
#include "platform/testing/FakeImageFileWriter.h"
#include "platform/testing/FakeKeyboardViewer.h"
#include "platform/testing/FakeLoginItems.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakePrinter.h"
#include "platform/testing/FakeScreenCapture.h"
#include "platform/testing/FakeStatusBar.h"
#include "platform/testing/QueuedMainThread.h"
#include "platform/testing/RecordingEventPoster.h"
#include "platform/testing/TestingBackends.h"
#include "platform/testing/UserDefaultsTesting.h"
#include "platform/testing/VirtualClock.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace apptest {

class Quillray3AppDelegateFixture : public ::testing::Test {
protected:
    using Delegate = quillray::Quillray3AppDelegate;

    static inline const QRect mainFrame{0, 0, 1440, 900};
    static inline const QRect extendedFrame{1440, 0, 1024, 768};

    // ---- Test backends (declared before the overrides that install them) ---------------
    platform::testing::CapturingLogSink log;
    platform::testing::TempUserDefaults defaults{"Quillray3"};
    platform::NotificationCenter notifications;
    platform::testing::QueuedMainThread mainThread;
    platform::LocalDistributedNotificationCenter distributed;
    platform::testing::VirtualClock clock{std::chrono::seconds(1000)};
    platform::testing::FakeDesktopWindows desktopWindows;
    platform::testing::FakeDesktopGeometry geometry{{mainFrame}, QPoint(700, 450)};
    platform::testing::FakeStatusBar statusBar;
    platform::testing::FakeScreenCapture screenCapture{{mainFrame, extendedFrame}};
    platform::testing::FakeLoginItems loginItems;
    platform::testing::FakeKeyboardViewer keyboardViewer;
    platform::testing::RecordingEventPoster eventPoster;
    platform::testing::RecordingProgramExit programExit;
    // Panels, alerts, pasteboard, printer and picture files: no real dialog ever opens.
    platform::testing::FakeAlert fakeAlert;
    platform::testing::FakeFilePanels fakeFilePanels;
    platform::testing::FakePasteboard fakePasteboard;
    platform::testing::FakePrinter fakePrinter;
    platform::testing::FakeImageFileWriter fakeImageFileWriter;
    platform::testing::FakeGlobalShortcuts shortcuts;
    QTemporaryDir dataFolder;
    platform::Bundle bundle{PROJECT_SOURCE_ROOT "/annotation/resources",
                            dataFolder.path().toStdString()};

    platform::Services::Override<platform::LogSink> useLog{log};
    platform::Services::Override<platform::UserDefaults> useDefaults{defaults};
    platform::Services::Override<platform::NotificationCenter> useNotifications{notifications};
    platform::Services::Override<platform::MainThread> useMainThread{mainThread};
    platform::Services::Override<platform::DistributedNotificationCenter> useDistributed{distributed};
    platform::Services::Override<platform::Clock> useClock{clock};
    platform::Services::Override<platform::Sleeper> useSleeper{clock};
    platform::Services::Override<platform::DesktopWindows> useDesktopWindows{desktopWindows};
    platform::Services::Override<platform::DesktopGeometry> useGeometry{geometry};
    platform::Services::Override<platform::StatusBar> useStatusBar{statusBar};
    platform::Services::Override<platform::ScreenCapture> useScreenCapture{screenCapture};
    platform::Services::Override<platform::LoginItems> useLoginItems{loginItems};
    platform::Services::Override<platform::KeyboardViewer> useKeyboardViewer{keyboardViewer};
    platform::Services::Override<platform::EventPoster> useEventPoster{eventPoster};
    platform::Services::Override<platform::ProgramExit> useProgramExit{programExit};
    platform::Services::Override<platform::Bundle> useBundle{bundle};
    platform::Services::Override<platform::Alert> useFakeAlert{fakeAlert};
    platform::Services::Override<platform::FilePanels> useFakeFilePanels{fakeFilePanels};
    platform::Services::Override<platform::Pasteboard> useFakePasteboard{fakePasteboard};
    platform::Services::Override<platform::Printer> useFakePrinter{fakePrinter};
    platform::Services::Override<platform::ImageFileWriter> useFakeImageFileWriter{fakeImageFileWriter};
    platform::Services::Override<platform::GlobalShortcuts> useShortcuts{shortcuts};

    // The delegate under test (made by startUp; destroyed before every backend above).
    std::unique_ptr<Delegate> delegate;

    // Runs before the start-up: set screens, mouse, stored defaults, compositor here.
    virtual void beforeStartUp() {}
    // Whether SetUp runs the start-up (a test that wants to step through it says no).
    virtual bool startsUpInSetUp() const { return true; }

    void SetUp() override
    {
        beforeStartUp();
        if (startsUpInSetUp())
            startUp();
    }

    void TearDown() override
    {
        delegate.reset();
        // Calls posted for the delegate find nothing to act on any more.
        mainThread.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The start-up as the program's entry runs it.
    void startUp()
    {
        delegate = std::make_unique<Delegate>();
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
        runMainThread();
    }

    // Runs what was posted to the main thread (notifications, the follower's first pass).
    std::size_t runMainThread() { return mainThread.runPending(); }

    // Moves virtual time on (the region-notification debounce reads the clock).
    void advance(std::chrono::microseconds duration) { clock.advance(duration); }

    // One pass of the screen follower now, as its timer would run it.
    void runFollowerPass() { delegate->screenFollower()->pass(); }

    // Writes an integer default as the tool bars do.
    void setDefault(const std::string& key, std::int64_t value)
    {
        defaults.set(key, platform::PropertyList(value));
    }
    void setDefault(const std::string& key, double value)
    {
        defaults.set(key, platform::PropertyList(value));
    }

    // The status menu's item texts in order; a separator is "-".
    QStringList menuTitles() const
    {
        QStringList titles;
        if (QMenu* menu = delegate->statusMenu())
            for (QAction* action : menu->actions())
                titles << (action->isSeparator() ? QString("-") : action->text());
        return titles;
    }

    quillray::ZQCanvasEditor& editor() const { return *delegate->canvasEditor; }
    quillray::OverlayWindow& overlay() const { return *delegate->window; }
    quillray::ZQDocument& document() const { return *delegate->document; }
    std::size_t pageCount() const { return delegate->document->canvases().size(); }
    // Whether the overlay lets mouse events through now.
    bool clickThrough() const { return delegate->window->ignoresMouseEvents(); }
};

} // namespace apptest
