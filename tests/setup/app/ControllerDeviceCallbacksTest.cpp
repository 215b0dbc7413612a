// The controller's device callbacks: the read-out for each kind of device, the touch area
// written back only once it was read from the device, the teardown after a removal, the
// command echo and the sleep primitive.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/Laseritem.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/CameraState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/NotificationCenter.h"

#include <QLabel>

#include <algorithm>
#include <thread>

namespace tessivane::testing {
namespace {

using namespace std::chrono_literals;
using Trace = std::vector<std::vector<int>>;

const Trace kHead = {{0x04, 0x00, 0x00}, {0x03, 0x10, 0x00}, {0x03, 0x20, 0x40}, {0x03, 0x30, 0x00}};
const Trace kNewer = {{0x03, 0x60, 0x00}, {0x03, 0x70, 0x00}};
const Trace kHdmi3 = {{0x05, 0x00, 0x0D}};
const Trace kSwInfo = {{0xFE, 0x00, 0x28}};
const Trace kMiddle = {{0x03, 0xF0, 0x00}, {0x03, 0x40, 0x00}, {0x04, 0x00, 0x01}};
const Trace kMaskRead = {{0x04, 0x00, 0x04}};
const Trace kMaskWriteAndSave = {{0x04, 0x01, 0x04}, {0xFE, 0x01, 0x30}};
const Trace kTail = {{0x04, 0x00, 0x04}, {0x04, 0x00, 0x10}, {0x04, 0x00, 0x0C}, {0xFE, 0x00, 0x05},
                     {0x04, 0x00, 0x1C}, {0x04, 0x00, 0x12}, {0xFE, 0x00, 0x10}, {0x05, 0x00, 0x01}};

Trace join(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class ControllerDeviceCallbacksTest : public ControllerEnvironment {
protected:
    // The link started with a device of this product id, the controller made, the writes of
    // the start forgotten.
    EventGeneratorVQ3& start(int variant, bool hdmi3, int pid = 1280)
    {
        PropertyListSetter(vq, "TessivaneType", variant);
        PropertyListSetter(vq, "Projector_with_HDMI3", hdmi3);
        writeLists();
        device = std::make_unique<SimulatedVQ3Device>(usb, 1280);
        auto& l = link();
        controller();
        ui::editionIndex = 1;
        ui::devicePid = pid;
        link::device.devicePid = pid;   // the model the link started (the read-out follows it)
        ui::uiReady = 1;
        device->hid().clearWrites();
        clock.clear();
        return l;
    }
    static void PropertyListSetter(platform::PropertyList& list, const char* key, platform::PropertyList value)
    {
        list.set(key, platform::PropertyList::Array{value, value, value});
    }
    int waitsOfThisThread(std::chrono::microseconds d) const
    {
        const auto sleeps = clock.sleepsOfThisThread();
        return static_cast<int>(std::count(sleeps.begin(), sleeps.end(), d));
    }

    std::unique_ptr<SimulatedVQ3Device> device;
};

struct ReadOutCase {
    const char* name;
    int pid;
    int variant;
    bool hdmi3;
    Trace expected;
};

class ControllerReadOutTest : public ControllerDeviceCallbacksTest,
                              public ::testing::WithParamInterface<ReadOutCase> {};

TEST_P(ControllerReadOutTest, TheReadOutSendsTheReadsOfItsKindOfDevice)
{
    const ReadOutCase& c = GetParam();
    start(c.variant, c.hdmi3, c.pid);
    EXPECT_EQ(readOut(), 1);
    EXPECT_EQ(signatures(device->hid().writes()), c.expected);
    EXPECT_EQ(waitsOfDeviceThread(449500us), c.variant >= 3 ? 2 : 0);
    EXPECT_EQ(waitsOfThisThread(449500us), 0);
    EXPECT_FALSE(exit.status().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    KindsOfDevice, ControllerReadOutTest,
    ::testing::Values(
        ReadOutCase{"OlderModel", 1300, 1, false, join({kHead, kMiddle, kTail})},
        ReadOutCase{"NewerModelWithHdmi3", 1280, 1, true, join({kHead, kNewer, kHdmi3, kSwInfo, kMiddle, kTail})},
        ReadOutCase{"NewerModel", 1280, 2, false, join({kHead, kNewer, kSwInfo, kMiddle, kTail})},
        // The touch area is read from the device before it is written back and saved.
        ReadOutCase{"Variant6", 1280, 6, false,
                    join({kHead, kNewer, kSwInfo, kMiddle, kMaskRead, kMaskWriteAndSave, kTail})},
        ReadOutCase{"Variant3", 1280, 3, false,
                    join({kHead, kNewer, kSwInfo, kMiddle, kMaskRead, kMaskWriteAndSave, kTail})}),
    [](const ::testing::TestParamInfo<ReadOutCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerDeviceCallbacksTest, TheTouchAreaWrittenBackIsTheOneReadFromTheDevice)
{
    auto& l = start(6, false);
    readOut();
    // The table written is the device's own (eight points from byte 4), not the zeros the host
    // held before.
    const auto writes = device->hid().writes();
    const auto read = std::find_if(writes.begin(), writes.end(), [](const auto& w) { return w[0] == 4 && w[2] == 4; });
    const auto written = std::find_if(writes.begin(), writes.end(),
                                      [](const auto& w) { return w[0] == 4 && w[1] == 1 && w[2] == 4; });
    ASSERT_NE(written, writes.end());
    const auto answer = device->answerFor(*read);
    EXPECT_TRUE(std::equal(written->begin() + 4, written->begin() + 36, answer.begin() + 4));
    EXPECT_NE((*written)[4] + (*written)[5], 0);

    // The next read-out of the connection writes it back at once.
    device->hid().clearWrites();
    readOut();
    EXPECT_EQ(signatures(device->hid().writes()), join({kHead, kNewer, kSwInfo, kMiddle, kMaskWriteAndSave, kTail}));

    l.setDeviceDelegate(controllerPointer());
    device->unplug();
    EXPECT_EQ(ui::maskReadThisConnection.load(), 0);
}

TEST_F(ControllerDeviceCallbacksTest, ARemovalClosesTheWindowsCancelsACalibrationAndStoresTheViewer)
{
    auto& l = start(1, false);
    controller().makeWindows();
    l.setDeviceDelegate(controllerPointer());
    auto& c = controller();
    std::vector<QWidget*> shown = {c.lightPanel(), c.infoWindow(), c.languageWindow(), c.aboutWindows(),
                                   c.debugWindows(), c.touchAreaWindows()};
    for (QWidget* w : shown)
        platform::WindowStack::shared().orderFront(*w);
    int cancelled = 0;
    const void* sender = nullptr;
    auto token = platform::Services::get<platform::NotificationCenter>().addObserver(
        "kCalibrationDidCanceled", nullptr, [&](const platform::Notification& n) {
            ++cancelled;
            sender = n.sender;
        });

    camera::previewWindowMode = 1;   // the preview window was up

    device->unplug();
    mainThread.runPending();
    for (QWidget* w : shown)
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // The next camera use takes stills again instead of the preview's continuous capture.
    EXPECT_EQ(camera::previewWindowMode.load(), 0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(sender, &c);
    EXPECT_EQ(defaults.integer("Trouble-shooting Viewer"), 1);
    EXPECT_EQ(ui::uiReady.load(), 0);
    EXPECT_EQ(ui::fullReadbackRequested.load(), 0);
}

TEST_F(ControllerDeviceCallbacksTest, AKitWithoutValidRepliesIsNotReadyAndIsSetUpAgainOffTheMainThreadWhenItAnswers)
{
    const struct {
        const char* name;
        void (SimulatedVQ3Device::*fault)(bool);
        const char* logged;
    } cases[] = {
        {"silent", &SimulatedVQ3Device::setSilent, "does not answer its firmware-version read"},
        {"answering garbage", &SimulatedVQ3Device::setGarbageReplies, "gives garbage replies to its firmware-version read"},
    };
    auto& l = start(1, false);
    controller().makeWindows();
    l.setDeviceDelegate(controllerPointer());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ((*device).*c.fault)(true);
        log.clear();

        // The read-out gets no valid firmware reply: not ready, the log says what happened and
        // no word of another edition.
        EXPECT_EQ(readOut(), 0);
        EXPECT_EQ(ui::uiReady.load(), 0);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_FALSE(log.contains("does not belong"));
        EXPECT_FALSE(exit.status().has_value());

        // The monitor's pass asks it once and keeps the program not ready while it gives no
        // valid reply.
        device->hid().clearWrites();
        monitorPass(l);
        EXPECT_EQ(device->hid().writeCount(), 1u);
        EXPECT_TRUE(l.kitNotAnswering());
        EXPECT_EQ(ui::uiReady.load(), 0);

        // It answers again: the next pass sets it up as after a re-plug, on the device thread;
        // the main thread waits for none of its replies.
        ((*device).*c.fault)(false);
        clock.clear();
        monitorPass(l);
        EXPECT_FALSE(l.kitNotAnswering());
        EXPECT_EQ(ui::uiReady.load(), 1);
        EXPECT_EQ(ui::profileLoaded.load(), 1);
        EXPECT_EQ(waitsOfThisThread(2500us), 0);   // the interface thread waits for no reply
        EXPECT_GT(waitsOfDeviceThread(2500us), 10);

        // Silent to one command only: the pass's question finds it answering, and nothing is
        // set up again.
        device->hid().setSilent(true);
        onWorker([&] { l.AWBGain(48, 0); });
        EXPECT_FALSE(l.kitNotAnswering());
        device->hid().setSilent(false);
        device->hid().clearWrites();
        monitorPass(l);
        EXPECT_EQ(device->hid().writeCount(), 1u);
        EXPECT_EQ(ui::uiReady.load(), 1);
        ui::profileLoaded = 0;
    }
}

TEST_F(ControllerDeviceCallbacksTest, AQuestionTheMonitorCouldNotAskIsNoVerdict)
{
    auto& l = start(1, false);
    controller().makeWindows();
    ui::uiReady = 1;
    // A command of another thread has the device while the monitor's pass wants to ask it.
    device->holdNextReply();
    std::thread command([&] { l.AWBGain(48, 0); });
    ASSERT_TRUE(device->waitUntilHeld());
    link::transport.commandMissed = 1;
    log.clear();
    monitorPass(l);
    EXPECT_EQ(ui::uiReady.load(), 1);
    EXPECT_FALSE(l.kitNotAnswering());
    EXPECT_FALSE(log.contains("does not answer"));
    device->release();
    command.join();
    // The question is still owed: the next pass asks it.
    device->hid().clearWrites();
    monitorPass(l);
    EXPECT_EQ(device->hid().writeCount(), 1u);
    EXPECT_EQ(ui::uiReady.load(), 1);
}

TEST_F(ControllerDeviceCallbacksTest, AnArrivalSeenOnTheMainThreadIsSetUpOnTheDeviceThread)
{
    auto& l = start(1, false);
    controller().makeWindows();
    ui::uiReady = 0;
    clock.clear();
    controller().deviceDidAddCallback(l);
    // Nothing was asked of the device on the main thread.
    EXPECT_TRUE(clock.sleepsOfThisThread().empty());
    settle();
    EXPECT_EQ(ui::uiReady.load(), 1);
    EXPECT_GT(device->hid().writeCount(), 10u);
    EXPECT_TRUE(clock.sleepsOfThisThread().empty());
}

TEST_F(ControllerDeviceCallbacksTest, TheCommandEchoShowsTwoLinesOfTwelveBytesFromAnyThread)
{
    std::uint8_t reply[64] = {};
    for (int i = 0; i < 24; ++i)
        reply[i] = static_cast<std::uint8_t>(i);
    reply[24] = 0xFF;   // beyond the 24 shown
    EXPECT_EQ(QuillrayVQ3Controller::commandOutText(reply),
              "0 1 2 3 - 4 5 6 7 - 8 9 a b \nc d e f - 10 11 12 13 - 14 15 16 17");

    controller().makeWindows();
    std::thread worker([&] { controller().Command_outValue(reply); });
    worker.join();
    auto* field = controller().debugWindows()->control<QLabel>("Command_Code2");
    EXPECT_TRUE(field->text().isEmpty());   // the window changes on the main thread
    mainThread.runPending();
    EXPECT_EQ(field->text().toStdString(), QuillrayVQ3Controller::commandOutText(reply));
}

TEST_F(ControllerDeviceCallbacksTest, TheCurtainIndicatorsSwapWithTheCurtainCode)
{
    controller().makeWindows();
    auto* led1 = controller().laseritem()->control<QLabel>("LED_1");
    auto* led2 = controller().laseritem()->control<QLabel>("LED_2");
    for (int code : {192, 193}) {
        ui::curtainTypeCode = code;
        controller().CurtainProgectorType();
        EXPECT_EQ(led2->property("statusImage").toString(), code == 192 ? "NSStatusAvailable" : "NSStatusNone");
        EXPECT_EQ(led1->property("statusImage").toString(), code == 192 ? "NSStatusNone" : "NSStatusAvailable");
    }
}

TEST(SleepTwoTime, WaitsWholeTicksOfOneHundredMicroseconds)
{
    using D = std::chrono::microseconds;
    EXPECT_EQ(QuillrayVQ3Controller::sleepTwoTimeDuration(0.005), D(0));
    EXPECT_EQ(QuillrayVQ3Controller::sleepTwoTimeDuration(22.475), D(224'700));
    EXPECT_EQ(QuillrayVQ3Controller::sleepTwoTimeDuration(44.95), D(449'500));
    EXPECT_EQ(QuillrayVQ3Controller::sleepTwoTimeDuration(10), D(100'000));
    EXPECT_EQ(QuillrayVQ3Controller::sleepTwoTimeDuration(-3), D(0));
    EXPECT_EQ(QuillrayVQ3Controller::sleepTwoTimeDuration(314.65), D(3'146'400));   // truncated in doubles
}

TEST(ControllerStubs, GetRectTakesTheSmallerWidth)
{
    EXPECT_EQ(QuillrayVQ3Controller::GetRect(300, 40, 200, 5, 6), platform::makeRect(5, 6, 200, 40));
    EXPECT_EQ(QuillrayVQ3Controller::GetRect(100, 40, 200, 0, 0), platform::makeRect(0, 0, 100, 40));
}

} // namespace
} // namespace tessivane::testing
