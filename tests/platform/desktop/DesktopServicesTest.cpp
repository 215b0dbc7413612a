// The smaller desktop services on the offscreen platform: screen list and capture errors,
// the status item's stand-in window, the on-screen keyboard's child process, the click sound.
#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/OnboardKeyboardViewer.h"
#include "platform/desktop/QtStatusBar.h"
#include "platform/desktop/ScreenCapture.h"
#include "platform/desktop/SystemSound.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"
#include "platform/testing/FakeDesktopWindows.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using platform::WindowHint;

namespace {

using testsupport::settle;
using testsupport::waitFor;

} // namespace

// The primary screen has to be at index 0, wherever it lies on the desktop; the other frames are
// checked only by their number.
TEST(DesktopGeometry, ScreensStartWithThePrimaryOne)
{
    const auto geometry = platform::DesktopGeometry::makeDefault();
    const std::vector<QRect> frames = geometry->screenFrames();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), QGuiApplication::primaryScreen()->geometry());
}

TEST(ScreenCapture, RequestsThatCannotBeMetAreErrors)
{
    const auto capture = platform::ScreenCapture::makeDefault();
    const int screens = static_cast<int>(QGuiApplication::screens().size());
    // Valid indexes run from 0 to screens - 1. With one screen this tries -1, 1 and 6: just
    // before, just past and well past the range.
    for (const int index : {-1, screens, screens + 5}) {
        const platform::CaptureResult result = capture->captureScreen(index);
        EXPECT_FALSE(result.ok()) << index;
        EXPECT_TRUE(result.image.isNull());
        EXPECT_NE(result.error.find("no screen"), std::string::npos) << result.error;
    }
    EXPECT_FALSE(capture->captureArea(QRect()).ok());
    // This rectangle has a size, unlike the empty one above, so it is refused for its position
    // alone.
    const QRect far(-100000, -100000, 10, 10);
    const platform::CaptureResult offDesktop = capture->captureArea(far);
    EXPECT_FALSE(offDesktop.ok());
    EXPECT_NE(offDesktop.error.find("lies on no screen"), std::string::npos) << offDesktop.error;
}

TEST(ScreenCapture, FakeAnswersThePictureOrTheFailureAndRecords)
{
    // Two screens side by side: the second begins at x = 1440, where the first ends, so capturing
    // index 1 gives a picture of 1024 x 768.
    platform::testing::FakeScreenCapture capture({QRect(0, 0, 1440, 900), QRect(1440, 0, 1024, 768)});
    const auto extended = capture.captureScreen(1);
    ASSERT_TRUE(extended.ok());
    EXPECT_EQ(extended.image.size(), QSize(1024, 768));
    EXPECT_FALSE(capture.captureScreen(2).ok());
    // Index 0 would succeed otherwise, so the error below can come only from the failure set here.
    capture.setFailure("grab refused");
    const auto failed = capture.captureScreen(0);
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.image.isNull());
    EXPECT_EQ(failed.error, "grab refused");
    // All three calls are recorded, including the one for the screen that does not exist.
    ASSERT_EQ(capture.requests().size(), 3u);
    EXPECT_EQ(capture.requests()[0].area, QRect(1440, 0, 1024, 768));
}

TEST(StatusBar, WithoutATrayTheStandInWindowOpensTheMenu)
{
    platform::testing::FakeDesktopWindows windows;
    platform::Services::Override<platform::DesktopWindows> useWindows(windows);
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";

    auto item = platform::StatusBar::makeDefault()->makeStatusItem();
    ASSERT_FALSE(item->inSystemTray());
    QWidget* stand = item->standInWindow();
    ASSERT_NE(stand, nullptr);
    EXPECT_TRUE(stand->isVisible());
    // The available area leaves out what the desktop reserves for its own bars. The window must
    // lie wholly inside it, with its corner right of and below the centre.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(stand->geometry())) << "inside the main screen";
    EXPECT_GT(stand->x(), area.center().x()) << "at the right";
    EXPECT_GT(stand->y(), area.center().y()) << "at the bottom, clear of other windows' title bars";
    EXPECT_EQ(platform::WindowStack::shared().level(*stand), platform::WindowLevel::Cursor)
        << "above the program's overlay";
    QWindow* handle = stand->windowHandle();
    ASSERT_NE(handle, nullptr);
    // The fake keeps the hints by native window, which is why the handle had to exist first.
    for (const WindowHint hint : {WindowHint::Above, WindowHint::Sticky, WindowHint::SkipTaskbar})
        EXPECT_TRUE(windows.hint(*handle, hint));

    // The test owns the menu and the item merely refers to it, which is what allows the menu to be
    // destroyed before the item further down.
    auto menu = std::make_unique<QMenu>();
    menu->addAction("Exit");
    item->setMenu(menu.get());
    // A null icon is accepted and does not keep the menu from opening.
    item->setIcon(QIcon());
    static_cast<platform::StandInStatusWindow*>(stand)->openMenu();
    // The menu may appear only after some events have run, so its visibility is waited for rather
    // than checked at once.
    EXPECT_TRUE(waitFor([&] { return menu->isVisible(); }));
    menu->hide();
    menu.reset();
    EXPECT_EQ(item->menu(), nullptr) << "a destroyed menu is forgotten";
    static_cast<platform::StandInStatusWindow*>(stand)->openMenu(); // and opening it does nothing
}

TEST(KeyboardViewer, MissingKeyboardIsAClearError)
{
    platform::OnboardKeyboardViewer keyboard("no-such-onscreen-keyboard-program");
    EXPECT_FALSE(keyboard.isAvailable());
    const auto result = keyboard.show();
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("not installed"), std::string::npos) << result.error;
    EXPECT_FALSE(keyboard.isShown());
    // Hiding a keyboard that is not shown succeeds, so a caller need not ask first.
    EXPECT_TRUE(keyboard.hide().ok());
}

TEST(KeyboardViewer, StartedKeyboardIsShownUntilHidden)
{
    testsupport::TempDir dir;
    const std::string program = dir.file("keyboard");
    // With exec the shell becomes the sleep itself, so stopping the process that was started
    // leaves no child behind. The 30 seconds limit its life in any case.
    testsupport::writeFile(program, "#!/bin/sh\nexec sleep 30\n");
    ::chmod(program.c_str(), 0755);

    platform::OnboardKeyboardViewer keyboard(program);
    EXPECT_TRUE(keyboard.isAvailable());
    ASSERT_TRUE(keyboard.show().ok());
    EXPECT_TRUE(keyboard.isShown());
    EXPECT_TRUE(keyboard.show().ok()) << "showing again starts no second keyboard";
    EXPECT_TRUE(keyboard.hide().ok());
    // Checked straight after hide(), without running events: the state has to be up to date when
    // the call returns.
    EXPECT_FALSE(keyboard.isShown());
    ASSERT_TRUE(keyboard.show().ok()) << "and it can be shown again";
    EXPECT_TRUE(keyboard.isShown());
    // Going away with the keyboard shown stops it.
}

TEST(SystemSound, ClickNeverFailsWithOrWithoutAudio)
{
    const auto sound = platform::SystemSound::makeDefault();
    const std::string_view name = sound->backendName();
    // Either backend is accepted, since it depends on the machine running the test.
    EXPECT_TRUE(name == "audio" || name == "none") << name;
    // Two clicks in a row, so the second may come while the first is still playing. Handling
    // events afterwards lets queued work run while the sound object still exists.
    sound->playClick();
    sound->playClick();
    QCoreApplication::processEvents();
}
