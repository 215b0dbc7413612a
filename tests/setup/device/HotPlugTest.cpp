// Creation of the shared link, hot plug on virtual time and the relaunch after a removal.
#include "tests/setup/device/LinkTestSupport.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "tests/setup/device/SimulatedVQ3Device.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/MainThread.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivane::testing {
namespace {

using platform::PropertyList;

class HotPlugTest : public LinkEnvironment {
protected:
    // Three editions; this build is edition 1, product id 1280.
    HotPlugTest()
    {
        PropertyList vq;
        vq.set("ControlNumberType", 1);
        vq.set("pidTypesum", PropertyList::Array{1290, 1280, 1300});
        vq.set("PIDrange", 1296);
        vq.set("manuPatternXY", PropertyList::Array{10, 10, 10});
        vq.set("autoPatternXY", PropertyList::Array{10, 10, 10});
        PropertyList size;
        size.set("IMAGE_WIDTH", PropertyList::Array{640, 1280, 1280});
        size.set("IMAGE_HEIGHT", PropertyList::Array{480, 720, 720});
        vq.set("ImageSize", size);
        setVq(vq);
    }
    void setVq(const PropertyList& vq) { bundle.addPropertyList("icon/Tessivane/VQ.plist", vq); }

    EventGeneratorVQ3& create()
    {
        auto& l = EventGeneratorVQ3::sharedEventGeneratorVQ3();
        l.setDeviceDelegate(unowned(delegate));
        return l;
    }

    CountingDeviceDelegate delegate;
};

TEST_F(HotPlugTest, CreationWithTheEditionsDeviceStartsIt)
{
    SimulatedVQ3Device device(usb, 1280);
    auto& l = create();
    EXPECT_EQ(&l, &EventGeneratorVQ3::sharedEventGeneratorVQ3());
    EXPECT_FALSE(exit.status());
    EXPECT_EQ(l.getPIDnumber(), 1280);
    EXPECT_EQ(l.modeTypePid(), 1);
    EXPECT_EQ(link::device.sensorWidth.load(), 1280);
    EXPECT_EQ(link::device.pidRangeLimit.load(), 1296);
    EXPECT_NE(l.HidStart(), 0);
    EXPECT_EQ(l.pointsThreadStarts(), 1);
    EXPECT_EQ(device.hid().openSessions(), 1);
    EXPECT_EQ(calib::calibrationSnapshot().calibrationPointCount, 9);
    // The ids after the attached one's index got no observers; its own got two of each.
    auto& server = platform::ZQIOServiceMatchingServer::defaultServer();
    EXPECT_EQ(server.arrivalRegistrations(&l), 4u);   // ids 1300 and 1280
    EXPECT_EQ(server.removalRegistrations(&l), 4u);
}

// What the removed device reported is not the next device's: its values are read anew.
TEST_F(HotPlugTest, ARemovalLeavesTheDevicesValuesUnread)
{
    SimulatedVQ3Device device(usb, 1280);
    auto& l = create();
    const auto read = report({0x03, 0x10, 0, 0});
    l.command_dataBytes(read.data(), 4);
    ASSERT_TRUE(commands::registersKnown({2}));
    device.unplug();
    EXPECT_FALSE(commands::registersKnown({2}));
}

TEST_F(HotPlugTest, RemovalAndArrivalDeliveredTwiceRestartOnceAfterTheirPause)
{
    SimulatedVQ3Device device(usb, 1280);
    auto& l = create();

    device.unplug();
    EXPECT_EQ(delegate.removed.load(), 1);
    EXPECT_EQ(link::device.deviceRemoved.load(), 1);
    EXPECT_EQ(link::device.autoFormMode.load(), 0);
    EXPECT_EQ(l.deviceMode(), -1);
    EXPECT_EQ(l.HidStart(), 0);
    EXPECT_FALSE(l.mainQueueExists());
    EXPECT_EQ(device.hid().openSessions(), 0);   // the threads were joined, then the node closed

    clock.clear();
    const auto opensBefore = device.hid().openCount();
    device.replug();
    EXPECT_EQ(delegate.added.load(), 1);
    EXPECT_EQ(delegate.removed.load(), 1);
    EXPECT_EQ(device.hid().openCount(), opensBefore + 1);
    ASSERT_FALSE(clock.sleeps().empty());
    EXPECT_EQ(clock.sleeps().front(), 449500us);   // the restart waits 449.5 ms after the arrival
    EXPECT_EQ(link::device.autoFormMode.load(), 100);
    EXPECT_EQ(link::device.deviceRemoved.load(), 0);
    EXPECT_EQ(l.deviceMode(), 0);
    EXPECT_EQ(l.pointsThreadStarts(), 2);
    EXPECT_FALSE(exit.status());
    EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(HotPlugTest, NoiseDuringARestartIsReportedAtTheArrival)
{
    SimulatedVQ3Device device(usb, 1280);
    auto& l = create();
    device.unplug();

    // A finger on the curtain while the link starts again: the touch comes in while a slow
    // start reads the calibration points, after the points thread's quiet period (its
    // loops pass at once on virtual time), and the thread has taken it before the start
    // goes on.
    std::atomic<bool> touched{false};
    device.setOnCommand([&](const platform::HidReport& c) {
        if (c[0] != 0xFE || c[2] != 0x20 || l.pointsThreadStarts() != 2 || touched.exchange(true))
            return;
        std::this_thread::sleep_for(200ms);
        const TouchPoint before = l.lastTouchPoint();
        device.hid().sendInput(TouchReport::of(TouchReport::kTouchKind, {{0, TouchReport::kTouching, 0x4000, 0x4000}}).encode());
        // Up to 10 s for the points thread to take it: a sanitizer build among other runs is slow.
        for (int i = 0; i < 10000 && l.lastTouchPoint() == before; ++i)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
    });
    device.replug();
    ASSERT_TRUE(touched.load());
    EXPECT_EQ(delegate.added.load(), 1);
    EXPECT_EQ(delegate.noise.load(), 1);   // the controller registered long before
}

TEST_F(HotPlugTest, AnArrivalWithoutARemovalBeforeItStartsNothing)
{
    auto& l = create();
    EXPECT_FALSE(exit.status());
    EXPECT_EQ(platform::ZQIOServiceMatchingServer::defaultServer().arrivalRegistrations(&l), 6u);
    SimulatedVQ3Device device(usb, 1280);
    EXPECT_EQ(delegate.added.load(), 0);
    EXPECT_EQ(device.hid().openCount(), 0);
    EXPECT_EQ(l.HidStart(), 0);
}

TEST_F(HotPlugTest, ADeviceOfAnotherEditionEndsTheProgramWithAFailure)
{
    SimulatedVQ3Device other(usb, 1290);
    auto& l = create();
    ASSERT_TRUE(exit.status());
    EXPECT_EQ(*exit.status(), 1);
    EXPECT_NE(exit.reason().find("does not belong to this edition"), std::string::npos);
    EXPECT_EQ(other.hid().openCount(), 0);
    EXPECT_EQ(l.pointsThreadStarts(), 0);
    // The observer loop stopped at the attached id: edition 0's id is the last registered.
    EXPECT_EQ(platform::ZQIOServiceMatchingServer::defaultServer().arrivalRegistrations(&l), 6u);
}

TEST_F(HotPlugTest, AnEditionIndexWithoutAProductIdEndsTheProgram)
{
    PropertyList vq;
    vq.set("ControlNumberType", 7);
    vq.set("pidTypesum", PropertyList::Array{1280});
    setVq(vq);
    SimulatedVQ3Device device(usb, 1280);
    create();
    ASSERT_TRUE(exit.status());
    EXPECT_NE(*exit.status(), 0);
    EXPECT_EQ(link::device.deviceRemoved.load(), 1);
    EXPECT_EQ(device.hid().openCount(), 0);
}

TEST_F(HotPlugTest, AStoredProductIdListBeatsTheEditionList)
{
    defaults.set("pidTypesum", PropertyList::Array{1290, 1281, 1300});
    SimulatedVQ3Device device(usb, 1281);
    auto& l = create();
    EXPECT_FALSE(exit.status());
    EXPECT_EQ(l.getPIDnumber(), 1281);
    EXPECT_EQ(device.hid().openSessions(), 1);
}

TEST_F(HotPlugTest, RemovalHandsOverToTheInstalledApplicationOnlyWhenItIsNotRunning)
{
    const struct {
        bool installed;
        int running;
        bool handsOver;
    } cases[] = {{false, 0, false}, {true, 1, false}, {true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.installed << " " << c.running);
        launcher.installed = c.installed;
        launcher.running = c.running;
        launcher.launched.clear();
        SimulatedVQ3Device device(usb, 1280);
        create();
        device.unplug();
        EXPECT_EQ(launcher.launched.size(), c.handsOver ? 1u : 0u);
        if (c.handsOver) {
            EXPECT_EQ(launcher.launched[0], "/opt/test/bin/Tessivane");
            ASSERT_TRUE(exit.status());
            EXPECT_EQ(*exit.status(), 0);
        } else {
            EXPECT_FALSE(exit.status());
        }
        EventGeneratorVQ3::discardSharedInstanceForTests();
        platform::ZQIOServiceMatchingServer::defaultServer().reset();
        link::resetLinkState();
    }
}

TEST_F(HotPlugTest, TheSystemVersionGivesMajorAndMinor)
{
    const struct {
        const char* text;
        long major, minor;
    } cases[] = {{"10.9.5", 10, 9}, {"10.12", 10, 12}, {"11.2", 11, 2}, {"12", 12, 0}};
    for (const auto& c : cases) {
        version.setProductVersion(c.text);
        EventGeneratorVQ3::discardSharedInstanceForTests();
        platform::ZQIOServiceMatchingServer::defaultServer().reset();
        create();
        EXPECT_EQ(link::device.linkSystemMajor.load(), c.major) << c.text;
        EXPECT_EQ(link::device.linkSystemMinor.load(), c.minor) << c.text;
    }
}

TEST_F(HotPlugTest, MissingEditionListsReadAsEmpty)
{
    platform::testing::TempBundle empty;
    platform::Services::Override<platform::Bundle> useEmpty(empty);
    auto& l = create();
    EXPECT_EQ(l.modeTypePid(), 0);
    EXPECT_EQ(link::device.pidRangeLimit.load(), 0);
    EXPECT_TRUE(link::productIdList().empty());
    // No product ids: the first presence test ends the program.
    EXPECT_FALSE(exit.status());
    EXPECT_FALSE(l.isDevicePlugIn());
    EXPECT_TRUE(exit.status());
}

} // namespace
} // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(LinkEnvironment, TheShippedListsStartTheDeviceOfTheDefaultEdition)
{
    testsupport::TempDir data;
    platform::Bundle shipped(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources", data.path());
    platform::Services::Override<platform::Bundle> useShipped(shipped);
    const auto vq = platform::readPropertyList(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/icon/Tessivane/VQ.plist").value;
    const int edition = static_cast<int>(vq.integer("ControlNumberType"));
    const auto pid = static_cast<std::uint16_t>(vq.get("pidTypesum").at(static_cast<std::size_t>(edition)).integer());
    SimulatedVQ3Device device(usb, pid);
    auto& l = EventGeneratorVQ3::sharedEventGeneratorVQ3();
    EXPECT_FALSE(exit.status());
    EXPECT_NE(l.HidStart(), 0);
    EXPECT_EQ(l.getPIDnumber(), pid);
    EXPECT_EQ(link::device.sensorWidth.load(), vq.get("ImageSize").get("IMAGE_WIDTH").at(static_cast<std::size_t>(edition)).integer());
    EXPECT_EQ(calib::calibrationSnapshot().manualTargetTable[0], (calib::PercentPoint{10, 90}));
}

} // namespace
} // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(HotPlugTest, AnUnplugDuringACommandFailsTheCommandAndTheRemovalClosesEverything)
{
    SimulatedVQ3Device device(usb, 1280);
    auto& l = create();
    ASSERT_NE(l.HidStart(), 0);
    link::transport.maskValid = 1;
    usb.setNotificationsDeferred(true);
    device.hid().unplugOnWrite(1);
    std::atomic<int> result{-1};
    std::thread worker([&] {
        const auto command = report({0x03, 0x10, 0, 0});
        result = l.command_dataBytes(command.data(), 4);
    });
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(link::transport.commandBusy.load());

    EXPECT_GE(usb.deliverNotifications(), 1u);   // the removal, on the main thread
    EXPECT_EQ(delegate.removed.load(), 1);
    EXPECT_EQ(device.hid().openSessions(), 0);
    EXPECT_EQ(l.HidStart(), 0);
    const auto command = report({0x03, 0x10, 0, 0});
    EXPECT_EQ(l.command_dataBytes(command.data(), 4), 0);   // no device: nothing runs
}

} // namespace
} // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(HotPlugTest, CreationLetsItsOwnThreadInAndMakesOtherThreadsWait)
{
    SimulatedVQ3Device device(usb, 1280);
    std::atomic<EventGeneratorVQ3*> seenDuringStart{nullptr};
    device.setOnCommand([&](const platform::HidReport&) {
        if (!seenDuringStart.load())   // the start's own read, on the creating thread
            seenDuringStart = &EventGeneratorVQ3::sharedEventGeneratorVQ3();
    });
    device.holdNextReply();

    std::atomic<EventGeneratorVQ3*> creator{nullptr};
    std::atomic<EventGeneratorVQ3*> other{nullptr};
    std::thread creating([&] { creator = &EventGeneratorVQ3::sharedEventGeneratorVQ3(); });
    ASSERT_TRUE(device.waitUntilHeld());
    std::thread waiting([&] { other = &EventGeneratorVQ3::sharedEventGeneratorVQ3(); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(other.load(), nullptr);   // still waiting for the creation to end
    device.release();
    creating.join();
    waiting.join();
    ASSERT_NE(creator.load(), nullptr);
    EXPECT_EQ(other.load(), creator.load());
    EXPECT_EQ(seenDuringStart.load(), creator.load());
}

// The program hands the link's own starts to the start thread: the main thread sends no
// command and sleeps no pause, the read-out that waits for the starts sees a started link, and
// once the end began an arrival starts nothing.
TEST_F(HotPlugTest, StartsAskedOnTheMainThreadRunOnTheStartThreadUntilTheEnd)
{
    ASSERT_TRUE(platform::isMainThread());
    struct OffMainThread {
        OffMainThread() { EventGeneratorVQ3::setStartsOffMainThread(true); }
        ~OffMainThread() { EventGeneratorVQ3::setStartsOffMainThread(false); }
    } offMainThread;
    SimulatedVQ3Device device(usb, 1280);
    std::mutex mutex;
    std::vector<std::thread::id> senders;
    device.setOnCommand([&](const platform::HidReport&) {
        std::lock_guard lock(mutex);
        senders.push_back(std::this_thread::get_id());
    });
    const auto commandsFromMainThread = [&] {
        std::lock_guard lock(mutex);
        return std::count(senders.begin(), senders.end(), std::this_thread::get_id());
    };

    auto& l = create();
    l.waitForLinkStarts();
    EXPECT_FALSE(exit.status());
    EXPECT_NE(l.HidStart(), 0);
    EXPECT_EQ(l.pointsThreadStarts(), 1);
    EXPECT_EQ(calib::calibrationSnapshot().calibrationPointCount, 9);

    device.unplug();
    device.replug();
    l.waitForLinkStarts();
    EXPECT_EQ(delegate.added.load(), 1);
    EXPECT_EQ(l.pointsThreadStarts(), 2);
    EXPECT_NE(l.HidStart(), 0);
    const auto mainThreadSleeps = clock.sleepsOfThisThread();
    EXPECT_EQ(std::count(mainThreadSleeps.begin(), mainThreadSleeps.end(), 449500us), 0);   // the arrival's pause
    EXPECT_EQ(commandsFromMainThread(), 0);
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(senders.empty());
    }

    l.beginLinkEnd();
    device.unplug();
    const auto opensBefore = device.hid().openCount();
    device.replug();
    l.waitForLinkStarts();
    EXPECT_EQ(device.hid().openCount(), opensBefore);
    EXPECT_EQ(delegate.added.load(), 1);
    EXPECT_EQ(commandsFromMainThread(), 0);
}

// A removal that comes while an arrival's start waits for the device (here its first write,
// held) does not wait for that start on the main thread: the rest of the removal follows the
// start on the start thread, and the link ends up removed.
TEST_F(HotPlugTest, ARemovalWhileAStartRunsLeavesTheMainThreadAtOnce)
{
    ASSERT_TRUE(platform::isMainThread());
    struct OffMainThread {
        OffMainThread() { EventGeneratorVQ3::setStartsOffMainThread(true); }
        ~OffMainThread() { EventGeneratorVQ3::setStartsOffMainThread(false); }
    } offMainThread;
    SimulatedVQ3Device device(usb, 1280);
    auto& l = create();
    l.waitForLinkStarts();
    device.unplug();
    ASSERT_EQ(delegate.removed.load(), 1);

    device.holdNextReply();
    device.replug();
    ASSERT_TRUE(device.waitUntilHeld());
    // Whatever happens, the held write goes on after a while, so a removal that waits ends.
    std::thread releaser([&] {
        std::this_thread::sleep_for(3s);
        device.release();
    });
    const auto before = std::chrono::steady_clock::now();
    device.unplug();
    const auto took = std::chrono::steady_clock::now() - before;
    device.release();
    releaser.join();
    EXPECT_LT(took, 1s);
    l.waitForLinkStarts();
    EXPECT_EQ(delegate.removed.load(), 2);
    EXPECT_EQ(link::device.deviceRemoved.load(), 1);
    EXPECT_EQ(l.HidStart(), 0);

    // The next plug is taken up as before, after the removal that was still finishing.
    const int added = delegate.added.load();
    device.replug();
    l.waitForLinkStarts();
    EXPECT_EQ(delegate.added.load(), added + 1);
    EXPECT_NE(l.HidStart(), 0);
}

} // namespace
} // namespace tessivane::testing
