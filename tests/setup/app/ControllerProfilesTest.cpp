// Camera profiles and touch sensitivity against the simulated device: the commands of the pen
// and touch profiles on older and newer models, the threshold of a sensitivity level (levels
// without an entry send nothing), and the rules of the controller's settings copy.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/minUI.h"
#include "setup/device/EventGeneratorVQ3.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <thread>

namespace tessivane::testing {
namespace {

using Trace = std::vector<std::vector<int>>;

// Signatures of the profiles' commands.
const std::vector<int> kQuantizer{0x04, 0x01, 0x10}, kPhoto{0x03, 0xF1, 0x00}, kAdGain{0x03, 0x21, 9},
    kAwb{0x03, 0x31, 12}, kExposure{0x03, 0x11, 400 & 0xFF}, kBackground{0x04, 0x01, 0x1C},
    kRegion{0x04, 0x01, 0x0C}, kDeviceMode{0xFE, 0x01, 0x05}, kLens{0xFE, 0x01, 0x10},
    kTrigger{0x04, 0x01, 0x01}, kSnr{0x03, 0x61, 15}, kGainMain{0x03, 0x71, 18}, kSave{0xFE, 0x01, 0x30},
    kMask{0x04, 0x01, 0x04};

class ControllerProfilesTest : public ControllerEnvironment {
protected:
    ControllerProfilesTest()
    {
        writeLists();
        link_ = &link();
        controller().makeWindows();
        ready(1280);
    }
    void ready(int pid)
    {
        ui::editionIndex = 1;
        ui::devicePid = pid;
        ui::pidRangeLimit = 1296;
        ui::uiReady = 1;
        ui::osMajorVersion = 10;
        ui::osMinorVersion = 15;
        ui::maskReadThisConnection = 1;
        device.hid().clearWrites();
    }
    std::vector<platform::HidReport> writes() { return device.hid().writes(); }
    // The signatures (for camera registers the third entry is the value's low byte).
    Trace trace()
    {
        Trace t;
        for (const auto& w : writes())
            t.push_back({w[0], w[1], w[2]});
        return t;
    }
    // The quantizer writes' (enable, threshold, dynamic, minimum).
    std::vector<std::vector<int>> quantizers()
    {
        std::vector<std::vector<int>> q;
        for (const auto& w : writes())
            if (w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x10)
                q.push_back({w[4], w[5], w[6], w[7]});
        return q;
    }

    SimulatedVQ3Device device{usb, 1280};
    EventGeneratorVQ3* link_ = nullptr;
};

TEST_F(ControllerProfilesTest, ThePenProfileOnANewerModelSendsItsFullList)
{
    controller().PenModeType(2);
    settle();
    const Trace expected = {kQuantizer, kQuantizer, {0x03, 0x11, 300 & 0xFF}, {0x03, 0x21, 8}, {0x03, 0x31, 11},
                            kPhoto,     {0x03, 0x61, 14}, {0x03, 0x71, 17}, kBackground, kRegion, kDeviceMode,
                            kLens,      kMask,      kTrigger, kSave};
    EXPECT_EQ(trace(), expected);
    const auto w = writes();
    EXPECT_EQ((std::vector<int>{w[5][2], w[5][3], w[5][4]}), (std::vector<int>{0, 0, 0}));   // photo mode off
    // Sensitivity 3 (level 2): units 4 and 5 of the pen table, 12 + 22. The threshold goes out
    // at once, with the dynamic values the block held before the profile's.
    EXPECT_EQ(quantizers(), (std::vector<std::vector<int>>{{1, 34, 0, 0}, {1, 34, 50, 20}}));
    EXPECT_EQ(ui::profileVariant.load(), 1);
    EXPECT_EQ(defaults.integer("Operation Mode"), 1);
    EXPECT_EQ(ui::deviceSettingsBlock()[19], 3);   // the edition's first smoothing value
    EXPECT_EQ((std::vector<int>{w[10][3], w[10][4]}), (std::vector<int>{0, 2}));   // device mode on 10.15
    EXPECT_EQ(ui::profileLoaded.load(), 1);
    EXPECT_EQ(ui::firstReadoutDone.load(), 1);
}

TEST_F(ControllerProfilesTest, APenProfileOrResetOnAnotherDevicesTableReadsTheDevicesTableBeforeWritingIt)
{
    const std::vector<int> maskRead{0x04, 0x00, 0x04};
    const struct {
        const char* name;
        std::function<void()> run;
        int maskOn;
    } cases[] = {{"pen profile", [&] { controller().PenModeType(2); }, 0},
                 {"restore defaults", [&] { controller().USBReset(); }, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::panelMode = 0;
        // The host holds another device's touch area and has not read this one's.
        link::tables().with([](link::Tables& t) {
            t.maskTable.fill(0);
            t.maskTable[0] = 0x55;
        });
        ui::maskReadThisConnection = 0;
        device.hid().clearWrites();
        c.run();
        settle();

        Trace masks;
        std::vector<platform::HidReport> written;
        for (const auto& w : writes())
            if (w[0] == 0x04 && w[2] == 0x04) {
                masks.push_back({w[0], w[1], w[2]});
                if (w[1] == 0x01)
                    written.push_back(w);
            }
        EXPECT_EQ(masks, (Trace{maskRead, kMask}));
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0][3], c.maskOn);
        // What goes back is the device's own area, as it answered the read.
        const platform::HidReport stored = device.answerFor(platform::HidReport{0x04, 0x00, 0x04});
        EXPECT_TRUE(std::equal(stored.begin() + 4, stored.begin() + 36, written[0].begin() + 4));

        // Read once per connection: the next write goes out at once.
        device.hid().clearWrites();
        c.run();
        settle();
        int reads = 0;
        for (const auto& w : writes())
            reads += w[0] == 0x04 && w[1] == 0x00 && w[2] == 0x04;
        EXPECT_EQ(reads, 0);
    }
}

// The panel's restore button: the restored sensitivity on both sliders and their titles, the
// popup that says it is done, and its OK bringing the panel back.
TEST_F(ControllerProfilesTest, RestoreDefaultsFromThePanelShowsTheRestoredSensitivityAndSaysItIsDone)
{
    // An edition with the settings panel.
    vq.set("Projector_with_HDMI3", platform::PropertyList::Array{true, true, true});
    writeLists();
    ui::with([](ui::Tables& t) { t.editionLists = std::make_shared<EditionConfig>(EditionConfig::load()); });
    ui::panelMode = 1;
    controller().wirePanels();
    LightPanel& panel = *controller().lightPanel();
    minUI& small = *controller().smallWindow();
    defaults.set("Touch Sensitivity", platform::PropertyList(10));
    panel.control<QSlider>("Chelp_A_8")->setValue(10);
    small.control<QSlider>("Chelp_A_8_1")->setValue(10);
    panel.show();

    panel.control<QAbstractButton>("RestoreDefaults")->click();
    settle();
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3);
    EXPECT_EQ(panel.control<QSlider>("Chelp_A_8")->value(), 3);
    EXPECT_EQ(panel.control<QPushButton>("Chelp8")->text(), "3");
    EXPECT_EQ(small.control<QSlider>("Chelp_A_8_1")->value(), 3);
    EXPECT_EQ(small.control<QPushButton>("Chelp8_1")->text(), "3");
    EXPECT_EQ(ui::popupCode.load(), 21);
    InfoWindow& popup = *controller().infoWindow();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.control<QLabel>("Info1TextField")->text().toStdString(), std::string(texts::ProcessCompleted));
    EXPECT_FALSE(panel.isVisible());

    popup.control<QPushButton>("InfoCancelButton")->click();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(ui::popupCode.load(), 0);
    EXPECT_EQ(panel.control<QSlider>("Chelp_A_8")->value(), 3);
}

TEST_F(ControllerProfilesTest, TheTouchProfileDependsOnTheModelAndTheCurtain)
{
    struct Case {
        const char* name;
        int pid;
        int curtain;
        int lcd;
        Trace expected;
        std::vector<int> quantizer;
        int variant;
    };
    const Trace older = {kQuantizer, kPhoto, kQuantizer, kAwb, kExposure, kBackground, kRegion, kDeviceMode, kLens,
                         kTrigger,   kSave};
    const Trace newer = {kQuantizer, kPhoto, kAdGain, kQuantizer, kAwb, kExposure, kBackground, kRegion,
                         kDeviceMode, kLens, kTrigger, kSnr, kGainMain, kSave};
    const Trace newerZan = {kQuantizer, kPhoto, {0x03, 0x21, 10}, kQuantizer, {0x03, 0x31, 13}, {0x03, 0x11, 500 & 0xFF},
                            kBackground, kRegion, kDeviceMode, kLens, kTrigger, {0x03, 0x61, 16}, {0x03, 0x71, 19}, kSave};
    const Case cases[] = {
        // JX: units 4 and 5 of its table, 42 + 3; ZAN: 62 + 4.
        {"older model, JX curtain", 1300, 0xC0, 0, older, {1, 45, 60, 21}, 2},
        {"newer model, JX curtain", 1280, 0xC0, 0, newer, {1, 45, 60, 21}, 2},
        {"newer model, ZAN curtain", 1280, 0xC1, 0, newerZan, {0, 66, 70, 22}, 3},
        {"newer model, JX code on an LCD projector", 1280, 0xC0, 1, newerZan, {0, 66, 70, 22}, 3},
    };
    std::vector<int> modes;   // every "Operation Mode" stored
    const auto watch = defaults.observe("Operation Mode", [&](const std::string&) {
        modes.push_back(static_cast<int>(defaults.integer("Operation Mode")));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ready(c.pid);
        ui::curtainTypeCode = c.curtain;
        ui::lcdProjectorFlag = c.lcd;
        modes.clear();
        controller().PenModeType(1);
        settle();
        EXPECT_EQ(trace(), c.expected);
        const auto w = writes();
        // Older models: photo mode (1, 64) and no AD gain.
        EXPECT_EQ((std::vector<int>{w[1][2], w[1][3], w[1][4]}),
                  c.pid == 1300 ? (std::vector<int>{0, 1, 64}) : (std::vector<int>{0, 0, 0}));
        const auto q = quantizers();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0][1], c.quantizer[1]);
        EXPECT_EQ(q[1], c.quantizer);
        EXPECT_EQ(w.back()[2], 0x30);
        EXPECT_EQ(ui::profileVariant.load(), c.variant);
        // The exposure trigger carries the curtain code.
        const auto trigger = std::find_if(w.begin(), w.end(), [](const auto& r) { return r[0] == 0x04 && r[2] == 0x01; });
        ASSERT_NE(trigger, w.end());
        EXPECT_EQ((*trigger)[12], c.curtain);
        // The profile stores touch mode; the status menu it ends with then puts this edition,
        // which has no settings panel, back to pen mode.
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.front(), 0);
        EXPECT_EQ(defaults.integer("Operation Mode"), 1);
    }
}

TEST_F(ControllerProfilesTest, FromAWorkerTheDeviceWorkRunsThereAndTheWindowWorkOnTheMainThread)
{
    controller().lightPanel()->show();
    std::thread worker([&] { controller().PenModeType(2); });
    worker.join();
    EXPECT_EQ(device.hid().writes().back()[2], 0x30);   // the profile was saved
    EXPECT_EQ(ui::profileLoaded.load(), 1);             // the monitor's restart may go on
    EXPECT_TRUE(controller().lightPanel()->isVisible());
    EXPECT_GT(mainThread.runPending(), 0u);
    EXPECT_FALSE(controller().lightPanel()->isVisible());
}

TEST_F(ControllerProfilesTest, NotReadySendsNothingButStillFinishes)
{
    ui::uiReady = 0;
    controller().lightPanel()->show();
    controller().PenModeType(2);
    controller().PenModeType(1);
    settle();
    EXPECT_EQ(device.hid().writeCount(), 0u);
    EXPECT_EQ(ui::profileLoaded.load(), 1);
    EXPECT_EQ(ui::firstReadoutDone.load(), 1);
    EXPECT_FALSE(controller().lightPanel()->isVisible());
    EXPECT_EQ(controller().lightPanel()->control<QSlider>("Chelp_A_8")->value(), 3);
    auto* title = controller().lightPanel()->control<QPushButton>("Chelp8");
    EXPECT_EQ(title->text(), "3");
    EXPECT_EQ(title->font().family(), "Times");
    EXPECT_EQ(title->font().pointSizeF(), 16.0);
    // An "Operation Mode" of neither touch nor pen loads nothing either.
    ui::uiReady = 1;
    defaults.set("Operation Mode", 7);
    controller().PenModeType(0);
    settle();
    EXPECT_EQ(device.hid().writeCount(), 0u);
}

TEST_F(ControllerProfilesTest, ASensitivityLevelGivesTheThresholdOfItsTwoUnitsAndOneWithoutAnEntrySendsNothing)
{
    struct Case {
        int level;
        int stored;      // "Touch Sensitivity" afterwards
        int threshold;   // the quantizer's threshold, or -1 for nothing sent
    };
    ui::profileVariant = 1;
    for (const Case& c : {Case{1, 1, 30}, Case{3, 3, 34}, Case{10, 10, 48}, Case{12, 10, 48}, Case{0, 0, -1},
                          Case{-4, -4, -1}}) {
        SCOPED_TRACE(c.level);
        ready(1280);
        ui::with([](ui::Tables& t) { t.deviceSettingsBlock[6] = 77; });
        controller().LansExposuretime(c.level);
        settle();
        EXPECT_EQ(defaults.integer("Touch Sensitivity"), c.stored);
        if (c.threshold < 0) {
            EXPECT_EQ(device.hid().writeCount(), 0u);
            EXPECT_EQ(ui::deviceSettingsBlock()[6], 77);
        } else {
            ASSERT_EQ(quantizers().size(), 1u);
            EXPECT_EQ(quantizers()[0][1], c.threshold);
            EXPECT_EQ(ui::deviceSettingsBlock()[6], c.threshold);
        }
    }
    // The small window's slider is not capped: 11 has no entry.
    ready(1280);
    controller().smallWindow()->control<QSlider>("Chelp_A_8_1")->setMaximum(20);
    controller().smallWindow()->control<QSlider>("Chelp_A_8_1")->setValue(11);
    controller().Chelp_A_8_1_adj();
    settle();
    EXPECT_EQ(signatures(writes()), (Trace{kSave}));
    // The touch tables follow the variant of the profile in use.
    ui::profileVariant = 3;
    ready(1280);
    controller().LansExposuretime(2);
    settle();
    EXPECT_EQ(quantizers()[0][1], 61 + 3);
}

TEST_F(ControllerProfilesTest, ShortAndMissingTablesAnswerZero)
{
    EXPECT_EQ(controller().SmointNumber(0), 3);
    EXPECT_EQ(controller().SmointNumber(1), 4);
    EXPECT_EQ(controller().SmointNumber(2), 0);
    EXPECT_EQ(controller().SmointNumber(-1), 0);
    EXPECT_EQ(controller().ReadArrayNsdata(2), 16);
    EXPECT_EQ(controller().ReadArrayNsdata(3), 0);
    ui::editionIndex = 7;   // no such edition
    EXPECT_EQ(controller().SmointNumber(0), 0);
    EXPECT_FALSE(controller().readNsdataArray("Smooth", 7).has_value());
}

TEST_F(ControllerProfilesTest, TheSettingsCopyFollowsItsRules)
{
    std::array<int, 64> b{};
    for (int i = 20; i <= 27; ++i)
        b[static_cast<std::size_t>(i)] = 100 + i;
    for (int i = 31; i <= 38; ++i)
        b[static_cast<std::size_t>(i)] = 200 + i;
    b[19] = 2;
    b[39] = 255;
    b[41] = 0;
    b[17] = 0;
    defaults.set("CurtainType", 193);
    controller().ReadAnalogGain(b);
    mainThread.runPending();
    EXPECT_EQ(ui::antiIrLevel.load(), 6);                   // none reported
    EXPECT_EQ(defaults.integer("CurtainType"), 193);        // 255: none reported
    EXPECT_EQ(ui::curtainTypeCode.load(), 193);             // neither curtain maker: the default
    EXPECT_EQ(ui::deviceSettingsBlock()[19], 6);            // smoothing is always 6
    EXPECT_EQ(link::device.mountingMode.load(), 1);
    const auto mask = ui::snapshot().cameraMask;
    EXPECT_EQ(mask[0], (ui::CameraMaskPoint{120, 121}));
    EXPECT_EQ(mask[3], (ui::CameraMaskPoint{126, 127}));
    EXPECT_EQ(mask[4], (ui::CameraMaskPoint{231, 232}));
    EXPECT_EQ(mask[7], (ui::CameraMaskPoint{237, 238}));
    EXPECT_FALSE(controller().lightPanel()->control<QWidget>("HDMI3_SW")->isVisibleTo(controller().lightPanel()));

    b[41] = 4;
    b[39] = 192;
    b[17] = 9;
    b[40] = 1;
    controller().ReadAnalogGain(b);
    mainThread.runPending();
    EXPECT_EQ(ui::antiIrLevel.load(), 4);
    EXPECT_EQ(defaults.integer("CurtainType"), 192);
    EXPECT_EQ(link::device.mountingMode.load(), 3);                // a ceiling mounting
    EXPECT_TRUE(controller().lightPanel()->control<QWidget>("HDMI3_SW")->isVisibleTo(controller().lightPanel()));
}

TEST_F(ControllerProfilesTest, TheCurtainCodeFollowsTheEditionsCurtainAndProjector)
{
    struct Case {
        bool jx;
        bool zan;
        bool lcd;
        int code;
    };
    for (const Case& c : {Case{true, false, false, 0xC0}, Case{true, false, true, 0xC1}, Case{false, true, false, 0xC1},
                          Case{false, true, true, 0xC0}, Case{false, false, false, 0xC0}}) {
        SCOPED_TRACE(std::to_string(c.jx) + std::to_string(c.zan) + std::to_string(c.lcd));
        shutDown();
        ui::resetControllerState();
        vq.set("ThisCurtainForJX?", platform::PropertyList::Array{c.jx, c.jx, c.jx});
        vq.set("ThisCurtainForZAN?", platform::PropertyList::Array{c.zan, c.zan, c.zan});
        vq.set("ThisIsLcdProjector?", platform::PropertyList::Array{c.lcd, c.lcd, c.lcd});
        writeLists();
        defaults.set("CurtainType", 192);
        ui::editionIndex = 1;
        std::array<int, 64> b{};
        b[39] = 193;   // the device's curtain type is taken only by editions without a maker
        controller().ReadAnalogGain(b);
        EXPECT_EQ(ui::curtainTypeCode.load(), c.jx || c.zan ? c.code : 193);
        EXPECT_EQ(ui::lcdProjectorFlag.load(), c.lcd ? 1 : 0);
    }
}

TEST_F(ControllerProfilesTest, TouchAndPenIsTheSettingOnlyWhereTheEditionHasIt)
{
    defaults.set("touchAndPen", 0);
    EXPECT_EQ(controller().ReadtouchAndPen(), 1);
    shutDown();
    ui::resetControllerState();
    vq.set("ThisIsMarrowfen?", platform::PropertyList::Array{true, true, true});
    writeLists();
    ui::editionIndex = 1;
    EXPECT_EQ(controller().ReadtouchAndPen(), 0);
    controller().touchAndPen(1);
    EXPECT_EQ(defaults.integer("touchAndPen"), 1);
    ASSERT_TRUE(exit.status().has_value());
    EXPECT_EQ(*exit.status(), 0);
}

} // namespace
} // namespace tessivane::testing
