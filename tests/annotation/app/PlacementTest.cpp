// The delegate's tool-bar and panel placement, the show and hide actions, and the region
// notifications with their debounce and gate.
#include "Quillray3AppDelegateFixture.h"

#include "annotation/app/PanelPlacement.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWPanel.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/WindowStack.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace apptest {
namespace {

using namespace std::chrono_literals;
using quillray::regionButtomNotification;
using quillray::regionLeftNotification;
using quillray::regionRightNotification;
using quillray::regionTopNotification;

// Drives the delegate the way the program does, through distributed notifications and direct
// action calls, and reads the result from the real windows. Frames here are Qt geometry, with y
// growing downward, unlike the placement functions.
class PlacementTest : public Quillray3AppDelegateFixture {
protected:
    // Names of the notifications as they are delivered, in order, whether or not the delegate acts
    // on them.
    std::vector<std::string> posted;
    platform::ObserverToken postedObserver;

    void SetUp() override
    {
        // The colour panel is one shared object that outlives each test, so one left open would be
        // seen as shown by the next test.
        platform::ColorPanel::shared().orderOut();
        Quillray3AppDelegateFixture::SetUp();
        postedObserver = distributed.addObserver("", std::nullopt,
                                                 [this](const platform::DistributedNotification& n) {
                                                     posted.push_back(n.name);
                                                 });
    }
    void TearDown() override
    {
        // The callback holds this and belongs to the fixture's notification centre, so it must go
        // before the base class takes the fixture down.
        postedObserver.reset();
        Quillray3AppDelegateFixture::TearDown();
        platform::ColorPanel::shared().orderOut();
    }

    // Posts a region notification as another program would and delivers it.
    void region(const char* name)
    {
        // Posting alone is not enough: the observers run when the main thread's work is run, so
        // checks may follow only after both calls.
        distributed.post(name);
        runMainThread();
    }
    // A region notification far enough from the last one to be taken.
    void laterRegion(const char* name)
    {
        // Just over the 0.3 s limit, so the debounce cannot be the reason when nothing happens.
        advance(350ms);
        region(name);
    }

    // A null window counts as not shown, so this can be asked of a panel that has not been made.
    bool shown(const QWidget* w) const { return w && w->isVisible(); }
    bool colorPanelShown() const { return platform::ColorPanel::shared().isVisible(); }
    QRect bar() const { return delegate->mainToolBar->geometry(); }

    // Sizes of the example: a bar 60 x 400 and a settings panel 200 wide.
    void useExampleSizes()
    {
        // Must come before the move under test, which computes places from the sizes. The fixed
        // numbers in the tests hold only for these sizes.
        delegate->mainToolBar->setFixedSize(60, 400);
        delegate->settingPanel->setFixedSize(200, 120);
    }
};

TEST_F(PlacementTest, StartUpDocksTheBarRightAndCentred)
{
    const QRect f = bar();
    EXPECT_EQ(f.x(), 1440 - f.width());
    // Half a pixel of room, because the centre falls between two pixels when the height left over
    // is odd.
    EXPECT_NEAR(f.y(), (900 - f.height()) / 2.0, 0.5);
    EXPECT_TRUE(shown(delegate->mainToolBar));
    EXPECT_FALSE(shown(delegate->whiteBroadToolBar));
    EXPECT_FALSE(shown(delegate->TopToolBar));
    EXPECT_FALSE(delegate->isRLTBpanelMode);
    EXPECT_FALSE(delegate->isRorLpanelMode);
}

TEST_F(PlacementTest, PanelsBesideTheBarAtTheRight)
{
    useExampleSizes();
    delegate->movePanelToRight();
    EXPECT_EQ(bar(), QRect(1380, 250, 60, 400));
    // Right edge 10 left of the bar, bottom 50 above the bar's bottom (y down: 900 - 300 - 120).
    const QRect setting = delegate->settingPanel->geometry();
    // Across: 1380 - 10 - 200 = 1170.
    EXPECT_EQ(setting, QRect(1170, 480, 200, 120));
    const QRect color = platform::ColorPanel::shared().frame();
    // QRect::right() is the last pixel inside, one less than the edge, hence the + 1 here and at
    // bottom(). The colour panel's edge is 10 left of the settings panel: 1170 - 10 = 1160.
    EXPECT_EQ(color.right() + 1, 1160);
    // The same bottom line as the settings panel: 480 + 120 = 600.
    EXPECT_EQ(color.bottom() + 1, 600);
    // The width panel 10 above the colour panel, the shape panel 10 above the width panel,
    // both 10 left of the bar.
    const QRect width = delegate->widthPanel->geometry();
    // 1380 - 10 = 1370. The width panel keeps its own size, so its edge is checked instead of its
    // origin.
    EXPECT_EQ(width.right() + 1, 1370);
    EXPECT_EQ(width.bottom() + 1, color.top() - 10);
    const QRect shape = delegate->shapePanel->geometry();
    EXPECT_EQ(shape.x(), width.x());
    EXPECT_EQ(shape.bottom() + 1, width.top() - 10);

    // Placed, the panels refuse other moves again.
    delegate->settingPanel->setFrameOrigin(QPoint(5, 5));
    // The placement has to unlock the panels to move them, and this shows that the lock is back on
    // afterwards.
    EXPECT_EQ(delegate->settingPanel->geometry(), setting);
}

TEST_F(PlacementTest, PanelsBesideTheBarAtTheLeftAndAboveTheBottomBar)
{
    useExampleSizes();
    delegate->movePanelToLeft();
    EXPECT_EQ(bar(), QRect(0, 250, 60, 400));
    EXPECT_EQ(delegate->settingPanel->geometry(), QRect(70, 480, 200, 120));
    // Beyond the settings panel: 70 + 200 + 10 = 280.
    EXPECT_EQ(platform::ColorPanel::shared().frame().x(), 280);

    // Set by hand, because the move is called directly here and not through the notification that
    // changes the mode.
    delegate->isRLTBpanelMode = true;
    delegate->movePanelToButtom();
    const QRect top = delegate->TopToolBar->geometry();
    EXPECT_EQ(top.bottom() + 1, 900);
    EXPECT_NEAR(top.x(), (1440 - top.width()) / 2.0, 0.5);
    EXPECT_TRUE(shown(delegate->TopToolBar));
    EXPECT_FALSE(shown(delegate->TopBroadToolBar));
    const QRect settingTop = delegate->settingTopPanel->geometry();
    EXPECT_NEAR(settingTop.x(), top.x() + top.width() / 2.0, 0.5);
    // The settings panel's lower edge touches the bar's upper edge, with no gap.
    EXPECT_EQ(settingTop.bottom() + 1, top.top());
    // The offsets 120 and 80 from the bar's left edge are the ones the placement functions use.
    EXPECT_EQ(delegate->widthPanel->geometry().x(), top.x() + 120);
    EXPECT_EQ(delegate->shapePanel->geometry().x(), top.x() + 80);
}

TEST_F(PlacementTest, TheColourPanelOpensWithThePenColourFullyOnTheScreenInEveryDock)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    // The panel is shared and keeps its last colour, so without this reset an earlier test could
    // make the colour check pass.
    panel.setColor(platform::Color::white()); // as a fresh program has it
    const struct {
        const char* dock;
        std::function<void()> place;
    } docks[] = {
        {"right", [&] { delegate->movePanelToRight(); }},
        {"left", [&] { delegate->movePanelToLeft(); }},
        {"bottom", [&] {
             delegate->isRLTBpanelMode = true;
             delegate->movePanelToButtom();
         }},
    };
    // Opening the panel must load the colour of the selected tool, replacing the white set above.
    setDefault(quillray::SelectedToolKey, std::int64_t{3}); // the green pen
    for (const auto& d : docks) {
        SCOPED_TRACE(d.dock);
        d.place();
        // Opened anew in each dock, because the panel's place depends on where the bars are at
        // that moment.
        delegate->orderFrontColorAndWidthPanel(nullptr);
        ASSERT_TRUE(colorPanelShown());
        EXPECT_EQ(panel.color(), platform::Color::green());
        const QRect frame = panel.frame();
        EXPECT_TRUE(mainFrame.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                               << frame.height();
        // Hidden again so that the next dock really opens it instead of finding it already shown.
        panel.orderOut();
    }
}

TEST_F(PlacementTest, DebounceAndGate)
{
    advance(200ms);
    region(regionLeftNotification);
    EXPECT_FALSE(delegate->isRorLpanelMode) << "within 0.3 s of the launch";

    // 0.4 s after the launch. The notification refused at 0.2 s did not restart the wait.
    advance(200ms);
    region(regionLeftNotification);
    EXPECT_TRUE(delegate->isRorLpanelMode);
    EXPECT_EQ(bar().x(), 0);

    advance(250ms);
    // Right is used because Left would change nothing: the flag staying true shows that the
    // notification was dropped.
    region(regionRightNotification);
    EXPECT_TRUE(delegate->isRorLpanelMode) << "0.25 s after the last one";
    advance(100ms);
    region(regionRightNotification);
    EXPECT_FALSE(delegate->isRorLpanelMode) << "0.35 s after the last one";
    EXPECT_EQ(bar().x(), 1440 - bar().width());

    // While a drag holds the gate closed, notifications are dropped and the date stays.
    const auto date = delegate->lastRegionNotificationDate;
    delegate->setShouldGenerateFunctionEvent(false);
    // More than 0.3 s have passed, so only the closed gate can be what stops it.
    laterRegion(regionLeftNotification);
    EXPECT_FALSE(delegate->isRorLpanelMode);
    EXPECT_EQ(delegate->lastRegionNotificationDate, date);
    delegate->setShouldGenerateFunctionEvent(true);
    // Sent without moving the clock. It is taken because the 0.35 s spent while the gate was
    // closed still count from the unchanged date.
    region(regionLeftNotification);
    EXPECT_TRUE(delegate->isRorLpanelMode);
}

TEST_F(PlacementTest, RightMovesTheBarAndASecondRightClosesThePanels)
{
    // Docks left first, so that the next Right is a change of side and not a repeat.
    laterRegion(regionLeftNotification);
    ASSERT_EQ(bar().x(), 0);
    delegate->orderFrontColorAndWidthPanel(nullptr);
    delegate->windowStack().orderFront(*delegate->shapePanel);
    delegate->windowStack().orderFront(*delegate->TopToolBar);

    laterRegion(regionRightNotification);
    EXPECT_EQ(bar().x(), 1440 - bar().width());
    EXPECT_NEAR(bar().y(), (900 - bar().height()) / 2.0, 0.5);
    // Moving to a side hides the horizontal bar but leaves the open panels up; only a repeat of
    // the same side closes them.
    EXPECT_FALSE(shown(delegate->TopToolBar));
    EXPECT_TRUE(shown(delegate->widthPanel));
    EXPECT_TRUE(shown(delegate->shapePanel));
    EXPECT_TRUE(colorPanelShown());

    laterRegion(regionRightNotification);
    EXPECT_FALSE(shown(delegate->widthPanel));
    EXPECT_FALSE(shown(delegate->shapePanel));
    EXPECT_FALSE(colorPanelShown());
    // The repeat closes the panels and leaves the bar itself.
    EXPECT_TRUE(shown(delegate->mainToolBar));
}

TEST_F(PlacementTest, TopHidesOnlyTheOtherSettingsPanel)
{
    auto& stack = delegate->windowStack();
    stack.orderFront(*delegate->settingPanel);
    stack.orderFront(*delegate->settingTopPanel);
    stack.orderFront(*delegate->widthPanel);
    // Kept to show that Top neither moves the bar nor changes the mode.
    const QRect before = bar();
    laterRegion(regionTopNotification);
    // The bars are vertical here, so settingPanel is the one in use and settingTopPanel is the one
    // that goes.
    EXPECT_TRUE(shown(delegate->settingPanel));
    EXPECT_FALSE(shown(delegate->settingTopPanel));
    EXPECT_TRUE(shown(delegate->widthPanel));
    EXPECT_EQ(bar(), before);
    EXPECT_FALSE(delegate->isRLTBpanelMode);
}

TEST_F(PlacementTest, ButtomDocksTheHorizontalBar)
{
    delegate->windowStack().orderFront(*delegate->settingPanel);
    setDefault(quillray::SelectedWidthKey, 4.0);
    laterRegion(regionButtomNotification);
    // The width is shown with two digits, so 4.0 reads 04. The button has to be right as soon as
    // the bar comes up.
    EXPECT_EQ(delegate->colorTopButton->text(), "04") << "the horizontal bar's width button";
    EXPECT_TRUE(delegate->isRLTBpanelMode);
    EXPECT_FALSE(delegate->isRorLpanelMode);
    EXPECT_TRUE(shown(delegate->TopToolBar));
    EXPECT_FALSE(shown(delegate->mainToolBar));
    // This panel belongs to the vertical bar and goes with it, even though it was open.
    EXPECT_FALSE(shown(delegate->settingPanel));
    EXPECT_EQ(delegate->TopToolBar->geometry().bottom() + 1, 900);

    // Back to a side: the horizontal bars go.
    laterRegion(regionRightNotification);
    EXPECT_FALSE(delegate->isRLTBpanelMode);
    EXPECT_TRUE(shown(delegate->mainToolBar));
    EXPECT_FALSE(shown(delegate->TopToolBar));
}

TEST_F(PlacementTest, ScreenChangeHidesAndRemembersThePanelsAndDocksRight)
{
    // Docked left at first, so that ending at the right is caused by the screen change.
    laterRegion(regionLeftNotification);
    auto& stack = delegate->windowStack();
    stack.orderFront(*delegate->shapePanel);
    stack.orderFront(*delegate->widthPanel);
    stack.orderFront(*delegate->settingPanel);
    posted.clear();

    delegate->screenParametersDidChange(platform::Notification{});
    EXPECT_FALSE(shown(delegate->shapePanel));
    EXPECT_FALSE(shown(delegate->widthPanel));
    // The flags record what was open before the hiding, so they are true although the panels are
    // now hidden. The colour panel was not opened, so its flag stays false.
    EXPECT_TRUE(delegate->isShapePanelFront);
    EXPECT_TRUE(delegate->isWidthPanelFront);
    EXPECT_FALSE(delegate->isColorPanelFront);
    EXPECT_TRUE(delegate->isSettingPanelFront);
    EXPECT_TRUE(log.contains("Screen Parameter did change"));

    // The move to the right is a region notification and goes through the same debounce, so the
    // clock has to pass the limit since the Left above before it is delivered.
    advance(350ms);
    runMainThread();
    // Exactly one, and sent by the delegate itself, since the list was cleared before the call.
    EXPECT_EQ(posted, std::vector<std::string>{regionRightNotification});
    EXPECT_EQ(bar().x(), 1440 - bar().width());
}

TEST_F(PlacementTest, SideSwitchAlternates)
{
    posted.clear();
    // Each switch posts a notification, so each needs its own wait or the debounce drops it.
    advance(350ms);
    delegate->ToolBarSide(nullptr);
    runMainThread();
    EXPECT_EQ(bar().x(), 0);
    advance(350ms);
    delegate->ToolBarSide(nullptr);
    runMainThread();
    EXPECT_EQ(bar().x(), 1440 - bar().width());
    advance(350ms);
    delegate->ToolBarSide(nullptr);
    runMainThread();
    EXPECT_EQ(posted, (std::vector<std::string>{regionLeftNotification, regionRightNotification,
                                                regionLeftNotification}));

    posted.clear();
    // No waiting between these four: the list records delivery, which the debounce does not stop,
    // so only the names and their order are checked.
    delegate->simulateTop(nullptr);
    delegate->simulateButtom(nullptr);
    delegate->simulateLeft(nullptr);
    delegate->simulateRight(nullptr);
    runMainThread();
    EXPECT_EQ(posted, (std::vector<std::string>{regionTopNotification, regionButtomNotification,
                                                regionLeftNotification, regionRightNotification}));
}

TEST_F(PlacementTest, SettingsButtonTogglesThePanelOfTheBarsInUse)
{
    // The same action shows and hides, and which panel it acts on follows the mode of the bars.
    delegate->setting(nullptr);
    EXPECT_TRUE(shown(delegate->settingPanel));
    delegate->setting(nullptr);
    EXPECT_FALSE(shown(delegate->settingPanel));

    laterRegion(regionButtomNotification);
    delegate->setting(nullptr);
    EXPECT_TRUE(shown(delegate->settingTopPanel));
    EXPECT_FALSE(shown(delegate->settingPanel));
    delegate->setting(nullptr);
    EXPECT_FALSE(shown(delegate->settingTopPanel));
}

TEST_F(PlacementTest, PanelActions)
{
    delegate->orderFrontColorAndWidthPanel(nullptr);
    EXPECT_TRUE(shown(delegate->widthPanel));
    EXPECT_TRUE(colorPanelShown());
    // Opening the shape panel closes the others.
    delegate->shapeCellClick(nullptr);
    EXPECT_TRUE(shown(delegate->shapePanel));
    EXPECT_FALSE(shown(delegate->widthPanel));
    EXPECT_FALSE(colorPanelShown());

    // A shape chosen: the panel goes a moment later.
    delegate->shapeCellSelectionClick(nullptr);
    // Still up right after the choice, so the hiding is delayed and not part of the call.
    EXPECT_TRUE(shown(delegate->shapePanel));
    QEventLoop loop;
    // Waits 350 ms of real time in a Qt event loop, so that the delayed hiding can run. The same
    // wait is used for the roll-down below.
    QTimer::singleShot(350, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(shown(delegate->shapePanel));

    // Shows or hides the three panels together, whatever was open before.
    delegate->showSubwindows(true);
    EXPECT_TRUE(shown(delegate->shapePanel));
    EXPECT_TRUE(shown(delegate->widthPanel));
    EXPECT_TRUE(colorPanelShown());
    delegate->showSubwindows(false);
    EXPECT_FALSE(shown(delegate->shapePanel));
    EXPECT_FALSE(shown(delegate->widthPanel));
    EXPECT_FALSE(colorPanelShown());

    // The roll-down ends where the panel was.
    const QRect frame = delegate->widthPanel->geometry();
    delegate->transform(nullptr);
    EXPECT_TRUE(shown(delegate->widthPanel));
    EXPECT_LT(delegate->widthPanel->geometry().height(), frame.height()) << "rolled up at first";
    // The top left corner stays put while the height grows, so the panel unrolls downward.
    EXPECT_EQ(delegate->widthPanel->geometry().topLeft(), frame.topLeft());
    QEventLoop rolling;
    QTimer::singleShot(350, &rolling, &QEventLoop::quit);
    rolling.exec();
    EXPECT_EQ(delegate->widthPanel->geometry(), frame);
    // The minimum size has to give way while the panel is shorter than usual. A height left free
    // afterwards would show here as a smaller minimum.
    EXPECT_EQ(delegate->widthPanel->minimumSize(), frame.size()) << "fixed size again";
}

// Repeats the set-up with a second screen. The frames are set in the hook before start-up, so that
// the delegate finds both screens when it starts.
class PlacementOnTwoScreensTest : public PlacementTest {
    void beforeStartUp() override { geometry.setScreenFrames({mainFrame, extendedFrame}); }
};

TEST_F(PlacementOnTwoScreensTest, BarsFollowTheOverlaysScreen)
{
    // Moves the overlay to the extended screen, and the bars go with it.
    delegate->extendedScreen_SW(nullptr);
    EXPECT_EQ(bar().x(), 1440 + 1024 - bar().width());
    // Bottoms line up: the extended screen's bottom is 768 in desktop coordinates.
    EXPECT_NEAR(bar().y(), (768 - bar().height()) / 2.0, 0.5);

    // Left on the extended screen docks at its left edge; a second Left is the same side and
    // closes the panels.
    laterRegion(regionLeftNotification);
    // The left edge of the extended screen is x = 1440, not 0, so the side has to be judged from
    // that screen's origin.
    EXPECT_EQ(bar().x(), 1440);
    delegate->orderFrontColorAndWidthPanel(nullptr);
    // Only true if the bar at 1440 is taken as being at the left; judged from 0, the colour panel
    // would open on the other side.
    EXPECT_GT(platform::ColorPanel::shared().frame().x(), delegate->settingPanel->geometry().x())
        << "the colour panel opens right of the settings panel";
    laterRegion(regionLeftNotification);
    EXPECT_FALSE(shown(delegate->widthPanel));
    EXPECT_FALSE(colorPanelShown());

    // The side switch of the horizontal bars' settings panel moves the overlay to the other
    // screen while the bars are vertical.
    delegate->ToolBarTopSide(nullptr);
    // Starts on the extended screen, index 1, so the first call goes to 0 and the second comes
    // back.
    EXPECT_EQ(delegate->currentScreenIndex, 0);
    delegate->ToolBarTopSide(nullptr);
    EXPECT_EQ(delegate->currentScreenIndex, 1);
}

TEST_F(PlacementOnTwoScreensTest, BarsComeBackToTheMainScreenWhenTheirScreenGoes)
{
    delegate->extendedScreen_SW(nullptr);
    ASSERT_EQ(bar().x(), 1440 + 1024 - bar().width());
    // The screen must be gone before the handler is called, because the new place is worked out
    // from the screens present at that time.
    geometry.setScreenFrames({mainFrame});
    delegate->screenParametersDidChange(platform::Notification{});
    // The docking comes as a notification again, so time must pass before the bar is back on the
    // main screen.
    advance(350ms);
    runMainThread();
    EXPECT_EQ(bar().x(), 1440 - bar().width());
    EXPECT_NEAR(bar().y(), (900 - bar().height()) / 2.0, 0.5);
    EXPECT_TRUE(shown(delegate->mainToolBar));
}

} // namespace
} // namespace apptest
