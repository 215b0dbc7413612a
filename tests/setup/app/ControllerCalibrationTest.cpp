// The controller's calibration entries against the simulated device: what Menucalibration
// sends for a model with the whole-frame mask and for an older one in pen operation, the
// calibration centres chackScreen makes, the target's styling and the user defaults the link
// asks for by number.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/calibration/UvcAnalysisState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

namespace tessivane::testing {
namespace {

using namespace std::chrono_literals;
using Trace = std::vector<std::vector<int>>;

const std::vector<int> kMask{0x04, 0x01, 0x04}, kBackground{0x04, 0x01, 0x1C}, kDeviceMode{0xFE, 0x01, 0x05},
    kLens{0xFE, 0x01, 0x10};

class ControllerCalibrationTest : public ControllerEnvironment {
protected:
    // The panel's "Start", with its entry's device work over and its window work done.
    void selectCalibration()
    {
        controller().CalibrationSelect();
        controller().joinCalibrationEntry();
        mainThread.runPending();
    }
    ControllerCalibrationTest()
    {
        for (const char* picture : {"ins-ico-calibrate-p", "ins-ico-calibrate-4", "ins-stp-6", "ins-stp-6-1"})
            bundle.addResource(std::string(picture) + ".png",
                               testsupport::readFile(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/" + picture + ".png"));
        writeLists();
        link_ = &link();
        controller().makeWindows();
        ui::editionIndex = 1;
        ui::uiReady = 1;
        ui::sensorWidth = 1280;
        ui::sensorHeight = 720;
        link::device.sensorWidth = 1280;
        link::device.sensorHeight = 720;
        ui::with([](ui::Tables& t) { t.uiScreen = QRect(0, 0, 1920, 1080); });
        device.setOnCommand([this](const platform::HidReport&) {
            std::lock_guard lock(timesMutex);
            commandTimes.push_back(clock.now());
            if (mainThread.isMainThread())
                ++fromInterfaceThread;
        });
        device.hid().clearWrites();
    }
    void TearDown() override
    {
        link_->setDelegate(nullptr);
        ControllerEnvironment::TearDown();
    }
    std::vector<platform::HidReport> writes() { return device.hid().writes(); }
    Trace trace() { return signatures(writes()); }
    void variant(int v)
    {
        ui::hardwareVariant = v;
        link::device.hardwareVariant = v;
    }

    SimulatedVQ3Device device{usb, 1280};
    EventGeneratorVQ3* link_ = nullptr;
    std::mutex timesMutex;
    std::vector<std::chrono::microseconds> commandTimes;
    std::atomic<int> fromInterfaceThread{0};
    // Whether any calibration window is up.
    bool targetsUp() const
    {
        const auto* centre = const_cast<ControllerCalibrationTest*>(this)->controller().calibrationCenter();
        return centre && centre->calibrationWindow() && centre->calibrationWindow()->isVisible();
    }
    void runEntry(void (QuillrayVQ3Controller::*entry)())
    {
        (controller().*entry)();
        controller().joinCalibrationEntry();
        settle();
    }
};

using Entry = void (QuillrayVQ3Controller::*)();
const std::pair<const char*, Entry> kEntries[] = {
    {"Start", &QuillrayVQ3Controller::CalibrationSelect},
    {"Manual", &QuillrayVQ3Controller::ManualCalibration},
    {"the menu's Calibration", &QuillrayVQ3Controller::Menucalibration},
    {"the camera picture", &QuillrayVQ3Controller::ManuUVC_Onecalibration},
};

TEST_F(ControllerCalibrationTest, AWholeFrameMaskModelMasksTheSensorThenWaitsBeforeTheRegisters)
{
    variant(3);
    defaults.set("Operation Mode", platform::PropertyList(0));
    controller().Menucalibration();
    settle();

    EXPECT_EQ(trace(), (Trace{kMask, kDeviceMode, kLens}));
    const auto w = writes();
    EXPECT_EQ(w[0][3], 1);
    // Sensor size x 16 over the edition's offset of 20: corners (1024, 576) and (19456, 10944).
    EXPECT_EQ((std::vector<int>{w[0][4], w[0][5], w[0][6], w[0][7]}), (std::vector<int>{0x00, 0x04, 0x40, 0x02}));
    EXPECT_EQ((std::vector<int>{w[0][12], w[0][13], w[0][14], w[0][15]}), (std::vector<int>{0x00, 0x4C, 0xC0, 0x2A}));
    {
        std::lock_guard lock(timesMutex);
        ASSERT_GE(commandTimes.size(), 2u);
        EXPECT_GE(commandTimes[1] - commandTimes[0], 449500us);
    }
    EXPECT_EQ(defaults.integer("Calibration"), 1);
    EXPECT_EQ(ui::instructionMode.load(), 1);
}

TEST_F(ControllerCalibrationTest, PenOperationOnAnOlderModelRemovesTheBackgroundAndStartsTheCentre)
{
    variant(0);
    defaults.set("Operation Mode", platform::PropertyList(1));
    ui::with([](ui::Tables& t) { t.deviceSettingsBlock[4] = 300; });
    ui::antiIrLevel = 4;
    controller().Menucalibration();
    settle();

    EXPECT_EQ(trace(), (Trace{kBackground, kDeviceMode, kLens}));
    const auto w = writes();
    EXPECT_EQ((std::vector<int>{w[0][3], w[0][4], w[0][5]}), (std::vector<int>{0, 300 & 0xFF, 300 >> 8}));
    EXPECT_EQ((std::vector<int>{w[1][3], w[1][4]}), (std::vector<int>{0, 0}));
    EXPECT_EQ((std::vector<int>{w[2][4], w[2][5], w[2][6], w[2][8]}), (std::vector<int>{1, 0, 6, 4}));
    EXPECT_EQ(ui::deviceSettingsBlock()[19], 6);

    // The run: the centre is the link's delegate, its window is up, its target styled.
    KVLCalibrationCenter* centre = controller().calibrationCenter();
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(link_->delegate().get(), static_cast<EventGeneratorVQ3CallbackProtocol*>(centre));
    EXPECT_TRUE(centre->calibrationWindow()->isVisible());
    EXPECT_EQ(centre->totalPoints(), 9);
    KVLCalibrationTarget* target = centre->calibrationTarget();
    EXPECT_EQ(target->size(), QSize(48, 48));   // "ins-ico-calibrate-p"
    EXPECT_EQ(target->imagePosition(), 9);
    EXPECT_FALSE(target->isEnabled());
    EXPECT_TRUE(target->isFlat());
}

TEST_F(ControllerCalibrationTest, ThePressedIconComesFromAnyThreadOnTheMainThread)
{
    variant(0);
    controller().Menucalibration();
    settle();
    KVLCalibrationTarget* target = controller().calibrationCenter()->calibrationTarget();
    const QPoint centre = target->geometry().center();
    std::thread points([&] { controller().ManualCalibrationIco(1, *link_); });
    points.join();
    EXPECT_TRUE(showsPicture(*target, "ins-ico-calibrate-p"));   // not yet: posted
    mainThread.runPending();
    EXPECT_TRUE(showsPicture(*target, "ins-ico-calibrate-4"));
    EXPECT_EQ(target->size(), QSize(48, 48));
    // The target keeps its centre on the target's pixel.
    EXPECT_LE((target->geometry().center() - centre).manhattanLength(), 1);
}

TEST_F(ControllerCalibrationTest, EachCheckMakesANewCentreAndGivesTheOldOneTheInset)
{
    controller().chackScreen();
    KVLCalibrationCenter* first = controller().calibrationCenter();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mode(), 0);
    EXPECT_EQ(first->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(first->targetBezelStyle(), 2u);
    EXPECT_EQ(first->calibrationScreen(), QRect(0, 0, 1920, 1080));

    calib::calibrationWindowTables().with([](calib::CalibrationWindowTables& t) { t.calibrationInset = 0; });
    controller().chackScreen();
    EXPECT_NE(controller().calibrationCenter(), first);
    EXPECT_EQ(first->setcalibrationOfset(), 10);   // the edition's manuPatternXY

    // An old centre still answers the cancel: its window closes with the current one's.
    controller().calibrationCenter()->startCalibration(0);
    platform::postNotification("kCalibrationDidCanceled");
    EXPECT_FALSE(controller().calibrationCenter()->calibrationWindow()->isVisible());
}

TEST_F(ControllerCalibrationTest, UserDefaultsByNumber)
{
    defaults.set("Operation Mode", platform::PropertyList(1));
    defaults.set("Touch Mode", platform::PropertyList(2));
    defaults.set("Calibration", platform::PropertyList(3));
    defaults.set("Touch Sensitivity", platform::PropertyList(7));
    for (const auto& [n, value] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {0, 7}, {4, 7}, {-1, 7}})
        EXPECT_EQ(controller().GetStandDefautltsNumber(n, 0, 0, *link_), value) << "n = " << n;
    link_->setInfoMessage(controllerPointer());
    EXPECT_EQ(link_->GetStandDefautltsID(2, 0, 0), 2);   // the link's question reaches it
}

TEST_F(ControllerCalibrationTest, SelectingWithoutAutomaticCalibrationStartsTheManualOneWithoutAReadOut)
{
    ui::autoCalibrationOffered = 0;
    variant(0);
    defaults.set("Operation Mode", platform::PropertyList(0));
    ui::popupCode = 0;
    selectCalibration();
    EXPECT_NE(ui::popupCode.load(), 10);
    EXPECT_EQ(trace(), (Trace{kDeviceMode, kLens}));
}

TEST_F(ControllerCalibrationTest, ADeviceThatStopsAnsweringHoldsTheMainThreadInNoWaitOfItsOwn)
{
    // The device went silent after it was set up; nothing knows it yet. The entry's read-out
    // and set-up wait for it off the main thread.
    ui::autoCalibrationOffered = 1;
    variant(3);
    device.hid().setSilent(true);
    clock.clear();
    controller().CalibrationSelect();
    const auto mainSleeps = clock.sleepsOfThisThread();
    controller().joinCalibrationEntry();
    mainThread.runPending();
    for (std::chrono::microseconds wait : {449500us, std::chrono::microseconds(100ms), 400us})
        EXPECT_EQ(std::count(mainSleeps.begin(), mainSleeps.end(), wait), 0) << wait.count();
    // The misses are left to the monitor's question: none of them makes the device silent.
    EXPECT_TRUE(link_->takeCommandMissed());
    EXPECT_FALSE(link_->kitNotAnswering());
    EXPECT_FALSE(exit.status().has_value());
    // The entry gave up: the popup of a device that does not answer, and no targets.
    EXPECT_EQ(ui::popupCode.load(), 103);
    const auto centre = controller().calibrationCenter();
    EXPECT_TRUE(!centre || !centre->calibrationWindow() || !centre->calibrationWindow()->isVisible());
}

// One entry at a time: "Start" and "Manual" clicked while an entry's device work runs do
// nothing; once it is over, the next click runs.
TEST_F(ControllerCalibrationTest, AClickWhileAnEntryRunsIsIgnored)
{
    ui::autoCalibrationOffered = 0;
    variant(0);
    defaults.set("Operation Mode", platform::PropertyList(0));
    device.holdNextReply();
    controller().CalibrationSelect();
    ASSERT_TRUE(device.waitUntilHeld());
    std::thread releaser([this] {
        std::this_thread::sleep_for(200ms);
        device.release();
    });
    controller().CalibrationSelect();
    controller().ManualCalibration();
    releaser.join();
    controller().joinCalibrationEntry();
    mainThread.runPending();
    EXPECT_EQ(trace(), (Trace{kDeviceMode, kLens}));
    ASSERT_NE(controller().calibrationCenter(), nullptr);
    controller().calibrationCenter()->calibrationWindow()->close();

    selectCalibration();
    EXPECT_EQ(trace(), (Trace{kDeviceMode, kLens, kDeviceMode, kLens}));
    controller().calibrationCenter()->calibrationWindow()->close();
}

// Where it is offered, the panel's choice decides: "autoP1" the automatic calibration,
// "manualP2" the manual one.
TEST_F(ControllerCalibrationTest, WhereAutomaticCalibrationIsOfferedThePanelsChoiceDecides)
{
    ui::autoCalibrationOffered = 1;
    variant(0);
    auto* choice = controller().lightPanel()->control<RadioMatrix>("CalibrationPnambur");
    ASSERT_NE(choice, nullptr);
    choice->selectCellAtRow(1);
    ui::popupCode = 0;
    selectCalibration();
    EXPECT_NE(ui::popupCode.load(), 10);
    ASSERT_NE(controller().calibrationCenter(), nullptr);
    EXPECT_TRUE(controller().calibrationCenter()->calibrationWindow()->isVisible());
    controller().calibrationCenter()->calibrationWindow()->close();

    choice->selectCellAtRow(0);
    selectCalibration();
    // The automatic calibration's hint (popup 10) instead of the manual calibration.
    EXPECT_EQ(ui::popupCode.load(), 10);
    EXPECT_EQ(ui::instructionMode.load(), 2);
    EXPECT_EQ(defaults.integer("Calibration"), 0);
    EXPECT_FALSE(controller().calibrationCenter()->calibrationWindow()->isVisible());
}

// The choice shows the way "Start" runs from the first opening of the panel on.
TEST_F(ControllerCalibrationTest, ThePanelsChoiceShowsTheWayStartRunsBeforeAnyChoice)
{
    ui::autoCalibrationOffered = 1;
    variant(0);
    auto* choice = controller().lightPanel()->control<RadioMatrix>("CalibrationPnambur");
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->selectedRow(), 1) << "\"Manual\" shows chosen";
    ui::popupCode = 0;
    selectCalibration();
    EXPECT_NE(ui::popupCode.load(), 10);
    ASSERT_NE(controller().calibrationCenter(), nullptr);
    EXPECT_TRUE(controller().calibrationCenter()->calibrationWindow()->isVisible());
}

// Every entry asks the device first: one that does not answer, or does not take the set-up for
// tapping, gives popup 103 and no targets.
TEST_F(ControllerCalibrationTest, EveryEntryGivesUpWithPopup103WhenTheDeviceDoesNotAnswerOrTakeTheSetUp)
{
    ui::autoCalibrationOffered = 0;
    variant(0);
    defaults.set("Operation Mode", platform::PropertyList(0));
    const std::pair<const char*, std::function<void()>> faults[] = {
        {"silent", [this] { device.hid().setSilent(true); }},
        {"the tapping set-up unanswered", [this] {
             device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0xFE && c[1] == 0x01 && c[2] == 0x05; });
         }},
    };
    for (const auto& [fault, apply] : faults) {
        SCOPED_TRACE(fault);
        for (const auto& [name, entry] : kEntries) {
            // The camera-assisted entry sends no set-up for tapping of its own.
            if (entry == &QuillrayVQ3Controller::ManuUVC_Onecalibration && std::string(fault) != "silent")
                continue;
            SCOPED_TRACE(name);
            device.hid().setSilent(false);
            device.setUnanswered(nullptr);
            apply();
            ui::popupCode = 0;
            ui::uiReady = 1;
            runEntry(entry);
            EXPECT_EQ(ui::popupCode.load(), 103);
            EXPECT_FALSE(targetsUp());
            EXPECT_EQ(uvc::cameraAssistedRun.load(), 0);
        }
    }
}

// One calibration of any kind at a time: while a calibration window is up, or an automatic
// form runs, no entry sends anything or opens a window; once it is over, the next one runs.
TEST_F(ControllerCalibrationTest, OneCalibrationOfAnyKindAtATime)
{
    ui::autoCalibrationOffered = 0;
    variant(0);
    defaults.set("Operation Mode", platform::PropertyList(0));
    runEntry(&QuillrayVQ3Controller::ManualCalibration);
    ASSERT_TRUE(targetsUp());
    const std::pair<const char*, std::function<void()>> running[] = {
        {"a calibration window up", [] {}},
        {"an automatic form", [this] {
             controller().calibrationCenter()->calibrationWindow()->close();
             link::points.pointsThreadMode = link::PointsMode::ParkPointer;
         }},
    };
    for (const auto& [what, set] : running) {
        SCOPED_TRACE(what);
        set();
        for (const auto& [name, entry] : kEntries) {
            SCOPED_TRACE(name);
            device.hid().clearWrites();
            const auto* before = controller().calibrationCenter();
            runEntry(entry);
            EXPECT_TRUE(trace().empty());
            EXPECT_EQ(controller().calibrationCenter(), before) << "a new calibration centre";
            EXPECT_EQ(uvc::cameraAssistedRun.load(), 0);
        }
    }
    link::points.pointsThreadMode = link::PointsMode::Touches;
    runEntry(&QuillrayVQ3Controller::ManualCalibration);
    EXPECT_TRUE(targetsUp());
    controller().calibrationCenter()->calibrationWindow()->close();
}

// Escape in the calibration window sets the device back from the device thread; the window
// goes once that is done.
TEST_F(ControllerCalibrationTest, EscapeInTheCalibrationWindowSetsTheDeviceBackOffTheInterfaceThread)
{
    variant(0);
    runEntry(&QuillrayVQ3Controller::ManualCalibration);
    ASSERT_TRUE(targetsUp());
    link_->setDelegate(controller().calibrationCenter()->shared_from_this());
    device.hid().clearWrites();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(controller().calibrationCenter()->calibrationWindow(), &escape);
    settle();
    EXPECT_FALSE(targetsUp());
    EXPECT_FALSE(trace().empty());
    EXPECT_EQ(link_->delegate(), nullptr);
    EXPECT_EQ(fromInterfaceThread.load(), 0);
}

// The models whose calibration takes the whole camera picture as the touch area say so in the
// calibration window; the others show no such note.
TEST_F(ControllerCalibrationTest, TheWholeFrameModelsSayInTheCalibrationWindowThatTheTouchAreaIsReset)
{
    defaults.set("Operation Mode", platform::PropertyList(0));
    for (const auto& [v, shown] : {std::pair{3, true}, std::pair{6, true}, std::pair{0, false}, std::pair{1, false}}) {
        SCOPED_TRACE(v);
        variant(v);
        controller().Menucalibration();
        settle();
        ASSERT_TRUE(targetsUp());
        auto* note = controller().calibrationCenter()->calibrationWindow()->findChild<QLabel*>("touchAreaResetNote");
        EXPECT_EQ(note && note->isVisible(), shown);
        if (shown) {
            EXPECT_EQ(note->text().toStdString(),
                      "On this model a calibration resets the touch area: set the touch area again afterwards.");
        }
        controller().calibrationCenter()->calibrationWindow()->close();
    }
}

} // namespace
} // namespace tessivane::testing
