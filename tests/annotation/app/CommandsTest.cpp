// The delegate's commands over test backends: the save flow (dated name, format chooser,
// capture of the overlay's screen, the file written, cancel, failed capture and write), printing,
// the white board, background pictures, the on-screen keyboard, page keys, leaving and the
// login item.
#include "Quillray3AppDelegateFixture.h"

#include "annotation/app/ScreenAreaChooser.h"
#include "annotation/app/UWPanel.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/WindowStack.h"
#include "platform/testing/FakeAlert.h"
#include "platform/testing/FakeFilePanels.h"
#include "platform/testing/FakeImageFileWriter.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakePrinter.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QImageReader>

#include <ctime>
#include <functional>

namespace apptest {
namespace {

using platform::WindowLevel;
using quillray::ScreenAreaChooser;

// 2024-03-05 14:07:09 local time.
std::chrono::system_clock::time_point fixedDate()
{
    // tm_year counts from 1900 and tm_mon from 0, so 2 is March. With tm_isdst at -1, mktime works
    // out daylight saving itself, and the local time reads 14:07:09 in whatever zone the tests
    // run.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The pauses the delegate took, in milliseconds (instead of waiting, events are delivered once).
std::vector<long> pauses;

// Stands in for the delegate's real waiting. The events still have to be delivered, or window
// changes queued before the pause would not have taken place when the delegate goes on.
void recordPause(std::chrono::milliseconds duration)
{
    pauses.push_back(static_cast<long>(duration.count()));
    QCoreApplication::processEvents();
}

// Puts fakes in place of the desktop services the commands use, so a test can script an answer or
// a failure beforehand and afterwards read what was asked for. Login items, screen capture,
// keyboard viewer and event poster come from the base fixture.
class CommandsTest : public Quillray3AppDelegateFixture {
protected:
    platform::testing::FakeFilePanels panels;
    platform::testing::FakeAlert alert;
    platform::testing::FakePasteboard pasteboard;
    platform::testing::FakePrinter printer;
    platform::testing::FakeImageFileWriter writer;
    // The overrides refer to the fakes above and must stay declared after them: members are
    // destroyed in reverse order, so each override ends while its fake still exists.
    platform::Services::Override<platform::FilePanels> usePanels{panels};
    platform::Services::Override<platform::Alert> useAlert{alert};
    platform::Services::Override<platform::Pasteboard> usePasteboard{pasteboard};
    platform::Services::Override<platform::Printer> usePrinter{printer};
    platform::Services::Override<platform::ImageFileWriter> useWriter{writer};
    testsupport::TempDir pictures;

    // The base goes first because the hooks below need the delegate it leaves behind. The pause
    // list is a global that outlives a test, so it is emptied here, and pauses during start-up are
    // not recorded in it.
    void SetUp() override
    {
        Quillray3AppDelegateFixture::SetUp();
        pauses.clear();
        if (delegate) {
            delegate->wallClock = &fixedDate;
            delegate->pauseForWindows = &recordPause;
        }
    }

    // Reads the stored setting, which is where the commands put the selected tool and where the
    // tests set it.
    int tool() const { return static_cast<int>(defaults.integer("SelectedTool")); }
    // A null widget counts as not shown, so a negative check also passes for a window that was
    // never created. Tests that need the window to exist assert that separately.
    bool shown(const QWidget* w) const { return w && w->isVisible(); }

    // Saves through the panel, which answers OK with the default name in the temp folder.
    void saveWithDefaultName()
    {
        // The answer must be scripted before the command, because the panel runs inside it. It
        // carries no extension; the saved file gets one from the export format.
        panels.answerSave(pictures.file("2024-03-05 14-07-09"));
        delegate->saveCurrentCanvasToPic(nullptr);
    }
};

// Follows one successful save from the panel through the pauses and the capture to the file, the
// pasteboard and the restored windows.
TEST_F(CommandsTest, SaveWritesTheDatedPictureOfTheOverlaysScreen)
{
    setDefault("exportFormat", std::int64_t{4});
    // A tool other than the mouse tool (1), so that finding 3 again at the end shows it was
    // restored and not merely reset.
    setDefault("SelectedTool", std::int64_t{3});
    bool keyboardUpWhileSaving = false;
    // The keyboard is up only while the panel runs, so its state has to be sampled from inside the
    // panel; after the command it is hidden again.
    panels.setWhileSaving([&](platform::SavePanel&) { keyboardUpWhileSaving = keyboardViewer.isShown(); });
    saveWithDefaultName();

    // Asserted, not just expected, since the next line indexes the first run.
    ASSERT_EQ(panels.saveRuns().size(), 1u);
    const auto& run = panels.saveRuns()[0];
    EXPECT_EQ(run.nameFieldValue, "2024-03-05 14-07-09");
    EXPECT_EQ(run.extensionAtStart, "png");
    EXPECT_EQ(run.level, WindowLevel::ScreenSaver);
    EXPECT_EQ(run.accessoryView, delegate->savePanelAccessoryView);
    EXPECT_TRUE(run.canCreateDirectories);
    EXPECT_TRUE(keyboardUpWhileSaving);
    // One step of 0.5 s for the bars to leave the screen, and the capture's own 0.5 s.
    EXPECT_EQ(pauses, (std::vector<long>{500, 500}));
    EXPECT_FALSE(keyboardViewer.isShown());

    ASSERT_EQ(screenCapture.requests().size(), 1u);
    EXPECT_EQ(screenCapture.requests()[0].screenIndex, 0);
    const std::string file = pictures.file("2024-03-05 14-07-09.png");
    // Reading the file back checks its content as well as its name: the reader has to recognise it
    // as PNG and decode it at the full screen size.
    QImageReader reader(QString::fromStdString(file));
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.read().size(), QSize(1440, 900));
    EXPECT_EQ(pasteboard.setCalls(), 1);
    EXPECT_EQ(pasteboard.image().size(), QSize(1440, 900));
    // An empty path means the save has been carried through and no later capture is still waiting
    // to be written to it.
    EXPECT_TRUE(delegate->pendingScreenshotURL.empty());
    EXPECT_TRUE(alert.shown().empty());
    // The tool of before, and the vertical bar back.
    EXPECT_EQ(tool(), 3);
    EXPECT_TRUE(shown(delegate->mainToolBar));
}

// The second screen is added in beforeStartUp() so that the delegate already finds both when it
// starts.
class CommandsOnTwoScreens : public CommandsTest {
    void beforeStartUp() override { geometry.setScreenFrames({mainFrame, extendedFrame}); }
};

// The extended screen is second in the frame list, hence index 1. Its picture is 1024 x 768
// against 1440 x 900 for the main screen, so a capture of the wrong screen would also show in the
// file's size.
TEST_F(CommandsOnTwoScreens, SaveOnTheExtendedScreenCapturesThatScreen)
{
    delegate->extendedScreen_SW(nullptr);
    setDefault("exportFormat", std::int64_t{4});
    saveWithDefaultName();
    ASSERT_EQ(screenCapture.requests().size(), 1u);
    EXPECT_EQ(screenCapture.requests()[0].screenIndex, 1);
    EXPECT_EQ(screenCapture.requests()[0].area, extendedFrame);
    EXPECT_EQ(QImage(QString::fromStdString(pictures.file("2024-03-05 14-07-09.png"))).size(), QSize(1024, 768));
    EXPECT_EQ(overlay().frame(), extendedFrame);
}

// Cancelling has to undo what opening the panel did, and must stop before the capture and the
// write.
TEST_F(CommandsTest, CancelRestoresTheToolClosesTheKeyboardAndCapturesNothing)
{
    setDefault("SelectedTool", std::int64_t{5});
    panels.cancelSave();
    delegate->saveCurrentCanvasToPic(nullptr);
    EXPECT_EQ(tool(), 5);
    // One show call proves that the keyboard did come up with the panel, so the hidden state
    // checked next means closed, not never opened.
    EXPECT_EQ(keyboardViewer.showCalls(), 1);
    EXPECT_FALSE(keyboardViewer.isShown());
    EXPECT_TRUE(screenCapture.requests().empty());
    EXPECT_TRUE(writer.writes().empty());
    EXPECT_EQ(panels.saveOrderOuts(), 1);
    EXPECT_EQ(overlay().level(), WindowLevel::ScreenSaver);
}

// A failed capture must end in an alert carrying the reason, with no file, an untouched pasteboard
// and the windows back on screen.
TEST_F(CommandsTest, FailedCaptureWritesNothingAndSaysSoThenThePanelsComeBack)
{
    // Brought up first, because the check at the end is that a panel which was open before the
    // save returns after it.
    platform::WindowStack::shared().orderFront(*delegate->settingPanel);
    screenCapture.setFailure("the window system refused the grab");
    QImage stale(8, 8, QImage::Format_RGB32);
    stale.fill(Qt::green);
    pasteboard.setImage(stale); // an older picture must not be saved in its place
    saveWithDefaultName();

    EXPECT_TRUE(writer.writes().empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pictures.file("2024-03-05 14-07-09.png"))));
    ASSERT_EQ(alert.shown().size(), 1u);
    // Only a part of the reason is looked for, which leaves the alert free to put other words
    // around it.
    EXPECT_NE(alert.shown()[0].informativeText.find("refused the grab"), std::string::npos);
    EXPECT_EQ(pasteboard.image(), stale);
    EXPECT_TRUE(shown(delegate->settingPanel));
    EXPECT_TRUE(shown(delegate->mainToolBar));
    EXPECT_TRUE(delegate->pendingScreenshotURL.empty());
}

// The interactive capture: the user drags out an area on a chooser over the overlay's screen
// (here from its bottom-right to its top-left), and that area is captured and saved; Escape
// captures and writes nothing and brings the panels back, without an error.
TEST_F(CommandsTest, InteractiveCaptureTakesTheDraggedAreaAndEscapeTakesNothing)
{
    setDefault("exportFormat", std::int64_t{4});
    // The chooser appears only while startScreenShot() is running, so the user's part has to be
    // set up beforehand. A timer looks every 5 ms for a visible chooser and then acts on it. The
    // action is captured by value because the timer fires after this lambda has returned.
    const auto onChooser = [](const std::function<void(ScreenAreaChooser&)>& act) {
        auto* poke = new QTimer;
        QObject::connect(poke, &QTimer::timeout, [poke, act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* chooser = qobject_cast<ScreenAreaChooser*>(w); chooser && chooser->isVisible()) {
                    // Stopped before acting, so that events delivered during the action cannot
                    // start it a second time. Deletion is deferred because the timer is still
                    // emitting its signal here.
                    poke->stop();
                    poke->deleteLater();
                    act(*chooser);
                    return;
                }
        });
        poke->start(5);
    };
    const auto send = [](QWidget& w, QEvent::Type type, QPoint at) {
        // Qt reports the buttons still held after the event, so a release names the left button as
        // its cause but has none in the held set.
        QMouseEvent e(type, QPointF(at), QPointF(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    };

    platform::WindowStack::shared().orderFront(*delegate->settingPanel);
    delegate->savePanelDidEnd(1); // the panels are off the screen, as after the save panel
    // The interactive capture takes its target file from here, where a run through the save panel
    // would have left it.
    delegate->pendingScreenshotURL = pictures.file("area.png");
    onChooser([&](ScreenAreaChooser& chooser) {
        EXPECT_EQ(chooser.geometry(), mainFrame);
        // Pressed at (500, 400) and released at (200, 250): the rectangle must be normalised to
        // the corner (200, 250) with width 500 - 200 = 300 and height 400 - 250 = 150. The move
        // between them must not affect the result.
        send(chooser, QEvent::MouseButtonPress, {500, 400});
        send(chooser, QEvent::MouseMove, {300, 300});
        send(chooser, QEvent::MouseButtonRelease, {200, 250});
    });
    delegate->startScreenShot(true);
    ASSERT_EQ(screenCapture.requests().size(), 1u);
    EXPECT_FALSE(screenCapture.requests()[0].screenIndex) << "an area, not a screen";
    EXPECT_EQ(screenCapture.requests()[0].area, QRect(200, 250, 300, 150));
    // Waited for, so the test does not depend on the file being complete at the moment the command
    // returns.
    EXPECT_TRUE(testsupport::waitFor([&] { return QFile::exists(QString::fromStdString(pictures.file("area.png"))); }));
    EXPECT_EQ(QImage(QString::fromStdString(pictures.file("area.png"))).size(), QSize(300, 150));
    EXPECT_TRUE(shown(delegate->settingPanel));
    EXPECT_TRUE(shown(delegate->mainToolBar));

    // Takes the panels off the screen once more. Without this they would still be visible from the
    // first half, and the checks below would prove nothing about Escape.
    delegate->savePanelDidEnd(1);
    delegate->pendingScreenshotURL = pictures.file("cancelled.png");
    onChooser([](ScreenAreaChooser& chooser) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&chooser, &escape);
    });
    delegate->startScreenShot(true);
    // The fakes keep counting over both halves, so 1 is the capture of the dragged area and Escape
    // has added none.
    EXPECT_EQ(screenCapture.requests().size(), 1u) << "nothing captured";
    EXPECT_EQ(writer.writes().size(), 1u) << "nothing written";
    EXPECT_TRUE(alert.shown().empty());
    EXPECT_TRUE(delegate->pendingScreenshotURL.empty());
    EXPECT_TRUE(shown(delegate->settingPanel));
    EXPECT_TRUE(shown(delegate->mainToolBar));
}

// The fake records the attempt even when it fails, so one write together with one alert shows that
// the error came from writing and not from an earlier step.
TEST_F(CommandsTest, FailedWriteIsReported)
{
    writer.setFailure("cannot write: no space left on device");
    saveWithDefaultName();
    ASSERT_EQ(writer.writes().size(), 1u);
    ASSERT_EQ(alert.shown().size(), 1u);
    EXPECT_EQ(alert.shown()[0].messageText, "The picture could not be saved");
    EXPECT_NE(alert.shown()[0].informativeText.find("no space left"), std::string::npos);
}

TEST_F(CommandsTest, EveryFormatIndexReachesItsEncoderAndOthersFallBackToPng)
{
    // Stored setting, then the expected encoder index and extension. The last three lie just
    // below, just above and far above the valid range 0..5, and must come out as 4, png.
    const std::pair<std::int64_t, std::pair<int, const char*>> cases[] = {
        {0, {0, "tiff"}}, {1, {1, "bmp"}}, {2, {2, "gif"}}, {3, {3, "jpg"}}, {4, {4, "png"}},
        {5, {5, "jp2"}},  {-1, {4, "png"}}, {6, {4, "png"}}, {99, {4, "png"}},
    };
    std::size_t n = 0;
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        setDefault("exportFormat", stored);
        // A fresh name for each case keeps a file from an earlier one from being mistaken for this
        // one's.
        panels.answerSave(pictures.file("shot" + std::to_string(n)));
        delegate->saveCurrentCanvasToPic(nullptr);
        // Raises n as it compares, so the name used above is now n - 1: the first case saves
        // shot0, n becomes 1, and the path below is shot0.tiff.
        ASSERT_EQ(writer.writes().size(), ++n);
        EXPECT_EQ(writer.writes().back().typeIndex, expected.first);
        EXPECT_EQ(panels.saveRuns().back().extensionAtStart, expected.second);
        EXPECT_EQ(writer.writes().back().path,
                  pictures.file("shot" + std::to_string(n - 1) + "." + expected.second));
    }
    EXPECT_TRUE(alert.shown().empty());
}

// The setting changes from 4 (png) to 2 (gif) while the panel is running. The panel's extension,
// the encoder and the file name must all follow, so the format may not be fixed when the panel
// opens.
TEST_F(CommandsTest, FormatChosenWhileThePanelIsUpTakesEffectAtOnce)
{
    setDefault("exportFormat", std::int64_t{4});
    panels.setWhileSaving([&](platform::SavePanel&) { setDefault("exportFormat", std::int64_t{2}); });
    saveWithDefaultName();
    ASSERT_EQ(panels.saveRuns().size(), 1u);
    EXPECT_EQ(panels.saveRuns()[0].extensionAtEnd, "gif");
    ASSERT_EQ(writer.writes().size(), 1u);
    EXPECT_EQ(writer.writes()[0].typeIndex, 2);
    EXPECT_EQ(writer.writes()[0].path, pictures.file("2024-03-05 14-07-09.gif"));
}

// Paper is the 1440 x 900 page plus 200 in each direction, 1640 x 1100, while the view and the
// picture keep the page's size.
TEST_F(CommandsTest, PrintAsksForThePagePlus200PointsLandscape)
{
    delegate->printJob(nullptr);
    ASSERT_EQ(printer.requests().size(), 1u);
    const platform::PrintRequest& request = printer.requests()[0];
    EXPECT_EQ(request.paperSize, QSizeF(1640, 1100));
    EXPECT_EQ(request.viewSize, QSizeF(1440, 900));
    EXPECT_EQ(request.orientation, platform::PaperOrientation::Landscape);
    EXPECT_EQ(request.image.size(), QSize(1440, 900));
    // Printing pauses once for 250 ms, unlike saving, which takes two pauses of 500 ms.
    EXPECT_EQ(pauses, (std::vector<long>{250}));
    EXPECT_EQ(tool(), 1);
    EXPECT_TRUE(shown(delegate->mainToolBar));

    // The second run fails on purpose after one that worked, so an older picture exists that could
    // be printed by mistake. The request count must stay at 1.
    screenCapture.setFailure("no picture");
    delegate->printJob(nullptr);
    EXPECT_EQ(printer.requests().size(), 1u); // nothing printed from an older picture
    ASSERT_EQ(alert.shown().size(), 1u);
    EXPECT_TRUE(shown(delegate->mainToolBar));
}

TEST_F(CommandsTest, WhiteBoardToggles)
{
    // The start matters: only from the mouse tool, with clicks passing through the overlay, does
    // entering the board have to change the tool and begin to catch clicks.
    ASSERT_EQ(tool(), 1);
    ASSERT_TRUE(clickThrough());
    delegate->enterWhiteBoard(nullptr);
    EXPECT_TRUE(delegate->isWhiteBoardMode);
    EXPECT_EQ(tool(), 2); // the mouse tool becomes the red pen
    EXPECT_FALSE(clickThrough());
    EXPECT_TRUE(overlay().isOpaque());
    EXPECT_EQ(overlay().backgroundColor(), platform::Color::white());
    EXPECT_EQ(editor().canvas()->backgroundColor(), platform::Color::white());
    EXPECT_TRUE(shown(delegate->whiteBroadToolBar));
    EXPECT_FALSE(shown(delegate->mainToolBar));
    EXPECT_EQ(overlay().level(), WindowLevel::ScreenSaver);

    // The same command leaves the board. It undoes the background and the bars, but not the change
    // of tool.
    delegate->enterWhiteBoard(nullptr);
    EXPECT_FALSE(delegate->isWhiteBoardMode);
    EXPECT_EQ(tool(), 2); // the red pen stays
    EXPECT_FALSE(overlay().isOpaque());
    EXPECT_EQ(overlay().backgroundColor(), platform::Color::clear());
    EXPECT_TRUE(editor().canvas()->backgroundImage().isNull());
    EXPECT_TRUE(shown(delegate->mainToolBar));
    EXPECT_FALSE(shown(delegate->whiteBroadToolBar));
}

// With this flag set, the board swaps two pairs of bars instead of one, and the top bar has to go
// and come back as well.
TEST_F(CommandsTest, WhiteBoardWithBarsAtTheBottomShowsBothWhiteBoardBars)
{
    delegate->isRLTBpanelMode = true;
    // A 4 x 4 picture cannot be confused with one of screen size when the canvas background is
    // checked.
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    delegate->bgImage = picture;
    delegate->enterWhiteBoard(nullptr);
    EXPECT_TRUE(shown(delegate->TopBroadToolBar));
    EXPECT_TRUE(shown(delegate->whiteBroadToolBar));
    EXPECT_FALSE(shown(delegate->TopToolBar));
    EXPECT_EQ(editor().canvas()->backgroundImage().size(), QSize(4, 4));
    delegate->enterWhiteBoard(nullptr);
    EXPECT_TRUE(shown(delegate->TopToolBar));
    EXPECT_FALSE(shown(delegate->TopBroadToolBar));
    EXPECT_FALSE(delegate->bgImage.isNull()); // kept for the next white board
}

TEST_F(CommandsTest, BackgroundPictureIsSetCancelledOrEmptyWhenUnreadable)
{
    // The picture is read from the source tree, whereas the folder the panel opens in must come
    // from the bundle's resources.
    const std::string grid = std::string(PROJECT_SOURCE_ROOT) + "/annotation/resources/BG IMG/Grid.png";
    panels.answerOpen(grid);
    delegate->insertBackgroundImage(nullptr);
    ASSERT_EQ(panels.openRequests().size(), 1u);
    const platform::OpenPanelRequest& request = panels.openRequests()[0];
    EXPECT_EQ(request.directory, bundle.resourcePath() + "/BG IMG");
    EXPECT_EQ(request.allowedTypes, (std::vector<std::string>{"bmp", "jpg", "png", "jp2", "tiff", "jpeg"}));
    EXPECT_EQ(request.level, WindowLevel::Maximum);
    ASSERT_FALSE(delegate->bgImage.isNull());
    EXPECT_EQ(editor().canvas()->backgroundImage().size(), delegate->bgImage.size());
    // The panel was requested at the Maximum level, above the overlay; afterwards the overlay must
    // be at its usual level.
    EXPECT_EQ(overlay().level(), WindowLevel::ScreenSaver);

    // Cancelling must leave the earlier picture alone, which differs from choosing a file that
    // cannot be read.
    const QImage before = delegate->bgImage;
    panels.cancelOpen();
    delegate->insertBackgroundImage(nullptr);
    EXPECT_EQ(delegate->bgImage, before);
    EXPECT_EQ(editor().canvas()->backgroundImage().size(), before.size());

    // Text under a .png name has an allowed extension but fails to decode. The earlier picture is
    // then dropped, not kept.
    testsupport::writeFile(pictures.file("broken.png"), "not a picture");
    panels.answerOpen(pictures.file("broken.png"));
    delegate->insertBackgroundImage(nullptr);
    EXPECT_TRUE(delegate->bgImage.isNull());
    EXPECT_TRUE(editor().canvas()->backgroundImage().isNull());

    // The unreadable file left no background, so one is set again to give clearBackground()
    // something to remove.
    panels.answerOpen(grid);
    delegate->insertBackgroundImage(nullptr);
    delegate->clearBackground(nullptr);
    EXPECT_TRUE(delegate->bgImage.isNull());
    EXPECT_TRUE(editor().canvas()->backgroundImage().isNull());
}

// The click selects the mouse tool (2 becomes 1) even though the keyboard fails to start, and the
// warning has to be raised to the overlay's level.
TEST_F(CommandsTest, KeyboardThatCannotStartShowsTheWarningPanel)
{
    keyboardViewer.setAvailable(false);
    setDefault("SelectedTool", std::int64_t{2});
    delegate->keybarodViewerButtonClick(nullptr);
    EXPECT_EQ(tool(), 1);
    // Asserted because the level check below dereferences the panel.
    ASSERT_NE(delegate->keyboardWarningPanel, nullptr);
    EXPECT_TRUE(shown(delegate->keyboardWarningPanel));
    EXPECT_EQ(platform::WindowStack::shared().level(*delegate->keyboardWarningPanel), WindowLevel::ScreenSaver);
    delegate->closeKeyboardWarningWindow(nullptr);
    EXPECT_FALSE(shown(delegate->keyboardWarningPanel));

    // Once the keyboard can start, the same button must show it and leave the warning closed.
    keyboardViewer.setAvailable(true);
    delegate->keybarodViewerButtonClick(nullptr);
    EXPECT_TRUE(keyboardViewer.isShown());
    EXPECT_FALSE(shown(delegate->keyboardWarningPanel));
}

TEST_F(CommandsTest, PageKeysAreOneDownUpPairEach)
{
    using platform::KeyEvent;
    using platform::PostedKey;
    delegate->pageUp(nullptr);
    // True is the key going down and false is it coming up. The order counts, and a missing up
    // would leave the key held.
    EXPECT_EQ(eventPoster.keyEvents(), (std::vector<KeyEvent>{{PostedKey::PageUp, true}, {PostedKey::PageUp, false}}));
    eventPoster.clear();
    delegate->pageDown(nullptr);
    EXPECT_EQ(eventPoster.keyEvents(),
              (std::vector<KeyEvent>{{PostedKey::PageDown, true}, {PostedKey::PageDown, false}}));
    EXPECT_TRUE(eventPoster.mouseEvents().empty());
}

TEST_F(CommandsTest, ExitAsksAndCancelKeepsRunning)
{
    setDefault("SelectedTool", std::int64_t{4});
    // The answer is the index into the button list checked below: 0 is OK, 1 is Cancel.
    alert.answer(1); // Cancel
    delegate->exit(nullptr);
    ASSERT_EQ(alert.shown().size(), 1u);
    EXPECT_EQ(alert.shown()[0].messageText, "Inkmarrow");
    EXPECT_EQ(alert.shown()[0].informativeText, "Terminate?");
    EXPECT_EQ(alert.shown()[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(alert.shown()[0].level, WindowLevel::Maximum);
    EXPECT_EQ(programExit.calls(), 0);
    // The tool was 4 before; even a cancelled exit leaves the mouse tool selected.
    EXPECT_EQ(tool(), 1);
    EXPECT_EQ(overlay().level(), WindowLevel::ScreenSaver);

    alert.answer(0); // OK
    // The exit is only recorded by the fixture, so the test can go on to read the status and the
    // stored tool.
    delegate->exit(nullptr);
    EXPECT_EQ(programExit.calls(), 1);
    EXPECT_EQ(programExit.status(), 0);
    EXPECT_EQ(tool(), 2); // what the next launch finds
}

TEST_F(CommandsTest, UndoClearAllAndSelect)
{
    setDefault("SelectedTool", std::int64_t{2});
    delegate->enableSelect(nullptr);
    EXPECT_EQ(tool(), 20);
    // Nothing to undo and an empty page: neither command fails.
    delegate->undoClicked(nullptr);
    delegate->clearAll(nullptr);
    EXPECT_TRUE(editor().canvas()->contentGraphic()->subgraphics().empty());
}

// Both routes that check the login item are run again after start-up. Counting the add calls as
// well as the items catches a second add that merely replaced the first.
TEST_F(CommandsTest, LoginItemIsAddedOnceAndNeverBesideOneSwitchedOff)
{
    // The start-up's window update added the program.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    ASSERT_EQ(loginItems.items().size(), 1u);
    EXPECT_EQ(loginItems.items()[0].executable, self);
    // Started on X11 also from a Wayland login.
    EXPECT_EQ(loginItems.items()[0].environment, std::vector<std::string>{"QT_QPA_PLATFORM=xcb"});
    delegate->updateWindowStatus();
    delegate->processLaunchAtStartUp();
    EXPECT_EQ(loginItems.items().size(), 1u);
    EXPECT_EQ(loginItems.addCalls(), 1);
}

TEST_F(CommandsTest, TheLoginItemsAreLoggedWhenTheyChangeNotAtEveryWindowUpdate)
{
    // Searching backwards from position 0 can match only at the very start of a line, so this
    // counts lines that begin with the prefix.
    const auto logged = [this](const char* prefix) {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.text.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    };
    // Every window update checks the items; the start-up's item is logged once.
    for (int i = 0; i < 6; ++i)
        delegate->updateWindowStatus();
    EXPECT_EQ(logged("loginItems 0 -"), 1);
    // Another item: the new list, once.
    loginItems.insert({"/autostart/mine.desktop", "/usr/bin/other", false, {}});
    delegate->updateWindowStatus();
    delegate->updateWindowStatus();
    // A change logs the whole list again: item 0 now has two lines, from start-up and from the
    // change, and item 1 has one. The second update finds nothing new and adds none.
    EXPECT_EQ(logged("loginItems 0 -"), 2);
    EXPECT_EQ(logged("loginItems 1 -"), 1);
}

class CommandsWithLoginItemSwitchedOff : public CommandsTest {
    void beforeStartUp() override
    {
        // The true marks the item hidden, which is how an entry the user has switched off appears.
        loginItems.insert({"/autostart/Quillray3.desktop", QCoreApplication::applicationFilePath().toStdString(), true, {}});
    }
};

TEST_F(CommandsWithLoginItemSwitchedOff, ItIsNotAddedAgain)
{
    delegate->processLaunchAtStartUp();
    // Zero covers the start-up as well as the explicit check: a hidden item for this program
    // counts as present, and it must stay hidden.
    EXPECT_EQ(loginItems.addCalls(), 0);
    ASSERT_EQ(loginItems.items().size(), 1u);
    EXPECT_TRUE(loginItems.items()[0].hidden);
}

// The program's own item as it was written before it set the platform, and one the user made
// by hand for the same program.
class CommandsWithItemsWithoutThePlatform : public CommandsTest {
    // Both items run this same program with an empty environment, so they differ only in their
    // file name.
    void beforeStartUp() override
    {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        loginItems.insert({"/autostart/mine.desktop", self, false, {}});
        loginItems.insert({"/autostart/Quillray3.desktop", self, false, {}});
    }
};

TEST_F(CommandsWithItemsWithoutThePlatform, TheOwnItemIsBroughtUpToDateOnceAndTheUsersStays)
{
    delegate->updateWindowStatus();
    delegate->processLaunchAtStartUp();
    // One add over the start-up and two further checks: the outdated item is replaced in place,
    // which keeps the list at two, and is then found up to date.
    EXPECT_EQ(loginItems.addCalls(), 1);
    ASSERT_EQ(loginItems.items().size(), 2u);
    for (const auto& item : loginItems.items()) {
        SCOPED_TRACE(item.file);
        if (item.file == "/autostart/mine.desktop")
            EXPECT_TRUE(item.environment.empty());
        else
            EXPECT_EQ(item.environment, std::vector<std::string>{"QT_QPA_PLATFORM=xcb"});
    }
}

class CommandsWithUnwritableAutostart : public CommandsTest {
    // Set before start-up, so the very first attempt to add the item already fails.
    void beforeStartUp() override { loginItems.setFailure("cannot write /autostart/Quillray3.desktop: read-only"); }
};

TEST_F(CommandsWithUnwritableAutostart, TheFailureIsLoggedOnceWhileEveryWindowUpdateRetries)
{
    delegate->updateWindowStatus();
    delegate->updateWindowStatus();
    delegate->processLaunchAtStartUp();
    // The three calls above account for at least three attempts. It is a lower bound because
    // start-up makes attempts of its own.
    EXPECT_GE(loginItems.addCalls(), 3);
    int warnings = 0;
    for (const auto& line : log.lines())
        warnings += line.text.find("the login item could not be added") != std::string::npos ? 1 : 0;
    // Retrying is wanted, but repeating the same warning at each window update would flood the
    // log.
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace apptest
