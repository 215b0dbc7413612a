// Window hints are kept per window and applied again after every show, without touching the
// window's Qt flags (which would hide and re-create it).
#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/QtDesktopWindows.h"
#include "platform/testing/FakeDesktopWindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using platform::WindowHint;
using platform::testing::FakeDesktopWindows;

namespace {

using testsupport::settle;
using testsupport::waitFor;

} // namespace

TEST(WindowHints, HintGivenBeforeShowIsAppliedOnceTheWindowIsExposed)
{
    FakeDesktopWindows windows;
    QWindow window;
    window.resize(100, 80);
    windows.setHint(window, WindowHint::ClickThrough, true);
    windows.setHint(window, WindowHint::Above, true);
    // Before the window is shown the backend only remembers the hints: hint() already reports
    // them, while nothing has been applied.
    EXPECT_TRUE(windows.applied().empty());
    EXPECT_TRUE(windows.hint(window, WindowHint::ClickThrough));
    EXPECT_FALSE(windows.hint(window, WindowHint::Sticky));

    window.show();
    // Exposure arrives through the event loop, so the test has to wait for it. Each hint must then
    // have been applied exactly once.
    ASSERT_TRUE(waitFor([&] { return !windows.applied().empty(); }));
    EXPECT_EQ(windows.appliedValues(window, WindowHint::ClickThrough), std::vector<bool>{true});
    EXPECT_EQ(windows.appliedValues(window, WindowHint::Above), std::vector<bool>{true});
    EXPECT_TRUE(windows.appliedValues(window, WindowHint::Sticky).empty()) << "a hint never set is left alone";
}

TEST(WindowHints, EveryShowReappliesTheLastValues)
{
    FakeDesktopWindows windows;
    QWindow window;
    window.resize(100, 80);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isExposed(); }));

    windows.setHint(window, WindowHint::ClickThrough, true); // shown: applied at once
    windows.setHint(window, WindowHint::ClickThrough, false);
    windows.setHint(window, WindowHint::ClickThrough, true);
    // On an exposed window each call is applied as it comes, in order, with no merging of values.
    EXPECT_EQ(windows.appliedValues(window, WindowHint::ClickThrough), (std::vector<bool>{true, false, true}));

    for (int round = 0; round < 2; ++round) {
        // Cleared before hiding, so that anything applied by the hide itself would show up in the
        // check below.
        windows.clear();
        window.hide();
        QCoreApplication::processEvents();
        EXPECT_TRUE(windows.applied().empty()) << "nothing is applied to a hidden window";
        window.show();
        ASSERT_TRUE(waitFor([&] { return !windows.applied().empty(); })) << "round " << round;
        // Only the last value comes back, once: the earlier true, false, true is not replayed. The
        // second round shows that this holds for later shows too.
        EXPECT_EQ(windows.appliedValues(window, WindowHint::ClickThrough), std::vector<bool>{true});
    }
}

// The early window dies before the backend and the late one outlives it, so each side has to cope
// with the other having gone first.
TEST(WindowHints, WindowAndBackendMayGoAwayInEitherOrder)
{
    auto windows = std::make_unique<FakeDesktopWindows>();
    auto early = std::make_unique<QWindow>();
    QWindow late;
    windows->setHint(*early, WindowHint::Sticky, true);
    windows->setHint(late, WindowHint::Sticky, true);
    early.reset();
    windows.reset();
    // The backend's watcher is gone with it: showing the window must not reach it.
    late.resize(40, 40);
    late.show();
    EXPECT_TRUE(waitFor([&] { return late.isExposed(); }));
}

TEST(WindowHints, QtBackendTogglesClickThroughOnTheShownWindowWithoutRecreatingIt)
{
    platform::QtDesktopWindows windows;
    QWidget widget;
    widget.resize(120, 90);
    widget.show();
    // A widget has no window handle until its native window is created, so the handle is tested
    // before it is used.
    ASSERT_TRUE(waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }));
    QWindow* handle = widget.windowHandle();
    // Changing a widget's flags the usual way can hide it and give it a new native window. The
    // same handle and id after each toggle show that the flag was changed on the live QWindow.
    const WId id = handle->winId();

    for (const bool on : {true, false, true}) {
        windows.setHint(*handle, WindowHint::ClickThrough, on);
        EXPECT_EQ(handle->flags().testFlag(Qt::WindowTransparentForInput), on);
        EXPECT_TRUE(widget.isVisible());
        EXPECT_EQ(widget.windowHandle(), handle);
        EXPECT_EQ(handle->winId(), id);
    }
    // An optional without a value means that this backend cannot tell, which is different from
    // answering false.
    EXPECT_FALSE(windows.compositingManagerRunning().has_value());
}
