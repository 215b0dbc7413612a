// Flows that write back values the device reported: a read of them the device did not answer
// (on every attempt) writes nothing that depends on it, and the user is told; a value not yet
// reported is read again before it is written back, and then it is the device's.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/DebugWindows.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/testing/SimulatedCaptureDevices.h"

#include <QAbstractButton>
#include <QSlider>
#include <QSpinBox>

#include <mutex>

namespace tessivane::testing {
namespace {

using Trace = std::vector<std::vector<int>>;

class ControllerReadMissTest : public ControllerEnvironment {
protected:
    ControllerReadMissTest()
    {
        // The automatic forms' camera.
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string()),
                                                           platform::PropertyList(std::string("Tessivane Camera"))});
        cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
        writeLists();
        auto& l = link();   // started off the interface thread, as the program starts it
        controller().makeWindows();
        controller().wirePanels();
        l.setInfoMessage(controllerPointer());
        ui::editionIndex = 1;
        ui::devicePid = 1280;
        ui::pidRangeLimit = 1296;
        link::device.devicePid = 1280;
        link::device.pidRangeLimit = 1296;
        ui::sensorWidth = 64;
        ui::sensorHeight = 48;
        ui::osMajorVersion = 10;
        ui::osMinorVersion = 15;
        ui::panelMode = 1;
        device.setOnCommand([this](const platform::HidReport& c) {
            std::lock_guard lock(mutex_);
            commands_.push_back({c[0], c[1], c[2]});
        });
    }
    // The program is idle with the device, whose settings it has not had reported (the
    // read-out's reads went unanswered, or this is a new connection).
    void ready()
    {
        ui::uiReady = 1;
        ui::debugWindowEnabled = 1;
        ui::maskReadThisConnection = 1;
        ui::popupCode = 0;
        controller().infoWindow()->hide();
        commands::forgetRegisters();
        std::lock_guard lock(mutex_);
        commands_.clear();
    }
    bool sent(const std::vector<int>& signature)
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : commands_)
            if (std::equal(signature.begin(), signature.end(), c.begin()))
                return true;
        return false;
    }
    bool sentAnyWrite()
    {
        std::lock_guard lock(mutex_);
        return std::any_of(commands_.begin(), commands_.end(), [](const std::vector<int>& c) {
            return c[0] == 0x03 ? (c[1] & 1) != 0 : c[1] != 0;
        });
    }
    LightPanel& panel() { return *controller().lightPanel(); }
    DebugWindows& debug() { return *controller().debugWindows(); }
    void click(SetupWindow& window, const char* name)
    {
        auto* button = window.control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    platform::testing::SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
    SimulatedVQ3Device device{usb, 1280};
    std::mutex mutex_;
    Trace commands_;
};

bool isCommand(const platform::HidReport& c, std::initializer_list<int> bytes)
{
    return std::equal(bytes.begin(), bytes.end(), c.begin());
}

// One read unanswered on all its attempts: the flow sends none of the writes that carry what
// that read would have reported, nothing is saved, and the popup says the device keeps what it
// had (107; the outcome is known: nothing went out on its strength).
TEST_F(ControllerReadMissTest, AFlowWhoseReadIsNotAnsweredWritesNothingOnItsStrength)
{
    const std::vector<int> lensRead{0xFE, 0x00, 0x10}, lensWrite{0xFE, 0x01, 0x10};
    const std::vector<int> quantizerRead{0x04, 0x00, 0x10}, quantizerWrite{0x04, 0x01, 0x10};
    const std::vector<int> save{0xFE, 0x01, 0x30};
    const struct {
        const char* name;
        std::vector<int> unansweredRead;
        std::function<void()> run;
        std::vector<std::vector<int>> notWritten;
        int popup;
        bool nothingWritten;   // the flow writes nothing at all
    } flows[] = {
        {"touch profile", lensRead, [&] { controller().PenModeType(1); }, {lensWrite, save}, 107, true},
        {"pen profile", lensRead, [&] { controller().PenModeType(2); }, {lensWrite, save}, 107, true},
        {"Restore Defaults", quantizerRead, [&] { click(panel(), "RestoreDefaults"); }, {quantizerWrite, save}, 107,
         true},
        {"debug window's settings", {0x03, 0x10}, [&] { click(debug(), "AllConrrol_SW"); }, {{0x03, 0x11}}, 107, true},
        {"exposure stepper", {0x03, 0x10}, [&] { debug().stepper(RegisterStepper::exposureTime)->setValue(1); },
         {{0x03, 0x11}}, 107, true},
        {"threshold stepper", quantizerRead, [&] { debug().stepper(RegisterStepper::QS_T)->setValue(1); },
         {quantizerWrite}, 107, true},
        {"driverless row", lensRead, [&] { controller().LensCalibrationDriverlessModeEnable_SW_1(1); }, {lensWrite},
         107, true},
        {"hidden driverless command", lensRead, [&] {
             controller().keyDown(Qt::Key_section);
             controller().keyDown(Qt::Key_M);
         }, {lensWrite}, 107, true},
        {"sensitivity slider", quantizerRead,
         [&] {
             ui::profileVariant = 1;
             panel().control<QSlider>("Chelp_A_8")->setValue(5);
         },
         {quantizerWrite, save}, 107, true},
        {"automatic calibration", lensRead, [&] { controller().AutoMaskOrCalibrationForm(1); }, {lensWrite}, 107,
         true},
        // The calibration entry gives up before anything is sent, with the entry's own popup.
        {"calibration entry", lensRead, [&] { controller().Menucalibration(); }, {lensWrite, {0xFE, 0x01, 0x05}},
         103, true},
    };
    for (const auto& flow : flows) {
        SCOPED_TRACE(flow.name);
        ready();
        settle();
        const std::vector<int> read = flow.unansweredRead;
        device.setUnanswered([read](const platform::HidReport& c) { return std::equal(read.begin(), read.end(), c.begin()); });
        {
            std::lock_guard lock(mutex_);
            commands_.clear();
        }
        flow.run();
        settle();
        device.setUnanswered(nullptr);
        EXPECT_TRUE(sent(flow.unansweredRead)) << "the value is read again";
        for (const auto& w : flow.notWritten)
            EXPECT_FALSE(sent(w)) << "written on the strength of an unanswered read";
        if (flow.nothingWritten)
            EXPECT_FALSE(sentAnyWrite());
        EXPECT_EQ(ui::popupCode.load(), flow.popup);
        EXPECT_TRUE(controller().infoWindow()->isVisible());
    }
    // The device keeps what it had: nothing of the lens settings was ever written into it.
    EXPECT_TRUE(device.memory().systemSetting(0x10).empty());
}

// A value the device has not reported is read again before it goes back: the profile writes
// the anti-IR level the device reports, not the one the host held from before.
TEST_F(ControllerReadMissTest, AValueNotReportedIsReadAgainAndTheDevicesOwnGoesBack)
{
    ready();
    ui::antiIrLevel = 9;   // another device's, or nothing read
    device.setReplyEdit([](const platform::HidReport& c, platform::HidReport& r) {
        if (isCommand(c, {0xFE, 0x00, 0x10}))
            r[8] = 5;   // the device's anti-IR level
    });
    controller().PenModeType(1);
    settle();
    device.setReplyEdit(nullptr);
    const auto lens = device.memory().systemSetting(0x10);   // bytes 3.. of the write
    ASSERT_GE(lens.size(), 6u);
    EXPECT_EQ(lens[5], 5);
    EXPECT_EQ(ui::antiIrLevel.load(), 5);
    EXPECT_TRUE(sent({0xFE, 0x01, 0x30}));
    EXPECT_NE(ui::popupCode.load(), 107);
}

// The read-back's copy takes the curtain type and the anti-IR level only as the device reported
// them: the zeros an unanswered read leaves replace neither the stored curtain type nor the level.
TEST_F(ControllerReadMissTest, TheReadBackKeepsTheStoredCurtainTypeOverAnUnansweredRead)
{
    defaults.set("CurtainType", 193);
    ui::antiIrLevel = 4;
    std::array<int, 64> b{};
    b[39] = 0;
    b[41] = 0;
    commands::forgetRegisters();
    controller().ReadAnalogGain(b);
    mainThread.runPending();
    EXPECT_EQ(defaults.integer("CurtainType"), 193);
    EXPECT_EQ(ui::antiIrLevel.load(), 4);

    // Reported, they are taken.
    commands::readBackValues().with([](commands::ReadBack& rb) { rb.registerKnown[39] = rb.registerKnown[41] = true; });
    b[39] = 192;
    b[41] = 3;
    controller().ReadAnalogGain(b);
    mainThread.runPending();
    EXPECT_EQ(defaults.integer("CurtainType"), 192);
    EXPECT_EQ(ui::antiIrLevel.load(), 3);
}

} // namespace
} // namespace tessivane::testing
