// The message popup, headless: what each code shows (controls, frames, titles, pictures,
// texts, counters), and the guided setup over it: OK, Exit and Escape by code, the popup's own
// Escape, the instruction text, and the cancel cascade of code 301 as an ordered trace on the
// simulated device.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/Laseritem.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PopupTable.h"
#include "setup/app/SetupTexts.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <set>

namespace tessivane::testing {
namespace {

using platform::makeRect;
using platform::Rect;

// Puts the controller and its windows over a simulated camera list, with defaults, log and link
// supplied by the environment. The tests open a popup with TmessageInfo, answer it through a
// button, InfoOk, InfoExit or Escape, then read the widgets, the ui:: state and the log.
// Operations that a popup starts are recognised by what they log, since the threads of the
// automatic forms never run here.
class MessagePopupTest : public ControllerEnvironment {
protected:
    MessagePopupTest()
    {
        // A camera, so that the automatic forms the popups start get going; their threads are
        // caught here, not run.
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string()),
                                                           platform::PropertyList(std::string("Tessivane Camera"))});
        writeLists();
        cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
        link_ = &link();
        controller().makeWindows();
        ui::editionIndex = 1;
        // The device fixture further down attaches its simulated device with this same id, 1280.
        ui::devicePid = 1280;
        ui::pidRangeLimit = 1296;
        // The popup rows depend on the variant: code 302 shows the link's error with variant 1 and
        // an empty popup with variant 3.
        ui::hardwareVariant = 1;
        ui::firstReadoutDone = 1;   // the first profile load would take the settings panel away
        link_->setFormThreadStarter([](EventGeneratorVQ3::FormThread) {});
    }
    // Calls of the operations the popups start, from the lines they log.
    int started(const std::string& operation) const
    {
        // rfind with position 0 is a starts-with test, and 26 is the length of the prefix with its
        // space, so "AutoMaskOrCalibrationForm 1" is looked up as "automatic form 1". A changed
        // prefix needs a changed number.
        if (operation.rfind("AutoMaskOrCalibrationForm ", 0) == 0)
            return loggedLines("automatic form " + operation.substr(26));
        // The manual touch area goes through the same form thread as the automatic ones, so its
        // trace in the log is a form number, 5, and not its own name.
        if (operation == "TouchAreaAdjust")
            return loggedLines("automatic form 5");
        // The prefix is 17 characters long with its space, so "ResetMaskandClib 0" is looked up as
        // the line ending in "mode 0".
        if (operation.rfind("ResetMaskandClib ", 0) == 0)
            return loggedLines("touch area and calibration set up again, mode " + operation.substr(17));
        return pendingCalls(operation);
    }

    // Needs the windows that makeWindows() built in the constructor; the pointer is dereferenced
    // unchecked.
    InfoWindow& popup() { return *controller().infoWindow(); }
    QWidget* c(const char* name) { return popup().control<QWidget>(name); }
    QString text(const char* name) { return popup().control<QLabel>(name)->text(); }
    QString title(const char* name) { return popup().control<QPushButton>(name)->text(); }
    // isHidden() reads the control's own flag, whereas isVisible() would also be false whenever
    // the popup itself is off screen.
    bool visible(const char* name) { return !c(name)->isHidden(); }
    // The panel-mode edition with its settings panel on screen.
    void showPanel()
    {
        // Both flags are set before the panel is ordered front, so that what the controller does
        // next already finds the panel mode in force.
        ui::panelMode = 1;
        ui::panelUnlocked = 1;
        platform::WindowStack::shared().orderFront(*controller().lightPanel());
    }
    int startMode() { return static_cast<int>(defaults.integer("StartMode")); }
    void pressEscapeIn(QWidget& window)
    {
        // The key goes to the native window handle rather than to the widget, which is where the
        // platform delivers keys, so handlers on the window see it too. windowHandle() is null
        // until the native window exists, so the window has to have been shown first. sendEvent
        // delivers at once, and the result can be checked on return.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &press);
    }

    EventGeneratorVQ3* link_ = nullptr;
    platform::testing::SimulatedCaptureDevices cameras;
    // Has to stay below cameras: it refers to that object, so it must be built after it and
    // destroyed before it. As a member it is also in force before the constructor body creates the
    // link.
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
};

// ---- What each code shows ------------------------------------------------------------------

TEST_F(MessagePopupTest, EveryCodeShowsItsRow)
{
    // The frames that recur in the rows. ok, cancel and text1 are the reset layout, and a row
    // names them even for a control it hides, because the frames of hidden controls are compared
    // as well.
    const Rect ok = makeRect(120, 10, 80, 30), cancel = makeRect(240, 10, 72, 30), text1 = makeRect(88, 68, 350, 65);
    const Rect wideOk = makeRect(174, 6, 120, 40), right = makeRect(350, 3, 72, 30), choice = makeRect(110, 10, 120, 30);
    const Rect below = makeRect(88, 43, 350, 65);
    // One popup as it should look. The rows are filled in by position, so a new field belongs at
    // the end with a default, as okSize has.
    struct Case {
        int code;
        int variant;
        std::set<std::string> shown;   // besides the icon
        Rect okFrame, cancelFrame, text1Frame;
        // Empty where the second text is not part of the row; its frame is then not compared.
        std::optional<Rect> text2Frame;
        QString okTitle, cancelTitle, okImage, cancelImage, icon, text1, text2;
        int processing, resolution;
        // The point size of the OK title. Codes 10 and 11 alone override it, with 16.
        double okSize = 14;
    };
    const QString warn = "icon-popup-warning", okPic = "btn-ok-n", cancelPic = "btn-cancel-n";
    // A string_view need not end in a null character, so its length is passed along with the data.
    const auto k = [](std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); };
    // In the texts of codes 1 and 2 the 1024x768 comes from the two last arguments of TmessageInfo
    // below, and the 1920x1080 of code 2 from the screen frame set before the loop. A button
    // absent from the shown set still has a title and picture to match, such as the hidden Cancel
    // of code 3.
    const std::vector<Case> cases{
        {1, 1, {"Info2TextField", "InfoCancelButton"}, ok, cancel, text1, makeRect(88, 80, 460, 20), "OK", "Cancel",
         okPic, cancelPic, warn, "", "<1024x768>Unsupported resolution", 0, 0},
        {2, 1, {"Info1TextField", "Info2TextField", "InfoOKButton", "InfoCancelButton"}, ok, cancel, text1,
         makeRect(0, 80, 460, 20), "OK", "Cancel", okPic, cancelPic, warn, k(texts::ResolutionChanged),
         "<1024x768----->1920x1080>", 0, 0},
        {3, 1, {"Info1TextField", "Info2TextField", "InfoOKButton"}, wideOk, cancel, text1, below, "", "Cancel",
         "ins-popup-ico-start-h", cancelPic, warn, k(texts::ReduceAmbientLight), k(texts::KeepLensStillTouchArea), 0, 0},
        {4, 1, {"Info1TextField", "Info2TextField", "InfoOKButton"}, wideOk, cancel, text1, below, "", "Cancel",
         "ins-popup-ico-start-h", cancelPic, warn, k(texts::ReduceAmbientLight), k(texts::KeepLensStillTouchArea), 0, 0},
        {5, 1, {"Info1TextField", "InfoOKButton"}, right, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         k(texts::AutoCorrectionFailed), "", 0, 0},
        {6, 1, {"Info1TextField", "InfoOKButton"}, right, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         k(texts::AutoCorrectionFailed), "", 0, 0},
        {7, 1, {"Info1TextField", "InfoOKButton", "InfoCancelButton"}, ok, cancel, text1, {}, "OK", "Cancel", okPic,
         cancelPic, warn, k(texts::InstallationMode), "", 0, 0},
        {8, 1, {"Info1TextField", "InfoOKButton", "InfoCancelButton"}, choice, cancel, text1, {}, "Manual", "Cancel",
         okPic, cancelPic, warn, k(texts::AutoCorrectionFailed), "", 0, 0},
        {9, 1, {"Info1TextField", "InfoOKButton", "InfoCancelButton"}, choice, cancel, text1, {}, "Auto", "Manual",
         okPic, cancelPic, warn, k(texts::AutoTouchAreaFailed), "", 0, 0},
        {10, 1, {"Info1TextField", "Info2TextField", "InfoOKButton"}, wideOk, cancel, text1, below, "OK", "Cancel",
         okPic, cancelPic, warn, k(texts::ReduceAmbientLight), k(texts::KeepLensStillCalibration), 0, 0, 16},
        {11, 1, {"Info1TextField", "Info2TextField", "InfoOKButton"}, wideOk, cancel, text1, below, "OK", "Cancel",
         okPic, cancelPic, warn, k(texts::ReduceAmbientLight), k(texts::KeepLensStillCalibration), 0, 0, 16},
        {21, 1, {"Info1TextField", "InfoCancelButton"}, ok, right, text1, {}, "OK", "OK", okPic, okPic, "ins-ico-done",
         k(texts::ProcessCompleted), "", 0, 0},
        {22, 1, {"Info1TextField", "InfoCancelButton"}, ok, right, text1, {}, "OK", "OK", okPic, okPic, warn,
         k(texts::ProcessCompleted), "", 0, 0},
        {23, 1, {"Info1TextField", "InfoOKButton", "InfoCancelButton"}, choice, cancel, text1, {}, "Manual", "Cancel",
         okPic, cancelPic, warn, k(texts::TouchTheTargets), "", 0, 0},
        {24, 1, {"Info1TextField", "InfoOKButton", "InfoCancelButton"}, choice, cancel, text1, {}, "Manual", "Cancel",
         okPic, cancelPic, warn, k(texts::AmbientLightDetectionFailed), "", 0, 0},
        {101, 1, {"Info1TextField", "InfoCancelButton"}, ok, right, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         "", "", 0, 0},
        {102, 1, {"Info1TextField", "InfoOKButton"}, right, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         "Read Error [Gain Table Operation Features] ", "", 0, 0},
        {103, 1, {"Info1TextField"}, ok, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         "Please re-plug Light Curtain Touch USB Driver. ", "", 0, 0},
        {105, 1, {"Info1TextField", "InfoOKButton"}, wideOk, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         k(texts::DisplayModeChanged), "", 0, 0},
        {201, 1, {"Info1TextField"}, ok, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         k(texts::Processing), "", 1, 0},
        {202, 1, {"Info1TextField"}, ok, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         k(texts::ResolutionChanged), "", 0, 1},
        {301, 1, {"Info1TextField"}, ok, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn,
         "Capture Device is not set..", "", 1, 0},
        {302, 1, {"Info1TextField"}, ok, cancel, makeRect(88, 28, 350, 105), {}, "OK", "Cancel", okPic, cancelPic,
         warn, "error. HID device null. ", "", 1, 0},
        {330, 1, {"Info1TextField"}, ok, cancel, makeRect(88, 28, 350, 105), {}, "OK", "Cancel", okPic, cancelPic,
         warn, "error. HID device null. ", "", 1, 0},
        // Another variant, and codes no row holds: the empty popup with its warning picture.
        {302, 3, {}, ok, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn, "", "", 0, 0},
        {12, 1, {}, ok, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn, "", "", 0, 0},
        {999, 1, {}, ok, cancel, text1, {}, "OK", "Cancel", okPic, cancelPic, warn, "", "", 0, 0},
    };
    // Supplies the second half of code 2's text, "<1024x768----->1920x1080>".
    ui::with([](ui::Tables& t) { t.uiScreenFrame = makeRect(0, 0, 1920, 1080); });
    for (const Case& e : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << e.code << " variant " << e.variant);
        // Each popup starts from the reset layout, whatever the one before left.
        controller().TmessageInfo(9, 0, 0);
        // Code 9 has just written its own text into the first label. With both labels emptied, a
        // text found later was put there by the code under test.
        popup().control<QLabel>("Info1TextField")->clear();
        popup().control<QLabel>("Info2TextField")->clear();
        ui::hardwareVariant = e.variant;
        // Reset after popup 9 and before the popup under test, so the counts compared below belong
        // to that one call.
        ui::processingPopupCount = 0;
        ui::resolutionPopupCount = 0;
        ui::monitorStopFlag = 0;
        // Codes 302 and 330 show this message with a space added, hence the trailing space in
        // their expected text.
        link::setLinkErrorMessage("error. HID device null.");

        controller().TmessageInfo(e.code, 1024, 768);

        EXPECT_EQ(ui::popupCode.load(), e.code);
        EXPECT_TRUE(popup().isVisible());
        std::set<std::string> shown;
        // The names are collected into a set and compared as a whole, so a control too many fails
        // just as one missing does.
        for (const char* name : {"Info1TextField", "Info2TextField", "InfoOKButton", "InfoCancelButton"})
            if (visible(name))
                shown.insert(name);
        EXPECT_EQ(shown, e.shown);
        EXPECT_TRUE(visible("icon_popup_warning1"));
        EXPECT_EQ(popup().frameOf("InfoOKButton"), e.okFrame);
        EXPECT_EQ(popup().frameOf("InfoCancelButton"), e.cancelFrame);
        EXPECT_EQ(popup().frameOf("Info1TextField"), e.text1Frame);
        EXPECT_EQ(popup().frameOf("icon_popup_warning1"), makeRect(40, 95, 40, 40));
        // Without this guard a row with no second text would dereference an empty optional.
        if (e.text2Frame) {
            EXPECT_EQ(popup().frameOf("Info2TextField"), *e.text2Frame);
        }
        EXPECT_EQ(title("InfoOKButton"), e.okTitle);
        EXPECT_EQ(title("InfoCancelButton"), e.cancelTitle);
        EXPECT_EQ(popup().pictureOf("InfoOKButton"), e.okImage);
        EXPECT_EQ(popup().pictureOf("InfoCancelButton"), e.cancelImage);
        EXPECT_EQ(popup().pictureOf("icon_popup_warning1"), e.icon);
        EXPECT_EQ(c("InfoOKButton")->font().family(), "Times");
        EXPECT_EQ(c("InfoOKButton")->font().pointSizeF(), e.okSize);
        EXPECT_EQ(c("InfoOKButton")->palette().color(QPalette::ButtonText), QColor(Qt::white));
        // A hidden label's text is left out of the comparison; only what the user can read has to
        // match.
        if (e.shown.count("Info1TextField")) {
            EXPECT_EQ(text("Info1TextField"), e.text1);
        }
        if (e.shown.count("Info2TextField")) {
            EXPECT_EQ(text("Info2TextField"), e.text2);
        }
        EXPECT_EQ(ui::processingPopupCount.load(), e.processing);
        EXPECT_EQ(ui::resolutionPopupCount.load(), e.resolution);
        // The stop flag belongs to codes 302 to 330 with variant 1. Code 301 leaves it at 0, and
        // so does 302 with variant 3, which finds no row.
        EXPECT_EQ(ui::monitorStopFlag.load(), e.code >= 302 && e.code <= 330 && e.variant == 1 ? 1 : 0);
    }
}

TEST_F(MessagePopupTest, TheTableHasARowForEveryCodeThatHasOne)
{
    // Rows cover ranges with both ends included, so each is spread into its single codes. The set
    // merges codes that several rows share, for instance one row per variant.
    std::set<int> codes;
    for (const popup::Row& row : popup::rows())
        for (int code = row.first; code <= row.last; ++code)
            codes.insert(code);
    // Codes 0, 106, 107 and 108 have rows too, though the layout test above does not list them.
    // Its codes 12 and 999 are absent here, which is why they give the empty popup.
    std::set<int> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 22, 23, 24, 101, 102, 103, 105, 106, 107, 108, 201, 202, 301};
    for (int code = 302; code <= 330; ++code)
        expected.insert(code);
    EXPECT_EQ(codes, expected);
}

TEST_F(MessagePopupTest, CodeZeroOrdersThePanelAndThePopupOutAndSetsReady)
{
    // The panel is ordered front a second time after popup 7, so that it is on screen when code 0
    // arrives whatever that popup did to it. Setting uiReady to 0 makes the 1 checked below the
    // work of code 0.
    showPanel();
    controller().TmessageInfo(7, 0, 0);
    ui::uiReady = 0;
    platform::WindowStack::shared().orderFront(*controller().lightPanel());

    controller().TmessageInfo(0, 0, 0);

    EXPECT_FALSE(popup().isVisible());
    EXPECT_FALSE(controller().lightPanel()->isVisible());
    EXPECT_EQ(ui::uiReady.load(), 1);
    EXPECT_EQ(ui::popupCode.load(), 0);
}

TEST_F(MessagePopupTest, TheMinimisingCodesTakeThePanelAway)
{
    for (int code : {21, 22, 23, 24, 105}) {
        SCOPED_TRACE(code);
        // Repeated in each round, because the code before has just taken the panel away.
        showPanel();
        controller().TmessageInfo(code, 0, 0);
        EXPECT_FALSE(controller().lightPanel()->isVisible());
        EXPECT_TRUE(popup().isVisible());
    }
}

TEST_F(MessagePopupTest, TwoProcessingPopupsCountTwoAndTheSecondReplacesTheFirst)
{
    // The counters add up per call while there is one popup window and one current code. 202 has a
    // counter of its own: after two of each, both stand at 2.
    controller().TmessageInfo(201, 0, 0);
    controller().TmessageInfo(201, 0, 0);
    EXPECT_EQ(ui::processingPopupCount.load(), 2);
    EXPECT_EQ(ui::popupCode.load(), 201);
    controller().TmessageInfo(202, 0, 0);
    controller().TmessageInfo(202, 0, 0);
    EXPECT_EQ(ui::resolutionPopupCount.load(), 2);
    EXPECT_EQ(ui::processingPopupCount.load(), 2);
}

TEST_F(MessagePopupTest, PopupTwentyOneStoresStartModeIdle)
{
    // A value other than 0 is stored first, so that the 0 read back must have been written and
    // cannot be the answer for a missing key.
    defaults.set("StartMode", platform::PropertyList(3));
    controller().TmessageInfo(21, 0, 0);
    EXPECT_EQ(startMode(), 0);
}

// ---- OK, Exit and Escape ---------------------------------------------------------------------

TEST_F(MessagePopupTest, OkOnTheHintPopupsStartsTheAutomaticForms)
{
    // 3: the automatic touch area; the code stays.
    controller().TmessageInfo(3, 0, 0);
    ui::uiReady = 0;
    // Goes through the button's own wiring, while the second half of the test calls InfoOk
    // directly; together they cover both ways in.
    popup().control<QPushButton>("InfoOKButton")->click();
    EXPECT_FALSE(popup().isVisible());
    EXPECT_EQ(started("AutoMaskOrCalibrationForm 0"), 1);
    // StartMode tells the two forms apart: 2 for the automatic touch area, 3 for the calibration.
    EXPECT_EQ(startMode(), 2);
    EXPECT_EQ(ui::popupCode.load(), 3);
    EXPECT_EQ(ui::uiReady.load(), 1);

    // 10: the automatic calibration; the code goes back to 0.
    controller().TmessageInfo(10, 0, 0);
    controller().InfoOk();
    EXPECT_FALSE(popup().isVisible());
    EXPECT_EQ(ui::popupCode.load(), 0);
    EXPECT_EQ(started("AutoMaskOrCalibrationForm 1"), 1);
    EXPECT_EQ(startMode(), 3);
}

TEST_F(MessagePopupTest, OkWithoutAPopupStartsTheAutomaticCalibration)
{
    // As the touch-area editor's Return key sends it while its window is open (code 0).
    ui::popupCode = 0;
    // With code 0 InfoOk takes the same path as for popup 10, so form 1 is started although no
    // popup is up.
    controller().InfoOk();
    EXPECT_EQ(started("AutoMaskOrCalibrationForm 1"), 1);
    EXPECT_EQ(ui::uiReady.load(), 1);
}

// In these rows OK keeps the popup code and Exit sets both the code and StartMode to 0. OK writes
// StartMode only on 9, and OK on 201 is the one answer that leaves the popup up. OK on 103 and
// Exit on 301 close popups that show no button at all.
TEST_F(MessagePopupTest, OkAndExitByCode)
{
    struct Case {
        int code;
        bool ok;               // else Exit
        int popupCodeAfter;
        int startModeAfter;    // -1: not written
        std::string pending;   // the operation started ("" none)
    };
    const std::vector<Case> cases{
        {7, true, 7, -1, ""},
        {7, false, 0, 0, ""},
        {103, true, 103, -1, ""},
        {3, false, 0, 0, "ResetMaskandClib 0"},
        {2, false, 0, 0, "ResetMaskandClib 0"},
        {2, true, 2, -1, "AutoMaskOrCalibrationForm 1"},
        {10, false, 0, 0, ""},
        {9, true, 9, 2, "AutoMaskOrCalibrationForm 0"},
        {9, false, 0, 0, "TouchAreaAdjust"},
        {4, true, 4, -1, "TouchAreaAdjust"},
        {23, false, 0, 0, ""},
        {201, true, 201, -1, ""},
        {301, false, 0, 0, ""},
    };
    for (const Case& e : cases) {
        SCOPED_TRACE(::testing::Message() << e.code << (e.ok ? " OK" : " Exit"));
        // The starts are counted from the log, so lines of an earlier case must go: form 1 or the
        // touch area would otherwise be counted again when a later row starts it.
        log.clear();
        // -1 marks "not written": a row expecting -1 checks that the answer left StartMode alone.
        defaults.set("StartMode", platform::PropertyList(-1));
        controller().TmessageInfo(e.code, 0, 0);
        ui::uiReady = 0;
        if (e.ok)
            controller().InfoOk();
        else
            controller().InfoExit();
        EXPECT_EQ(ui::popupCode.load(), e.popupCodeAfter);
        EXPECT_EQ(startMode(), e.startModeAfter);
        EXPECT_EQ(ui::uiReady.load(), 1);
        if (!e.pending.empty()) {
            EXPECT_EQ(started(e.pending), 1);
        }
        // Popups without a button of that kind stay up.
        EXPECT_EQ(popup().isVisible(), e.ok && (e.code == 201));
    }
}

TEST_F(MessagePopupTest, OkOnNineChoosesTheAutomaticTouchAreaAgain)
{
    // Starts from 1, so the 0 found after OK shows that the setting was switched back to
    // automatic. The instruction mode 2 set along with it is the one whose text is "Processing".
    defaults.set("Touch Area Setting", platform::PropertyList(1));
    controller().TmessageInfo(9, 0, 0);
    controller().InfoOk();
    EXPECT_EQ(defaults.integer("Touch Area Setting"), 0);
    EXPECT_EQ(ui::mashAutoFlag.load(), 1);
    EXPECT_EQ(ui::instructionMode.load(), 2);
}

TEST_F(MessagePopupTest, ExitOnTwentyOneAfterAMountingChangeGivesPopup105)
{
    showPanel();
    ui::mountingChanged = 1;
    controller().TmessageInfo(21, 0, 0);
    // Code 21 has already taken the panel away. Bringing it back means that the check after the
    // click sees what Exit did, not what the popup did on opening.
    platform::WindowStack::shared().orderFront(*controller().lightPanel());
    // Its only button is Cancel, dressed as OK.
    popup().control<QPushButton>("InfoCancelButton")->click();
    EXPECT_FALSE(controller().lightPanel()->isVisible());   // panel_minimize
    EXPECT_TRUE(popup().isVisible());
    EXPECT_EQ(ui::popupCode.load(), 105);
    EXPECT_EQ(text("Info1TextField"), QString::fromUtf8(texts::DisplayModeChanged.data()));
    EXPECT_EQ(startMode(), 0);

    // OK on 105 offers the automatic calibration again.
    controller().InfoOk();
    settle();   // the read-out first, on the device thread
    EXPECT_EQ(ui::popupCode.load(), 10) << "the automatic calibration's hint";
    // OK on 105 clears the change flag as it moves on to popup 10.
    EXPECT_EQ(ui::mountingChanged.load(), 0);
}

TEST_F(MessagePopupTest, ExitAndBothButtonsOfTheInstallersNoticeBringThePanelBackInPanelMode)
{
    showPanel();
    for (const char* button : {"InfoCancelButton", "InfoOKButton"}) {
        SCOPED_TRACE(button);
        controller().systemsetting();
        EXPECT_FALSE(controller().lightPanel()->isVisible());
        // click() works on a hidden button as long as it is enabled, so the test first makes sure
        // that the user could have pressed it.
        ASSERT_TRUE(popup().control<QPushButton>(button)->isVisibleTo(&popup()));
        popup().control<QPushButton>(button)->click();
        EXPECT_TRUE(controller().lightPanel()->isVisible());
        EXPECT_FALSE(popup().isVisible());
    }
}

TEST_F(MessagePopupTest, TheCodeOneExitEndsTheProgram)
{
    controller().TmessageInfo(1, 800, 600);
    controller().InfoExit();
    // The environment records the exit status instead of ending the test process. An empty
    // optional would mean that no exit was asked for, which differs from an exit with 0.
    EXPECT_EQ(exit.status(), std::optional<int>(0));
}

TEST_F(MessagePopupTest, EscapeInThePopupClosesAButtonlessPopup)
{
    // These three codes show a text and no button. Escape sets the code back to 0, whereas OK on
    // 103 or 201 leaves it as it was.
    for (int code : {103, 201, 301}) {
        SCOPED_TRACE(code);
        controller().TmessageInfo(code, 0, 0);
        ui::uiReady = 0;
        ASSERT_TRUE(popup().isVisible());
        pressEscapeIn(popup());
        EXPECT_FALSE(popup().isVisible());
        EXPECT_EQ(ui::popupCode.load(), 0);
        EXPECT_EQ(ui::uiReady.load(), 1);
    }
}

TEST_F(MessagePopupTest, OffInfoWindowClosesTheSecondaryWindowsAndLetsTouchesThrough)
{
    showPanel();
    controller().TmessageInfo(7, 0, 0);
    platform::WindowStack::shared().orderFront(*controller().aboutWindows());
    // Switched on first, so that the 0 read after offInfoWindow shows the link was really told to
    // let touches through.
    link_->SetmouseTest(1);
    controller().offInfoWindow();
    settle();
    EXPECT_FALSE(popup().isVisible());
    EXPECT_FALSE(controller().aboutWindows()->isVisible());
    EXPECT_TRUE(controller().lightPanel()->isVisible());   // de-miniaturised
    EXPECT_EQ(link_->mouseEvents().mouseTest(), 0);
    EXPECT_EQ(ui::popupCode.load(), 0);
}

TEST_F(MessagePopupTest, EscapeInTheLaserCurtainWindowClosesIt)
{
    controller().mainWin();   // a device is attached: the key panel takes the keys
    ui::uiReady = 1;
    controller().ItemLaserWindows();
    QWidget& laser = *controller().laseritem();
    // Also a precondition of pressEscapeIn, which needs the native window of a shown widget.
    ASSERT_TRUE(laser.isVisible());
    pressEscapeIn(laser);
    EXPECT_FALSE(laser.isVisible());
}

TEST_F(MessagePopupTest, TheInstructionTextFollowsTheMode)
{
    // Mode 1 gives the text about touching the targets, mode 2 the processing text. Both come back
    // with a space added at the end.
    ui::instructionMode = 1;
    EXPECT_EQ(controller().Emessage(*link_), std::string(texts::TouchTheTargetsAndWait) + " ");
    ui::instructionMode = 2;
    EXPECT_EQ(controller().Emessage(*link_), std::string(texts::Processing) + " ");
    // The link forwards it.
    link_->setInfoMessage(controllerPointer());
    EXPECT_EQ(link_->EInfoage(), std::string(texts::Processing) + " ");
    // The link is a shared instance, so it must not go on holding this test's controller.
    link_->setInfoMessage(nullptr);
}

// ---- The cancel cascade of code 301 ---------------------------------------------------------

class MessagePopupDeviceTest : public MessagePopupTest {
protected:
    // The link starts anew with the device attached.
    MessagePopupDeviceTest()
    {
        // The base constructor has already created a link, at a time when no device was there. The
        // device member is built before this body runs, so the link fetched next finds it. link_
        // has to be fetched again, as the old pointer is no longer valid.
        EventGeneratorVQ3::discardSharedInstanceForTests();
        link_ = &link();
    }
    SimulatedVQ3Device device{usb, 1280};
};

// A calibration delegate that is only there to be dropped.
class IdleCalibrationDelegate final : public EventGeneratorVQ3CallbackProtocol {};

// The write returns 0 under all three faults, so only the popup tells them apart: 107 when the
// device refused the command, 108 when its replies were unreadable or did not come and the outcome
// is unknown.
TEST_F(MessagePopupDeviceTest, AWriteWhoseRepliesCouldNotBeReadIsNotReportedAsNotTaken)
{
    link_->stopLinkThreads();
    link::transport.maskValid = 1;
    const struct {
        const char* name;
        std::function<void()> fault;
        int popup;
    } cases[] = {
        {"refused", [this] { device.refuseNext(); }, 107},
        {"garbage replies", [this] { device.setGarbageReplies(true); }, 108},
        {"no reply", [this] { device.setSilent(true); }, 108},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        // The write and its report, on the device thread (the outcome is that thread's).
        int written = -1;
        onWorker([&] {
            written = link_->ShutterControl(0xE1, 1);
            // The faults are lifted between the write and its report, so the report and the next
            // case meet a device that answers; the outcome of the write is kept by then.
            device.setGarbageReplies(false);
            device.setSilent(false);
            controller().deviceWriteFailed("not written");
        });
        EXPECT_EQ(written, 0);
        EXPECT_EQ(ui::popupCode.load(), c.popup);
    }
}

TEST_F(MessagePopupDeviceTest, CodeThreeHundredOneCancelsInOrder)
{
    // The points thread sets the mouse switch again for each report of its start-up quiet
    // period; it is stopped so that the switch seen is the one the cascade set.
    ASSERT_NE(link_->HidStart(), 0);
    link_->stopLinkThreads();
    // Marks the mask as already read from this device, so the cascade goes straight to writing it.
    // The test after this one covers the other case.
    ui::maskReadThisConnection = 1;
    IdleCalibrationDelegate calibration;
    // The link only refers to the delegate. While it is set, each traced command carries "
    // delegate", so the trace shows the moment it is dropped.
    link_->setDelegate(unowned(calibration));
    link_->SetmouseTest(1);
    // The trace: each command with what the link holds as it goes out (and whether it went
    // from the interface thread), the pauses of the device thread, the pending operations
    // logged and the notification, in the order they happen.
    std::vector<std::string> trace;
    // Both indexes start at the present ends of their lists, which keeps the pauses and log lines
    // of HidStart out of the trace.
    std::size_t sleepsSeen = clock.sleepsOf(controller().deviceThreadId()).size();
    std::size_t linesSeen = log.lines().size();
    // Pauses and log lines do not announce themselves, so those added since the last call are
    // fetched just before each command or notification is recorded. That places them correctly
    // between two commands; within one gap the pauses come before the lines. Only pauses of 500
    // microseconds and "not built yet" lines are kept.
    const auto catchUp = [&] {
        const auto sleeps = clock.sleepsOf(controller().deviceThreadId());
        for (; sleepsSeen < sleeps.size(); ++sleepsSeen)
            if (sleeps[sleepsSeen] == 500us)
                trace.push_back("pause 0.5 ms");
        const auto lines = log.lines();
        for (; linesSeen < lines.size(); ++linesSeen)
            if (lines[linesSeen].text.find("not built yet") != std::string::npos)
                trace.push_back(lines[linesSeen].text);
    };
    device.setOnCommand([&](const platform::HidReport& command) {
        catchUp();
        char bytes[32];
        std::snprintf(bytes, sizeof bytes, "%02X %02X %02X %02X %02X", command[0], command[1], command[2], command[3],
                      command[4]);
        // The suffixes are read as the command arrives, so they show the link's state at that
        // moment. None of the expected entries has the thread suffix, so a command sent from the
        // interface thread fails the comparison.
        trace.push_back(std::string(bytes) + (link_->delegate() ? " delegate" : "") +
                        (link_->mouseEvents().mouseTest() ? " mouseTest" : "") +
                        (mainThread.isMainThread() ? " from the interface thread" : ""));
    });
    auto observer = platform::Services::get<platform::NotificationCenter>().addObserver(
        "kCalibrationDidCanceled", nullptr, [&](const platform::Notification& n) {
            catchUp();
            trace.push_back(std::string("kCalibrationDidCanceled") + (n.sender == &controller() ? " by the controller" : "") +
                            (link_->mouseEvents().mouseTest() ? " mouseTest" : ""));
        });

    controller().TmessageInfo(301, 0, 0);
    settle();
    // The callback refers to local variables of this test, so it is removed before they go out of
    // scope.
    device.setOnCommand({});

    const std::vector<std::string> expected{
        "03 F1 00 00 01 delegate mouseTest",   // photo mode off (after closePreview)
        "03 F1 00 00 01 delegate mouseTest",   // startHIDMode sends the last command again
        "FE 00 20 09 00 delegate mouseTest",   // ... and reads the calibration back
        "pause 0.5 ms",
        "03 F1 00 00 00 mouseTest",            // the pattern display ended, after the delegate is dropped
        "04 01 04 01 00 mouseTest",            // the mask written back
        "kCalibrationDidCanceled by the controller",   // after SetmouseTest 0
    };
    EXPECT_EQ(trace, expected);
    // Code 301 counts as a processing popup, just as 201 does.
    EXPECT_EQ(ui::processingPopupCount.load(), 1);
    EXPECT_EQ(ui::popupCode.load(), 301);
}

TEST_F(MessagePopupDeviceTest, TheCascadeReadsTheMaskBeforeWritingATableNotReadFromThisDevice)
{
    ASSERT_NE(link_->HidStart(), 0);
    ui::maskReadThisConnection = 0;
    // Drops what HidStart has sent, so the mask commands counted below are those of the cascade.
    device.hid().clearWrites();
    controller().TmessageInfo(301, 0, 0);
    settle();
    std::vector<std::vector<int>> masks;
    // Keeps the mask commands alone. Their second byte tells the read, 0x00, from the write, 0x01,
    // so the expected pair is one read followed by one write. Writing first would replace the
    // device's mask with a table that never came from it.
    for (const auto& s : signatures(device.hid().writes()))
        if (s[0] == 0x04 && s[2] == 0x04)
            masks.push_back(s);
    EXPECT_EQ(masks, (std::vector<std::vector<int>>{{0x04, 0x00, 0x04}, {0x04, 0x01, 0x04}}));
}

} // namespace
} // namespace tessivane::testing
