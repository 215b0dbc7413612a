// The application delegate's start-up, status menu, screen switches, screen follower,
// click-through, and its answers to the editor and the creation tools.
#include "tests/annotation/app/Quillray3AppDelegateFixture.h"

#include "annotation/app/CellMatrix.h"
#include "annotation/app/EditKeyBindings.h"
#include "annotation/app/MainToolBar.h"
#include "annotation/app/PanelPlacement.h"
#include "annotation/app/UWPanel.h"
#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/editor/ZQPathEraserTool.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQPathGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/UndoManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <QWindow>

namespace apptest {
namespace {

using quillray::Quillray3AppDelegate;
using quillray::ScreenFollower;
using quillray::ZQEvent;
using quillray::ZQEventType;

// ---- Start-up ----------------------------------------------------------------------------

class StartUpTest : public Quillray3AppDelegateFixture {};

// SetUp has already run the whole start-up once when the body begins, so the first three checks
// read that result. The second round below must leave the same three numbers: one status item, one
// page and an awakeCount of 1.
TEST_F(StartUpTest, SetsUpOnceEvenWhenAwakeFromNibRunsAgain)
{
    // The constructor's page-less document got its one page from the switch in awakeFromNib;
    // the follower's first pass (the mouse lies in the main screen's band) switches to the
    // screen already shown, which changes nothing.
    EXPECT_EQ(statusBar.itemsMade(), 1);
    EXPECT_EQ(pageCount(), 1u);
    EXPECT_EQ(delegate->awakeCount, 1);

    // The two calls are made on the living delegate instead of through startUp(), which would
    // replace it with a new one whose counters start afresh. Running the main thread afterwards
    // delivers anything the second round posted, so an extra page made late would still show in
    // the counts.
    delegate->awakeFromNib();
    delegate->applicationDidFinishLaunching();
    runMainThread();
    EXPECT_EQ(statusBar.itemsMade(), 1);
    EXPECT_EQ(pageCount(), 1u);
    EXPECT_EQ(delegate->awakeCount, 1);
}

// Reads the state the start-up leaves behind. Later tests lean on these values: tool 1 lets clicks
// through, screen 0 is shown, and the undo manager is empty.
TEST_F(StartUpTest, EndState)
{
    EXPECT_EQ(defaults.integer("SelectedTool"), 1);
    EXPECT_EQ(defaults.integer("SelectedShape"), 1);
    EXPECT_FALSE(delegate->isWhiteBoardMode);
    EXPECT_FALSE(delegate->isRLTBpanelMode);
    EXPECT_FALSE(delegate->isRorLpanelMode);
    EXPECT_TRUE(delegate->shouldGenerateFunctionEvent);
    // The dates are compared for equality, which works because the fixture's virtual clock moves
    // only when told to. Anything that advanced it after the start-up stamped this date would
    // break the check.
    EXPECT_EQ(delegate->lastRegionNotificationDate, clock.now());

    // The overlay: a transparent screen-saver level window over the main screen, click-through
    // with the mouse tool, its editor showing the last page at the screen's size.
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_FALSE(overlay().isOpaque());
    EXPECT_EQ(overlay().level(), platform::WindowLevel::ScreenSaver);
    EXPECT_EQ(overlay().frame(), mainFrame);
    EXPECT_TRUE(clickThrough());
    // The document shares ownership of its pages while the editor hands out a plain pointer, hence
    // the get(). With one page, back() is both the first and the last.
    EXPECT_EQ(editor().canvas(), document().canvases().back().get());
    EXPECT_EQ(editor().canvas()->size(), (platform::Size{1440, 900}));
    EXPECT_FALSE(editor().drawsBackground());
    EXPECT_FALSE(editor().drawsCanvasBackground());
    EXPECT_TRUE(editor().drawFocusRingOnSelectedGraphic());
    EXPECT_EQ(editor().delegate(), delegate.get());
    EXPECT_EQ(quillray::ZQApplicationDelegate::shared(), delegate.get());

    // One undo manager for the document, its pages and the window; no step to undo.
    ASSERT_NE(delegate->undoManager(), nullptr);
    // All three must name the same manager. With separate ones, an undo asked of the delegate
    // would not reach steps registered by a page.
    EXPECT_EQ(document().undoManager(), delegate->undoManager());
    EXPECT_EQ(editor().undoManager(), delegate->undoManager());
    EXPECT_FALSE(delegate->undoManager()->canUndo());

    // The vertical bar of the normal mode sits at the right edge, vertically centred.
    ASSERT_NE(delegate->mainToolBar, nullptr);
    // The main screen starts at (0, 0), so its width serves directly as the x of its right edge: x
    // plus width must be 1440. The vertical centre is allowed one pixel of difference because of
    // whole-number positions: a bar 501 high at y 199 has its centre at 449.5, not 450.
    const QRect bar = delegate->mainToolBar->geometry();
    EXPECT_TRUE(delegate->mainToolBar->isVisible());
    EXPECT_EQ(bar.x() + bar.width(), mainFrame.width());
    EXPECT_NEAR(bar.y() + bar.height() / 2.0, mainFrame.height() / 2.0, 1.0);
    EXPECT_FALSE(delegate->TopToolBar->isVisible());

    EXPECT_EQ(delegate->compositorWarning(), nullptr);
    // The start-up leaves the colour panel's window unmade (see LazyColourPanelTest), and window()
    // returns a reference, so asking for it here makes it. The level and the owner checked below
    // are therefore those the panel gets when it is made late.
    EXPECT_EQ(platform::WindowStack::shared().level(platform::ColorPanel::shared().window()),
              platform::WindowLevel::ScreenSaver);
    EXPECT_FALSE(platform::ColorPanel::shared().hidesOnDeactivate());
    // The window manager keeps the colour panel above the overlay, as it keeps the bars.
    QWindow* panel = platform::ColorPanel::shared().window().windowHandle();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->transientParent(), overlay().windowHandle());
}

// The colour chooser takes long to build: the start-up places the panel by its known size and
// leaves the window to be made when it is first shown.
class LazyColourPanelTest : public Quillray3AppDelegateFixture {
protected:
    // Qt's list of top-level widgets includes hidden ones, so a chooser that was built but not yet
    // shown is counted too. Testing visibility instead would let an early, hidden construction
    // pass unnoticed.
    static int colourChoosers()
    {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QColorDialog*>(w))
                ++count;
        return count;
    }
    // The baseline is taken before the delegate exists. The colour panel is shared by the whole
    // process and outlives a single test, so the test compares against this count and not against
    // zero.
    void beforeStartUp() override { choosersBefore = colourChoosers(); }
    int choosersBefore = 0;
};

TEST_F(LazyColourPanelTest, TheStartUpMakesNoColourChooserAndTheFirstShowMakesItInPlace)
{
    EXPECT_EQ(colourChoosers(), choosersBefore);
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    // (Each test runs in a process of its own under CTest; run by hand after a test that
    // showed the panel, the window exists already.)
    if (choosersBefore == 0) {
        EXPECT_FALSE(panel.hasWindow());
    }
    // The frame is read while the window may not exist yet, so the panel has to remember its place
    // without one. Reading it before the show also keeps the expected value independent of
    // anything the show does.
    const QRect placed = panel.frame();
    delegate->orderFrontColorPanel();
    ASSERT_TRUE(panel.isVisible());
    // Shown where the start-up placed it, above the overlay, as the overlay's own window.
    EXPECT_EQ(panel.frame(), placed);
    EXPECT_EQ(platform::WindowStack::shared().level(panel.window()), platform::WindowLevel::ScreenSaver);
    ASSERT_NE(panel.window().windowHandle(), nullptr);
    EXPECT_EQ(panel.window().windowHandle()->transientParent(), overlay().windowHandle());
    // The shared panel stays alive after the delegate is destroyed, so it is hidden again and does
    // not stay on the screen for a later test in the same process.
    panel.orderOut();
}

// Only the bar shown at start is made at start; every other bar and panel is made when it is
// first asked for, where the start-up placed it, at its level and as the overlay's own window.
class LazyToolBarWindowsTest : public Quillray3AppDelegateFixture {
protected:
    using W = quillray::MainToolBarWindow;
    // Pairs each window's enumerator with the object name its widget carries, so that it can be
    // looked for in two independent ways. A misspelt name would make the by-name checks pass for
    // nothing, since no widget would ever match. A bar or panel added to MainToolBarWindow needs a
    // row here to be covered.
    static inline const std::pair<W, const char*> lateWindows[] = {
        {W::TopToolBar, "TopToolBar"},
        {W::whiteBroadToolBar, "whiteBroadToolBar"},
        {W::TopBroadToolBar, "TopBroadToolBar"},
        {W::widthPanel, "widthPanel"},
        {W::shapePanel, "shapePanel"},
        {W::settingPanel, "settingPanel"},
        {W::settingTopPanel, "settingTopPanel"},
        {W::keyboardWarningPanel, "keyboardWarningPanel"},
        {W::savePanelAccessoryView, "savePanelAccessoryView"},
    };
    // Searches the whole application, hidden widgets included, and returns the first match or
    // null. A bar surviving from an earlier test in the same process would be found as well, which
    // is one reason the fixture's TearDown flushes deferred deletions.
    static QWidget* topLevelNamed(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    }
    quillray::MainToolBar& file() const { return *delegate->toolBarFile(); }
    // A widget has no window handle until its native window is created, so the handle is tested
    // before its parent is read. Null therefore means either no native window yet or no owner.
    // Callers compare the result with the handle of the visible overlay, so neither case can pass
    // by mistake.
    QWindow* ownerOf(QWidget* w) const
    {
        return w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    }
};

TEST_F(LazyToolBarWindowsTest, TheStartUpMakesOnlyTheBarItShows)
{
    // Finding the bar that is shown also proves that looking up by object name works, which gives
    // the null results in the loop below their meaning.
    ASSERT_NE(topLevelNamed("mainToolBar"), nullptr);
    EXPECT_TRUE(topLevelNamed("mainToolBar")->isVisible());
    for (const auto& [which, name] : lateWindows) {
        EXPECT_EQ(topLevelNamed(name), nullptr) << name;
        EXPECT_EQ(file().madeWindow(which), nullptr) << name;
    }
    // Hiding what was never shown, as the tool change and the side switch do, makes nothing.
    delegate->showSubwindows(false);
    // Both values of the flag are tried, so neither direction of the switch may make a window.
    delegate->toolsOutOrFront(true);
    delegate->toolsOutOrFront(false);
    // Tool 3 differs from the 1 the start-up stored, so this is a real change that reaches the
    // observers. The explicit std::int64_t is needed here and elsewhere: a plain int would be
    // ambiguous between the two setDefault overloads.
    setDefault("SelectedTool", std::int64_t{3});
    for (const auto& [which, name] : lateWindows)
        EXPECT_EQ(topLevelNamed(name), nullptr) << name;
}

// Asks for the four frames while no window exists, then shows each window for the first time and
// compares. The frame answered beforehand and the geometry of the real window must agree exactly.
TEST_F(LazyToolBarWindowsTest, FirstShowLandsWhereTheStartUpPlacedIt)
{
    struct Case {
        W which;
        std::function<void()> firstShow;
    };
    // The loop below pairs these rows with placed[] by index, so both lists must keep the same
    // order. The rows run one after another on the same delegate and their effects add up; the
    // white board, which switches the program's mode, comes last.
    const Case cases[] = {
        {W::settingPanel, [&] { delegate->setting(nullptr); }},
        {W::widthPanel, [&] { delegate->orderFrontColorAndWidthPanel(nullptr); }},
        {W::shapePanel, [&] { delegate->shapeCellClick(nullptr); }},
        {W::whiteBroadToolBar, [&] { delegate->enterWhiteBoard(nullptr); }},
    };
    const QRect bar = delegate->mainToolBar->geometry();
    const QRect placed[] = {file().frame(W::settingPanel), file().frame(W::widthPanel),
                            file().frame(W::shapePanel), file().frame(W::whiteBroadToolBar)};
    // Asking where they are made none of them.
    for (const Case& c : cases)
        EXPECT_EQ(file().madeWindow(c.which), nullptr);
    // Beside the bar at the right edge, as the placement rules put them (y down).
    EXPECT_EQ(placed[0].right() + 1, bar.x() - 10);
    // QRect's right() and bottom() give the last pixel inside, hence the + 1 to reach the edge.
    // For a bar 60 wide, x would be 1440 - 60 = 1380 and the panel's right edge 1370, a gap of 10.
    // Its lower edge lies 50 above that of the bar.
    EXPECT_EQ(placed[0].bottom() + 1, bar.bottom() + 1 - 50);
    EXPECT_EQ(placed[1].right() + 1, bar.x() - 10);
    EXPECT_EQ(placed[2].x(), placed[1].x());
    // The shape panel stands above the width panel with 10 rows between them. If the width panel's
    // top were at 400, the shape panel's lower edge would be 390, leaving rows 390 to 399 free.
    EXPECT_EQ(placed[2].bottom() + 1, placed[1].top() - 10);
    EXPECT_EQ(placed[3].right() + 1, mainFrame.width());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(static_cast<int>(c.which));
        c.firstShow();
        QWidget* made = file().madeWindow(c.which);
        // Fatal on purpose: the lines below dereference the window, and a null here means the
        // action did not show the window its row names.
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(made->geometry(), placed[i]);
        // Compares with the size known without a window. The placement was worked out from that
        // size, so a window that came out larger or smaller would no longer touch the edges it was
        // placed against.
        EXPECT_EQ(made->size(), quillray::MainToolBar::windowSize(c.which));
        // The bars and panels sit at the Cursor level while the overlay is at ScreenSaver. The
        // colour panel differs from them: it shares the overlay's level.
        EXPECT_EQ(platform::WindowStack::shared().level(*made), platform::WindowLevel::Cursor);
        EXPECT_EQ(ownerOf(made), overlay().windowHandle());
    }
    // Placed, the panels refuse other moves again, as if they had been there from the start.
    auto* setting = qobject_cast<quillray::UWPanel*>(file().madeWindow(W::settingPanel));
    ASSERT_NE(setting, nullptr);
    EXPECT_FALSE(setting->isMovable());
}

// The windows made here did not exist when the defaults changed, so they received no notice of the
// change. They must read the stored tool and width when they are made, or they would show the
// state of the start-up.
TEST_F(LazyToolBarWindowsTest, BarsAndPanelsMadeLaterShowTheStateOfNow)
{
    setDefault("SelectedTool", std::int64_t{3});
    setDefault("SelectedWidth", 6.0);
    // The bottom bars, made by the first dock at the bottom.
    advance(std::chrono::milliseconds(400));
    // The debounce measures from the date the start-up stamped, and virtual time stands still by
    // itself, so without the 400 ms above this notification would arrive with no time elapsed. The
    // post reaches the delegate only when the queued main thread runs.
    distributed.post(quillray::regionButtomNotification);
    runMainThread();
    QWidget* top = file().madeWindow(W::TopToolBar);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(top->geometry().bottom() + 1, mainFrame.height());
    EXPECT_EQ(platform::WindowStack::shared().level(*top), platform::WindowLevel::Cursor);
    EXPECT_EQ(ownerOf(top), overlay().windowHandle());
    // The cells are named after the value they stand for in the defaults, so the cell for
    // SelectedTool 3 is "tool-3" and the one for width 6 is "width-6". A width below ten is shown
    // with a leading zero on the button, as "06".
    auto* cell = top->findChild<QAbstractButton*>("tool-3");
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isChecked());
    EXPECT_EQ(delegate->colorTopButton->text(), "06");
    // The white-board bottom bar is docked too, though not made until it is shown.
    EXPECT_EQ(file().madeWindow(W::TopBroadToolBar), nullptr);
    // The frame is asked for without making the window: the dock moved only the remembered place.
    // When the bar is shown later it must appear at the bottom edge, 900 on this screen.
    EXPECT_EQ(file().frame(W::TopBroadToolBar).bottom() + 1, mainFrame.height());

    // Nothing in this test opens the width panel, so its checked cell can only come from the
    // stored width.
    auto* widthCell = delegate->widthCellMatrix->cellNamed("width-6");
    ASSERT_NE(widthCell, nullptr);
    EXPECT_TRUE(widthCell->isChecked());
}

// The overlay goes up before the rest of the start-up, already letting clicks through as the
// mouse tool it chooses does; the defaults the start-up sets reach the file together at its end.
class StartUpOrderTest : public Quillray3AppDelegateFixture {
    // The test has to store a default and install its observer before the delegate exists, so it
    // calls startUp() itself. Until then the delegate is null, and the fixture's accessors must
    // not be used.
    bool startsUpInSetUp() const override { return false; }
};

TEST_F(StartUpOrderTest, TheOverlayIsUpFirstAndTheDefaultsAreWrittenAtTheEnd)
{
    // The old value has to differ from the 1 the start-up chooses. That makes the start-up's write
    // a real change, and it lets the file show which of the two it holds: 4 while the start-up
    // runs, 1 once it is done.
    setDefault("SelectedTool", std::int64_t{4}); // the last run ended with the blue pen
    bool seen = false;
    bool overlayUp = false;
    bool clicksThrough = false;
    platform::PropertyList::Dictionary fileThen;
    // The callback runs in the middle of startUp() and takes a snapshot of the first change only;
    // later changes, such as the 2 at the end of the test, return early. It captures locals by
    // reference, so it must not be called after the test body ends.
    const auto token = defaults.observe("SelectedTool", [&](const std::string&) {
        if (seen)
            return;
        seen = true;
        // The fixture's pointer is set only after the delegate's constructor has returned. A
        // change announced from inside the constructor would find it null, and the guard then
        // records false instead of dereferencing it.
        overlayUp = delegate && overlay().isVisible();
        clicksThrough = delegate && clickThrough();
        // Reopening gives the values as the file holds them, not those in memory. Inside the
        // callback the two differ: memory already has the new tool while the file still has 4.
        fileThen = defaults.reopen()->persistentDomain();
    });
    startUp();
    // Without any notice fileThen would be empty and the at() below would throw, so the test stops
    // here with a clearer message.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(overlayUp);
    EXPECT_TRUE(clicksThrough);
    EXPECT_EQ(fileThen.at("SelectedTool").integer(), 4) << "not written in the middle of the start-up";
    const auto file = defaults.reopen()->persistentDomain();
    EXPECT_EQ(file.at("SelectedTool").integer(), 1);
    EXPECT_EQ(file.at("SelectedShape").integer(), 1);
    // Later changes are written as they happen.
    setDefault("SelectedTool", std::int64_t{2});
    EXPECT_EQ(defaults.reopen()->persistentDomain().at("SelectedTool").integer(), 2);
}

TEST_F(StartUpTest, ToolBarsFloatAboveTheOverlay)
{
    auto& stack = platform::WindowStack::shared();
    const auto order = stack.stackingOrder();
    // The place is an index into the stacking order, where a higher one is nearer the front. A
    // widget that is not in the list gets the index past the end, which would rank above
    // everything, so the bar is first required to be visible.
    const auto place = [&](QWidget* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    ASSERT_TRUE(delegate->mainToolBar->isVisible());
    EXPECT_GT(place(delegate->mainToolBar), place(&overlay()));
}

class NoCompositorTest : public Quillray3AppDelegateFixture {
    // Has to happen before the delegate is made, since the start-up is what looks for the
    // compositor and decides whether to warn.
    void beforeStartUp() override { desktopWindows.setCompositingManagerRunning(false); }
};

TEST_F(NoCompositorTest, SaysSoOnceWithTheOverlayOutOfTheWayUntilAnswered)
{
    ASSERT_NE(delegate->compositorWarning(), nullptr);
    // A warning run in a modal loop would hold up the start-up until somebody answered it, and
    // here nobody could: the answer comes from the test after startUp() has returned.
    EXPECT_FALSE(delegate->compositorWarning()->isModal());
    EXPECT_TRUE(delegate->compositorWarning()->isVisible());
    EXPECT_FALSE(overlay().isVisible()) << "the black overlay would cover the message";
    // Stands for the press of OK. QDialog::done() closes the box and emits finished() before it
    // returns, so the effect on the overlay can be checked on the next line.
    delegate->compositorWarning()->done(QMessageBox::Ok);
    // The overlay is on the screen only while it takes the clicks: not with the mouse tool
    // chosen at the start, which lets them through to the desktop.
    EXPECT_FALSE(overlay().isVisible()) << "a black sheet over the desktop with the mouse tool";
    setDefault("SelectedTool", std::int64_t{2});
    EXPECT_TRUE(overlay().isVisible());
    setDefault("SelectedTool", std::int64_t{1});
    EXPECT_FALSE(overlay().isVisible());
    delegate->enterWhiteBoard(nullptr); // the white board takes the clicks whatever the tool
    EXPECT_TRUE(overlay().isVisible());
    // enterWhiteBoard is a toggle: the first call turned the board on, this one turns it off. The
    // mouse tool is then chosen again, so the last check does not depend on which tool the board
    // leaves selected.
    delegate->enterWhiteBoard(nullptr);
    setDefault("SelectedTool", std::int64_t{1});
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_TRUE(log.contains("No compositing manager"));
    // The sink keeps everything since the start, so it is emptied first; otherwise the message
    // from the start-up would be found again and hide whether the second awakeFromNib logged one.
    log.clear();
    delegate->awakeFromNib();
    EXPECT_FALSE(log.contains("No compositing manager"));
}

// ---- Status menu -------------------------------------------------------------------------

TEST_F(StartUpTest, MenuWithOneScreen)
{
    // Checked first because menuTitles() returns an empty list for a null menu, which would make
    // the comparison below fail without saying why.
    ASSERT_NE(delegate->statusMenu(), nullptr);
    EXPECT_EQ(delegate->statusMenu()->title(), "Inkmarrow");
    EXPECT_EQ(menuTitles(), (QStringList{"About Quillray3", "-", "Exit"}));
    EXPECT_EQ(statusBar.lastItem()->menu(), delegate->statusMenu());
}

class TwoScreensTest : public Quillray3AppDelegateFixture {
    void beforeStartUp() override { geometry.setScreenFrames({mainFrame, extendedFrame}); }
};

TEST_F(TwoScreensTest, MenuOffersTheExtendedScreenAndKeepsItAfterASwitch)
{
    EXPECT_EQ(menuTitles(), (QStringList{"Extended", "About Quillray3", "-", "Exit"}));
    // The list just compared shows that "Extended" is the first item. The trigger runs the switch
    // directly, with nothing queued, so the screen index can be read at once.
    delegate->statusMenu()->actions().front()->trigger();
    EXPECT_EQ(delegate->currentScreenIndex, 1);
    EXPECT_EQ(overlay().frame(), extendedFrame);
    EXPECT_EQ(menuTitles(), (QStringList{"Extended", "About Quillray3", "-", "Exit"}));
}

// ---- Screen switches ---------------------------------------------------------------------

TEST_F(TwoScreensTest, EachScreenHasOnePageMadeAtTheFirstSwitchToIt)
{
    // With one page from the start-up this is 1. The test expects a single increase, at the first
    // visit to the extended screen; every later check uses before + 1, whatever the switches or
    // changes of screen size.
    const std::size_t before = pageCount();
    const auto mainPage = document().canvases().back();
    ASSERT_EQ(editor().canvas(), mainPage.get());
    mainPage->contentGraphic()->addSubgraphic(
        quillray::ZQGraphic::create<quillray::ZQShapeGraphic>(platform::Rect{10, 10, 50, 50}));

    // A switch to the screen shown changes nothing: the drawing stays.
    delegate->mainScreen_SW(nullptr);
    EXPECT_EQ(pageCount(), before);
    EXPECT_EQ(editor().canvas(), mainPage.get());

    delegate->extendedScreen_SW(nullptr);
    // Fatal because the next line takes back() as the extended screen's page, which holds only if
    // a page was really added. From here on the test keeps both pages by pointer, since back()
    // stays the extended page even while the main screen is shown.
    ASSERT_EQ(pageCount(), before + 1);
    const auto extendedPage = document().canvases().back();
    EXPECT_EQ(editor().canvas(), extendedPage.get());
    EXPECT_EQ(editor().canvas()->size(), (platform::Size{1024, 768}));
    EXPECT_EQ(editor().width(), 1024);
    EXPECT_EQ(overlay().frame(), extendedFrame);

    // Back: the main screen's page with its drawing; and forth: the extended one's.
    delegate->mainScreen_SW(nullptr);
    EXPECT_EQ(pageCount(), before + 1);
    EXPECT_EQ(editor().canvas(), mainPage.get());
    // The shape added before the first switch marks the page: finding it again shows that the old
    // page came back, not a blank one of the same size.
    EXPECT_EQ(editor().canvas()->contentGraphic()->subgraphicCount(), 1u);
    EXPECT_EQ(overlay().frame(), mainFrame);
    EXPECT_EQ(delegate->currentScreenIndex, 0);
    delegate->extendedScreen_SW(nullptr);
    EXPECT_EQ(pageCount(), before + 1);
    EXPECT_EQ(editor().canvas(), extendedPage.get());

    // A screen that changed size is the same screen: it keeps its page, now of its new size,
    // and what was drawn stays; so does the other screen's page. Undo does not bring the old
    // size back.
    const QRect smaller(0, 0, 720, 900);
    const QRect larger(720, 0, 1280, 1024);
    geometry.setScreenFrames({smaller, larger});
    delegate->mainScreen_SW(nullptr);
    EXPECT_EQ(pageCount(), before + 1);
    EXPECT_EQ(editor().canvas(), mainPage.get());
    EXPECT_EQ(mainPage->size(), (platform::Size{720, 900}));
    ASSERT_EQ(mainPage->contentGraphic()->subgraphicCount(), 1u);
    // The page shrank from 1440 to 720 wide, yet the shape keeps its place and size: the contents
    // are not scaled with the page.
    EXPECT_EQ(mainPage->contentGraphic()->subgraphics()[0]->frame(), (platform::Rect{10, 10, 50, 50}));
    EXPECT_EQ(overlay().frame(), smaller);
    // Undo steps collected during a turn of the run loop are closed when the loop is about to
    // block, so this call brings out anything still pending. The shape added earlier is an
    // undoable change of the same kind as in EditKeysTest, so the check also shows that its step
    // did not survive the switches.
    delegate->undoManager()->runLoopWillBlock();
    EXPECT_FALSE(delegate->undoManager()->canUndo());
    delegate->extendedScreen_SW(nullptr);
    EXPECT_EQ(pageCount(), before + 1);
    EXPECT_EQ(editor().canvas(), extendedPage.get());
    EXPECT_EQ(editor().canvas()->size(), (platform::Size{1280, 1024}));
    EXPECT_EQ(overlay().frame(), larger);
}

// Making a page and showing it are changes to the document that could register undo steps of their
// own. If they did, one undo would take away the page the editor is showing. The undo called with
// nothing to undo must also change nothing.
TEST_F(TwoScreensTest, UndoNeverRemovesThePageASwitchShows)
{
    delegate->extendedScreen_SW(nullptr);
    platform::UndoManager& undo = *delegate->undoManager();
    undo.runLoopWillBlock();
    EXPECT_FALSE(undo.canUndo());
    const auto shown = document().canvases().back();
    undo.undo();
    EXPECT_EQ(document().canvases().back(), shown);
    EXPECT_EQ(editor().canvas(), shown.get());
}

TEST_F(StartUpTest, ASwitchToAScreenThatDoesNotExistChangesNothing)
{
    // StartUpTest has one screen, so the index 1 asked for lies past the end of the list. The
    // switch must give up before it touches the page, the index, the frame or the canvas, which
    // are checked in turn.
    const std::size_t before = pageCount();
    delegate->extendedScreen_SW(nullptr);
    EXPECT_EQ(pageCount(), before);
    EXPECT_EQ(delegate->currentScreenIndex, 0);
    EXPECT_EQ(overlay().frame(), mainFrame);
    EXPECT_EQ(editor().canvas()->size(), (platform::Size{1440, 900}));
}

// ---- Screen follower ---------------------------------------------------------------------

TEST(ScreenFollowerDecision, BandsAndRepeats)
{
    const std::vector<QRect> screens{QRect(0, 0, 1440, 900), QRect(1440, 0, 1024, 768)};
    struct Case {
        QPoint mouse;
        // What the last switch left: 0 before any switch, 1 after one to the first screen, 2 after
        // one to the second, so always the screen's index plus one. It is what stops a resting
        // mouse from causing a switch on every pass.
        int state;
        // The index of the screen to switch to, or nullopt for none. A step without a switch hands
        // back the state it was given.
        std::optional<int> switchTo;
        int stateAfter;
    };
    // A screen's band is its frame drawn in by 50 on each side, limits included. For the main
    // screen that is x 50 to 1390 and y 50 to 850, so (1390, 850) switches while 1391 or 851 does
    // not. For the extended one it is x 1490 to 2414 and y 50 to 718, which leaves out (1470, 400)
    // and (2000, 719).
    const Case cases[] = {
        {{700, 450}, 0, 0, 1},            // inside the main band: switch
        {{700, 450}, 1, std::nullopt, 1}, // again: nothing
        {{1470, 400}, 1, std::nullopt, 1}, // within 50 of the extended screen's left edge
        {{2000, 400}, 1, 1, 2},           // inside the extended band: switch
        {{2000, 400}, 2, std::nullopt, 2}, // once
        {{50, 50}, 0, 0, 1},              // the band's corner counts
        {{49, 450}, 0, std::nullopt, 0},
        {{1390, 850}, 0, 0, 1},
        {{1391, 450}, 0, std::nullopt, 0},
        {{700, 851}, 0, std::nullopt, 0},
        {{2000, 719}, 2, std::nullopt, 2}, // below the extended band's bottom (768 - 50)
        {{2000, 719}, 1, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        const auto step = ScreenFollower::decide(c.mouse, screens, c.state);
        EXPECT_EQ(step.switchTo, c.switchTo) << c.mouse.x() << "," << c.mouse.y() << " k=" << c.state;
        EXPECT_EQ(step.state, c.stateAfter) << c.mouse.x() << "," << c.mouse.y() << " k=" << c.state;
    }
}

TEST(ScreenFollowerDecision, ScreensThatDoNotStartAtTheTop)
{
    // Stacked screens: the second one's band is tested from its own top.
    const std::vector<QRect> stacked{QRect(0, 0, 1440, 900), QRect(0, 900, 1440, 900)};
    // The second screen covers y 900 to 1800, so its band runs from 950 to 1750: 1350 lies inside.
    // 920 lies on that screen but above its band, and also below the main screen's band, which
    // ends at 850.
    EXPECT_EQ(ScreenFollower::decide({700, 1350}, stacked, 1).switchTo, std::optional<int>(1));
    EXPECT_EQ(ScreenFollower::decide({700, 920}, stacked, 1).switchTo, std::nullopt);
    // A main screen offset downwards.
    const std::vector<QRect> offset{QRect(0, 200, 1440, 900)};
    // With its top at 200 the screen's band is y 250 to 1050. Both points would come out the other
    // way if the band were measured from zero: 1000 would lie below 850, and 220 would lie inside
    // 50 to 850.
    EXPECT_EQ(ScreenFollower::decide({700, 1000}, offset, 0).switchTo, std::optional<int>(0));
    EXPECT_EQ(ScreenFollower::decide({700, 220}, offset, 0).switchTo, std::nullopt);
    // One screen: nothing outside its band, and no desktop at all: nothing.
    EXPECT_EQ(ScreenFollower::decide({1430, 450}, {QRect(0, 0, 1440, 900)}, 1).switchTo, std::nullopt);
    // The point would be in the middle of the usual main screen, so only the empty list can
    // prevent the switch. The decision must not read a first screen without checking that there is
    // one.
    EXPECT_EQ(ScreenFollower::decide({700, 450}, {}, 0).switchTo, std::nullopt);
}

TEST_F(TwoScreensTest, FollowerSwitchesOncePerScreenAndReadsTheScreensEveryPass)
{
    const std::size_t before = pageCount();
    runFollowerPass(); // the first pass "switches" to the main screen shown: nothing
    EXPECT_EQ(pageCount(), before);

    // Inside the extended band (x 1490 to 2414), so the first pass switches and makes the page,
    // and the second pass finds the state already at 2 and does nothing.
    geometry.setMouseLocation({2000, 400});
    runFollowerPass();
    EXPECT_EQ(pageCount(), before + 1);
    EXPECT_EQ(delegate->currentScreenIndex, 1);
    runFollowerPass();
    EXPECT_EQ(pageCount(), before + 1);

    // The second screen moves below the first: the passes see it there.
    const QRect below(0, 900, 1024, 768);
    geometry.setScreenFrames({mainFrame, below});
    // The mouse has not moved, but the extended screen now covers x 0 to 1024 and y 900 to 1668,
    // so the old position is outside both bands and the shown page stays.
    runFollowerPass(); // (2000, 400) lies on no screen now
    EXPECT_EQ(pageCount(), before + 1);
    geometry.setMouseLocation({700, 450});
    runFollowerPass();
    EXPECT_EQ(delegate->currentScreenIndex, 0);
    EXPECT_EQ(pageCount(), before + 1); // the main screen's page again
    // The moved screen's band is x 50 to 974 and y 950 to 1618, so this point lies inside it. With
    // the frames of the earlier passes it would be on no screen, so a switch here proves that the
    // new ones are read.
    geometry.setMouseLocation({500, 1300});
    runFollowerPass();
    EXPECT_EQ(delegate->currentScreenIndex, 1);
    EXPECT_EQ(overlay().frame(), below);
    EXPECT_EQ(pageCount(), before + 1);
}

TEST_F(TwoScreensTest, AfterAScreenChangeTheOverlayFitsTheScreenUnderTheMouseWithItsPage)
{
    // The first screen is split into two monitors while the program runs: the overlay
    // leaves the space of the old screen for the monitor under the mouse, with that screen's
    // page and drawing; the follower's state would have seen no reason to move it.
    runFollowerPass();
    const auto firstPage = document().canvases().back();
    ASSERT_EQ(editor().canvas(), firstPage.get());
    firstPage->contentGraphic()->addSubgraphic(
        quillray::ZQGraphic::create<quillray::ZQShapeGraphic>(platform::Rect{10, 10, 50, 50}));
    const std::size_t before = pageCount();
    // The left half comes first in the list, as the whole screen did before, so it counts as the
    // same screen with a new size and keeps its page. The mouse is put at (300, 400), inside that
    // half.
    const QRect left(0, 0, 720, 900), right(720, 0, 720, 900);
    geometry.setScreenFrames({left, right});
    geometry.setMouseLocation({300, 400});
    // The handler is called directly with an empty notification, so the test does not depend on
    // how the change is announced. The main thread is run afterwards to deliver whatever the
    // handler posts.
    delegate->screenParametersDidChange(platform::Notification{});
    runMainThread();
    EXPECT_EQ(overlay().frame(), left);
    EXPECT_EQ(editor().canvas(), firstPage.get());
    EXPECT_EQ(firstPage->size(), (platform::Size{720, 900}));
    EXPECT_EQ(pageCount(), before);
    EXPECT_EQ(firstPage->contentGraphic()->subgraphicCount(), 1u);
}

// A switch replaces the canvas in the editor, so one in the middle of a drag would take the page
// away from under the tool that is drawing on it.
TEST_F(TwoScreensTest, FollowerSwitchesNoPageWhileAGestureIsTracked)
{
    const std::size_t before = pageCount();
    geometry.setMouseLocation({2000, 400});
    auto source = quillray::ZQMouseEventSource::sharedZQMouseEventSource();
    source->beginGesture(overlay().windowHandle());
    runFollowerPass();
    EXPECT_EQ(pageCount(), before);
    // The pass during the gesture must not record the screen as visited, or the pass after it
    // would see nothing new and the switch would be lost. Ending the gesture also matters because
    // the mouse source is shared by the whole process.
    source->endGesture();
    runFollowerPass();
    EXPECT_EQ(pageCount(), before + 1);
}

TEST_F(TwoScreensTest, SetDockScreenInAppKeepsOneFollower)
{
    quillray::ScreenFollower* follower = delegate->screenFollower();
    // Restarting must reuse the running follower. A second one would bring its own timer and
    // state, and the two could switch screens independently of each other.
    delegate->SetDockScreenInApp(nullptr);
    delegate->SetDockScreenInApp(nullptr);
    EXPECT_EQ(delegate->screenFollower(), follower);
    EXPECT_TRUE(follower->isRunning());
    // Taken after both restarts but before the passes they queued have run, since the test's main
    // thread holds posted calls until told to run them.
    const std::size_t before = pageCount();
    const quillray::ZQCanvas* shown = editor().canvas();
    // The restarted follower's first passes: one switch to the main screen, which is shown.
    runMainThread();
    EXPECT_EQ(pageCount(), before);
    EXPECT_EQ(editor().canvas(), shown);
}

// ---- Click-through -----------------------------------------------------------------------

TEST_F(StartUpTest, ClickThroughExactlyWithTheMouseToolAndNoWhiteBoard)
{
    // These are the ids the delegate knows; 8 is left out because it counts as an unknown tool
    // (see the test further down). Each is tried with the white board off and on.
    for (const int tool : {1, 2, 3, 4, 5, 6, 7, 20}) {
        for (const bool whiteBoard : {false, true}) {
            setDefault("SelectedTool", std::int64_t{tool});
            delegate->isWhiteBoardMode = whiteBoard;
            // isWhiteBoardMode is a plain field, so writing to it informs nobody. The update has
            // to be asked for by hand, and after both values are set, or the window would keep the
            // status worked out from the previous board mode.
            delegate->updateWindowStatus();
            // Tool 20 yields the selection tool just as tool 1 does, yet it must take the clicks,
            // so the rule depends on the id and not on the editor's tool. The hint below is what
            // the window system goes by and must agree with the window's own flag.
            EXPECT_EQ(clickThrough(), tool == 1 && !whiteBoard) << "tool " << tool << " board " << whiteBoard;
            EXPECT_EQ(desktopWindows.hint(*overlay().windowHandle(), platform::WindowHint::ClickThrough),
                      tool == 1 && !whiteBoard);
        }
    }
}

// ---- Editor delegate ---------------------------------------------------------------------

class EditorAnswersTest : public Quillray3AppDelegateFixture {
protected:
    ZQEvent press(QPointF at = {300, 200}) { return ZQEvent::make(ZQEventType::LeftMouseDown, at); }
    std::shared_ptr<quillray::ZQCanvasEditorTool> toolFor(int tool, int shape)
    {
        // Both defaults are stored first and the delegate is then asked as the editor would ask it
        // at a press, so the answer reflects the values of that moment.
        setDefault("SelectedTool", std::int64_t{tool});
        setDefault("SelectedShape", std::int64_t{shape});
        return delegate->canvasEditorGraphicToolForEvent(editor(), press());
    }
};

TEST_F(EditorAnswersTest, ToolForEveryToolAndShape)
{
    struct Case {
        int tool;
        int shape;
        std::shared_ptr<quillray::ZQCanvasEditorTool> expected;
    };
    // The shape id counts only with tool 6, so rows such as {3, 5} carry one that must be ignored.
    // With tool 6, the shapes 1, 3, 4 and 5 have a creation tool of their own, while the others,
    // the unknown 9 included, fall back to the generic one.
    const Case cases[] = {
        {1, 0, delegate->selectionTool},
        {20, 3, delegate->selectionTool},
        {2, 0, delegate->freehandTool},
        {3, 5, delegate->freehandTool},
        {4, 1, delegate->freehandTool},
        {5, 0, delegate->freehandTool},
        {6, 5, delegate->lineCreationTool},
        {6, 1, delegate->circleCreationTool},
        {6, 3, delegate->rightTriangleCreationTool},
        {6, 4, delegate->isoscelesCreationTool},
        {6, 2, delegate->graphicCreationTool},
        {6, 0, delegate->graphicCreationTool},
        {6, 9, delegate->graphicCreationTool},
        {7, 2, delegate->eraserTool},
    };
    const auto mouseSource = quillray::ZQMouseEventSource::sharedZQMouseEventSource();
    for (const Case& c : cases) {
        const auto tool = toolFor(c.tool, c.shape);
        EXPECT_EQ(tool, c.expected) << "tool " << c.tool << " shape " << c.shape;
        const auto* holder = dynamic_cast<quillray::ZQEventSourceHolder*>(tool.get());
        // Also guards the comparison above: if a tool had not been created, null would equal null
        // there, and the cast of null stops the test here.
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->eventSource(), mouseSource);
    }
}

TEST_F(EditorAnswersTest, AnUnknownToolIdIsAProgrammingErrorThatEndsOnlyThePress)
{
    try {
        // Besides raising the error, this call leaves SelectedTool at 8. The mouse press sent
        // through the editor below relies on that to meet the same error.
        toolFor(8, 0);
        FAIL() << "no error";
    } catch (const platform::ProgrammingError& e) {
        EXPECT_EQ(e.message(), "assert failed. tool id error");
        EXPECT_EQ(e.sourceFile(), "Quillray3AppDelegate.cpp");
    }
    // Through the editor the press ends, logged; nothing is drawn and the program goes on.
    const std::size_t graphics = editor().canvas()->contentGraphic()->subgraphics().size();
    const QPointF at(300, 200);
    QMouseEvent down(QEvent::MouseButtonPress, at, editor().mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Qt lists in buttons() those still held after the event, so the release carries NoButton
    // there while button() names the left one. sendEvent delivers at once, which lets both events
    // live on the stack.
    QMouseEvent up(QEvent::MouseButtonRelease, at, editor().mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&editor(), &down);
    QCoreApplication::sendEvent(&editor(), &up);
    EXPECT_TRUE(log.contains("assert failed. tool id error"));
    EXPECT_EQ(editor().canvas()->contentGraphic()->subgraphics().size(), graphics);
    // The failed press must not leave a gesture half open. The follower switches no page while a
    // gesture is tracked, so a stuck one would hold it on this screen.
    EXPECT_FALSE(editor().isTrackingGesture());
}

TEST_F(EditorAnswersTest, HandlesAndFocusRing)
{
    using namespace quillray;
    // No graphic is passed, which shows that the answer does not depend on it. The handles are
    // shared objects, so comparing the lists checks identity as well as order.
    const auto handles = delegate->graphicHandlesInCanvasEditorForGraphic(editor(), nullptr);
    const std::vector<std::shared_ptr<ZQGraphicHandle>> expected{
        ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle(),
        ZQCenterLeftGraphicHandle::sharedCenterLeftGraphicHandle(),
        ZQTopRightGraphicHandle::sharedTopRightGraphicHandle(),
        ZQBottomLeftGraphicHandle::sharedBottomLeftGraphicHandle(),
        ZQCenterTopGraphicHandle::sharedCenterTopGraphicHandle(),
        ZQCenterBottomGraphicHandle::sharedCenterBottomGraphicHandle(),
        ZQCenterRightGraphicHandle::sharedCenterRightGraphicHandle(),
        ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle(),
    };
    EXPECT_EQ(handles, expected);
    EXPECT_TRUE(delegate->canvasEditorShouldDrawFocusRingOnGraphic(editor(), nullptr));
    using Op = ZQCanvasEditorDelegate::Operation;
    // Goes through the interface the editor uses, which asks first whether an operation is
    // answered at all. The two it must deny are as much a part of the contract as the two it must
    // confirm.
    const ZQCanvasEditorDelegate& asEditorDelegate = *delegate;
    EXPECT_TRUE(asEditorDelegate.answers(Op::GraphicToolForEvent));
    EXPECT_TRUE(asEditorDelegate.answers(Op::SelectionDidChange));
    EXPECT_FALSE(asEditorDelegate.answers(Op::ShouldSelectGraphic));
    EXPECT_FALSE(asEditorDelegate.answers(Op::ShouldDeleteGraphic));
}

// ---- Creation-tool delegate --------------------------------------------------------------

class PrototypeTest : public EditorAnswersTest {
protected:
    void choose(int tool, double width)
    {
        setDefault("SelectedTool", std::int64_t{tool});
        setDefault("SelectedWidth", width);
    }
    // Checks what every prototype has in common: a unit frame at the origin, erasable, with the
    // pen's present width and colour. The has_value() test is needed because two absent colours
    // would also compare equal. A fatal failure in here ends only this helper, not the test that
    // called it.
    void expectCommon(const quillray::ZQGraphic& g, const char* what)
    {
        EXPECT_EQ(g.frame(), (platform::Rect{0, 0, 1, 1})) << what;
        EXPECT_TRUE(g.erasable()) << what;
        EXPECT_EQ(g.strokeWidth(), delegate->currentStrokePenWidth()) << what;
        EXPECT_EQ(g.strokeColor(), delegate->currentPenColor()) << what;
        ASSERT_TRUE(g.strokeColor().has_value()) << what;
    }
    quillray::ZQCanvasEditorTool& anyTool() { return *delegate->graphicCreationTool; }
};

TEST_F(PrototypeTest, PenCarriesTheWidthAndColourAtThePressAndSetsNoAnchor)
{
    // The pen colour follows the tool id: 3 gives green here, and 2 gives red in the next test.
    choose(3, 6.0);
    editor().clearAnchorPoint();
    const auto pen = delegate->creationToolFreehandGraphicPrototypeForEventInEditor(
        *delegate->freehandTool, press(), editor());
    ASSERT_NE(dynamic_cast<quillray::ZQPenGraphic*>(pen.get()), nullptr);
    expectCommon(*pen, "pen");
    EXPECT_EQ(pen->strokeWidth(), 6.0f);
    EXPECT_EQ(pen->strokeColor(), std::optional(platform::Color::green()));
    // (-1, -1) is the value that means no anchor. The pen leaves it as it was, unlike the shapes
    // and the line, which store the point of the press.
    EXPECT_EQ(editor().anchorPoint(), (platform::Point{-1, -1}));

    // A later change shows in the next prototype only.
    setDefault("SelectedWidth", 8.0);
    // The pen made before keeps 6 although the stored width is now 8. A prototype takes its values
    // over when it is made, so graphics drawn earlier do not change with the tool bar.
    EXPECT_EQ(pen->strokeWidth(), 6.0f);
    EXPECT_EQ(delegate->creationToolFreehandGraphicPrototypeForEventInEditor(*delegate->freehandTool,
                                                                            press(), editor())
                  ->strokeWidth(),
              8.0f);
}

TEST_F(PrototypeTest, ShapesAndLinesSetTheAnchorWhichCreationClears)
{
    using quillray::ZQShapeGraphic;
    // The shape tool, 6, has no colour of its own: the prototypes keep that of the pen chosen
    // before it. Choosing the red pen first is what makes the expected colour below red.
    choose(2, 4.0); // red
    choose(6, 4.0);
    struct Case {
        const char* what;
        std::function<std::shared_ptr<quillray::ZQGraphic>(const ZQEvent&)> make;
        std::function<void(quillray::ZQGraphic&)> created;
        std::optional<int> style; // nullopt: not a shape
    };
    auto& d = *delegate;
    auto& ed = editor();
    // Matters to the generic row only, where shape 2 gives style 0. The other makers fix their
    // style themselves, whatever shape is stored.
    setDefault("SelectedShape", std::int64_t{2});
    const Case cases[] = {
        {"generic", [&](const ZQEvent& e) { return d.creationToolGraphicPrototypeForEventInEditor(anyTool(), e, ed); },
         [&](quillray::ZQGraphic& g) { d.creationToolDidCreateGraphicInEditor(anyTool(), g, ed); }, 0},
        {"circle", [&](const ZQEvent& e) { return d.creationToolCircleGraphicPrototypeForEventInEditor(anyTool(), e, ed); },
         [&](quillray::ZQGraphic& g) { d.circleCreationToolDidCreateGraphicInEditor(anyTool(), g, ed); }, 1},
        {"isosceles", [&](const ZQEvent& e) { return d.creationToolIsoscelesGraphicPrototypeForEventInEditor(anyTool(), e, ed); },
         [&](quillray::ZQGraphic& g) { d.isoscelesCreationToolDidCreateGraphicInEditor(anyTool(), g, ed); }, 5},
        {"right triangle", [&](const ZQEvent& e) { return d.creationToolRightTriangleGraphicPrototypeForEventInEditor(anyTool(), e, ed); },
         [&](quillray::ZQGraphic& g) { d.rightTriangleCreationToolDidCreateGraphicInEditor(anyTool(), g, ed); }, 6},
        {"line", [&](const ZQEvent& e) { return d.creationToolLineGraphicPrototypeForEventInEditor(*d.lineCreationTool, e, ed); },
         [&](quillray::ZQGraphic& g) { d.lineToolDidCreateGraphicInEditor(*d.lineCreationTool, g, ed); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // Clears the anchor before each row, so that one left behind by a failed row cannot
        // satisfy the next.
        ed.clearAnchorPoint();
        const auto g = c.make(press({320, 240}));
        ASSERT_NE(g, nullptr) << c.what;
        expectCommon(*g, c.what);
        EXPECT_EQ(g->strokeWidth(), 4.0f) << c.what;
        EXPECT_EQ(g->strokeColor(), std::optional(platform::Color::red())) << c.what;
        if (c.style) {
            const auto* shape = dynamic_cast<const ZQShapeGraphic*>(g.get());
            ASSERT_NE(shape, nullptr) << c.what;
            EXPECT_EQ(shape->shapeStyle(), *c.style) << c.what;
        } else {
            EXPECT_NE(dynamic_cast<const quillray::ZQLineGraphic*>(g.get()), nullptr) << c.what;
        }
        // The event carries window coordinates while the anchor is kept in the editor's, so the
        // expected point is converted with the editor's own function instead of assuming that the
        // two agree.
        EXPECT_EQ(ed.anchorPoint(), ed.convertPointFromWindow({320, 240})) << c.what;
        c.created(*g);
        EXPECT_EQ(ed.anchorPoint(), (platform::Point{-1, -1})) << c.what;
    }
}

TEST_F(PrototypeTest, GenericShapeStyleByShapeId)
{
    choose(6, 10.0);
    // Read from a freshly made shape instead of being written as a number, so the rows for ids
    // without a style of their own (0 and 7) follow the class if its default changes.
    const int defaultStyle =
        quillray::ZQGraphic::create<quillray::ZQShapeGraphic>(platform::Rect{0, 0, 1, 1})->shapeStyle();
    // Pairs of shape id and style. The two numberings differ: the right triangle is shape 3 but
    // style 6, and the isosceles one is shape 4 but style 5.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 0}, {3, 6}, {4, 5}, {0, defaultStyle}, {7, defaultStyle}};
    for (const auto& [shapeID, style] : cases) {
        setDefault("SelectedShape", std::int64_t{shapeID});
        const auto g = delegate->creationToolGraphicPrototypeForEventInEditor(anyTool(), press(), editor());
        // The cast is to a reference, so a graphic of another type throws std::bad_cast and no
        // null check is needed.
        EXPECT_EQ(dynamic_cast<const quillray::ZQShapeGraphic&>(*g).shapeStyle(), style) << shapeID;
    }
    // Shape 5 is the line, which has a creation tool and a prototype of its own and is not a
    // ZQShapeGraphic. Asking the generic maker for it is therefore an error and not a case for the
    // default style.
    setDefault("SelectedShape", std::int64_t{5});
    EXPECT_THROW(delegate->creationToolGraphicPrototypeForEventInEditor(anyTool(), press(), editor()),
                 platform::ProgrammingError);
}

TEST_F(PrototypeTest, TriangleProposalsKeepTheOriginAndConstrainTheSize)
{
    choose(6, 10.0);
    const auto g = delegate->creationToolIsoscelesGraphicPrototypeForEventInEditor(anyTool(), press(), editor());
    // The width of 3 is smaller than the stroke width of 10, a size the constraint has to deal
    // with. The expected size comes from the same function the delegate should use, so the test
    // fixes which rule applies and not its numbers.
    const platform::Rect proposed{40, 50, 3, 120};
    const platform::Size constrained =
        quillray::ZQPathGraphic::constrainSizeWithStrokeWidth(proposed.size, g->strokeWidth());
    for (const platform::Rect& r :
         {delegate->isoscelesCreationToolProposeRectAnchorForGraphicWithEvent(anyTool(), proposed, {}, *g, press()),
          delegate->rightTriangleCreationToolProposeRectAnchorForGraphicWithEvent(anyTool(), proposed, {}, *g,
                                                                                  press())}) {
        EXPECT_EQ(r.origin, proposed.origin);
        EXPECT_EQ(r.size, constrained);
    }
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// ---- Edit keys ---------------------------------------------------------------------------

class EditKeysTest : public Quillray3AppDelegateFixture {
protected:
    // The pointer over the overlay or off it, as the window system reports a crossing.
    void pointerOverOverlay(bool over)
    {
        // The attribute is set before the event goes out, so a handler run by the crossing already
        // sees the new pointer state.
        overlay().setAttribute(Qt::WA_UnderMouse, over);
        QEvent crossing(over ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(&overlay(), &crossing);
    }
    std::size_t graphicCount() const { return editor().canvas()->contentGraphic()->subgraphicCount(); }
    // A shape added as a step of its own (the way a creation tool adds it).
    std::shared_ptr<quillray::ZQGraphic> addShape()
    {
        // The run-loop call below closes the undo group, so one undo removes just this shape.
        // Without it, the shape and the next edit would fall into the same step.
        auto shape = quillray::ZQGraphic::create<quillray::ZQShapeGraphic>(platform::Rect{10, 10, 50, 50});
        editor().canvas()->contentGraphic()->addSubgraphic(shape);
        delegate->undoManager()->runLoopWillBlock();
        return shape;
    }
    static platform::KeyChord chord(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { return {key, modifiers}; }
};

TEST_F(EditKeysTest, OneTableOfChordsForTheEditCommands)
{
    using quillray::EditKeyCommand;
    // Modifiers have to match exactly: Ctrl+Y is redo, but Ctrl+Shift+Y is nothing, and Z or C
    // without Ctrl stays an ordinary key. The rows without a command guard against a looser
    // comparison.
    const struct {
        platform::KeyChord chord;
        std::optional<EditKeyCommand> command;
    } cases[] = {
        {chord(Qt::Key_Z, Qt::ControlModifier), EditKeyCommand::Undo},
        {chord(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), EditKeyCommand::Redo},
        {chord(Qt::Key_Y, Qt::ControlModifier), EditKeyCommand::Redo},
        {chord(Qt::Key_Delete), EditKeyCommand::Delete},
        {chord(Qt::Key_Backspace), EditKeyCommand::Delete},
        {chord(Qt::Key_C, Qt::ControlModifier), EditKeyCommand::Copy},
        {chord(Qt::Key_X, Qt::ControlModifier), EditKeyCommand::Cut},
        {chord(Qt::Key_V, Qt::ControlModifier), EditKeyCommand::Paste},
        {chord(Qt::Key_D, Qt::ControlModifier), EditKeyCommand::Duplicate},
        {chord(Qt::Key_Z), std::nullopt},
        {chord(Qt::Key_C), std::nullopt},
        {chord(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillray::editKeyCommandFor(c.chord), c.command) << platform::keyChordText(c.chord);
    // The program grabs exactly the table's chords.
    EXPECT_EQ(shortcuts.chords(), quillray::editKeyChords());
}

// The keys are held only while three things are true together: the pointer is over the overlay,
// the overlay is on the screen, and it takes the clicks. Each step changes one of them and looks
// at the result.
TEST_F(EditKeysTest, TakenOnlyWhileTheOverlayTakesInputUnderThePointer)
{
    EXPECT_FALSE(shortcuts.isEnabled());
    pointerOverOverlay(true);
    EXPECT_FALSE(shortcuts.isEnabled()) << "with the mouse tool the keys belong to the window beneath";
    setDefault("SelectedTool", std::int64_t{2});
    EXPECT_TRUE(shortcuts.isEnabled());
    pointerOverOverlay(false);
    EXPECT_FALSE(shortcuts.isEnabled());
    pointerOverOverlay(true);
    overlay().orderOut();
    EXPECT_FALSE(shortcuts.isEnabled());
    overlay().orderFront();
    EXPECT_TRUE(shortcuts.isEnabled());
    setDefault("SelectedTool", std::int64_t{1});
    EXPECT_FALSE(shortcuts.isEnabled());
    // Choosing a drawing tool leaves the keyboard focus where it was.
    setDefault("SelectedTool", std::int64_t{7});
    // The overlay does not accept the keyboard focus, so key presses would not reach it in the
    // ordinary way. That is why the edit keys are taken as global shortcuts, and why they must be
    // given back promptly.
    EXPECT_FALSE(overlay().isActiveWindow());
    EXPECT_TRUE(overlay().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(EditKeysTest, ReleasedWhileATextEditRunsAndTakenBackWhenItEnds)
{
    // Tool 20 takes the clicks, so the shortcuts are on before the edit begins. The ASSERT below
    // makes sure of that; otherwise finding them off during the edit would prove nothing.
    setDefault("SelectedTool", std::int64_t{20});
    pointerOverOverlay(true);
    ASSERT_TRUE(shortcuts.isEnabled());
    auto text = quillray::ZQGraphic::create<quillray::ZQTextGraphic>(platform::Rect{20, 20, 120, 50});
    auto storage = std::make_shared<QTextDocument>();
    storage->setPlainText(QStringLiteral("Note"));
    text->setTextStorage(storage);
    editor().canvas()->contentGraphic()->addSubgraphic(text);
    // The edit starts from the selection, so the text has to be selected first.
    editor().selectGraphicNoExtend(text.get());

    editor().startEditingTextGraphic();
    ASSERT_EQ(editor().editingGraphic(), text.get());
    EXPECT_FALSE(shortcuts.isEnabled()) << "the text view has the keys";
    // press() returns false when the chord is not taken, which leaves the key to the text view. If
    // Backspace were taken here, it would delete the whole selected graphic instead of one
    // character.
    EXPECT_FALSE(shortcuts.press(chord(Qt::Key_Backspace)));
    EXPECT_FALSE(shortcuts.press(chord(Qt::Key_Z, Qt::ControlModifier)));
    // Entering the overlay normally switches the keys on, so the running edit has to be one of the
    // conditions and not merely an event that switched them off once.
    pointerOverOverlay(false);
    pointerOverOverlay(true);
    EXPECT_FALSE(shortcuts.isEnabled()) << "the pointer's crossings do not take them back";
    EXPECT_EQ(graphicCount(), 1u);

    editor().endEditing();
    EXPECT_TRUE(shortcuts.isEnabled());
    EXPECT_EQ(text->textStorage()->toPlainText(), "Note");
}

TEST_F(EditKeysTest, UndoRedoAndDeleteKeysWithTheValidationOfTheirButtons)
{
    setDefault("SelectedTool", std::int64_t{2});
    pointerOverOverlay(true);
    // Nothing to undo or redo: the keys are taken and change nothing.
    EXPECT_TRUE(shortcuts.press(chord(Qt::Key_Z, Qt::ControlModifier)));
    EXPECT_TRUE(shortcuts.press(chord(Qt::Key_Y, Qt::ControlModifier)));
    EXPECT_EQ(graphicCount(), 0u);

    addShape();
    ASSERT_EQ(graphicCount(), 1u);
    // Undo is followed by redo twice, once for each redo chord, with the count going 1, 0, 1 and
    // again 0, 1. The further redo after that finds nothing and must leave the count at 1.
    shortcuts.press(chord(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(graphicCount(), 0u);
    shortcuts.press(chord(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(graphicCount(), 1u);
    shortcuts.press(chord(Qt::Key_Z, Qt::ControlModifier));
    shortcuts.press(chord(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(graphicCount(), 1u);
    shortcuts.press(chord(Qt::Key_Y, Qt::ControlModifier)); // nothing more to redo
    EXPECT_EQ(graphicCount(), 1u);

    // Delete takes the selection only.
    shortcuts.press(chord(Qt::Key_Delete));
    EXPECT_EQ(graphicCount(), 1u);
    // The graphic is taken from the page as it stands after the undos and redos. The Delete before
    // it, with nothing selected, was taken but removed nothing.
    editor().selectGraphicNoExtend(editor().canvas()->contentGraphic()->subgraphics().front().get());
    shortcuts.press(chord(Qt::Key_Delete));
    EXPECT_EQ(graphicCount(), 0u);
}

TEST_F(EditKeysTest, ClipboardKeysWithTheValidationOfTheirCommands)
{
    setDefault("SelectedTool", std::int64_t{2});
    pointerOverOverlay(true);
    auto shape = addShape();
    // Nothing selected: copy, cut and duplicate are off; the clipboard keeps what it had.
    shortcuts.press(chord(Qt::Key_C, Qt::ControlModifier));
    shortcuts.press(chord(Qt::Key_D, Qt::ControlModifier));
    EXPECT_EQ(graphicCount(), 1u);
    // Shows that Ctrl+C without a selection did not write an empty entry. The paste below then has
    // nothing to work with and leaves the count at 1.
    EXPECT_FALSE(fakePasteboard.dataForType(quillray::ZQGraphicPboardType));
    shortcuts.press(chord(Qt::Key_V, Qt::ControlModifier)); // nothing to paste
    EXPECT_EQ(graphicCount(), 1u);

    editor().selectGraphicNoExtend(shape.get());
    shortcuts.press(chord(Qt::Key_C, Qt::ControlModifier));
    EXPECT_TRUE(fakePasteboard.dataForType(quillray::ZQGraphicPboardType));
    shortcuts.press(chord(Qt::Key_V, Qt::ControlModifier));
    ASSERT_EQ(graphicCount(), 2u);
    // The copy is added after the original and set off by 20 in both directions, from (10, 10) to
    // (30, 30), so that it does not hide the original.
    EXPECT_EQ(editor().canvas()->contentGraphic()->subgraphics()[1]->frame().origin, (platform::Point{30, 30}));
    shortcuts.press(chord(Qt::Key_D, Qt::ControlModifier));
    EXPECT_EQ(graphicCount(), 3u);
    // The count falls from 3 to 2, so exactly one graphic was selected after the duplication.
    shortcuts.press(chord(Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(graphicCount(), 2u);
}

} // namespace
} // namespace apptest
