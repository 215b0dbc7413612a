// The key panel: the decoder as a pure function over key sequences, the commands it runs on
// the simulated device (quit, factory reset, ready), the panel made at each arrival and let
// through by the mouse, the keys of the controller's other windows reaching the decoder, and
// the text typed into their fields not reaching it.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/CeilingFrontPanel.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/Laseritem.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/MainCkey.h"
#include "setup/app/CameraWindow.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/app/PreviewPanel.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/WindowStack.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QWindow>

#include <set>

namespace tessivane::testing {
namespace {

constexpr int kPrefix = Qt::Key_section;

// ---- The decoder -----------------------------------------------------------------------------

// What a sequence of keys does, as text: "close" for Escape's own action, then the command.
std::vector<std::string> run(const std::vector<int>& keys, int ready, int& armed)
{
    std::vector<std::string> out;
    for (int key : keys) {
        const KeyOutcome o = keyDown(key, armed, ready);
        if (o.closePopup)
            out.push_back("close");
        switch (o.command) {
        case KeyCommand::None: break;
        case KeyCommand::Quit: out.push_back("quit"); break;
        case KeyCommand::CameraProfile: out.push_back("profile " + std::to_string(o.argument)); break;
        case KeyCommand::DebugWindow: out.push_back("debug window"); break;
        case KeyCommand::MountingPanel: out.push_back("mounting panel"); break;
        case KeyCommand::TouchAndPen: out.push_back("touch and pen " + std::to_string(o.argument)); break;
        case KeyCommand::Ready: out.push_back("ready"); break;
        case KeyCommand::LaserCurtainWindow: out.push_back("laser curtain"); break;
        case KeyCommand::FactoryReset: out.push_back("factory reset"); break;
        }
    }
    return out;
}

TEST(KeyPanelDecoder, SequencesGiveTheirCommands)
{
    using V = std::vector<std::string>;
    struct Case {
        std::vector<int> keys;
        int ready;
        V expected;
        int armedAfter;
    };
    const std::vector<Case> cases{
        {{kPrefix, Qt::Key_Escape}, 0, {"close", "quit"}, 0},
        {{kPrefix, kPrefix, Qt::Key_O}, 0, {"ready"}, 0},
        {{kPrefix, Qt::Key_B}, 0, {}, 0},                       // not ready: nothing, the prefix spent
        {{kPrefix, Qt::Key_B, Qt::Key_O}, 0, {}, 0},            // ... so the next key is no command
        {{kPrefix, Qt::Key_B}, 1, {"debug window"}, 0},
        {{kPrefix, Qt::Key_R}, 0, {"factory reset"}, 0},
        {{kPrefix, Qt::Key_L}, 0, {"laser curtain"}, 0},
        {{kPrefix, Qt::Key_T}, 1, {"profile 1"}, 0},
        {{kPrefix, Qt::Key_P}, 1, {"profile 2"}, 0},
        {{kPrefix, Qt::Key_M}, 1, {"profile 3"}, 0},
        {{kPrefix, Qt::Key_N}, 1, {"profile 4"}, 0},
        {{kPrefix, Qt::Key_H}, 1, {"profile 5"}, 0},
        {{kPrefix, Qt::Key_T}, 0, {}, 0},
        {{kPrefix, Qt::Key_C}, 1, {"mounting panel"}, 0},
        {{kPrefix, Qt::Key_I}, 1, {"touch and pen 1"}, 0},
        {{kPrefix, Qt::Key_U}, 1, {"touch and pen 0"}, 0},
        {{kPrefix, Qt::Key_U}, 0, {}, 0},
        {{kPrefix, Qt::Key_X}, 1, {}, 0},                       // no command: the prefix spent
        {{kPrefix}, 1, {}, 1},
        // A lone key other than the prefix does nothing but Escape's own action.
        {{Qt::Key_O}, 0, {}, 0},
        {{Qt::Key_R}, 1, {}, 0},
        {{Qt::Key_Escape}, 1, {"close"}, 0},
        {{Qt::Key_Escape, Qt::Key_O}, 0, {"close"}, 0},
        // The key left of "1" on layouts without the prefix key.
        {{Qt::Key_QuoteLeft, Qt::Key_O}, 0, {"ready"}, 0},
        {{Qt::Key_QuoteLeft, kPrefix, Qt::Key_Escape}, 0, {"close", "quit"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases.data()));
        int armed = 0;
        EXPECT_EQ(run(c.keys, c.ready, armed), c.expected);
        EXPECT_EQ(armed, c.armedAfter);
    }
}

TEST(KeyPanelDecoder, TheArmedPrefixSurvivesUntilTheNextKey)
{
    int armed = 0;
    run({kPrefix}, 0, armed);
    // Another panel or a while later: still armed.
    EXPECT_EQ(run({Qt::Key_O}, 0, armed), std::vector<std::string>{"ready"});
}

// ---- The commands on the controller ------------------------------------------------------------

// Records the program's end with the popup's state at that moment.
class ExitWatch final : public platform::ProgramExit {
public:
    explicit ExitWatch(std::function<void()> atExit) : atExit_(std::move(atExit)) {}
    void exit(int status, std::string_view) override
    {
        statuses.push_back(status);
        atExit_();
    }
    std::vector<int> statuses;

private:
    std::function<void()> atExit_;
};

class KeyPanelTest : public ControllerEnvironment {
protected:
    KeyPanelTest()
    {
        link_ = &link();
        controller().makeWindows();
        ui::editionIndex = 1;
        ui::hardwareVariant = 1;
        ui::firstReadoutDone = 1;
        ui::with([](ui::Tables& t) { t.uiScreen = QRect(1920, 0, 1280, 800); });
    }
    void type(QWidget& window, std::initializer_list<int> keys)
    {
        for (int key : keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(window.windowHandle(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(window.windowHandle(), &release);
        }
    }
    // Keys with their text, as a keyboard gives them, to the window (which hands them to its
    // focus widget).
    void typeText(QWidget& window, const std::vector<std::pair<int, QString>>& keys)
    {
        for (const auto& [key, text] : keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(window.windowHandle(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(window.windowHandle(), &release);
        }
    }
    EventGeneratorVQ3* link_ = nullptr;
};

TEST_F(KeyPanelTest, EachArrivalMakesANewPanelThatTheMouseThenPassesThrough)
{
    controller().mainWin();
    MainCkey* first = controller().keyPanel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry().topLeft(), QPoint(1920, 0));   // on the chosen screen
    EXPECT_LE(first->width(), MainCkey::kSide);
    EXPECT_EQ(platform::WindowStack::shared().level(*first), platform::WindowLevel::Cursor);
    EXPECT_FALSE(desktopWindows.hint(*first->windowHandle(), platform::WindowHint::ClickThrough));
    EXPECT_NE(first->view(), nullptr);

    controller().LightPanelFrame();
    EXPECT_TRUE(first->ignoresMouseEvents());
    EXPECT_TRUE(desktopWindows.hint(*first->windowHandle(), platform::WindowHint::ClickThrough));

    controller().mainWin();
    EXPECT_NE(controller().keyPanel(), nullptr);
    EXPECT_FALSE(controller().keyPanel()->ignoresMouseEvents());

    // Removal orders it out.
    controller().deviceDidRemoveCallback(*link_);
    EXPECT_FALSE(controller().keyPanel()->isVisible());
}

TEST_F(KeyPanelTest, PrefixThenEscapeClosesThePopupThenEndsTheProgram)
{
    bool popupUpAtExit = true;
    ExitWatch watch([&] { popupUpAtExit = ui::popupCode.load() != 0 || controller().infoWindow()->isVisible(); });
    platform::Services::Override<platform::ProgramExit> useWatch(watch);
    controller().mainWin();
    controller().TmessageInfo(7, 0, 0);
    type(*controller().keyPanel(), {kPrefix, Qt::Key_Escape});
    EXPECT_EQ(watch.statuses, std::vector<int>{0});
    EXPECT_FALSE(popupUpAtExit);
}

TEST_F(KeyPanelTest, KeysInAWindowWithoutControlsReachTheDecoder)
{
    controller().mainWin();
    ui::uiReady = 0;
    // "Processing…": a popup without buttons.
    controller().TmessageInfo(201, 0, 0);
    auto& popup = *controller().infoWindow();
    ASSERT_FALSE(hasKeyControls(popup));
    type(popup, {kPrefix, kPrefix, Qt::Key_O});
    EXPECT_EQ(ui::uiReady.load(), 1);
    EXPECT_EQ(ui::prefixArmed.load(), 0);

    // Escape there closes it (once) with the other secondary windows.
    ui::uiReady = 0;
    controller().aboutWindows()->show();
    type(popup, {Qt::Key_Escape});
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(controller().aboutWindows()->isVisible());
    EXPECT_EQ(ui::popupCode.load(), 0);
    EXPECT_EQ(ui::uiReady.load(), 1);
}

TEST_F(KeyPanelTest, WithoutAKeyPanelOnlyThePopupsEscapeCounts)
{
    controller().TmessageInfo(201, 0, 0);
    ui::uiReady = 0;
    type(*controller().infoWindow(), {kPrefix, Qt::Key_O});
    EXPECT_EQ(ui::uiReady.load(), 0);
    EXPECT_EQ(ui::prefixArmed.load(), 0);
    type(*controller().infoWindow(), {Qt::Key_Escape});
    EXPECT_FALSE(controller().infoWindow()->isVisible());
    EXPECT_EQ(ui::popupCode.load(), 0);
}

TEST_F(KeyPanelTest, CommandsThatNeedReadyWaitForIt)
{
    controller().mainWin();
    ui::uiReady = 0;
    type(*controller().keyPanel(), {kPrefix, Qt::Key_B});
    EXPECT_EQ(ui::debugWindowEnabled.load(), 0);
    EXPECT_FALSE(controller().aboutWindows()->isVisible());
    ui::uiReady = 1;
    type(*controller().keyPanel(), {kPrefix, Qt::Key_B, kPrefix, Qt::Key_C, kPrefix, Qt::Key_L});
    settle();
    EXPECT_EQ(ui::debugWindowEnabled.load(), 1);
    EXPECT_TRUE(controller().aboutWindows()->isVisible()) << "the debug window opens with the About window";
    EXPECT_TRUE(controller().ceilingFrontPanel()->isVisible());
    EXPECT_TRUE(controller().laseritem()->isVisible());
}

class KeyPanelDeviceTest : public KeyPanelTest {
protected:
    KeyPanelDeviceTest()
    {
        EventGeneratorVQ3::discardSharedInstanceForTests();
        link_ = &link();
    }
    SimulatedVQ3Device device{usb, 1280};
};

TEST_F(KeyPanelDeviceTest, PrefixThenRRestoresTheFactorySettingsAndEnds)
{
    ASSERT_NE(link_->HidStart(), 0);
    defaults.set("Touch Sensitivity", platform::PropertyList(7));
    controller().mainWin();
    device.hid().clearWrites();
    type(*controller().keyPanel(), {kPrefix, Qt::Key_R});
    settle();
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3);
    EXPECT_EQ(signatures(device.hid().writes()),
              (std::vector<std::vector<int>>{{0xFE, 0x02, 0x30}, {0xFE, 0x01, 0x30}, {0xFE, 0x01, 0xE0}}));
    EXPECT_EQ(exit.status(), std::optional<int>(0));
    EXPECT_EQ(exit.calls(), 1);
}

// Escape alone reloads the camera profile (Escape's own action); the quit command ends the
// program without it: its end has begun before Escape's action, which then only closes the
// windows.
TEST_F(KeyPanelDeviceTest, PrefixThenEscapeEndsWithoutLoadingTheCameraProfile)
{
    ASSERT_NE(link_->HidStart(), 0);
    controller().mainWin();
    ui::uiReady = 1;
    device.hid().clearWrites();
    type(*controller().keyPanel(), {Qt::Key_Escape});
    settle();
    EXPECT_FALSE(device.hid().writes().empty());
    EXPECT_EQ(exit.calls(), 0);

    ui::uiReady = 1;
    controller().TmessageInfo(7, 0, 0);
    device.hid().clearWrites();
    type(*controller().keyPanel(), {kPrefix, Qt::Key_Escape});
    settle();
    EXPECT_EQ(exit.status(), std::optional<int>(0));
    EXPECT_TRUE(device.hid().writes().empty()) << device.hid().writes().size() << " commands sent on the way out";
    EXPECT_FALSE(controller().infoWindow()->isVisible());
}

bool isTextField(const QWidget& w)
{
    const auto* combo = qobject_cast<const QComboBox*>(&w);
    return qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w)
           || qobject_cast<const QTextEdit*>(&w) || qobject_cast<const QPlainTextEdit*>(&w)
           || (combo && combo->isEditable());
}

// Text typed into a field is the field's: no hidden command, no Escape, nothing to the device.
// Every field of every window of the controller, with the keys of the factory reset, the
// camera profile, the touch-and-pen mode (which ends the program) and Escape.
TEST_F(KeyPanelDeviceTest, TextTypedIntoTheFieldsOfTheWindowsSendsNothing)
{
    ASSERT_NE(link_->HidStart(), 0);
    controller().mainWin();
    ui::uiReady = 1;
    const QString section = QStringLiteral("\u00a7");
    const std::vector<std::pair<int, QString>> keys{
        {Qt::Key_A, "a"}, {Qt::Key_QuoteLeft, "`"}, {Qt::Key_R, "r"},          // "a`r"
        {Qt::Key_section, section}, {Qt::Key_Escape, "\x1b"},                   // § Escape
        {Qt::Key_section, section}, {Qt::Key_T, "t"}, {Qt::Key_section, section}, {Qt::Key_I, "i"},
        {Qt::Key_Escape, "\x1b"}};
    std::vector<std::string> typedInto;
    for (QWidget* window : controller().allWindows()) {
        window->show();
        for (QWidget* field : window->findChildren<QWidget*>()) {
            // (A spin box's own line edit is typed into through the spin box.)
            const QWidget* parent = field->parentWidget();
            if (!isTextField(*field) || (parent && isTextField(*parent)) || !field->isVisibleTo(window)
                || !field->isEnabled())
                continue;
            const std::string name = window->objectName().toStdString() + "." + field->objectName().toStdString();
            SCOPED_TRACE(name);
            typedInto.push_back(field->objectName().toStdString());
            field->setFocus();
            ASSERT_EQ(window->focusWidget(), field);
            device.hid().clearWrites();
            typeText(*window, keys);
            EXPECT_TRUE(device.hid().writes().empty());
            EXPECT_EQ(exit.calls(), 0);
            EXPECT_EQ(ui::prefixArmed.load(), 0);
            if (auto* line = qobject_cast<QLineEdit*>(field); line && !line->isReadOnly() && !line->validator()) {
                EXPECT_TRUE(line->text().contains("a`r")) << line->text().toStdString();
            }
        }
    }
    EXPECT_NE(std::find(typedInto.begin(), typedInto.end(), "CoordTextField"), typedInto.end());
    EXPECT_GE(typedInto.size(), 3u);

    // The same keys on the key panel reach the decoder.
    QWidget& panel = *controller().keyPanel();
    panel.setFocus();
    device.hid().clearWrites();
    typeText(panel, {{Qt::Key_section, section}, {Qt::Key_R, "r"}});
    settle();
    EXPECT_EQ(signatures(device.hid().writes()),
              (std::vector<std::vector<int>>{{0xFE, 0x02, 0x30}, {0xFE, 0x01, 0x30}, {0xFE, 0x01, 0xE0}}));
    EXPECT_EQ(exit.calls(), 1);
}

// A read-only field or stepper takes no typing: with one focused, Escape closes its window as it
// does from the window's buttons (the debug window's steppers); an editable field keeps Escape
// as text.
TEST_F(KeyPanelTest, EscapeWithAReadOnlyFieldFocusedClosesItsWindow)
{
    controller().mainWin();
    ui::uiReady = 1;
    DebugWindows& debug = *controller().debugWindows();
    QWidget* readOnly[] = {debug.stepper(RegisterStepper::exposureTime), debug.stepper(RegisterStepper::QS_T),
                           debug.stepper(RegisterStepper::PixelThreshold)};
    for (QWidget* focus : readOnly) {
        SCOPED_TRACE(focus->objectName().toStdString());
        debug.show();
        focus->setFocus();
        ASSERT_EQ(debug.focusWidget(), focus);
        type(debug, {Qt::Key_Escape});
        EXPECT_FALSE(debug.isVisible());
    }
    debug.show();
    QWidget* editable = debug.control<QWidget>("ExposureTime");
    editable->setFocus();
    ASSERT_EQ(debug.focusWidget(), editable);
    type(debug, {Qt::Key_Escape});
    EXPECT_TRUE(debug.isVisible());
}

// A window with controls of its own keeps its keys: with a button, a slider or a field of it
// focused, no key runs a hidden command and nothing reaches the device; Escape closes that
// window alone (a field keeps Escape as text) and the key panel takes the keys again.
TEST_F(KeyPanelDeviceTest, AWindowWithControlsKeepsItsKeysAndEscapeClosesItAlone)
{
    ASSERT_NE(link_->HidStart(), 0);
    controller().mainWin();
    ui::uiReady = 1;
    ui::panelMode = 1;
    controller().TmessageInfo(7, 0, 0);   // the popup with its two buttons
    const std::vector<std::pair<int, QString>> keys{
        {Qt::Key_section, "\u00a7"}, {Qt::Key_R, "r"}, {Qt::Key_section, "\u00a7"}, {Qt::Key_T, "t"},
        {Qt::Key_section, "\u00a7"}, {Qt::Key_I, "i"}, {Qt::Key_section, "\u00a7"}, {Qt::Key_Escape, "\x1b"}};
    // The factory reset's own commands: the defaults into the device and its restart.
    const std::vector<std::vector<int>> reset{{0xFE, 0x02, 0x30}, {0xFE, 0x01, 0xE0}};
    const std::vector<QWidget*> windows = controller().allWindows();
    struct Kind {
        const char* name;
        std::function<bool(const QWidget&)> is;
    };
    const std::vector<Kind> kinds{
        {"button", [](const QWidget& w) { return qobject_cast<const QAbstractButton*>(&w) != nullptr; }},
        {"slider", [](const QWidget& w) { return qobject_cast<const QAbstractSlider*>(&w) != nullptr; }},
        {"field", [](const QWidget& w) { return isTextField(w); }},
    };
    std::set<std::string> tried;
    for (QWidget* window : windows) {
        for (const Kind& kind : kinds) {
            for (QWidget* w : windows)
                w->show();
            QWidget* control = nullptr;
            for (QWidget* c : window->findChildren<QWidget*>())
                if (kind.is(*c) && c->focusPolicy() != Qt::NoFocus && c->isVisibleTo(window) && c->isEnabled()) {
                    control = c;
                    break;
                }
            if (!control)
                continue;
            const std::string name = window->objectName().toStdString() + " " + kind.name;
            SCOPED_TRACE(name);
            tried.insert(window->objectName().toStdString() + " " + kind.name);
            control->setFocus();
            ASSERT_EQ(keyReceiver(*window).objectName(), control->objectName());
            ASSERT_TRUE(hasKeyControls(*window));
            device.hid().clearWrites();
            const int popup = ui::popupCode.load();
            typeText(*window, keys);
            EXPECT_EQ(exit.calls(), 0);
            EXPECT_EQ(ui::prefixArmed.load(), 0);
            const auto sent = signatures(device.hid().writes());
            for (const auto& command : reset)
                EXPECT_EQ(std::count(sent.begin(), sent.end(), command), 0);
            // Only the touch-area window and the viewer give the camera back as they close.
            const QWidget* touchArea = controller().touchAreaWindows();
            const QWidget* preview = controller().previewPanel();
            const QWidget* cameraWindow = controller().cameraWindow();
            const bool camera = window == touchArea || window == preview;
            if (!camera) {
                EXPECT_TRUE(sent.empty()) << sent.size() << " commands sent";
            }
            if (kind.name == std::string("field")) {
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(ui::popupCode.load(), popup);
                continue;
            }
            EXPECT_FALSE(window->isVisible());
            for (QWidget* other : windows)
                if (other != window && !(camera && other == cameraWindow)) {
                    EXPECT_TRUE(other->isVisible()) << other->objectName().toStdString() << " closed too";
                }
            if (window != static_cast<QWidget*>(controller().infoWindow())) {
                EXPECT_EQ(ui::popupCode.load(), popup);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), controller().keyPanel()) << "the key panel has the keys again";
        }
    }
    // The debug window's buttons, fields and steppers, the settings panel's slider, the
    // popup's buttons.
    for (const char* expected : {"DebugWindows button", "DebugWindows field", "LightPanel slider", "LightPanel button",
                                 "InfoWindow button", "Coordwindow field"})
        EXPECT_TRUE(tried.count(expected)) << expected;
}

} // namespace
} // namespace tessivane::testing
