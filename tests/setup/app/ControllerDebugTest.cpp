// The debug window on the simulated device: its opening, the register steppers, sending every
// setting, the reset, the raw command, the read-back grids, the calibration log, the curtain
// test's window and its start and stop.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/Coordwindow.h"
#include "setup/app/CurtainTouch.h"
#include "setup/app/DebugReadBack.h"
#include "setup/app/DebugToolsState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/PreviewPanel.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/desktop/WindowStack.h"
#include "platform/testing/SimulatedCaptureDevices.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace tessivane::testing {
namespace {

using commands::Command;

// tm_year counts from 1900 and tm_mon from 0, so 11 is December. The time is local and tm_isdst =
// -1 leaves daylight saving to mktime; a log that formats local time therefore shows the same date
// and hour in every time zone.
std::chrono::system_clock::time_point newYearsEve()
{
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 30;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// Starts each test with the window ready and armed on a newer model, the state in which its
// actions send. A test works a control or calls a controller action, the command goes out from the
// device thread, and the simulated device records it; expectSent() waits for that thread, compares
// and clears. State in ui, link and camera is global, so the constructor sets what the tests rely
// on.
class ControllerDebugTest : public ControllerEnvironment {
protected:
    ControllerDebugTest()
    {
        camera::resetCameraState();
        auto& l = link();
        controller().makeWindows();
        l.setInfoMessage(controllerPointer());
        model(1280);
        ui::editionIndex = 1;
        ui::sensorWidth = 64;
        ui::sensorHeight = 48;
        ui::uiReady = 1;
        ui::debugWindowEnabled = 1;
        // A fixed clock makes the date at the start of each log row predictable.
        controller().calibrationLogClock = [] { return newYearsEve(); };
        // Drops what the set-up itself sent, so that a test counts only its own commands.
        device.hid().clearWrites();
    }
    // The threads end before the environment they work in. A failed ASSERT returns from a test at
    // once and can leave the curtain test running, so it is stopped here whatever the test did.
    void TearDown() override
    {
        camera::liveViewActive = 0;
        controller().curtainTest().stop();
        controller().maskThreads().join();
        ControllerEnvironment::TearDown();
        camera::resetCameraState();
    }

    // The newer model of the test build (product id 1280) or an older one.
    void model(int pid)
    {
        ui::devicePid = pid;
        ui::pidRangeLimit = 1296;
        link::device.devicePid = pid;
        link::device.pidRangeLimit = 1296;
    }
    DebugWindows& window() { return *controller().debugWindows(); }
    QLineEdit* field(const char* name) { return window().control<QLineEdit>(name); }
    // The commands the device received since the last clear, as many bytes of each as the
    // expected command has.
    std::vector<std::vector<int>> sent(const std::vector<Command>& like)
    {
        // The commands go from the device thread: what was asked has been sent once it is idle.
        settle();
        std::vector<std::vector<int>> out;
        const auto writes = device.hid().writes();
        for (std::size_t i = 0; i < writes.size(); ++i) {
            // Only the bytes the expected command defines are compared, so a command of 3 bytes is
            // checked on 3. A write beyond the expected list is cut to 4 bytes but still added, so
            // the lists differ in length and the comparison fails.
            const int n = i < like.size() ? like[i].count : 4;
            out.emplace_back(writes[i].begin(), writes[i].begin() + n);
        }
        return out;
    }
    static std::vector<std::vector<int>> bytesOf(const std::vector<Command>& commands)
    {
        std::vector<std::vector<int>> out;
        for (const Command& c : commands)
            out.emplace_back(c.bytes.begin(), c.bytes.begin() + c.count);
        return out;
    }
    // Compares content, order and number of the commands. The record is cleared afterwards, so a
    // second call in the same test sees only what was sent since the first.
    void expectSent(const std::vector<Command>& expected)
    {
        EXPECT_EQ(sent(expected), bytesOf(expected));
        device.hid().clearWrites();
    }
    std::string logPath() const { return bundle.writableDataPath() + "/message/" + debugtools::kCalibrationLogName; }
    // A file that does not exist reads as an empty text.
    std::string logText() const
    {
        std::ifstream in(logPath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Members are built before the constructor's body runs, so the device is already there when
    // the body first asks for the link.
    SimulatedVQ3Device device{usb, 1280};
};

// ---- Register steppers ---------------------------------------------------------------------

TEST_F(ControllerDebugTest, StepsAddTheSignedCountToTheFieldsValueWhenSteppingBegan)
{
    QSpinBox& exposure = *window().stepper(RegisterStepper::exposureTime);
    field("ExposureTime")->setText("500");
    for (int k = 1; k <= 3; ++k)
        exposure.stepBy(1);
    // The counts 1, 2, 3 are added to the base 500, which is taken once. Added to the field's
    // current text instead, they would give 501, 503 and 506.
    expectSent({commands::UpdateExposureTime(0x11, 501), commands::UpdateExposureTime(0x11, 502),
                commands::UpdateExposureTime(0x11, 503)});
    EXPECT_EQ(field("ExposureTime")->text(), "503");

    // Down from 0: the stepper wraps to 4095, one step down.
    ui::registerSteppers = {};
    {
        // Without the blocker, going from 3 back to 0 would itself count as a step and send a
        // command.
        const QSignalBlocker quiet(exposure);
        exposure.setValue(0);
    }
    field("ExposureTime")->setText("500");
    device.hid().clearWrites();
    exposure.stepBy(-1);
    EXPECT_EQ(exposure.value(), 4095);
    // 4095 on the stepper is read as -1, so the field's 500 becomes 499.
    expectSent({commands::UpdateExposureTime(0x11, 499)});
}

// A number typed into a stepper is no step count: the stepper takes no typing (Enter
// included), and steps only by its arrows and the arrow keys.
TEST_F(ControllerDebugTest, NumbersTypedIntoAStepperSendNothing)
{
    window().show();
    for (int k = 0; k < kRegisterStepperCount; ++k) {
        const auto which = static_cast<RegisterStepper>(k);
        SCOPED_TRACE(DebugWindows::stepperOutlet(which));
        QSpinBox& stepper = *window().stepper(which);
        field(DebugWindows::fieldOf(which))->setText("10");
        stepper.setFocus();
        device.hid().clearWrites();
        // End puts the cursor behind the shown 0, the digits would make it 12, and Return would
        // commit it. Taken as a step count, that would turn the field's 10 into 22.
        for (const auto& [key, text] : std::vector<std::pair<int, QString>>{
                 {Qt::Key_End, ""}, {Qt::Key_1, "1"}, {Qt::Key_2, "2"}, {Qt::Key_Return, "\r"}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&stepper, &press);
        }
        // Losing the focus is the other moment at which a spin box takes over typed text.
        stepper.clearFocus();
        EXPECT_EQ(stepper.value(), 0);
        EXPECT_EQ(stepper.text(), "0");
        EXPECT_TRUE(device.hid().writes().empty());
        EXPECT_EQ(field(DebugWindows::fieldOf(which))->text(), "10");
    }
    // The arrow key still steps.
    QSpinBox& exposure = *window().stepper(RegisterStepper::exposureTime);
    exposure.setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&exposure, &up);
    // One step up from the 10 the loop left in the field gives 11.
    expectSent({commands::UpdateExposureTime(0x11, 11)});
}

TEST_F(ControllerDebugTest, EachStepperKeepsToItsRegistersRange)
{
    // AWB takes 1024.
    field("AWB")->setText("1023");
    window().stepper(RegisterStepper::AWB)->stepBy(1);
    expectSent({commands::AWBGain(0x31, 1024)});
    // The main gain stops at 15: a step to 16 sends nothing and sets the stepper to 15.
    QSpinBox& gain = *window().stepper(RegisterStepper::gainM);
    field("gainM")->setText("0");
    // setValue reaches 16 in one change: base 0 plus count 16 is one more than the register takes.
    // The field keeps its 0, because nothing was sent.
    gain.setValue(16);
    EXPECT_EQ(device.hid().writeCount(), 0u);
    EXPECT_EQ(gain.value(), 15);
    EXPECT_EQ(field("gainM")->text(), "0");
    // Below 0 the stepper goes back to 0.
    QSpinBox& pixel = *window().stepper(RegisterStepper::PixelThreshold);
    field("PixelThreshold")->setText("0");
    pixel.stepBy(-1);
    EXPECT_EQ(pixel.value(), 0);
    pixel.stepBy(1);   // the count went back to 0: the base is taken afresh
    expectSent({commands::PixelThreshold(1, 1)});
}

// On an older model a step on these three changes neither the field nor the device, so the window
// does not show a value the device never got.
TEST_F(ControllerDebugTest, NewerOnlySteppersDoNothingOnOlderModels)
{
    model(1100);
    for (RegisterStepper s : {RegisterStepper::ADGAGC, RegisterStepper::SNR, RegisterStepper::gainM}) {
        field(DebugWindows::fieldOf(s))->setText("5");
        window().stepper(s)->stepBy(1);
        EXPECT_EQ(field(DebugWindows::fieldOf(s))->text(), "5");
    }
    EXPECT_EQ(device.hid().writeCount(), 0u);
    // The others still step.
    field("QS_D")->setText("5");
    window().stepper(RegisterStepper::QS_D)->stepBy(1);
    // The command carries the whole group at once: QS_D steps from 5 to 6, while the unticked
    // switch and the two fields left alone go out as 0.
    expectSent({commands::QuantizerSetting(1, 0, 0, 6, 0)});
}

TEST_F(ControllerDebugTest, NothingIsSentUnlessReadyAndArmed)
{
    defaults.set("Touch Sensitivity", platform::PropertyList(7));
    // The ready state must be exactly 1: the last pair is armed but has 2, and still nothing may
    // go out.
    for (auto [ready, armed] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 1}}) {
        ui::uiReady = ready;
        ui::debugWindowEnabled = armed;
        window().stepper(RegisterStepper::exposureTime)->stepBy(1);
        controller().AllConrrol_SW();
        controller().Save_SW();
        controller().Reset_SW();
        controller().LensCalibrationDriverlessModeEnable_SW_1(1);
        field("Command_Code1")->setText("1,2");
        controller().Command_Code_input_SW();
    }
    EXPECT_EQ(device.hid().writeCount(), 0u);
    // Reset_SW stores 3 when it runs, so a 7 that survives shows that it stopped before touching
    // the defaults.
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 7) << "nor is the default changed";
}

TEST_F(ControllerDebugTest, TheThresholdStepperAlsoSetsTheThresholdTheCurtainTestUses)
{
    window().control<QCheckBox>("QS_onoff")->setChecked(true);
    field("QS_T")->setText("40");
    field("QS_D")->setText("60");
    field("QS_M")->setText("20");
    window().stepper(RegisterStepper::QS_T)->stepBy(1);
    // After the leading 1 come the switch, QS_T, QS_D and QS_M. Only QS_T was stepped, from 40 to
    // 41; the others are read from their controls as they stand.
    expectSent({commands::QuantizerSetting(1, 1, 41, 60, 20)});
    EXPECT_EQ(ui::deviceSettingsBlock()[6], 41);
    window().stepper(RegisterStepper::QS_D)->stepBy(1);
    expectSent({commands::QuantizerSetting(1, 1, 41, 61, 20)});
    EXPECT_EQ(ui::deviceSettingsBlock()[6], 41) << "the dynamic percentage leaves it";
}

// ---- The window's other actions --------------------------------------------------------------

TEST_F(ControllerDebugTest, SendAllSendsEverySettingInOrderThenReadsBack)
{
    // Every value is different, so two settings sent in each other's place would show.
    const std::pair<const char*, int> values[] = {{"ExposureTime", 300}, {"AWB", 200}, {"adgagc", 10}, {"SNR", 11},
                                                  {"gainM", 12},         {"PM_E", 3},   {"PM_G", 4},    {"BR_1", 5},
                                                  {"smooth", 6},         {"Anti_IR", 7}, {"PixelThreshold", 8}};
    for (const auto& [name, v] : values)
        field(name)->setText(QString::number(v));
    for (const char* name : {"SW_onoff", "CD_onoff", "PM_onoff", "BR_onoff", "LCD_onoff", "MS_onoff"})
        window().control<QCheckBox>(name)->setChecked(true);
    // Comes back as the last value of the ExposureTrigger command below.
    ui::curtainTypeCode = 0xC1;
    ui::with([](ui::Tables& t) { t.deviceSettingsBlock[13] = 1; });
    // The touch area the host holds was read from this device (the mask goes back from it).
    ui::maskReadThisConnection = 1;
    controller().AllConrrol_SW();
    expectSent({commands::UpdateExposureTime(0x11, 300), commands::AWBGain(0x31, 200), commands::ADGAGC(0x21, 10),
                commands::SnrGain(0x61, 11), commands::gainMain(0x71, 12), commands::ShutterControl(0xE1, 1),
                commands::CeilingFrontProjection(0x41, 1, 0), commands::UpdatePhotoMode(0xF1, 1, 3, 4),
                commands::ExposureTrigger(1, 0, 0xC1), commands::BackgroundRenoval(1, 1, 5),
                commands::RegionGain(1, 0), commands::LensCalibrationDriverlessModeEnable(1, 1, 1, 6, 7),
                // The mask command (its table follows) and the pixel threshold.
                Command{{0x04, 0x01, 0x04, 0x01}, 4}, commands::PixelThreshold(1, 8)});

    // An older model leaves out the three newer registers.
    model(1100);
    controller().AllConrrol_SW();
    settle();
    const auto writes = device.hid().writes();
    ASSERT_GE(writes.size(), 3u);
    // 300 is 0x12C, so its low byte is 0x2C; 200 is 0xC8. The third command is already 0xE1, which
    // shows that 0x21, 0x61 and 0x71 were left out between them.
    EXPECT_EQ(signatures({writes[0], writes[1], writes[2]}),
              (std::vector<std::vector<int>>{{0x03, 0x11, 0x2C}, {0x03, 0x31, 0xC8}, {0x03, 0xE1, 0x01}}));
}

TEST_F(ControllerDebugTest, ResetStoresSensitivityThreeResetsSavesAndRestartsTheDevice)
{
    defaults.set("Touch Sensitivity", platform::PropertyList(7));
    controller().Reset_SW();
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3);
    // The order counts: 2 resets, 1 saves (Save_SW below sends it alone), and the restart goes
    // last, after both have been sent.
    expectSent({commands::SaveActiveSetting(2), commands::SaveActiveSetting(1), commands::ResetUSBDriver()});
    controller().Save_SW();
    expectSent({commands::SaveActiveSetting(1)});
}

TEST_F(ControllerDebugTest, TheDriverlessRowsChooseLensModesZeroOneAndThree)
{
    ui::with([](ui::Tables& t) {
        t.deviceSettingsBlock[12] = 1;
        t.deviceSettingsBlock[19] = 6;
    });
    ui::antiIrLevel = 4;
    // The row is not the mode: row 2 stands for mode 3. The 6 and the 4 in each command come from
    // the settings block and the anti-IR level set above.
    for (auto [row, mode] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 3}}) {
        controller().LensCalibrationDriverlessModeEnable_SW_1(row);
        expectSent({commands::LensCalibrationDriverlessModeEnable(1, 1, mode, 6, 4)});
    }
}

TEST_F(ControllerDebugTest, TheRawCommandSendsItsBytesAndRefusesMoreThanACommandHolds)
{
    field("Command_Code1")->setText("10,256,3");
    window().control<QPushButton>("Command_Code_input_SW")->click();
    // Each number goes out as one byte, so 256 keeps only its low byte, 0.
    expectSent({Command{{10, 0, 3}, 3}});

    // One number and 64 more make 65, one above the limit. The whole input is refused, not cut to
    // 64. Spaces separate the numbers here, commas above.
    QString tooMany = QStringLiteral("1");
    for (int k = 1; k < 65; ++k)
        tooMany += QStringLiteral(" 1");
    field("Command_Code1")->setText(tooMany);
    controller().Command_Code_input_SW();
    EXPECT_EQ(device.hid().writeCount(), 0u);
    EXPECT_TRUE(window().control<QLabel>("Command_Code2")->text().contains("at most 64 bytes"));
}

// ---- Opening, the read-back and the calibration log ------------------------------------------

// The debug window opens with the About window, which stays in front of it.
TEST_F(ControllerDebugTest, TheAboutWindowOpensInFrontOfTheDebugWindow)
{
    controller().Dwindow();
    settle();
    ASSERT_TRUE(window().isVisible());
    QWidget& about = *controller().aboutWindows();
    ASSERT_TRUE(about.isVisible());
    const auto order = platform::WindowStack::shared().stackingOrder();
    const auto debugAt = std::find(order.begin(), order.end(), &window());
    const auto aboutAt = std::find(order.begin(), order.end(), &about);
    // Both must be in the list before their places are compared: a missing About window would give
    // end(), which also lies behind the debug window's place.
    ASSERT_NE(debugAt, order.end());
    ASSERT_NE(aboutAt, order.end());
    EXPECT_GT(aboutAt, debugAt);
}

// The viewer's buttons speak the language the program speaks now, however the viewer is opened
// (the debug window's preview opens it without the panel's titling).
TEST_F(ControllerDebugTest, TheViewersButtonsFollowTheLanguageHoweverItIsOpened)
{
    PreviewPanel& viewer = *controller().previewPanel();
    // The translation only puts a prefix before the English text, so the expected words can be
    // worked out: "de:Start". The second language shows that the words of the first opening are
    // not kept.
    for (const QString language : {QStringLiteral("de:"), QStringLiteral("th:")}) {
        SCOPED_TRACE(language.toStdString());
        // What a language change does to every window of the program.
        for (QWidget* w : controller().allWindows())
            if (auto* titled = dynamic_cast<SetupWindow*>(w))
                titled->retitle([&](std::string_view english) {
                    return language + QString::fromUtf8(english.data(), qsizetype(english.size()));
                });
        controller().PvieDebugwWindow();
        settle();
        EXPECT_EQ(viewer.control<QPushButton>("Stop_Start")->text(), language + "Start");
        EXPECT_EQ(viewer.control<QPushButton>("PreviewExit")->text(), language + "Exit");
    }
}

TEST_F(ControllerDebugTest, OpeningShowsTheVersionLineAndAppendsOneLogRowPerOpening)
{
    // Edition 1 takes the entry at index 1, "2.1"; its neighbours would show up in the version
    // line if the index were off by one.
    vq.set("VQversions", platform::PropertyList::Array{std::string("a"), std::string("2.1"), std::string("c")});
    vq.set("Build Date", std::string("2026-12-15"));
    writeLists();
    QuillrayVQ3Controller::initialize();
    // MCU 1.2.3.4, FPGA 3.5, dated 0x2019-07-30.
    device.setReplyEdit([](const platform::HidReport& command, platform::HidReport& reply) {
        if (command[0] == 0x04 && command[1] == 0 && command[2] == 0 && command[3] == 0) {
            const int bytes[] = {4, 3, 2, 1, 5, 3, 0, 0, 30, 7, 0x19, 0x20};
            for (std::size_t i = 0; i < std::size(bytes); ++i)
                reply[4 + i] = std::uint8_t(bytes[i]);
        }
    });
    ui::editionIndex = 1;
    controller().Dwindow();
    settle();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(platform::WindowStack::shared().level(window()), platform::WindowLevel::ScreenSaver);
    EXPECT_EQ(window().control<QLabel>("verDada")->text(),
              " FW  MCU : 1.2.3.4   FPGA : 3.5   FPGA Date : 2019-7-30   SW:2.1  2026-12-15");
    EXPECT_EQ(window().control<QPlainTextEdit>("sTextView")->font().pointSize(), 12);
    EXPECT_EQ(ui::calibrationLogArmed.load(), 0) << "the read-back wrote its row";
    EXPECT_FALSE(window().control<QLabel>("CP_1")->text().isEmpty());

    // The first opening made the file with the header, the second appends a row only; an
    // empty label starts the row with the date.
    const std::string date = "2025.12.31  11:30  ,";
    std::string text = logText();
    // rfind with position 0 tests only the start of the text, so the header must be the first line
    // and the row must follow it directly.
    ASSERT_EQ(text.rfind(std::string(debugtools::kCalibrationLogHeader) + "\n" + date, 0), 0u) << text;
    controller().Dwindow();
    settle();
    text = logText();
    // Three line ends: the header and one row for each of the two openings.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(text.find(debugtools::kCalibrationLogHeader, 1), std::string::npos);
    // The text behind the second line end is the second row; it too starts with the date.
    EXPECT_EQ(text.substr(text.find('\n', text.find('\n') + 1) + 1, date.size()), date);

    // A read-back while the log is not armed writes nothing.
    link().AllDataArray_(0);
    EXPECT_EQ(logText(), text);
}

TEST_F(ControllerDebugTest, TheCoordinateWindowsLabelStartsTheRowAndANinePointEditionLogsZeros)
{
    controller().Coordwindow();
    auto& coordinates = *controller().coordinateWindow();
    EXPECT_TRUE(coordinates.isVisible());
    // The trailing space belongs to the label: the row repeats the label as typed and puts the
    // date right behind it.
    coordinates.control<QLineEdit>("CoordTextField")->setText("left corner ");
    // The buffer holds 25 points, point k at (k, 0); the edition takes nine.
    std::vector<std::uint8_t> buffer(4 + 6 * 25, 0);
    for (int k = 1; k <= 25; ++k)
        buffer[4 + 6 * std::size_t(k - 1)] = std::uint8_t(k);
    // Armed by hand, because no debug window was opened here to do it.
    ui::calibrationLogArmed = 1;
    controller().CPDataArray(buffer, link());
    std::string points = "1,0";
    for (int k = 2; k <= 25; ++k)
        points += k <= 9 ? ", " + std::to_string(k) + ",0" : ", 0,0";
    const std::string text = logText();
    const std::string row = text.substr(text.find('\n') + 1);
    EXPECT_EQ(row.rfind("left corner 2025.12.31  11:30  ," + points + ",", 0), 0u) << row;
    EXPECT_NE(window().control<QLabel>("CP_1")->text().indexOf("9*0 0*0 0*0"), -1);
    coordinates.control<QPushButton>("CoordExit")->click();
    EXPECT_FALSE(coordinates.isVisible());
}

TEST_F(ControllerDebugTest, ALogThatCannotBeWrittenIsReportedOnceAndTheRowSkipped)
{
    // A file of that name makes creating the folder fail.
    bundle.addWritableFile("message", "a file where the folder would be");
    ui::calibrationLogArmed = 1;
    clock.clear();
    controller().CPDataArray(std::vector<std::uint8_t>(154, 0), link());
    EXPECT_EQ(loggedLines("Calibration log: the folder \"message\" cannot be created; the row is not written."), 1);
    EXPECT_EQ(clock.count(std::chrono::microseconds(89900)), 0) << "no waiting for the file";
    // The log is disarmed although the row was lost, so the failure is not reported again with
    // every later read-back.
    EXPECT_EQ(ui::calibrationLogArmed.load(), 0);
    // The next read-back is not armed: nothing is tried again.
    controller().CPDataArray(std::vector<std::uint8_t>(154, 0), link());
    EXPECT_EQ(loggedLines("Calibration log: the folder \"message\" cannot be created; the row is not written."), 1);
}

TEST_F(ControllerDebugTest, TheMaskGridIsShownOnlyWhileReadyAndArmed)
{
    std::array<int, 64> words{0x04, 0x01, 0x04, 0x01};
    // Each word holds one byte, low byte first, behind a head of four: 0x12 and 0x34 make 0x1234,
    // which is 4660 in the grid.
    words[4] = 0x34;
    words[5] = 0x12;
    auto& l = link();
    ui::debugWindowEnabled = 0;
    controller().MSDataArray(words, l);
    EXPECT_TRUE(window().control<QLabel>("MS_1")->text().isEmpty());
    ui::debugWindowEnabled = 1;
    controller().MSDataArray(words, l);
    EXPECT_NE(window().control<QLabel>("MS_1")->text().indexOf("\n4660*0 "), -1);
}

// ---- The curtain test ------------------------------------------------------------------------

class ControllerCurtainTest : public ControllerDebugTest {
protected:
    // The base fixture has already set up the controller, so the lists are read again here to
    // bring in the camera, and the edition is set after that. One screen of 1920 x 1080 makes the
    // marker places computable, and the camera gives an evenly lit picture.
    ControllerCurtainTest()
    {
        ui::with([](ui::Tables& t) {
            t.screenList = {QRect(0, 0, 1920, 1080)};
            t.uiScreenFrame = {{0, 0}, {1920, 1080}};
        });
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string("Tessivane Camera"))});
        writeLists();
        QuillrayVQ3Controller::initialize();
        ui::editionIndex = 1;
        cameras.add({.name = "Tessivane Camera",
                     .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 200, 200, 200); },
                     .sizes = {}});
    }
    QRect frameOf(const QString& outlet) { return controller().curtainTouch()->findChild<QWidget*>(outlet)->geometry(); }

    platform::testing::SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
};

TEST_F(ControllerCurtainTest, TheWindowCoversTheScreenWithItsMarkersAtTheirPlaces)
{
    controller().CurtainMeassage();
    CurtainTouch& w = *controller().curtainTouch();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(platform::WindowStack::shared().level(w), platform::WindowLevel::ScreenSaver);
    EXPECT_EQ(w.geometry(), QRect(0, 0, 1920, 1080));
    // Lower left (136, 948) with y up is the top left (136, 84) with y down.
    EXPECT_EQ(frameOf("CurtainP0"), QRect(136, 84, 48, 48));
    // The middle marker: 936 + 24 and 516 + 24 give (960, 540), the centre of the screen.
    EXPECT_EQ(frameOf("CurtainP7"), QRect(936, 516, 48, 48));
    EXPECT_EQ(frameOf("CurtainControl"), QRect(924, 840, 72, 48));
    ASSERT_TRUE(camera::liveViewMap());
    // One entry for each pixel of the 64 x 48 sensor set in the base fixture.
    EXPECT_EQ(camera::liveViewMap()->size(), 64u * 48u);

    ui::with([](ui::Tables& t) { t.deviceSettingsBlock[17] = 3; });
    controller().CurtainMeassage();
    // The setting turns the places upside down: 1080 - 84 - 48 = 948. Opening the window again is
    // enough to move the markers.
    EXPECT_EQ(frameOf("CurtainP0"), QRect(136, 948, 48, 48));
}

TEST_F(ControllerCurtainTest, TheToggleStartsTheTestAndStopsItAfterThePassInProgress)
{
    // Both start at 0, so the checks after the click show that the toggle itself makes the window
    // ready and arms it.
    ui::uiReady = 0;
    ui::debugWindowEnabled = 0;
    controller().CurtainMeassage();
    auto* toggle = controller().curtainTouch()->control<QPushButton>("CurtainControl");
    toggle->click();
    settle();
    EXPECT_EQ(ui::curtainTestRunning.load(), 1);
    EXPECT_EQ(ui::debugWindowEnabled.load(), 1);
    EXPECT_EQ(ui::uiReady.load(), 1);
    EXPECT_EQ(camera::liveViewActive.load(), 1);
    // The passes run on a thread of their own in real time, so the test waits for two of them, for
    // at most 2000 x 5 ms = 10 s.
    for (int i = 0; i < 2000 && controller().curtainTest().passes() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(controller().curtainTest().passes(), 2);

    toggle->click();
    // Read right after the click. If the click returned before the thread had ended, the count
    // could still grow during the 50 ms below.
    const int passes = controller().curtainTest().passes();
    EXPECT_EQ(ui::curtainTestRunning.load(), 0);
    EXPECT_EQ(camera::liveViewActive.load(), 0);
    EXPECT_FALSE(controller().curtainTouch()->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(controller().curtainTest().passes(), passes) << "the thread was joined";
}

TEST_F(ControllerCurtainTest, ARemovalEndsARunningTest)
{
    controller().CurtainMeassage();
    controller().curtainTouch()->control<QPushButton>("CurtainControl")->click();
    settle();
    ASSERT_EQ(ui::curtainTestRunning.load(), 1);
    controller().deviceDidRemoveCallback(link());
    // Runs what the removal left for the main thread before the result is looked at.
    mainThread.runPending();
    const int passes = controller().curtainTest().passes();
    EXPECT_EQ(ui::curtainTestRunning.load(), 0);
    EXPECT_FALSE(controller().curtainTouch()->isVisible());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(controller().curtainTest().passes(), passes);
}

} // namespace
} // namespace tessivane::testing
