// The About window's firmware and model lines, the panel's window actions, the projector's
// input buttons and the trouble-shooting viewer's exposure step, on the simulated device.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/app/minUI.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3ProjectorSwitch.h"

#include "platform/desktop/WindowStack.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessivane::testing {
namespace {

using platform::PropertyList;

// Repeats one value at indexes 0 to 2, so the edition that start() selects, index 1, reads the
// same value as its neighbours.
PropertyList perEdition(const PropertyList& v) { return PropertyList::Array{v, v, v}; }

TEST(AboutLines, FirmwareLineShowsTheMinorWithTwoDigits)
{
    std::array<int, 64> record{};
    // The record holds the numbers in reverse of the printed order: M: is read from int 7 down to
    // int 4, and F: from int 9 and then int 8.
    record[7] = 1, record[6] = 2, record[5] = 3, record[4] = 4, record[9] = 2;
    // The minors 5 and 12 show padding and no padding. The minors 0 and 10 guard the zeros, since
    // a dropped or misplaced zero would turn 2.00 into 2.0 or 2.10 into 2.1.
    const std::pair<int, const char*> cases[] = {
        {5, "  M:1.2.3.4   F:2.05"}, {12, "  M:1.2.3.4   F:2.12"}, {0, "  M:1.2.3.4   F:2.00"}, {10, "  M:1.2.3.4   F:2.10"}};
    for (const auto& [minor, line] : cases) {
        record[8] = minor;
        EXPECT_EQ(QuillrayVQ3Controller::aboutFirmwareLine(record), line) << minor;
    }
}

// Tests that talk to the device or click wired controls begin with start(). The model line and
// driver label tests use the controller alone, with no device made.
class PanelActionsTest : public ControllerEnvironment {
protected:
    PanelActionsTest()
    {
        vq.set("VQversions", perEdition(std::string("2.1")));
        vq.set("fpgaVerMain", perEdition(2));
        writeLists();
    }

    // A device of edition 1 (product id 1280) attached and ready, the windows made and wired.
    QuillrayVQ3Controller& start(bool hdmi2jx = false)
    {
        // The edition flag has to be written before the link and the controller come up, so it is
        // a parameter of start() and not something a test sets afterwards.
        vq.set("HDMI2JXProjector", perEdition(hdmi2jx));
        writeLists();
        device = std::make_unique<SimulatedVQ3Device>(usb, 1280);
        device->setFpgaMain(2);
        link();
        auto& c = controller();
        // The windows come first because wirePanels() connects the controls inside them.
        c.makeWindows();
        c.wirePanels();
        ui::editionIndex = 1;
        ui::devicePid = 1280;
        ui::uiReady = 1;
        ui::panelMode = 1;
        // Drops whatever attaching and linking sent, so that commands() afterwards holds the
        // traffic of the test's own actions.
        device->hid().clearWrites();
        return c;
    }
    // The commands the device received, as their first five bytes.
    std::vector<std::vector<int>> commands() const
    {
        std::vector<std::vector<int>> out;
        // Keeps the order of sending and covers the reports since the last clearWrites(). Each
        // report must have at least five bytes, as the indexes are not checked.
        for (const auto& w : device->hid().writes())
            out.push_back({w[0], w[1], w[2], w[3], w[4]});
        return out;
    }
    void pressInputButtons(bool hdmi2jx);
    QLabel* aboutField(const char* name) { return controller().aboutWindows()->control<QLabel>(name); }

    // Null until start() runs, so commands() may not be called before it. As a member of the
    // derived class it is destroyed before the inherited usb it was built on.
    std::unique_ptr<SimulatedVQ3Device> device;
};

TEST_F(PanelActionsTest, AboutReadsTheFirmwareAndShowsItsLine)
{
    auto& c = start();
    device->setReplyEdit([](const platform::HidReport& command, platform::HidReport& reply) {
        // Just the reply to the command 04 00 00 00 is edited; other replies pass through. Int 9
        // is left alone, so the 2 in "F:2.12" comes from setFpgaMain(2) in start().
        if (command[0] == 0x04 && command[1] == 0 && command[2] == 0 && command[3] == 0) {
            const int values[] = {4, 3, 2, 1, 12};   // ints 4 to 8; the FPGA major is 2
            for (int i = 0; i < 5; ++i)
                reply[std::size_t(4 + i)] = std::uint8_t(values[i]);
        }
    });
    ui::hardwareVariant = 1;
    c.about();
    // The firmware line depends on the device's reply, so the pending work must finish before the
    // labels are read.
    settle();
    EXPECT_EQ(aboutField("About8TextField")->text().toStdString(), "  M:1.2.3.4   F:2.12");
    EXPECT_EQ(aboutField("About7TextField")->text().toStdString(), " 2.1      PID : 0x500");   // variant 1
    EXPECT_EQ(aboutField("About1TextField")->text(), "Version");
    EXPECT_TRUE(c.aboutWindows()->isVisible());

    // Not ready: the record of the last read is shown, nothing is sent.
    ui::uiReady = 0;
    // Clears the first read's traffic, otherwise the check for an empty list would see the
    // commands of the earlier about().
    device->hid().clearWrites();
    c.about();
    settle();
    EXPECT_TRUE(device->hid().writes().empty());
    EXPECT_EQ(aboutField("About8TextField")->text().toStdString(), "  M:1.2.3.4   F:2.12");

    // OK closes the window and brings the panel back.
    ui::panelUnlocked = 1;
    c.aboutWindows()->control<QAbstractButton>("AboutInExit")->click();
    EXPECT_FALSE(c.aboutWindows()->isVisible());
    EXPECT_TRUE(c.lightPanel()->isVisible());
}

// The relative luminance and contrast ratio of the web's accessibility guidelines.
double luminance(QRgb c)
{
    // Turns an 8-bit sRGB channel into linear light: 0 gives 0 and 255 gives 1, with a straight
    // segment near black and a power curve above it.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance as numerator makes the order of the arguments irrelevant. White
    // against black gives 1.05 / 0.05 = 21, and a colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(PanelActionsTest, TheAboutWindowsOkReadsOnItsFace)
{
    auto& c = start();
    c.about();
    settle();
    auto* ok = c.aboutWindows()->control<QAbstractButton>("AboutInExit");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    const QImage picture = ok->grab().toImage();
    // The face is the colour most of the button shows; the title is drawn in white on it.
    std::map<QRgb, int> counts;
    // Counts how often each exact colour occurs in the rendered button, so no face colour has to
    // be written into the test.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    const QRgb face = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first;
    const QRgb title = qRgb(255, 255, 255);
    // Against white, a ratio of 4.5 means the face's luminance may be at most 1.05 / 4.5 - 0.05,
    // about 0.18. A lighter face fails, and its colour is printed in hexadecimal.
    EXPECT_GE(contrast(face, title), 4.5) << std::hex << face;
    int titlePixels = 0;
    // A ratio below 1.2 to white means a luminance above about 0.825, so nearly white edge pixels
    // of the letters count too. A face that passes the 4.5 check cannot be counted here.
    for (const auto& [colour, n] : counts)
        if (contrast(colour, title) < 1.2)
            titlePixels += n;
    // The contrast check alone would pass on a button with no title drawn, so a minimum of white
    // pixels is required as well.
    EXPECT_GE(titlePixels, 20);
}

TEST_F(PanelActionsTest, ModelLineForEachEditionCase)
{
    struct Case {
        const char* name;
        int panel, variant, curtain, marrowfen, touchAndPen, lcd;
        const char* line;
    };
    // Without the panel, or with a nonzero variant, the line has no letter. Otherwise curtain C0
    // gives J and C1 gives Z, and the LCD flag swaps the two. QF is added when marrowfen is 1 and
    // touchAndPen is 0; the last case has touchAndPen 0 but marrowfen 0, so it stays plain Z.
    const Case cases[] = {
        {"without the panel", 0, 0, 0xC1, 0, 1, 0, " 2.1      PID : 0x500"},
        {"a hardware variant", 1, 2, 0xC1, 0, 1, 0, " 2.1      PID : 0x500"},
        {"curtain C0, touch and pen off", 1, 0, 0xC0, 1, 0, 0, "  J2.1 QF      PID : 0x500"},
        {"curtain C0, LCD projector", 1, 0, 0xC0, 0, 1, 1, "  Z2.1      PID : 0x500"},
        {"curtain C0", 1, 0, 0xC0, 0, 1, 0, "  J2.1      PID : 0x500"},
        {"curtain C1, touch and pen off", 1, 0, 0xC1, 1, 0, 0, "  Z2.1 QF      PID : 0x500"},
        {"curtain C1, LCD projector", 1, 0, 0xC1, 0, 1, 1, "  J2.1      PID : 0x500"},
        {"curtain C1", 1, 0, 0xC1, 0, 1, 0, "  Z2.1      PID : 0x500"},
        // Touch and pen can be off only where the edition offers the choice.
        {"touch and pen off without the choice", 1, 0, 0xC1, 0, 0, 0, "  Z2.1      PID : 0x500"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        vq.set("ThisIsMarrowfen?", perEdition(k.marrowfen != 0));
        writeLists();
        // Keeps one case's values from leaking into the next, and so has to run before the
        // assignments below.
        ui::resetControllerState();
        ui::editionIndex = 1;
        ui::devicePid = 1280;
        ui::panelMode = k.panel;
        ui::hardwareVariant = k.variant;
        ui::curtainTypeCode = k.curtain;
        ui::lcdProjectorFlag = k.lcd;
        // The lists are loaded again after writeLists(), because the tables would otherwise not
        // hold this case's marrowfen flag.
        ui::with([](ui::Tables& t) { t.editionLists = std::make_shared<EditionConfig>(EditionConfig::load()); });
        defaults.set("touchAndPen", PropertyList(k.touchAndPen));
        EXPECT_EQ(controller().aboutModelLine(), k.line);
    }
}

TEST_F(PanelActionsTest, TheDriverLabelShowsForEditions17And18Only)
{
    // 16 lies just below the range that shows the label, and 1 is the edition the other tests use.
    const std::pair<int, bool> cases[] = {{17, true}, {18, true}, {1, false}, {16, false}};
    controller().makeWindows();
    for (const auto& [edition, shown] : cases) {
        SCOPED_TRACE(edition);
        // Clearing the flag lets the layout run again for the next edition; the check after the
        // loop relies on it not being cleared there.
        ui::aboutLayoutDone = 0;
        ui::editionIndex = edition;
        controller().makeWindows();
        controller().about();
        // isVisibleTo() tells whether the label would show along with its window, so the result
        // does not depend on the window itself being on screen.
        EXPECT_EQ(aboutField("About3TextField")->isVisibleTo(controller().aboutWindows()), shown);
        EXPECT_EQ(aboutField("About3TextField")->text(), shown ? "VQDriver15" : "");
    }
    // The fields are sized once: the model line went 30 to the left once only.
    const int x = aboutField("About7TextField")->x();
    // A layout done a second time would move the field another 30 to the left and change x.
    controller().about();
    EXPECT_EQ(aboutField("About7TextField")->x(), x);
    EXPECT_EQ(aboutField("About7TextField")->size(), QSize(200, 20));
}

// Every input button, ready and busy, on an edition whose projector is switched by the
// separate input switch or by the device's projector command.
void PanelActionsTest::pressInputButtons(bool hdmi2jx)
{
    struct Case {
        const char* button;
        int switchCode;   // the switch report's code (HDMI2JX editions)
        int source;       // the projector command's source (the others)
        bool whileBusy;
    };
    // HDMI3_SW shares the switch code 0xA5 with HDMI2_SW but has its own projector source, 5. It
    // is also the one button that acts while the interface is busy.
    const Case cases[] = {{"HDMI1_SW", 0xA4, 3, false}, {"HDMI2_SW", 0xA5, 4, false}, {"VGA1_SW", 0xA2, 1, false},
                          {"VGA2_SW", 0xA3, 2, false}, {"HDMI3_SW", 0xA5, 5, true}};
    auto& c = start(hdmi2jx);
    platform::testing::SimulatedDeviceSpec spec;
    spec.vendorId = projector::kSwitchVendor;
    spec.productId = projector::kSwitchProduct;
    spec.hidInterfaces = {{0, {}, {}}};
    // The switch is plugged in for both kinds of edition, so that the projector command path can
    // be checked to leave it untouched.
    const auto switchId = usb.plug(spec);
    for (const Case& k : cases)
        for (const int ready : {1, 0}) {
            SCOPED_TRACE(std::string(k.button) + (ready ? " ready" : " busy"));
            ui::uiReady = ready;
            device->hid().clearWrites();
            usb.hid(switchId, 0).clearWrites();
            c.lightPanel()->control<QAbstractButton>(k.button)->click();
            settle();
            const bool acts = ready == 1 || k.whileBusy;
            const auto switched = usb.hid(switchId, 0).writes();
            if (hdmi2jx) {
                // The count is asserted, not just expected, because the next check indexes the
                // first report.
                ASSERT_EQ(switched.size(), acts ? 1u : 0u);
                if (acts) {
                    EXPECT_EQ(switched[0][6], k.switchCode);
                }
                EXPECT_TRUE(commands().empty());
            } else {
                EXPECT_TRUE(switched.empty());
                // The buttons differ in the fifth byte alone. VGA1_SW when ready sends 05 01 02 00
                // 01, and when busy nothing.
                const std::vector<std::vector<int>> sent{{0x05, 0x01, 0x02, 0x00, k.source}};
                EXPECT_EQ(commands(), acts ? sent : std::vector<std::vector<int>>{});
            }
        }
}

TEST_F(PanelActionsTest, InputButtonsSendTheProjectorCommand) { pressInputButtons(false); }
TEST_F(PanelActionsTest, InputButtonsOfHdmi2JxEditionsUseTheInputSwitch) { pressInputButtons(true); }

// The viewer's and the touch-area window's exposure controls alike: "−", "+" and Return in the
// field, each through its wired control, with the device's command sent from the device thread.
TEST_F(PanelActionsTest, ExposureStepsOfBothWindowsStayWithinOneToSevenAndAlwaysStoreTheStep)
{
    auto& c = start();
    ui::pidRangeLimit = 0;   // an older model: the digital gain is 16 times the step
    // Atomic because the callback runs on whichever thread sends the command. The total is checked
    // once, after both windows have run every case.
    std::atomic<int> fromInterfaceThread{0};
    device->setOnCommand([&](const platform::HidReport&) {
        if (mainThread.isMainThread())
            ++fromInterfaceThread;
    });
    struct Case {
        const char* name;
        const char* typed;
        const char* control;
        int shown;
        std::vector<std::vector<int>> sent;
    };
    // The fifth byte is the step times 16: stepping down from 4 gives 3 * 16 = 48, and the upper
    // limit gives 7 * 16 = 112. A button pressed at its limit sends no command.
    const Case cases[] = {
        {"dark at 1 stays", "1", "dark32", 1, {}},
        {"dark at 4 steps down", "4", "dark32", 3, {{0x03, 0xF1, 1, 1, 48}}},
        {"light at 7 stays", "7", "light32", 7, {}},
        {"light at 6 steps up", "6", "light32", 7, {{0x03, 0xF1, 1, 1, 112}}},
        {"typed 5", "5", "Photo2Exposure", 5, {{0x03, 0xF1, 1, 1, 80}}},
        // A typed step beyond the buttons' range would not fit the gain byte: it is held at 7.
        {"typed 40", "40", "Photo2Exposure", 7, {{0x03, 0xF1, 1, 1, 112}}},
        {"typed 0", "0", "Photo2Exposure", 1, {{0x03, 0xF1, 1, 1, 16}}},
    };
    for (SetupWindow* window : std::initializer_list<SetupWindow*>{c.previewPanel(), c.touchAreaWindows()}) {
        SCOPED_TRACE(window->objectName().toStdString());
        auto* field = window->control<QLineEdit>("Photo2Exposure");
        ASSERT_NE(field, nullptr);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            // 99 is a step no case can end on, so reading back the shown step proves it was stored
            // even where no command was sent.
            defaults.set("Trouble-shooting Viewer", PropertyList(99));
            field->setText(QString::fromLatin1(k.typed));
            device->hid().clearWrites();
            // "Photo2Exposure" is a line edit, so the lookup as a button yields null and Return is
            // simulated by emitting the field's signal.
            if (auto* button = window->control<QAbstractButton>(k.control))
                button->click();
            else
                emit field->returnPressed();
            settle();
            EXPECT_EQ(field->text().toInt(), k.shown);
            EXPECT_EQ(defaults.integer("Trouble-shooting Viewer"), k.shown);
            EXPECT_EQ(commands(), k.sent);
        }
    }
    EXPECT_EQ(fromInterfaceThread.load(), 0);
}

TEST_F(PanelActionsTest, NewerModelsApplyTheStepByVariant)
{
    auto& c = start();
    ui::pidRangeLimit = 1296;   // product id 1280 is a newer model
    auto* field = c.previewPanel()->control<QLineEdit>("Photo2Exposure");
    // Here the fifth byte is the plain step 3, not 16 times it. In variant 1 the last command
    // carries 128 + 2 * 256 = 640, which is 64 * 3 + 448, the gain formula of the photo view test
    // below.
    const std::pair<int, std::vector<std::vector<int>>> cases[] = {
        {0, {{0x03, 0xF1, 1, 3, 3}}}, {2, {{0x03, 0xF1, 1, 1, 3}}}, // Variant 1 takes the viewer's own step through chackCloseVideo.
        {1, {{0x03, 0xF1, 1, 1, 3}, {0x03, 0x11, 0, 2, 0}, {0x03, 0x21, 128, 2, 0}}}};
    for (const auto& [variant, sent] : cases) {
        SCOPED_TRACE(variant);
        ui::hardwareVariant = variant;
        field->setText("3");
        device->hid().clearWrites();
        c.Photo2ExposureAdj();
        settle();
        EXPECT_EQ(commands(), sent);
    }
}

TEST_F(PanelActionsTest, PhotoViewSendsPhotoModeExposureAndGain)
{
    auto& c = start();
    c.photoView(5);
    settle();
    // For step 5 the gain is 768, sent low byte first as 0 and 3.
    const int gain = 64 * 5 + 448;
    EXPECT_EQ(commands(), (std::vector<std::vector<int>>{
                              {0x03, 0xF1, 1, 1, 5}, {0x03, 0x11, 0x00, 0x02, 0}, {0x03, 0x21, gain & 0xFF, gain >> 8, 0}}));
}

TEST_F(PanelActionsTest, MinimisingReplacesThePanelWithTheSmallWindowAndBack)
{
    auto& c = start();
    ui::panelUnlocked = 1;
    auto& stack = platform::WindowStack::shared();
    // The panel is brought up first, since otherwise the check that minimising hides it would
    // prove nothing.
    stack.orderFront(*c.lightPanel());

    c.lightPanel()->control<QAbstractButton>("win_close_s_l")->click();
    EXPECT_FALSE(c.lightPanel()->isVisible());
    EXPECT_TRUE(c.smallWindow()->isVisible());
    // Asserted because the optional colour is dereferenced on the next line.
    ASSERT_TRUE(c.smallWindow()->backgroundColour());
    EXPECT_EQ(*c.smallWindow()->backgroundColour(), QColor::fromRgbF(1, 1, 0, 0.5f));
    // Without this attribute Qt would not let the desktop show through the half-transparent
    // yellow.
    EXPECT_TRUE(c.smallWindow()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(stack.level(*c.smallWindow()), platform::WindowLevel::ScreenSaver);
    EXPECT_EQ(ui::minimizedUI.load(), 1);

    c.smallWindow()->control<QAbstractButton>("openMaxUI")->click();
    EXPECT_TRUE(c.lightPanel()->isVisible());
    EXPECT_FALSE(c.smallWindow()->isVisible());
    EXPECT_EQ(ui::minimizedUI.load(), 0);

    // The close button hides the panel and its language and About windows.
    stack.orderFront(*c.languageWindow());
    c.lightPanel()->control<QAbstractButton>("win_close_s_r")->click();
    EXPECT_FALSE(c.lightPanel()->isVisible());
    EXPECT_FALSE(c.languageWindow()->isVisible());
}

TEST_F(PanelActionsTest, MinimisingWithoutThePanelChangesNothing)
{
    auto& c = start();
    // Set after start(), which turns the panel mode on.
    ui::panelMode = 0;
    platform::WindowStack::shared().orderFront(*c.lightPanel());
    c.Win_minimize();
    EXPECT_TRUE(c.lightPanel()->isVisible());
    EXPECT_FALSE(c.smallWindow()->isVisible());
    EXPECT_EQ(ui::minimizedUI.load(), 0);
    // Minimising gives the small window its colour, so an empty value shows that the call stopped
    // before preparing that window.
    EXPECT_FALSE(c.smallWindow()->backgroundColour());
}

} // namespace
} // namespace tessivane::testing
