// The link's delegates and its services to the controller: delegates kept alive while
// registered, the pause on a new controller, the status record, the read-back hand-over in
// its order, the requests, the point count and the command echo.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <vector>

namespace tessivane::testing {
namespace {

// A controller that records what the link hands it.
class RecordingController final : public QuillrayVQ3CallbackProtocol, public EventGeneratorVQ3DeviceCallbackProtocol {
public:
    // The fixed answer 7 differs from the 0 given without a controller, so a test can tell the two
    // apart. The arguments go into the text in the order they arrive, so swapped arguments would
    // show.
    int GetStandDefautltsNumber(int a, int b, int c, EventGeneratorVQ3& sender) override
    {
        calls.push_back("GetStandDefautltsNumber " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        // Keeps only the address, to check that the link passes itself as the sender.
        senders.push_back(&sender);
        return 7;
    }
    void ManualCalibrationIco(int flag, EventGeneratorVQ3&) override { calls.push_back("ManualCalibrationIco " + std::to_string(flag)); }
    // This callback and MashAuto leave no entry in calls; their answers are checked by value
    // instead, and lists compared with calls must not name them.
    std::string Emessage(EventGeneratorVQ3&) override { return "Processing "; }
    void Leasecount(int value, EventGeneratorVQ3&) override { calls.push_back("Leasecount " + std::to_string(value)); }
    int MashAuto(EventGeneratorVQ3&) override { return 3; }

    void ReadPercentage(const calib::TargetTable& targets, EventGeneratorVQ3&) override
    {
        calls.push_back("ReadPercentage");
        this->targets = targets;
    }
    void MSDataArray(const std::array<int, 64>& words, EventGeneratorVQ3&) override
    {
        calls.push_back("MSDataArray");
        maskWords = words;
    }
    void ReadAnalogGain(const std::array<int, 64>& cache) override
    {
        calls.push_back("ReadAnalogGain");
        registerCache = cache;
    }
    void CPDataArray(const std::vector<std::uint8_t>& buffer, EventGeneratorVQ3&) override
    {
        calls.push_back("CPDataArray");
        calibrationBuffer = buffer;
    }
    // An empty optional means the controller makes no choice of screen.
    std::optional<link::ScreenFrame> nsreencopy_() override { return screen; }

    std::vector<std::string> calls;
    std::vector<EventGeneratorVQ3*> senders;
    calib::TargetTable targets{};
    std::array<int, 64> maskWords{};
    std::array<int, 64> registerCache{};
    std::vector<std::uint8_t> calibrationBuffer;
    std::optional<link::ScreenFrame> screen;
};

class DelegatesTest : public LinkEnvironment {
protected:
    static constexpr std::uint16_t kPid = 1280;
    // The read-back state lives outside the fixture, so it is cleared here and again in the
    // destructor; otherwise register values parsed in one test would show up in the next.
    DelegatesTest() : device(usb, kPid)
    {
        commands::resetReadBack();
        link::device.devicePid = kPid;
    }
    // The threads are stopped in the destructor's body, while the link and the simulated device
    // still exist; members are destroyed only after it.
    ~DelegatesTest() override
    {
        linkObject.stopLinkThreads();
        commands::resetReadBack();
    }

    // Declared before linkObject, so it is destroyed after it and the link never outlives the
    // device it talks to.
    SimulatedVQ3Device device;
    EventGeneratorVQ3 linkObject;
};

// Sets a fresh object, drops the test's reference and checks the link keeps it; a second
// object replaces it and the first one goes; null drops the second.
template <class T>
void expectKeptWhileRegistered(const std::function<void(std::shared_ptr<T>)>& set,
                               const std::function<std::shared_ptr<T>()>& get, const char* name)
{
    SCOPED_TRACE(name);
    auto first = std::make_shared<T>();
    std::weak_ptr<T> firstSeen = first;
    set(first);
    // From here the link's registration is the only strong reference; the weak pointer watches
    // without adding one.
    first.reset();
    // Must be an assertion that stops the test: with an expired object and a null getter, the
    // comparison below would be null against null and pass.
    ASSERT_FALSE(firstSeen.expired());
    EXPECT_EQ(get(), firstSeen.lock());
    auto second = std::make_shared<T>();
    std::weak_ptr<T> secondSeen = second;
    set(second);
    second.reset();
    // The pointers compared above were temporaries and are gone, so only the link could still hold
    // the first object.
    EXPECT_TRUE(firstSeen.expired());
    set(nullptr);
    EXPECT_TRUE(secondSeen.expired());
    EXPECT_EQ(get(), nullptr);
}

TEST_F(DelegatesTest, EveryDelegateIsKeptAliveWhileRegistered)
{
    auto& l = linkObject;
    // The type is given explicitly because it cannot be deduced from lambdas through
    // std::function. Setter and getter names do not always match: what setInfoMessage stores is
    // read through VornDelegate.
    expectKeptWhileRegistered<EventGeneratorVQ3CallbackProtocol>(
        [&](auto d) { l.setDelegate(d); }, [&] { return l.delegate(); }, "calibration delegate");
    expectKeptWhileRegistered<EventGeneratorVQ3DeviceCallbackProtocol>(
        [&](auto d) { l.setDeviceDelegate(d); }, [&] { return l.deviceDelegate(); }, "device delegate");
    expectKeptWhileRegistered<QuillrayVQ3CallbackProtocol>(
        [&](auto d) { l.setInfoMessage(d); }, [&] { return l.VornDelegate(); }, "controller services");
    expectKeptWhileRegistered<EventGeneratorVQ3ApplicationCallbackProtocol>(
        [&](auto d) { l.setApDelegate(d); }, [&] { return l.apDelegate(); }, "application delegate");
    expectKeptWhileRegistered<KVLCalibrationProtocol>(
        [&](auto d) { l.setCalibrationCenter(d); }, [&] { return l.calibrationCenter(); }, "calibration centre");

    // open_delegate ends the hand-over of calibration points.
    auto centre = std::make_shared<EventGeneratorVQ3CallbackProtocol>();
    l.setDelegate(centre);
    // The test still holds centre, so the null below comes from the link dropping its
    // registration, not from the object dying.
    l.open_delegate();
    EXPECT_EQ(l.delegate(), nullptr);
}

// A delegate the link holds without owning (as a controller or a test fixture registers a
// member): detaching it returns only once a call on a link thread is over, so the owner can
// free it at once; a call that detaches its own delegate does not wait for itself.
TEST_F(DelegatesTest, DetachingWaitsForACallInProgressOnAnotherThread)
{
    // Two promises make the timing exact: entered reports that the call is inside the delegate,
    // release keeps it there until the test lets go.
    struct Blocking final : EventGeneratorVQ3DeviceCallbackProtocol {
        void Command_outValue(const std::uint8_t*) override
        {
            entered.set_value();
            release.get_future().wait();
        }
        std::promise<void> entered;
        std::promise<void> release;
    };
    auto delegate = std::make_unique<Blocking>();
    // The unique_ptr stays the sole owner, so the link's handle cannot prolong the delegate's
    // life; only the wait in setDeviceDelegate protects the running call.
    linkObject.setDeviceDelegate(unowned(*delegate));
    std::thread linkThread([&] {
        const std::uint8_t reply[64] = {};
        if (auto d = linkObject.deviceDelegate())
            d->Command_outValue(reply);
    });
    // Detaching before the call is inside would leave nothing to wait for, and the link thread
    // might find no delegate at all.
    delegate->entered.get_future().wait();
    std::atomic<bool> detached{false};
    // Detaching needs a thread of its own: it blocks until release is set, and the test thread
    // sets that only further down.
    std::thread owner([&] {
        linkObject.setDeviceDelegate(nullptr);
        detached = true;
    });
    // Gives the owner time to reach the wait. If it starts late the flag is merely still false, so
    // a slow machine cannot make the check fail.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(detached.load());
    delegate->release.set_value();
    owner.join();
    EXPECT_TRUE(detached.load());
    delegate.reset(); // the owner frees it at once: nothing calls it any more
    // Joined only after the delegate is freed, since the point is that the owner need not wait for
    // the thread itself, only for its call.
    linkThread.join();

    // Clears its own registration from inside the call. A detach that waited for every call in
    // progress would wait for this one too and never return.
    struct SelfDetaching final : EventGeneratorVQ3DeviceCallbackProtocol {
        explicit SelfDetaching(EventGeneratorVQ3& l) : link(l) {}
        void Command_outValue(const std::uint8_t*) override { link.setDeviceDelegate(nullptr); }
        EventGeneratorVQ3& link;
    };
    SelfDetaching self(linkObject);
    linkObject.setDeviceDelegate(unowned(self));
    const std::uint8_t reply[64] = {};
    // Runs on the test's own thread, so a self-wait would show as a hang here and not as a failed
    // expectation.
    linkObject.deviceDelegate()->Command_outValue(reply);
    EXPECT_EQ(linkObject.deviceDelegate(), nullptr);
}

// Once the program's end began, detaching waits for a call in progress only within its bound,
// and says so; the call's lease keeps the (owned) delegate alive until the call is over.
TEST_F(DelegatesTest, OnceTheEndBeganDetachingWaitsForACallInProgressOnlyWithinItsBound)
{
    struct Blocking final : EventGeneratorVQ3DeviceCallbackProtocol {
        void Command_outValue(const std::uint8_t*) override
        {
            // The future is taken before the test may move the promise away.
            auto released = release.get_future();
            entered.set_value();
            released.wait();
        }
        std::promise<void> entered;
        std::promise<void> release;
    };
    // Shared this time: the link's registration and the pointer taken by the link thread both
    // count as owners.
    auto delegate = std::make_shared<Blocking>();
    std::weak_ptr<Blocking> watched = delegate;
    linkObject.setDeviceDelegate(delegate);
    std::thread linkThread([&] {
        const std::uint8_t reply[64] = {};
        if (auto d = linkObject.deviceDelegate())
            d->Command_outValue(reply);
    });
    delegate->entered.get_future().wait();
    // The promise is moved out because the test gives up its reference on the next line and could
    // not reach the member afterwards. The waiting call is unaffected, as it already took its
    // future.
    auto release = std::move(delegate->release);
    delegate.reset();

    // Must come before the detach: this is what replaces the unlimited wait by the bounded one.
    linkObject.beginLinkEnd();
    const auto before = std::chrono::steady_clock::now();
    // Called on the test thread, which sets release only later, so an unlimited wait would never
    // end. The call stays blocked throughout and the whole bound is used up.
    linkObject.setDeviceDelegate(nullptr);
    const auto took = std::chrono::steady_clock::now() - before;
    // The limits leave 100 ms for an early wake-up and a full second for a late one.
    EXPECT_GE(took, DelegateCalls::kEndBound - 100ms);
    EXPECT_LT(took, DelegateCalls::kEndBound + 1s);
    // The registration is gone although the call is still running; giving up the wait does not
    // undo the detach.
    EXPECT_EQ(linkObject.deviceDelegate(), nullptr);
    EXPECT_TRUE(log.contains("call(s) into a delegate of the device link are still under way"));
    EXPECT_FALSE(watched.expired());   // the call still holds it
    release.set_value();
    linkThread.join();
    // Once the thread has ended, its pointer, the last owner, is gone and the delegate is
    // destroyed.
    EXPECT_TRUE(watched.expired());
}

TEST_F(DelegatesTest, ANewControllerCostsOnePauseTheSameOneNone)
{
    auto controller = std::make_shared<RecordingController>();
    linkObject.setInfoMessage(controller);
    linkObject.setInfoMessage(controller);
    // The count runs on from the start of the test: the first registration pauses once and
    // repeating it adds nothing. 13450 microseconds is what sleepTimeDuration gives for 2.697.
    EXPECT_EQ(clock.count(13450us), 1);
    linkObject.setInfoMessage(nullptr);
    // Going to null is a change of controller too, so the count rises from 1 to 2.
    EXPECT_EQ(clock.count(13450us), 2);
}

TEST_F(DelegatesTest, TheStatusRecordCarriesTheCodeAndTheSelectedScreensSize)
{
    auto controller = std::make_shared<RecordingController>();
    // Only the device delegate is set here, so the choice of screen is asked through that
    // registration and not through setInfoMessage.
    linkObject.setDeviceDelegate(controller);
    link::setSelectedScreen({0, 0, 1920, 1080, true});
    // The width has a fraction on purpose: 1280.7 must appear as 1280 in the record, truncated and
    // not rounded to 1281.
    controller->screen = link::ScreenFrame{1920, 0, 1280.7, 1024, true};

    link::transport.linkInfoCode = 201;
    linkObject.OutMessage();
    // OutMessage clears the pending code 201. The record read next is zero in its size as well,
    // although a screen is selected.
    EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
    EXPECT_EQ(linkObject.InfoMessage(), (EventGeneratorVQ3::InfoRecord{0, 0, 0}));   // right after OutMessage
    EXPECT_EQ(link::selectedScreen().x, 1920);                                       // the controller's choice

    // A new code alone brings the size back: 21 gives {21, 1280, 1024} with no further OutMessage.
    link::transport.linkInfoCode = 21;
    EXPECT_EQ(linkObject.InfoMessage(), (EventGeneratorVQ3::InfoRecord{21, 1280, 1024}));

    // Without a choice the selected screen stays; without any screen the size is 0 x 0.
    controller->screen.reset();
    linkObject.OutMessage();
    link::transport.linkInfoCode = 24;
    EXPECT_EQ(linkObject.InfoMessage(), (EventGeneratorVQ3::InfoRecord{24, 1280, 1024}));
    // A default screen stands for none selected; the controller's choice is already empty, so no
    // source of a size is left.
    link::setSelectedScreen({});
    linkObject.OutMessage();
    link::transport.linkInfoCode = 305;
    EXPECT_EQ(linkObject.InfoMessage(), (EventGeneratorVQ3::InfoRecord{305, 0, 0}));
    linkObject.setDeviceDelegate(nullptr);
}

TEST_F(DelegatesTest, TheReadBackGoesToTheControllerInItsOrder)
{
    // The bytes run from 1 to 60, so a shift by one place or a lost end byte would show in the
    // buffer below.
    std::array<std::uint8_t, 60> record{};
    for (int i = 0; i < 60; ++i)
        record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    device.setRecordBytes(record);
    ASSERT_EQ(linkObject.startHIDMode(), 0);   // reads the calibration points back
    // Falls from 200 to 141, a range apart from the record's 1 to 60, so the two tables cannot be
    // mistaken for each other.
    link::tables().with([&](link::Tables& t) {
        auto& mask = t.maskTable;
        for (int i = 0; i < 60; ++i)
            mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(200 - i);
    });
    calib::calibrationTables().with([&](calib::CalibrationTables& t) { t.manualTargetTable[3] = {12.5, 87.5}; });
    // The reply's bytes 0x34 0x12 are read low byte first, giving 0x1234, the value expected in
    // the register cache at index 2.
    commands::parseCommandReply(report({0x03, 0x10}), report({0x03, 0x10, 0x34, 0x12}));

    auto controller = std::make_shared<RecordingController>();
    linkObject.setInfoMessage(controller);
    linkObject.AllDataArray_(0);

    // The order is part of the contract, so the whole list is compared; an extra or repeated call
    // would fail as well.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"ReadPercentage", "MSDataArray", "ReadAnalogGain", "CPDataArray"}));
    EXPECT_EQ(controller->targets[3], (calib::PercentPoint{12.5, 87.5}));
    EXPECT_EQ((std::vector<int>(controller->maskWords.begin(), controller->maskWords.begin() + 6)),
              (std::vector<int>{0x04, 0x01, 0x04, 0x01, 200, 199}));   // the mask command's header, then the table
    // Four header words and 60 table entries fill the 64 words, so word 63 is table entry 59: 200
    // - 59 = 141.
    EXPECT_EQ(controller->maskWords[63], 200 - 59);
    EXPECT_EQ(controller->registerCache[2], 0x1234);
    ASSERT_EQ(controller->calibrationBuffer.size(), 64u);
    EXPECT_EQ(controller->calibrationBuffer[0], 0xFE);
    EXPECT_EQ(controller->calibrationBuffer[4], 1);   // the device's record from byte 4
    // Byte 63 is record byte 59, whose value is 60; nothing of the record is cut off behind the
    // four leading bytes.
    EXPECT_EQ(controller->calibrationBuffer[63], 60);
    linkObject.setInfoMessage(nullptr);
}

TEST_F(DelegatesTest, RequestsReachTheControllerAndAnswerZeroWithoutOne)
{
    EXPECT_EQ(linkObject.GetStandDefautltsID(1, 0, 0), 0);
    EXPECT_EQ(linkObject.MashAutoID(), 0);
    EXPECT_EQ(linkObject.EInfoage(), "");
    // These two return nothing to compare; without a controller they only have to come back.
    linkObject.LeasecountInfo();
    linkObject.ManualCalibrationIcoID();

    auto controller = std::make_shared<RecordingController>();
    // Registered in both roles, so each request finds the controller whichever registration it
    // goes through.
    linkObject.setInfoMessage(controller);
    linkObject.setDeviceDelegate(controller);
    EXPECT_EQ(linkObject.GetStandDefautltsID(1, 2, 3), 7);
    EXPECT_EQ(controller->senders, std::vector<EventGeneratorVQ3*>{&linkObject});
    EXPECT_EQ(linkObject.MashAutoID(), 3);
    EXPECT_EQ(linkObject.EInfoage(), "Processing ");
    calib::autoFormPassCount = 4;
    linkObject.LeasecountInfo();
    // The phase reaches the controller as a plain number: Recording arrives as 2.
    link::points.calibrationPenPhase = link::PenPhase::Recording;
    linkObject.ManualCalibrationIcoID();
    EXPECT_EQ(controller->calls,
              (std::vector<std::string>{"GetStandDefautltsNumber 1 2 3", "Leasecount 4", "ManualCalibrationIco 2"}));
    linkObject.opmess1(5);
    EXPECT_EQ(link::transport.opmessFlag.load(), 5);
    linkObject.setInfoMessage(nullptr);
    linkObject.setDeviceDelegate(nullptr);
}

TEST_F(DelegatesTest, ThePointCountIsZeroOneOrTwoAndIsClearedWhenAsked)
{
    // Pairs of stored count and expected answer: 5 is capped at 2, and -1 is raised to 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-1, 0}};
    for (const auto& [count, expected] : cases) {
        SCOPED_TRACE(count);
        linkObject.touchDecoder().setReportPointCount(count);
        EXPECT_EQ(linkObject.Switch0x32or0x01(), expected);
        // The first read cleared the count, so a second read without a new report gives 0,
        // whatever was stored.
        EXPECT_EQ(linkObject.Switch0x32or0x01(), 0);
    }
}

TEST_F(DelegatesTest, EveryCommandIsEchoedToTheControllerAlsoWhenItReportsZero)
{
    auto controller = std::make_shared<CountingDeviceDelegate>();
    linkObject.setDeviceDelegate(controller);
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    // The start sends its own nine-point read, which may be echoed too; clearing leaves only the
    // echo of the command under test.
    controller->replies.clear();
    link::transport.maskValid = 0;   // no mask command yet: every command reports 0
    EXPECT_EQ(commands::send(linkObject, commands::AWBGain(0x30, 0)), 0);
    // The replies are shared with the delegate's callback, so they are read under its mutex.
    std::lock_guard lock(controller->mutex);
    ASSERT_EQ(controller->replies.size(), 1u);
    // The echo is the device's answer to exactly these bytes, even though send reported 0.
    EXPECT_EQ(controller->replies[0], device.answerFor(commands::AWBGain(0x30, 0).bytes));
}

} // namespace
} // namespace tessivane::testing
