// The tool bars: every action reachable from a button, the bindings of the tool, width, shape
// and format controls to the user defaults, and ownership of the windows.
#include "annotation/app/CellMatrix.h"
#include "annotation/app/MainToolBar.h"
#include "annotation/app/UWPanel.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"
#include "platform/testing/UserDefaultsTesting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using quillray::CellMatrix;
using quillray::MainToolBar;
using quillray::MainToolBarAction;

namespace {

// The loops below cast every value from 0 up to this count back to the enum, so it is right only
// while exit is the last enumerator and the values run from 0 without gaps. An action added after
// exit would go unchecked.
constexpr int kActionCount = static_cast<int>(MainToolBarAction::exit) + 1;

// Keeps what the bars report in two parallel vectors: entry i of each belongs to the same call. A
// test that reads senders must clear both together, since clearing one alone puts the indexes out
// of step.
class RecordingOwner final : public quillray::MainToolBarOwner {
public:
    void performToolBarAction(MainToolBarAction action, QObject* sender) override
    {
        actions.push_back(action);
        senders.push_back(sender);
    }
    std::vector<MainToolBarAction> actions;
    std::vector<QObject*> senders;
};

// Member order matters here. The temporary defaults and their override stand before the bars are
// built, because the bars read and observe them, and destruction runs the other way, so the bars
// go while the owner and the defaults still exist.
class MainToolBarTest : public ::testing::Test {
protected:
    platform::testing::TempUserDefaults defaults{"Quillray3"};
    platform::Services::Override<platform::UserDefaults> useDefaults{defaults};
    RecordingOwner owner;
    MainToolBar bars{owner};

    // Asking for outlets() makes every window not made yet, so a test that calls this can no
    // longer look at the state before a window exists. The pointers are borrowed from the bars and
    // hold only as long as they do.
    std::vector<QWidget*> windows() const
    {
        const auto& o = bars.outlets();
        return {o.mainToolBar, o.TopToolBar, o.whiteBroadToolBar, o.TopBroadToolBar, o.widthPanel,
                o.shapePanel, o.settingPanel, o.settingTopPanel, o.keyboardWarningPanel,
                o.savePanelAccessoryView};
    }
    // Searches all descendants by object name and gives null when there is none. The tool names
    // repeat in all four bars, so the window passed in decides which copy is found.
    static QAbstractButton* button(QWidget* window, const char* name)
    {
        return window->findChild<QAbstractButton*>(QString::fromUtf8(name));
    }
};

TEST_F(MainToolBarTest, EveryOutletIsLoadedAndEveryWindowStartsHidden)
{
    const auto& o = bars.outlets();
    for (QWidget* window : windows()) {
        // An assertion rather than an expectation, because the next line calls through the
        // pointer.
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    }
    for (QAbstractButton* b : {o.colorWell, o.colorButton, o.colorTopButton, o.whiteBroadColorButton,
                               o.whiteTopBroadColorButton})
        ASSERT_NE(b, nullptr);
    ASSERT_NE(o.toolMatrix, nullptr);
    ASSERT_NE(o.widthCellMatrix, nullptr);
    ASSERT_NE(o.shapeCellMatrix, nullptr);
    // QWidget::window() gives the top-level widget a control sits in, so these checks catch an
    // outlet wired to the control of the same kind in another bar.
    EXPECT_EQ(o.toolMatrix->window(), o.mainToolBar);
    EXPECT_EQ(o.colorButton->window(), o.mainToolBar);
    EXPECT_EQ(o.colorTopButton->window(), o.TopToolBar);
    EXPECT_EQ(o.whiteBroadColorButton->window(), o.whiteBroadToolBar);
    EXPECT_EQ(o.whiteTopBroadColorButton->window(), o.TopBroadToolBar);
    EXPECT_EQ(o.widthCellMatrix->cells().size(), 6u);
    EXPECT_EQ(o.shapeCellMatrix->cells().size(), 5u);
    for (auto* panel : {o.widthPanel, o.shapePanel, o.settingPanel, o.settingTopPanel})
        EXPECT_EQ(platform::WindowStack::shared().level(*panel), platform::WindowLevel::Cursor);
    EXPECT_EQ(platform::WindowStack::shared().level(*o.mainToolBar), platform::WindowLevel::Cursor);
}

TEST_F(MainToolBarTest, ActionNamesAreTheSelectorsWithTheirColon)
{
    // The set holds views, not copies, so the characters must outlive each call. Equal names
    // collapse into one entry, which lets the size check at the end prove that no two actions
    // share a name.
    std::set<std::string_view> names;
    for (int i = 0; i < kActionCount; ++i) {
        const std::string_view name = quillray::mainToolBarActionName(static_cast<MainToolBarAction>(i));
        // Must stop the test here, because back() on an empty view is undefined.
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(name.back(), ':');
        names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kActionCount));
    // These two pin the exact spelling, odd letters included, since the names are compared as
    // text.
    EXPECT_EQ(quillray::mainToolBarActionName(MainToolBarAction::enterWhiteBoard), "enterWhiteBoard:");
    EXPECT_EQ(quillray::mainToolBarActionName(MainToolBarAction::keybarodViewerButtonClick),
              "keybarodViewerButtonClick:");
}

TEST_F(MainToolBarTest, ClickingEveryButtonReachesEveryAction)
{
    // Gathered over all windows, because no single window needs to offer every action; only the
    // union must be complete.
    std::set<MainToolBarAction> seen;
    for (QWidget* window : windows()) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            // Cleared before each click so that the sender check below sees only what this button
            // caused.
            owner.actions.clear();
            owner.senders.clear();
            b->click();
            // One click may send nothing, as a plain tool cell does, or send an action, so the
            // loop takes whatever came instead of reading the first entry.
            for (std::size_t i = 0; i < owner.actions.size(); ++i) {
                seen.insert(owner.actions[i]);
                EXPECT_EQ(owner.senders[i], b) << b->objectName().toStdString();
            }
        }
    }
    // Walks the enum rather than comparing sizes, so a failure names each action that no button
    // reaches.
    for (int i = 0; i < kActionCount; ++i)
        EXPECT_TRUE(seen.count(static_cast<MainToolBarAction>(i)))
            << quillray::mainToolBarActionName(static_cast<MainToolBarAction>(i));
}

TEST_F(MainToolBarTest, EveryBarHasTheToolsAndAnExitButton)
{
    const auto& o = bars.outlets();
    for (QWidget* bar : {o.mainToolBar, o.TopToolBar, o.whiteBroadToolBar, o.TopBroadToolBar}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        owner.actions.clear();
        ASSERT_NE(button(bar, "exit"), nullptr);
        button(bar, "exit")->click();
        // Comparing the whole vector also fails when a click sends exit twice or sends something
        // besides it.
        EXPECT_EQ(owner.actions, std::vector<MainToolBarAction>{MainToolBarAction::exit});
        for (const char* tool : {"tool-1", "tool-2", "tool-3", "tool-4", "tool-5", "tool-6", "tool-7", "enableSelect"})
            EXPECT_NE(button(bar, tool), nullptr) << tool;
    }
}

TEST_F(MainToolBarTest, ToolCellsWriteTheToolAndShowTheCurrentOne)
{
    const auto& o = bars.outlets();
    // Starts from a known tool other than the one clicked, so that tool-1 going off below is a
    // real change.
    defaults.set("SelectedTool", 1);
    // The click is on the horizontal bar while the checks cover all four. The bars agree because
    // each shows the stored default, not because the clicked button tells the others.
    button(o.TopToolBar, "tool-3")->click();
    EXPECT_EQ(defaults.integer("SelectedTool"), 3);
    EXPECT_TRUE(owner.actions.empty());
    // Every bar shows the new tool, and only it.
    EXPECT_EQ(o.toolMatrix->selectedCell(), o.toolMatrix->cellNamed("tool-3"));
    for (QWidget* bar : {o.mainToolBar, o.TopToolBar, o.whiteBroadToolBar, o.TopBroadToolBar}) {
        EXPECT_TRUE(button(bar, "tool-3")->isChecked());
        EXPECT_FALSE(button(bar, "tool-1")->isChecked());
    }
    // A cell clicked a second time stays on: it shows the value, it does not toggle.
    button(o.mainToolBar, "tool-3")->click();
    // A checkable Qt button would normally switch itself off on the second click, so the bar has
    // to set the state again from the default, which is still 3.
    EXPECT_TRUE(button(o.mainToolBar, "tool-3")->isChecked());

    // The shape tool writes the tool, then opens the shapes.
    button(o.mainToolBar, "tool-6")->click();
    EXPECT_EQ(defaults.integer("SelectedTool"), 6);
    // The list was empty up to here, so this also shows that the second click on tool-3 sent
    // nothing.
    EXPECT_EQ(owner.actions, std::vector<MainToolBarAction>{MainToolBarAction::shapeCellClick});

    // The select cell leaves the write to its action, and shows tool 20 when it is written.
    owner.actions.clear();
    button(o.mainToolBar, "enableSelect")->click();
    // Still 6 from the shape tool: the recording owner only notes the action and writes nothing,
    // so the default must not move.
    EXPECT_EQ(defaults.integer("SelectedTool"), 6);
    EXPECT_EQ(owner.actions, std::vector<MainToolBarAction>{MainToolBarAction::enableSelect});
    // The click alone must not leave the cell on, because the stored tool is still 6.
    EXPECT_FALSE(button(o.mainToolBar, "enableSelect")->isChecked());
    defaults.set("SelectedTool", 20);
    EXPECT_EQ(o.toolMatrix->selectedCell(), o.toolMatrix->cellNamed("enableSelect"));
}

TEST_F(MainToolBarTest, WidthAndShapeCellsWriteTheirValues)
{
    const auto& o = bars.outlets();
    struct Case {
        const char* cell;
        const char* key;
        double value;
    };
    // The cell's name carries its value: width-20 must store 20 and shape-5 must store 5. Each
    // case clicks one cell and reads the number back under its key.
    for (const Case& c : {Case{"width-2", "SelectedWidth", 2}, Case{"width-6", "SelectedWidth", 6},
                          Case{"width-20", "SelectedWidth", 20}, Case{"shape-1", "SelectedShape", 1},
                          Case{"shape-5", "SelectedShape", 5}}) {
        SCOPED_TRACE(c.cell);
        QWidget* panel = std::string(c.key) == "SelectedWidth" ? static_cast<QWidget*>(o.widthPanel)
                                                               : static_cast<QWidget*>(o.shapePanel);
        owner.actions.clear();
        button(panel, c.cell)->click();
        EXPECT_EQ(defaults.real(c.key), c.value);
        EXPECT_TRUE(button(panel, c.cell)->isChecked());
        // Choosing a shape also sends an action to the owner, while choosing a width only writes
        // the default.
        if (std::string(c.key) == "SelectedShape")
            EXPECT_EQ(owner.actions, std::vector<MainToolBarAction>{MainToolBarAction::shapeCellSelectionClick});
        else
            EXPECT_TRUE(owner.actions.empty());
    }
    // The last width clicked was 20. It has to be stored as a real even though it is a whole
    // number.
    EXPECT_EQ(defaults.object("SelectedWidth").type(), platform::PropertyList::Type::Real);
    // A width no cell stands for shows no cell on.
    defaults.set("SelectedWidth", 7.0);
    EXPECT_EQ(o.widthCellMatrix->selectedCell(), nullptr);
    defaults.set("SelectedWidth", 10.0);
    // A cell comes on again after a value that had none, so the empty selection is not a lasting
    // state.
    EXPECT_EQ(o.widthCellMatrix->selectedCell(), o.widthCellMatrix->cellNamed("width-10"));
}

TEST_F(MainToolBarTest, FormatChooserWritesAndShowsTheExportFormat)
{
    auto* chooser = bars.outlets().savePanelAccessoryView->findChild<QComboBox*>("exportFormat");
    ASSERT_NE(chooser, nullptr);
    // The stored number is the index in this list, so the order and the count are part of the
    // saved format: 0 is tiff and 5 is jp2.
    ASSERT_EQ(chooser->count(), 6);
    EXPECT_EQ(chooser->itemText(0), "tiff");
    EXPECT_EQ(chooser->itemText(5), "jp2");
    EXPECT_EQ(chooser->currentIndex(), 0); // not registered: reads as 0
    // Emits the signal Qt sends when a user picks an entry. Calling setCurrentIndex would not send
    // it, so the write to the defaults would go untested.
    emit chooser->activated(4);
    EXPECT_EQ(defaults.integer("exportFormat"), 4);
    defaults.set("exportFormat", 3);
    EXPECT_EQ(chooser->currentIndex(), 3);
    // A value out of range shows the first format and is not rewritten.
    defaults.set("exportFormat", 9);
    // With six entries the valid values are 0 to 5, so 9 falls back to 0 on screen only.
    EXPECT_EQ(chooser->currentIndex(), 0);
    EXPECT_EQ(defaults.integer("exportFormat"), 9);
}

// Windows other than the vertical bar are made when first asked for; until then the file
// answers their frame from the size they are made at and keeps the place they are given.
TEST_F(MainToolBarTest, WindowsAreMadeWhenFirstAskedForAtTheSizeAndPlaceKeptForThem)
{
    using W = quillray::MainToolBarWindow;
    // The constructor has made this one already. madeWindow() and madeOutlets() only look, while
    // window() and outlets() make what is lacking, so checks of the unmade state must use the
    // first pair.
    EXPECT_NE(bars.madeWindow(W::mainToolBar), nullptr);
    EXPECT_EQ(bars.madeOutlets().toolMatrix->window(), bars.madeWindow(W::mainToolBar));
    struct Case {
        W which;
        QPoint origin;
    };
    const Case cases[] = {{W::TopToolBar, {300, 900}},      {W::whiteBroadToolBar, {1800, 320}},
                          {W::TopBroadToolBar, {310, 910}}, {W::widthPanel, {1500, 500}},
                          {W::shapePanel, {1500, 440}},     {W::settingPanel, {1600, 560}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        EXPECT_EQ(bars.madeWindow(c.which), nullptr);
        const QSize size = MainToolBar::windowSize(c.which);
        ASSERT_FALSE(size.isEmpty());
        // Before any placing the frame is the known size at the origin (0, 0).
        EXPECT_EQ(bars.frame(c.which), QRect(QPoint(0, 0), size)) << "not placed yet";
        bars.setFrameOrigin(c.which, c.origin);
        EXPECT_EQ(bars.frame(c.which), QRect(c.origin, size));
        // Neither reading the frame nor placing it may have made the window.
        EXPECT_EQ(bars.madeWindow(c.which), nullptr);

        QWidget& made = bars.window(c.which);
        EXPECT_EQ(bars.madeWindow(c.which), &made);
        EXPECT_FALSE(made.isVisible());
        // The place set before the window existed is handed to it when it is made, so TopToolBar
        // comes up at (300, 900).
        EXPECT_EQ(made.geometry(), QRect(c.origin, size));
    }
    // Sizes only known once made: asking the frame makes the window.
    EXPECT_TRUE(MainToolBar::windowSize(W::settingTopPanel).isEmpty());
    const QRect settingTop = bars.frame(W::settingTopPanel);
    ASSERT_NE(bars.madeWindow(W::settingTopPanel), nullptr);
    EXPECT_EQ(settingTop.size(), bars.madeWindow(W::settingTopPanel)->size());
}

TEST_F(MainToolBarTest, APanelNotMovableKeepsNoPlaceUntilItIsMade)
{
    using W = quillray::MainToolBarWindow;
    // The order is the point: the place given while the panel is movable is kept, and the one
    // given after the lock is dropped, just as a made panel would do.
    bars.setFrameOrigin(W::widthPanel, QPoint(40, 50));
    bars.setIsMovable(W::widthPanel, false);
    bars.setFrameOrigin(W::widthPanel, QPoint(700, 800));
    EXPECT_EQ(bars.frame(W::widthPanel).topLeft(), QPoint(40, 50));
    // The cast gives null if the window is of another class, which the assertion catches before
    // the panel is used.
    auto* panel = qobject_cast<quillray::UWPanel*>(&bars.window(W::widthPanel));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(40, 50));
    EXPECT_FALSE(panel->isMovable());
    // The same refused move again, this time against the real panel instead of the kept place.
    bars.setFrameOrigin(W::widthPanel, QPoint(700, 800));
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(40, 50));
}

TEST_F(MainToolBarTest, TheOwnerIsToldOfEveryWindowMadeLaterOnce)
{
    std::vector<quillray::MainToolBarWindow> told;
    // Set after the fixture built the bars, so the vertical bar, made in the constructor, is not
    // reported.
    bars.setWindowMadeHandler([&](quillray::MainToolBarWindow which, QWidget& made) {
        // The window must already be registered when the handler runs, so that the owner can look
        // it up from inside the call.
        EXPECT_EQ(bars.madeWindow(which), &made);
        told.push_back(which);
    });
    bars.window(quillray::MainToolBarWindow::shapePanel);
    bars.window(quillray::MainToolBarWindow::shapePanel);
    (void)bars.outlets();
    // One from the first window() call, none from the repeat, and eight more from outlets() make
    // 9.
    EXPECT_EQ(told.size(), 9u) << "every window but the vertical bar, each once";
    EXPECT_EQ(told.front(), quillray::MainToolBarWindow::shapePanel);
}

// Does without the fixture, because the bars must end inside the block while the owner and the
// defaults live on.
TEST(MainToolBarOwnership, WindowsGoWithTheBarsAndObserversStop)
{
    platform::testing::TempUserDefaults defaults{"Quillray3"};
    platform::Services::Override<platform::UserDefaults> useDefaults(defaults);
    RecordingOwner owner;
    // A QPointer turns null when its widget is destroyed, so the windows can be checked afterwards
    // without touching freed memory.
    std::vector<QPointer<QWidget>> windows;
    {
        MainToolBar bars(owner);
        const auto& o = bars.outlets();
        for (QWidget* w : std::initializer_list<QWidget*>{o.mainToolBar, o.widthPanel, o.keyboardWarningPanel,
                                                          o.savePanelAccessoryView})
            windows.emplace_back(w);
    }
    for (const auto& w : windows)
        EXPECT_TRUE(w.isNull());
    defaults.set("SelectedTool", 4); // no observer of the gone bars runs
}

} // namespace
