// The stacking helper: levels first, then the order in which windows were ordered front; the
// restack raises from the bottom up and gives windows above the normal level the "above" state.
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"
#include "platform/testing/FakeDesktopWindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using platform::WindowHint;
using platform::WindowLevel;
using platform::WindowStack;
using platform::testing::FakeDesktopWindows;

namespace {

// The fixture installs a fake window backend that records raises and hints. The member order
// matters: members are destroyed in reverse, so the stack goes first, then the override, and the
// fake last. Windows made inside a test body are destroyed before all three.
class WindowStackTest : public ::testing::Test {
protected:
    FakeDesktopWindows windows;
    platform::Services::Override<platform::DesktopWindows> useWindows{windows};
    WindowStack stack;

    // The widget comes back hidden, without a parent and owned by the test. It gets its window
    // handle only once it is shown.
    std::unique_ptr<QWidget> makeWindow()
    {
        auto widget = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        widget->resize(50, 50);
        return widget;
    }
    // Keeps the given order, so a list from bottom to top can be compared with the raises. Call it
    // only after the widgets were ordered front: before that their handles are null and the
    // comparison would say nothing.
    std::vector<const QWindow*> handles(const std::vector<QWidget*>& widgets)
    {
        std::vector<const QWindow*> out;
        for (QWidget* w : widgets)
            out.push_back(w->windowHandle());
        return out;
    }
};

} // namespace

TEST_F(WindowStackTest, HigherLevelsStayAboveWhateverTheOrderFrontOrder)
{
    auto overlay = makeWindow();
    auto panel = makeWindow();
    auto alert = makeWindow();
    auto ordinary = makeWindow();
    stack.setLevel(*overlay, WindowLevel::ScreenSaver);
    stack.setLevel(*panel, WindowLevel::Cursor);
    stack.setLevel(*alert, WindowLevel::Maximum);

    stack.orderFront(*panel);
    stack.orderFront(*alert);
    stack.orderFront(*overlay);
    stack.orderFront(*ordinary);
    EXPECT_TRUE(overlay->isVisible());
    // From bottom to top: normal, ScreenSaver, Maximum, Cursor. The ordinary window was never
    // given a level, so it counts as normal and stays at the bottom although it was ordered front
    // last.
    EXPECT_EQ(stack.stackingOrder(), (std::vector<QWidget*>{ordinary.get(), overlay.get(), alert.get(), panel.get()}));

    // Drops the raises recorded so far, so that only those of the explicit restack are compared.
    windows.clear();
    stack.restack();
    // A raised window goes over the ones raised before it, so raising in stacking order leaves the
    // last of the list on top.
    EXPECT_EQ(windows.raised(), handles(stack.stackingOrder())) << "raised from the bottom up";
    EXPECT_TRUE(windows.hint(*overlay->windowHandle(), WindowHint::Above));
    EXPECT_TRUE(windows.hint(*panel->windowHandle(), WindowHint::Above));
    EXPECT_FALSE(windows.hint(*ordinary->windowHandle(), WindowHint::Above));
}

TEST_F(WindowStackTest, WithinALevelTheLastOrderedFrontIsOnTop)
{
    auto first = makeWindow();
    auto second = makeWindow();
    stack.setLevel(*first, WindowLevel::Cursor);
    stack.setLevel(*second, WindowLevel::Cursor);
    stack.orderFront(*first);
    stack.orderFront(*second);
    EXPECT_EQ(stack.stackingOrder().back(), second.get());
    // Ordering front a window that is already shown moves it to the top of its level.
    stack.orderFront(*first);
    EXPECT_EQ(stack.stackingOrder().back(), first.get());
}

TEST_F(WindowStackTest, DroppingTheOverlayToNormalPutsItUnderADialogAndBack)
{
    auto overlay = makeWindow();
    auto dialog = makeWindow();
    stack.setLevel(*overlay, WindowLevel::ScreenSaver);
    stack.orderFront(*overlay);
    stack.setLevel(*dialog, WindowLevel::Maximum);
    stack.orderFront(*dialog);

    // The new level takes effect on a shown window at once: the Above hint is withdrawn and the
    // order changes without another orderFront.
    stack.setLevel(*overlay, WindowLevel::Normal);
    EXPECT_EQ(stack.level(*overlay), WindowLevel::Normal);
    EXPECT_FALSE(windows.hint(*overlay->windowHandle(), WindowHint::Above));
    // The front of the list is the bottom of the stack, so the overlay now lies under the dialog.
    EXPECT_EQ(stack.stackingOrder().front(), overlay.get());

    stack.orderOut(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(stack.level(*dialog), WindowLevel::Maximum) << "a hidden window keeps its level";
    stack.setLevel(*overlay, WindowLevel::ScreenSaver);
    EXPECT_TRUE(windows.hint(*overlay->windowHandle(), WindowHint::Above));
    // A window that was ordered out is no longer part of the order, even though its level is
    // remembered.
    EXPECT_EQ(stack.stackingOrder(), std::vector<QWidget*>{overlay.get()});
}

TEST_F(WindowStackTest, DestroyedAndUnknownWindows)
{
    auto kept = makeWindow();
    auto gone = makeWindow();
    stack.orderFront(*kept);
    stack.orderFront(*gone);
    // Destroyed without an orderOut, so the stack has to drop the window by itself.
    gone.reset();
    EXPECT_EQ(stack.stackingOrder(), std::vector<QWidget*>{kept.get()});
    stack.restack(); // must not touch the destroyed window

    // This widget was never handed to the stack; asking for its level gives the normal one.
    QWidget stranger;
    EXPECT_EQ(stack.level(stranger), WindowLevel::Normal);
}

TEST_F(WindowStackTest, APressedWindowTopsItsLevelAndEveryLevelIsRaisedAgain)
{
    // The window manager raises a pressed window over everything of its kind; the stack
    // restacks, so the higher levels go back on top. An ordinary window stays on top of the
    // ordinary ones, as the user asked; above them the program's order holds.
    auto overlay = makeWindow();
    auto colourPanel = makeWindow();
    auto bar = makeWindow();
    auto first = makeWindow();
    auto second = makeWindow();
    stack.setLevel(*overlay, WindowLevel::ScreenSaver);
    stack.setLevel(*colourPanel, WindowLevel::ScreenSaver);
    stack.setLevel(*bar, WindowLevel::Cursor);
    for (QWidget* w : {overlay.get(), colourPanel.get(), bar.get(), first.get(), second.get()})
        stack.orderFront(*w);
    // The overlay and the colour panel share a level, so the one ordered front later lies higher.
    // The same holds for first and second among the ordinary windows.
    const std::vector<QWidget*> order{first.get(), second.get(), overlay.get(), colourPanel.get(), bar.get()};
    ASSERT_EQ(stack.stackingOrder(), order);

    const auto press = [](QWidget& w) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The press goes to the native window's handle and not to the widget. sendEvent delivers
        // it before returning, so the check right after it shows that the restack is deferred and
        // not done inside the event handler.
        QCoreApplication::sendEvent(w.windowHandle(), &event);
    };
    windows.clear();
    press(*overlay);
    EXPECT_TRUE(windows.raised().empty()) << "the restack waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.raised(), handles(order));
    EXPECT_EQ(stack.stackingOrder(), order) << "the bar and the colour panel stay above the pressed overlay";

    // Among ordinary windows a press does change the order: first moves over second, while the
    // three higher windows keep their places.
    press(*first);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.stackingOrder(),
              (std::vector<QWidget*>{second.get(), first.get(), overlay.get(), colourPanel.get(), bar.get()}))
        << "the pressed window stays on top of the ordinary ones";
}

// A window manager that answers a restack late, or maps a window after it, keeps another order
// for a while: the stack reads the order the manager reports and restacks while it is wrong,
// and stops after a bounded number of tries when the manager never agrees.
TEST_F(WindowStackTest, AnOrderTheWindowManagerDoesNotKeepIsRestackedUntilItDoes)
{
    auto overlay = makeWindow();
    auto bar = makeWindow();
    stack.setLevel(*overlay, WindowLevel::ScreenSaver);
    stack.setLevel(*bar, WindowLevel::Cursor);
    // Keeps the event loop running for the given time, so that delayed checks and restacks can
    // take place.
    const auto settle = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    stack.orderFront(*bar);
    stack.orderFront(*overlay);
    // Lets the restacks caused by ordering the windows front finish, so that they neither use up
    // the answers set below nor add raises to the count.
    settle(500);
    ASSERT_TRUE(overlay->windowHandle()->isExposed() && bar->windowHandle()->isExposed());
    // The fake will report a wrong order twice and then the right one. That makes three rounds:
    // the restack asked for and one more after each wrong answer, so two windows give six raises.
    windows.setStackingAnswers({false, false, true});
    windows.clear();
    stack.restack();
    settle(1000);
    const std::vector<const QWindow*> once = handles({overlay.get(), bar.get()});
    std::vector<const QWindow*> thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(windows.raised(), thrice) << "raised again after each wrong order, not after the right one";

    // As many wrong answers as the upper limit tested below, so the stack must stop by itself
    // before it has heard them all.
    windows.setStackingAnswers(std::vector<bool>(100, false));
    windows.clear();
    // The count of checks made so far is the starting point; only the difference belongs to this
    // restack. More than two shows that it keeps trying, fewer than 100 that it does not go on for
    // ever.
    const int checks = windows.stackingChecks();
    stack.restack();
    settle(4000);
    EXPECT_GT(windows.stackingChecks() - checks, 2);
    EXPECT_LT(windows.stackingChecks() - checks, 100) << "the stack gives up on a manager that never agrees";
}
