// The controls' device work against the simulated device: every control, menu entry and
// hidden command sends its commands from the controller's device thread, never from the main
// thread (a click waits for the device thread to be idle, as a user's click does); a write of
// several commands that loses a part is reported as not written and saves nothing; a read
// that was not answered writes nothing.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/Laseritem.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/minUI.h"
#include "setup/calibration/CameraState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalBlocker>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>

#include <filesystem>
#include <mutex>
#include <thread>

namespace tessivane::testing {
namespace {

using Trace = std::vector<std::vector<int>>;

const std::vector<int> kAwb{0x03, 0x31}, kSave{0xFE, 0x01, 0x30};

class ControllerDeviceWorkTest : public ControllerEnvironment {
protected:
    ControllerDeviceWorkTest()
    {
        camera::resetCameraState();
        // An edition with the settings panel.
        vq.set("Projector_with_HDMI3", platform::PropertyList::Array{true, true, true});
        writeLists();
        auto& l = link();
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
        ready();
        device.setOnCommand([this](const platform::HidReport& c) {
            std::lock_guard lock(mutex_);
            senders_.push_back(std::this_thread::get_id());
            commands_.push_back({c[0], c[1], c[2]});
        });
    }
    void TearDown() override
    {
        controller().curtainTest().stop();
        controller().maskThreads().join();
        ControllerEnvironment::TearDown();
        camera::resetCameraState();
    }
    void ready()
    {
        ui::uiReady = 1;
        ui::debugWindowEnabled = 1;
        ui::maskReadThisConnection = 1;
    }
    void forget()
    {
        std::lock_guard lock(mutex_);
        senders_.clear();
        commands_.clear();
    }
    std::vector<std::thread::id> senders()
    {
        std::lock_guard lock(mutex_);
        return senders_;
    }
    Trace commands()
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    bool sent(const std::vector<int>& signature)
    {
        for (const auto& c : commands())
            if (std::equal(signature.begin(), signature.end(), c.begin()))
                return true;
        return false;
    }
    LightPanel& panel() { return *controller().lightPanel(); }
    DebugWindows& debug() { return *controller().debugWindows(); }
    void click(SetupWindow& window, const char* name)
    {
        auto* button = window.control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    void keys(std::initializer_list<int> qtKeys)
    {
        for (int key : qtKeys)
            controller().keyDown(key);
    }

    SimulatedVQ3Device device{usb, 1280};
    std::mutex mutex_;
    std::vector<std::thread::id> senders_;
    Trace commands_;
};

// Every flow a user starts from the panel, the small window, the status menu, the debug window,
// the laser-curtain window or the key panel: its commands reach the device, none of them from
// the main thread.
TEST_F(ControllerDeviceWorkTest, EveryControlSendsItsCommandsFromTheDeviceThread)
{
    const auto mainThreadId = std::this_thread::get_id();
    constexpr int kPrefix = Qt::Key_section;
    const struct {
        const char* name;
        std::function<void()> run;
    } flows[] = {
        {"Pen Mode", [&] { click(panel(), "PenType"); }},
        {"Touch Mode", [&] { click(panel(), "TouchType"); }},
        {"Escape to the key panel", [&] { controller().offInfoWindow(); }},
        {"sensitivity slider", [&] { panel().control<QSlider>("Chelp_A_8")->setValue(5); }},
        {"small window's slider", [&] { controller().smallWindow()->control<QSlider>("Chelp_A_8_1")->setValue(7); }},
        {"menu's Touch Sensitivity", [&] { controller().TH17_2(); }},
        {"Restore Defaults", [&] { click(panel(), "RestoreDefaults"); }},
        {"HDMI 1", [&] { click(panel(), "HDMI1_SW"); }},
        {"About", [&] { controller().about(); }},
        {"debug window", [&] { controller().Dwindow(); }},
        {"AllConrrol_SW", [&] { click(debug(), "AllConrrol_SW"); }},
        {"Save_SW", [&] { click(debug(), "Save_SW"); }},
        {"Reset_SW", [&] { click(debug(), "Reset_SW"); }},
        {"ReadGainTable_SW", [&] { click(debug(), "ReadGainTable_SW"); }},
        {"Writeregiongain", [&] { click(debug(), "Writeregiongain"); }},
        {"MeWriteregiongain", [&] { click(debug(), "MeWriteregiongain"); }},
        {"raw command", [&] {
             debug().control<QLineEdit>("Command_Code1")->setText("4 0 0 0");
             click(debug(), "Command_Code_input_SW");
         }},
        {"exposure stepper", [&] { debug().stepper(RegisterStepper::exposureTime)->setValue(1); }},
        {"threshold stepper", [&] { debug().stepper(RegisterStepper::QS_T)->setValue(1); }},
        {"driverless row", [&] { controller().LensCalibrationDriverlessModeEnable_SW_1(1); }},
        {"ZAN curtain", [&] { click(*controller().laseritem(), "ZANcurtain"); }},
        {"key T", [&] { keys({kPrefix, Qt::Key_T}); }},
        {"key P", [&] { keys({kPrefix, Qt::Key_P}); }},
        {"key M", [&] { keys({kPrefix, Qt::Key_M}); }},
        {"key N", [&] { keys({kPrefix, Qt::Key_N}); }},
        {"key H", [&] { keys({kPrefix, Qt::Key_H}); }},
        {"key B", [&] { keys({kPrefix, Qt::Key_B}); }},
        {"key R", [&] { keys({kPrefix, Qt::Key_R}); }},
    };
    for (const auto& flow : flows) {
        SCOPED_TRACE(flow.name);
        ready();
        settle();
        forget();
        flow.run();
        settle();
        const auto from = senders();
        EXPECT_FALSE(from.empty()) << "nothing sent";
        EXPECT_EQ(std::count(from.begin(), from.end(), mainThreadId), 0) << "commands sent from the main thread";
    }
    // The factory reset ended the program after its commands.
    EXPECT_TRUE(exit.status().has_value());
}

// A write of several commands reaches the device whole, or the popup says it was not written
// whole (not "Process is completed."), and the settings are not saved on the strength of a
// part. A part left unanswered may have been taken: the popup says that is not known (108).
TEST_F(ControllerDeviceWorkTest, AWriteThatLosesAPartIsReportedAndSavesNothing)
{
    const struct {
        const char* name;
        std::function<void()> run;
    } writes[] = {
        {"Restore Defaults", [&] { click(panel(), "RestoreDefaults"); }},
        {"touch profile", [&] { controller().PenModeType(1); }},
        {"pen profile", [&] { controller().PenModeType(2); }},
        {"debug window's settings", [&] { click(debug(), "AllConrrol_SW"); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        ready();
        ui::popupCode = 0;
        controller().infoWindow()->hide();
        defaults.set("Operation Mode", platform::PropertyList(7));
        settle();
        // The AWB gain is not answered, on every attempt.
        device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x03 && c[1] == 0x31; });
        forget();
        w.run();
        settle();
        device.setUnanswered(nullptr);
        EXPECT_TRUE(sent(kAwb));
        EXPECT_FALSE(sent(kSave)) << "saved although a part was lost";
        EXPECT_EQ(ui::popupCode.load(), 108);
        EXPECT_TRUE(controller().infoWindow()->isVisible());
        // The mode the device did not take is not stored as its mode.
        EXPECT_EQ(defaults.integer("Operation Mode"), 7);
    }

    // Whole, the same writes say nothing of the kind.
    ui::popupCode = 0;
    forget();
    controller().PenModeType(1);
    settle();
    EXPECT_TRUE(sent(kSave));
    EXPECT_NE(ui::popupCode.load(), 107);
    EXPECT_EQ(defaults.integer("Operation Mode"), 0);
    click(panel(), "RestoreDefaults");
    settle();
    EXPECT_EQ(ui::popupCode.load(), 21);
}

// A sensitivity the device did not take is not kept: the stored value, both sliders and their
// numbers show the level the device still has.
TEST_F(ControllerDeviceWorkTest, ASensitivityTheDeviceDidNotTakeKeepsTheStoredLevel)
{
    ui::profileVariant = 1;
    defaults.set("Touch Sensitivity", platform::PropertyList(3));
    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x04 && c[1] == 0x01 && c[2] == 0x10; });
    auto* slider = panel().control<QSlider>("Chelp_A_8");
    slider->setValue(6);
    settle();
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3);
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(panel().control<QPushButton>("Chelp8")->text(), "3");
    EXPECT_EQ(controller().smallWindow()->control<QSlider>("Chelp_A_8_1")->value(), 3);
    EXPECT_EQ(ui::popupCode.load(), 108);
    EXPECT_FALSE(sent(kSave));
}

// The touch area is written only over a read of this device's own area that it answered; an
// unanswered read writes nothing, and the next write reads again.
TEST_F(ControllerDeviceWorkTest, AnUnansweredReadOfTheTouchAreaWritesNothing)
{
    const std::vector<int> maskRead{0x04, 0x00, 0x04}, maskWrite{0x04, 0x01, 0x04};
    ui::maskReadThisConnection = 0;
    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x04 && c[1] == 0x00 && c[2] == 0x04; });
    click(panel(), "RestoreDefaults");
    settle();
    EXPECT_TRUE(sent(maskRead));
    EXPECT_FALSE(sent(maskWrite));
    EXPECT_FALSE(sent(kSave));
    EXPECT_EQ(ui::maskReadThisConnection.load(), 0);
    // Nothing went out on the strength of the read: the device keeps what it had (not "outcome
    // unknown").
    EXPECT_EQ(ui::popupCode.load(), 107);

    device.setUnanswered(nullptr);
    forget();
    click(panel(), "RestoreDefaults");
    settle();
    const Trace after = commands();
    EXPECT_EQ(std::count(after.begin(), after.end(), maskRead), 1);
    EXPECT_TRUE(sent(maskWrite));
    EXPECT_EQ(ui::popupCode.load(), 21);
}

// The gain-table dump says in the debug window where it went, and one that cannot be written
// says so.
TEST_F(ControllerDeviceWorkTest, TheGainTableDumpSaysHowItEnded)
{
    auto* echo = debug().control<QLabel>("Command_Code2");
    // Where no dump can be written, the window says so and nothing is read.
    bundle.addWritableFile("message", "a file where the folder would be");
    click(debug(), "ReadGainTable_SW");
    settle();
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(echo->text().toStdString(), std::string(texts::GainTableNotRead));

    std::filesystem::remove(bundle.writableDataPath() + "/message");
    click(debug(), "ReadGainTable_SW");
    EXPECT_FALSE(debug().control<QWidget>("ReadGainTable_SW")->isEnabled()) << "the dump runs";
    settle();
    const QString done = echo->text();
    EXPECT_TRUE(done.startsWith(QString::fromUtf8(texts::GainTableRead.data(), qsizetype(texts::GainTableRead.size()))));
    EXPECT_TRUE(done.endsWith("-ReadGainTable-0.csv")) << done.toStdString();
    EXPECT_TRUE(debug().control<QWidget>("ReadGainTable_SW")->isEnabled());
}


// Every way of moving a sensitivity slider sets the level: a click on the track, the arrow and
// page keys, a drag. Handle, number, stored "Touch Sensitivity" and the threshold the device got
// agree, in the panel and in the small window, and the other slider follows.
TEST_F(ControllerDeviceWorkTest, EveryWayOfMovingASensitivitySliderSetsTheLevel)
{
    ui::profileVariant = 1;   // the pen table: level L (from 0) has the threshold 30 + 2 L
    auto* big = panel().control<QSlider>("Chelp_A_8");
    auto* small = controller().smallWindow()->control<QSlider>("Chelp_A_8_1");
    big->setGeometry(0, 0, 200, 24);
    small->setGeometry(0, 0, 24, 200);
    const auto key = [](QSlider* s, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(s, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(s, &release);
    };
    // A click on the track, beyond the handle towards the top of the range.
    const auto trackClick = [](QSlider* s) {
        QStyleOptionSlider option;
        option.initFrom(s);
        option.orientation = s->orientation();
        option.minimum = s->minimum();
        option.maximum = s->maximum();
        option.sliderPosition = s->sliderPosition();
        option.sliderValue = s->value();
        const QRect handle = s->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s);
        const QPoint at = s->orientation() == Qt::Horizontal ? QPoint(s->width() - 3, handle.center().y())
                                                             : QPoint(handle.center().x(), 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, s->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, s->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &release);
    };
    const auto drag = [](QSlider* s, int to) {
        s->setSliderDown(true);
        s->setSliderPosition(to);
        s->setSliderDown(false);
    };
    const struct {
        const char* name;
        QSlider* slider;
        std::function<void(QSlider*)> move;
    } moves[] = {
        {"panel: track click", big, trackClick},
        {"panel: arrow key", big, [&](QSlider* s) { key(s, Qt::Key_Left); }},
        {"panel: page key", big, [&](QSlider* s) { key(s, Qt::Key_PageDown); }},
        {"panel: drag", big, [&](QSlider* s) { drag(s, 9); }},
        {"small window: track click", small, trackClick},
        {"small window: arrow key", small, [&](QSlider* s) { key(s, Qt::Key_Down); }},
        {"small window: page key", small, [&](QSlider* s) { key(s, Qt::Key_PageUp); }},
        {"small window: drag", small, [&](QSlider* s) { drag(s, 2); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        defaults.set("Touch Sensitivity", platform::PropertyList(5));
        for (QSlider* s : {big, small}) {
            const QSignalBlocker quiet(s);
            s->setValue(5);
        }
        forget();
        device.hid().clearWrites();
        m.move(m.slider);
        settle();
        const int level = m.slider->value();
        ASSERT_NE(level, 5) << "the move did not move the handle";
        EXPECT_EQ(defaults.integer("Touch Sensitivity"), level);
        EXPECT_EQ(big->value(), level);
        EXPECT_EQ(small->value(), level);
        EXPECT_EQ(panel().control<QPushButton>("Chelp8")->text(), QString::number(level));
        EXPECT_EQ(controller().smallWindow()->control<QPushButton>("Chelp8_1")->text(), QString::number(level));
        int threshold = -1;
        for (const auto& w : device.hid().writes())
            if (w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x10)
                threshold = w[5];
        EXPECT_EQ(threshold, 30 + 2 * (level - 1));
        EXPECT_TRUE(sent(kSave));
    }
}

} // namespace
} // namespace tessivane::testing
