// The controller's entries of the automatic forms against the simulated device: the device
// preparation of older and newer models before each form, the form each entry starts, the
// hint popups, the start without a camera, and the popup of a failed form.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/GainTableState.h"
#include "setup/calibration/AutoMaskView.h"
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/PatternState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"

#include "platform/desktop/WindowStack.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include <QLabel>

#include <atomic>
#include <thread>

namespace tessivane::testing {
namespace {

using Trace = std::vector<std::vector<int>>;

const Trace kCommonPreparation{{0xFE, 0x01, 0x10}, {0x04, 0x01, 0x0C}, {0x04, 0x01, 0x1C}, {0x04, 0x01, 0x01}};
const Trace kOlderPreparation{{0x04, 0x01, 0x10}, {0x03, 0xF1, 0x01}, {0x03, 0xE1, 0x01}};
const Trace kNewerPreparation{{0x03, 0x61, 0x00}, {0x03, 0x71, 0x00}, {0x03, 0x11, 0xA0},
                              {0x03, 0x31, 0x00}, {0x03, 0x21, 0xA0}, {0x03, 0xF1, 0x01}};

Trace operator+(Trace a, const Trace& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ControllerAutoFormsTest : public ControllerEnvironment {
protected:
    void start(int pid)
    {
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string()),
                                                           platform::PropertyList(std::string("Tessivane Camera"))});
        writeLists();
        link_ = &link();
        controller().makeWindows();
        ui::editionIndex = 1;
        ui::uiReady = 1;
        ui::devicePid = pid;
        ui::pidRangeLimit = 1296;
        link::device.devicePid = pid;
        ui::sensorWidth = 640;
        ui::sensorHeight = 480;
        ui::with([](ui::Tables& t) { t.uiScreen = QRect(0, 0, 1920, 1080); });
        // The dispatcher's forms are caught here, not run.
        forms.clear();
        link_->setFormThreadStarter([this](EventGeneratorVQ3::FormThread f) { forms.push_back(f); });
        device.hid().clearWrites();
    }
    // The pattern panel now shown, when it is another than `before`.
    static bool newPanel(const void* before)
    {
        const void* now = calib::patternWindows().patternPanel.data();
        return now != nullptr && now != before;
    }
    void TearDown() override
    {
        if (link_)
            link_->joinAutoForms();
        ControllerEnvironment::TearDown();
    }
    Trace trace() { return signatures(device.hid().writes()); }

    SimulatedVQ3Device device{usb, 1280};
    platform::testing::SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
    EventGeneratorVQ3* link_ = nullptr;
    std::vector<EventGeneratorVQ3::FormThread> forms;
};

TEST_F(ControllerAutoFormsTest, EachFormPreparesTheDeviceForItsModelAndStartsItsForm)
{
    cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
    struct Case {
        const char* name;
        int pid;
        int form;
        Trace expected;
        std::vector<EventGeneratorVQ3::FormThread> started;   // by the dispatcher (none: the mounting check)
    } cases[] = {
        // Older models go through the mounting check, which reads the mounting register first.
        {"older, touch area", 1100, 0, kCommonPreparation + kOlderPreparation + Trace{{0x03, 0x40, 0x00}},
         {EventGeneratorVQ3::FormThread::checkCeilingFront}},
        {"older, calibration", 1100, 1, kCommonPreparation + kOlderPreparation + Trace{{0x03, 0x40, 0x00}},
         {EventGeneratorVQ3::FormThread::checkCeilingFront}},
        {"newer, calibration", 1280, 1, kCommonPreparation + kNewerPreparation, {EventGeneratorVQ3::FormThread::AutoForm_9}},
        {"newer, option 7", 1280, 7, kCommonPreparation + kNewerPreparation, {EventGeneratorVQ3::FormThread::AutoForm_9}},
        // The mounting check reads the mounting register after the preparation.
        {"newer, mounting check", 1280, 5, kCommonPreparation + kNewerPreparation + Trace{{0x03, 0x40, 0x00}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.pid);
        const void* panel = calib::patternWindows().patternPanel.data();
        std::atomic<int> fromThisThread{0};
        device.setOnCommand([&, self = std::this_thread::get_id()](const platform::HidReport&) {
            fromThisThread += std::this_thread::get_id() == self ? 1 : 0;
        });
        controller().AutoMaskOrCalibrationForm(c.form);
        // The interface thread put the panel up and sent nothing: the device's set-up and the
        // form's start are the device thread's.
        EXPECT_TRUE(newPanel(panel)) << "the pattern panel is up at once";
        settle();
        device.setOnCommand(nullptr);
        EXPECT_EQ(fromThisThread.load(), 0);
        if (c.form == 5) {
            // The form the check started is told to stop: only its start is looked at here.
            link_->joinAutoForms();
            EXPECT_EQ(link::device.autoFormMode.load(), 5);
            const auto t = trace();
            ASSERT_GE(t.size(), c.expected.size());
            EXPECT_EQ(Trace(t.begin(), t.begin() + static_cast<long>(c.expected.size())), c.expected);
        } else {
            EXPECT_EQ(trace(), c.expected);
            EXPECT_EQ(forms, c.started);
        }
        EXPECT_TRUE(newPanel(panel)) << "a fresh dot-pattern panel";
        EXPECT_EQ(link_->startPointOpen(), 0);
        EXPECT_EQ(calib::regionGainSource.load(), 2);
    }
}

TEST_F(ControllerAutoFormsTest, TheTouchAreaPatternAloneSendsNoRegisterCommand)
{
    cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
    start(1280);
    controller().AutoMaskOrCalibrationForm(6);
    EXPECT_TRUE(trace().empty());
    EXPECT_NE(calib::patternWindows().patternPanel.data(), nullptr);
    EXPECT_NE(calib::patternWindows().touchAreaPatternView.data(), nullptr);
    EXPECT_EQ(link::device.autoFormMode.load(), 6);
    EXPECT_TRUE(forms.empty());
}

TEST_F(ControllerAutoFormsTest, WithoutACameraTheFormShowsPopup301AndTheUiIsNotReady)
{
    cameras.add({.name = "Integrated Webcam", .source = {}, .sizes = {}});
    start(1280);
    for (int form : {0, 1, 5, 6, 7}) {
        SCOPED_TRACE(form);
        ui::uiReady = 1;
        ui::popupCode = 0;
        controller().AutoMaskOrCalibrationForm(form);
        EXPECT_EQ(ui::popupCode.load(), 301);
        EXPECT_EQ(ui::uiReady.load(), 0);
        // Only the popup's cancel cascade reaches the device: no preparation, no photo mode on.
        for (const auto& w : trace()) {
            EXPECT_NE(w, kCommonPreparation.front());
            EXPECT_NE(w, (std::vector<int>{0x03, 0xF1, 0x01}));
        }
        device.hid().clearWrites();
    }
}

TEST_F(ControllerAutoFormsTest, TheTogglesChooseTheFormAndShowTheirHint)
{
    start(1280);
    struct Case {
        const char* name;
        std::function<void(QuillrayVQ3Controller&)> toggle;
        const char* key;
        int popup;
    } cases[] = {
        {"touch area", [](QuillrayVQ3Controller& c) { c.toggleAutoTouchArea(1); }, "Touch Area Setting", 3},
        {"calibration", [](QuillrayVQ3Controller& c) { c.toggleAutoCalibration(1); }, "Calibration", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.set(c.key, platform::PropertyList(1));
        ui::mashAutoFlag = 0;
        c.toggle(controller());
        EXPECT_EQ(defaults.integer(c.key), 0);
        EXPECT_EQ(ui::mashAutoFlag.load(), 1);
        EXPECT_EQ(ui::instructionMode.load(), 2);
        EXPECT_EQ(ui::popupCode.load(), c.popup);
        EXPECT_NE(controller().calibrationCenter(), nullptr);
        // The link asks the choice back through MashAuto.
        EXPECT_EQ(controller().MashAuto(*link_), 1);
    }
    // The hint's OK starts the automatic calibration.
    cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
    controller().text1();
    settle();
    EXPECT_EQ(forms, (std::vector<EventGeneratorVQ3::FormThread>{EventGeneratorVQ3::FormThread::AutoForm_9}));
    EXPECT_FALSE(trace().empty());
}

// A form that failed tells the user by its failure's popup, asked from the form's own thread;
// the popup's Cancel brings the settings panel back (its OK is the manual way).
TEST_F(ControllerAutoFormsTest, AFailedFormShowsItsPopupWhoseCancelBringsThePanelBack)
{
    start(1280);
    ui::panelMode = 1;
    ui::panelUnlocked = 1;
    const std::pair<int, const char*> cases[] = {
        {calib::kAutoCalibrationFailed, "Ambient light detection fail."},
        {calib::kOlderDotsMissing, "Automatic correction failed. Please correct manually"}};
    for (const auto& [code, key] : cases) {
        SCOPED_TRACE(code);
        platform::WindowStack::shared().orderFront(*controller().lightPanel());
        std::thread form([&, code = code] { controller().autoFormFailed(code); });
        form.join();
        mainThread.runPending();
        EXPECT_EQ(ui::popupCode.load(), code);
        EXPECT_TRUE(controller().infoWindow()->isVisible());
        EXPECT_EQ(controller().infoWindow()->control<QLabel>("Info1TextField")->text().toStdString(),
                  controller().localizedText(key));
        EXPECT_FALSE(controller().lightPanel()->isVisible());
        controller().InfoExit();
        EXPECT_FALSE(controller().infoWindow()->isVisible());
        EXPECT_TRUE(controller().lightPanel()->isVisible());
        EXPECT_EQ(ui::popupCode.load(), 0);
    }
}

} // namespace
} // namespace tessivane::testing
