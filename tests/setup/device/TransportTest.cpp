// The command transport against the simulated device, on virtual time.
#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <string_view>
#include <thread>

namespace tessivane::testing {
namespace {

class TransportTest : public LinkEnvironment {
protected:
    static constexpr std::uint16_t kPid = 1280;

    TransportTest() : device(usb, kPid)
    {
        link::device.devicePid = kPid;
        link::transport.maskValid = 1;
        linkObject.setDeviceDelegate(unowned(delegate));
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        device.hid().clearWrites();
        delegate.replies.clear();
        clock.clear();
        log.clear();
    }
    ~TransportTest() override
    {
        // The link's threads may still be inside the delegate: detach it and join them before
        // the members go.
        linkObject.setDeviceDelegate(nullptr);
        linkObject.stopLinkThreads();
    }

    signed char send(std::initializer_list<int> bytes)
    {
        const auto r = report(bytes);
        return linkObject.command_dataBytes(r.data(), static_cast<int>(bytes.size()));
    }
    std::size_t writes() { return device.hid().writeCount(); }
    // A reply due after a time needs a clock that only the command's own waiting moves: the
    // points and geometry threads wait on the same virtual clock, and a wait of theirs during
    // a poll window would bring the reply in early. They are ended (the device stays open).
    void onlyTheCommandsWaitingMovesTheClock() { linkObject.stopLinkThreads(); }

    SimulatedVQ3Device device;
    CountingDeviceDelegate delegate;
    EventGeneratorVQ3 linkObject;
};

TEST_F(TransportTest, AnEchoedReadAndWriteSucceedOnTheFirstAttempt)
{
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
    EXPECT_EQ(send({0x03, 0x11, 0x40, 0}), 1);
    EXPECT_EQ(writes(), 2u);
    EXPECT_EQ(clock.count(449500us), 0);
    EXPECT_FALSE(link::transport.commandBusy.load());
    ASSERT_EQ(delegate.replies.size(), 2u);
    EXPECT_EQ(delegate.replies[1][2], 0x40);
}

TEST_F(TransportTest, ReplyRulesDecideBetweenAcceptRefuseAndResend)
{
    struct Case {
        const char* name;
        void (SimulatedVQ3Device::*fault)(int);
        std::initializer_list<int> command;
        signed char result;
        std::size_t writes;
        int resendPauses;
    };
    const Case cases[] = {
        {"refusal ends at once", &SimulatedVQ3Device::refuseNext, {0x03, 0x10, 0, 0}, 0, 1, 0},
        {"a read answered with r1 = 1 is resent", &SimulatedVQ3Device::answerReadWithR1Next, {0x03, 0x10, 0, 0}, 1, 2, 1},
        {"a write answered with another r2 is resent", &SimulatedVQ3Device::wrongR2Next, {0x03, 0x11, 0x40, 0}, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.hid().clearWrites();
        clock.clear();
        (device.*c.fault)(1);
        EXPECT_EQ(send(c.command), c.result);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(clock.count(449500us), c.resendPauses);
        EXPECT_FALSE(link::transport.commandBusy.load());
    }
}

TEST_F(TransportTest, ASecondCommandWaitsAtMostSeventeenAndAHalfMillisecondsThenIsDropped)
{
    device.holdNextReply();
    std::atomic<int> first{-1};
    std::thread holder([&] { first = send({0x03, 0x10, 0, 0}); });
    ASSERT_TRUE(device.waitUntilHeld());

    std::chrono::microseconds waited{};
    std::atomic<int> second{-1};
    std::thread other([&] {
        second = send({0x03, 0x20, 0x40, 0});
        waited = clock.sleptByThisThread();
    });
    other.join();
    EXPECT_EQ(second.load(), 0);
    EXPECT_EQ(waited, 2500us + 350 * 50us);
    EXPECT_EQ(writes(), 1u);   // only the holder's command reached the device

    device.release();
    holder.join();
    EXPECT_EQ(first.load(), 1);
    EXPECT_FALSE(link::transport.commandBusy.load());
}

TEST_F(TransportTest, TheMonitorsQuestionNeverTakesTheTransportFromACommand)
{
    using Probe = EventGeneratorVQ3::ProbeAnswer;
    // The question comes while a command is in flight: it is not asked, which is no verdict.
    device.holdNextReply();
    std::atomic<int> command{-1};
    std::thread holder([&] { command = send({0x03, 0x10, 0, 0}); });
    ASSERT_TRUE(device.waitUntilHeld());
    log.clear();
    EXPECT_EQ(linkObject.askSilentKit(), Probe::NotAsked);
    EXPECT_FALSE(linkObject.kitNotAnswering());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(linkObject.takeCommandMissed());   // asked again at the next pass
    device.release();
    holder.join();
    EXPECT_EQ(command.load(), 1);

    // A command that comes while the question is in flight waits for it and goes out.
    device.holdNextReply();
    std::atomic<int> probe{-1};
    std::thread asking([&] { probe = static_cast<int>(linkObject.askSilentKit()); });
    ASSERT_TRUE(device.waitUntilHeld());
    std::atomic<int> other{-1};
    std::thread sender([&] { other = send({0x03, 0x21, 0x40, 0}); });
    ASSERT_TRUE(link::transport.probeHolding.load());
    std::this_thread::sleep_for(50ms);   // far past the 17.5 ms a command waits for another
    EXPECT_EQ(other.load(), -1);
    device.release();
    asking.join();
    sender.join();
    EXPECT_EQ(probe.load(), static_cast<int>(Probe::Answers));
    EXPECT_EQ(other.load(), 1);
    EXPECT_EQ(device.memory().cameraRegister(2).at(0), 0x40);
}

TEST_F(TransportTest, ACommandDroppedForAnotherIsLogged)
{
    device.holdNextReply();
    std::thread holder([&] { send({0x03, 0x10, 0, 0}); });
    ASSERT_TRUE(device.waitUntilHeld());
    EXPECT_EQ(send({0x03, 0x21, 0x40, 0}), 0);
    EXPECT_TRUE(log.contains("03 21 40 00 was not sent"));
    device.release();
    holder.join();
}

TEST_F(TransportTest, ACommandOnTheInterfaceThreadIsLoggedOnceOrFailsWhereTheTestMainSaysSo)
{
    // With an application object the test's thread is the interface thread. The test main's
    // mode is taken before the test changes it, and put back however the test ends.
    struct PutBack {
        bool failing = platform::interfaceThreadWorkFails();
        ~PutBack()
        {
            platform::logInterfaceThreadWork();
            if (failing)
                platform::failInterfaceThreadWork([](const std::string& what) { ADD_FAILURE() << what; });
        }
    } putBack;
    checkTheInterfaceThread();
    platform::logInterfaceThreadWork();
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
    EXPECT_EQ(send({0x03, 0x20, 0x40, 0}), 1);
    std::thread worker([&] { send({0x03, 0x30, 0, 0}); });
    worker.join();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "A device command ran on the interface thread: 03 10 00 00 00 00 00 00.");

    std::vector<std::string> reported;
    platform::failInterfaceThreadWork([&](const std::string& what) { reported.push_back(what); });
    send({0x03, 0x10, 0, 0});
    std::thread other([&] { send({0x03, 0x30, 0, 0}); });
    other.join();
    EXPECT_EQ(reported, (std::vector<std::string>{"A device command ran on the interface thread: 03 10 00 00 00 00 00 00."}));
}

// Every test run fails a command on the interface thread, unless a developer switched the
// check off for an experiment.
TEST_F(TransportTest, EveryTestRunFailsACommandOnTheInterfaceThread)
{
    const char* fails = std::getenv("INTERFACE_THREAD_WORK_FAILS");
    if (fails && std::string_view(fails) == "0")
        GTEST_SKIP() << "switched off by INTERFACE_THREAD_WORK_FAILS=0";
    ASSERT_TRUE(platform::interfaceThreadWorkFails());
    checkTheInterfaceThread();
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        send({0x03, 0x10, 0, 0});
        std::thread worker([&] { send({0x03, 0x30, 0, 0}); });   // a worker's command is no error
        worker.join();
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message())
                  .find("A device command ran on the interface thread: 03 10 00 00 00 00 00 00."),
              std::string::npos);
}

TEST_F(TransportTest, CommandsThatCannotRunAnswerZeroWithoutWriting)
{
    EXPECT_EQ(send({0x00, 0x10, 0, 0}), 0);   // byte 0 = 0 is never sent
    EXPECT_FALSE(link::transport.commandBusy.load());
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);   // and the link is free at once
    device.hid().clearWrites();

    link::device.autoFormMode = 0;
    clock.clear();
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
    EXPECT_EQ(clock.sleptByThisThread(), 2500us);   // the pre-wait only
    link::device.autoFormMode = 100;

    link::transport.maskValid = 0;
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);   // answered, but the mask is invalid
    EXPECT_EQ(writes(), 1u);
}

TEST_F(TransportTest, GainTableCommandsWaitOnlyOneHundredFiftyMicroseconds)
{
    EXPECT_EQ(send({0x12, 0x01, 0, 0}), 1);
    const auto sleeps = clock.sleepsOfThisThread();
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.front(), 150us);
}

TEST_F(TransportTest, TheNinePointReadIsNotSentTwiceInARow)
{
    device.setRecordBytes({0x20, 0x4E});
    // The link's start ended with this read: right after it, it is not sent again.
    EXPECT_EQ(send({0xFE, 0x00, 0x20, 0x09, 0, 0, 0, 0}), 0);
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
    device.hid().clearWrites();
    EXPECT_EQ(send({0xFE, 0x00, 0x20, 0x09, 0, 0, 0, 0}), 1);
    EXPECT_EQ(send({0xFE, 0x00, 0x20, 0x09, 0, 0, 0, 0}), 0);
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(calib::calibrationSnapshot().calibrationRecord[0][0], 0x20);
    EXPECT_EQ(calib::calibrationSnapshot().calibrationRecord[0][1], 0x4E);
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);                       // another command between
    EXPECT_EQ(send({0xFE, 0x00, 0x20, 0x09, 0, 0, 0, 0}), 1);
    EXPECT_EQ(writes(), 3u);
}

TEST_F(TransportTest, ASilentDeviceCostsABoundedNumberOfAttempts)
{
    device.hid().setSilent(true);
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
    EXPECT_EQ(writes(), static_cast<std::size_t>(EventGeneratorVQ3::kMaxCommandAttempts));
    EXPECT_EQ(clock.count(449500us), EventGeneratorVQ3::kMaxCommandAttempts - 1);
    EXPECT_FALSE(link::transport.commandBusy.load());
}

TEST_F(TransportTest, OneCommandWithoutAValidReplyFailsAloneAndOnlyTheMonitorsQuestionFindsTheDeviceSilent)
{
    const struct {
        const char* name;
        std::function<void(bool)> fault;
        const char* logged;
    } cases[] = {
        {"silent", [this](bool on) { device.setSilent(on); }, "did not answer command 03 10 00"},
        {"answering garbage", [this](bool on) { device.setGarbageReplies(on); }, "garbage replies"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault(true);
        EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
        EXPECT_TRUE(log.contains(c.logged));
        // One miss is that command's failure: the device is not taken for silent, and every
        // following command is sent.
        EXPECT_FALSE(linkObject.kitNotAnswering());
        device.hid().clearWrites();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
        EXPECT_GE(writes(), 3u);
        // The monitor's question: one send and at most one resend gap; no valid reply, and the
        // device is taken for not answering.
        EXPECT_TRUE(linkObject.takeCommandMissed());
        EXPECT_FALSE(linkObject.takeCommandMissed());
        device.hid().clearWrites();
        clock.clear();
        EXPECT_EQ(linkObject.askSilentKit(), EventGeneratorVQ3::ProbeAnswer::NotAnswering);
        EXPECT_EQ(writes(), 1u);
        EXPECT_LE(clock.sleptByThisThread(), 449500us + 16ms);
        EXPECT_TRUE(linkObject.kitNotAnswering());
        // Meanwhile each command is still sent, once, without the resend pauses.
        device.hid().clearWrites();
        clock.clear();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
        EXPECT_EQ(writes(), 5u);
        EXPECT_EQ(clock.count(449500us), 0);
        // Once it answers, the question says so and commands resend as before.
        c.fault(false);
        EXPECT_EQ(linkObject.askSilentKit(), EventGeneratorVQ3::ProbeAnswer::Answers);
        EXPECT_FALSE(linkObject.kitNotAnswering());
        EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
        device.answerReadWithR1Next(1);
        device.hid().clearWrites();
        EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
        EXPECT_EQ(writes(), 2u);
        linkObject.takeCommandMissed();
        log.clear();
    }
}

TEST_F(TransportTest, OnlyAValidReplyToTheCommandAskedTellsThatTheDeviceAnswersAgain)
{
    using Outcome = EventGeneratorVQ3::ReplyOutcome;
    const auto edit = [this](std::function<void(const platform::HidReport&, platform::HidReport&)> e) {
        device.setReplyEdit(std::move(e));
    };
    const struct {
        const char* name;
        std::function<void()> fault;
        signed char result;
        Outcome outcome;
        bool answersAgain;
    } cases[] = {
        {"a valid reply", [] {}, 1, Outcome::Answered, true},
        {"a refusal", [this] { device.refuseNext(); }, 0, Outcome::Refused, false},
        {"the group byte and a read's byte 1 set", [edit] { edit([](const platform::HidReport&, platform::HidReport& r) { r[1] = 1; }); },
         0, Outcome::Garbage, false},
        {"another command's reply", [edit] { edit([](const platform::HidReport&, platform::HidReport& r) { r[0] = 0x05; }); },
         0, Outcome::Garbage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link::transport.kitSilent = 1;   // as the monitor's question left it
        c.fault();
        EXPECT_EQ(send({0x03, 0x10, 0, 0}), c.result);
        EXPECT_EQ(EventGeneratorVQ3::lastReplyOutcome(), c.outcome);
        EXPECT_EQ(linkObject.kitNotAnswering(), !c.answersAgain);
        device.setReplyEdit(nullptr);
    }
}

TEST_F(TransportTest, AModuleThatPutsAStatusInByteOneIsAnswered)
{
    // Byte 1 of a reply may carry a status: a write is answered when bytes 0 and 2 echo it, a
    // read when byte 1 is not 1.
    device.setReplyEdit([](const platform::HidReport&, platform::HidReport& r) { r[1] = 0x80; });
    const struct {
        const char* name;
        std::initializer_list<int> command;
    } cases[] = {
        {"a register write", {0x03, 0x31, 0x20, 0x00}},
        {"a register read", {0x03, 0x10, 0x00, 0x00}},
        {"a processing write", {0x04, 0x01, 0x12, 0x04}},
        {"a processing read", {0x04, 0x00, 0x12, 0x00}},
        {"a system read", {0xFE, 0x00, 0x10, 0x00}},
        {"a gain-table chunk write", {0x12, 0x01, 0x20, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.hid().clearWrites();
        clock.clear();
        EXPECT_EQ(send(c.command), 1);
        EXPECT_EQ(EventGeneratorVQ3::lastReplyOutcome(), EventGeneratorVQ3::ReplyOutcome::Answered);
        EXPECT_EQ(writes(), 1u);
        EXPECT_EQ(clock.count(449500us), 0);
    }
}

// A register-cache value counts as the device's only while the last command touching it was
// answered: a read or write that went unanswered leaves it unread.
TEST_F(TransportTest, AValueIsTheDevicesOnlyWhileTheLastCommandTouchingItWasAnswered)
{
    const auto exposureKnown = [] { return commands::registersKnown({2}); };
    const auto quantizerKnown = [] { return commands::registersKnown({5, 6, 7, 8}); };
    EXPECT_FALSE(exposureKnown());
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
    EXPECT_EQ(send({0x04, 0x00, 0x10, 0x00}), 1);
    EXPECT_TRUE(exposureKnown());
    EXPECT_TRUE(quantizerKnown());

    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x03 && c[1] == 0x10; });
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
    EXPECT_FALSE(exposureKnown());
    EXPECT_TRUE(quantizerKnown()) << "another command's values stay";
    device.setUnanswered(nullptr);

    // An answered write: its echo is what the device now holds.
    EXPECT_EQ(send({0x03, 0x11, 0x40, 0x01}), 1);
    EXPECT_TRUE(exposureKnown());
    EXPECT_EQ(commands::readBack().registerCache[2], 0x140);
    // An unanswered write: the device may hold either value.
    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x04 && c[1] == 0x01; });
    EXPECT_EQ(send({0x04, 0x01, 0x10, 0x00, 1, 2, 3, 4}), 0);
    EXPECT_FALSE(quantizerKnown());
    device.setUnanswered(nullptr);
}

TEST_F(TransportTest, AReplyIsTakenOnlyForTheCommandItAnswers)
{
    onlyTheCommandsWaitingMovesTheClock();
    using Edit = std::function<void(const platform::HidReport&, platform::HidReport&)>;
    const struct {
        const char* name;
        std::initializer_list<int> command;
        Edit edit;
    } cases[] = {
        {"another processing function's reply", {0x04, 0x00, 0x0C, 0x00},
         [](const platform::HidReport&, platform::HidReport& r) { r[2] = 0x01; }},
        {"another gain-table chunk's reply", {0x12, 0x00, 0x40, 0x00},
         [](const platform::HidReport&, platform::HidReport& r) { r[2] = 0x20; }},
        {"a gain-table chunk read whose byte 1 is not echoed", {0x12, 0x00, 0x40, 0x00},
         [](const platform::HidReport&, platform::HidReport& r) { r[1] = 0x80; }},
        {"a firmware version whose byte 3 is not 0", {0x04, 0x00, 0x00, 0x00},
         [](const platform::HidReport&, platform::HidReport& r) { r[3] = 0x07; }},
        {"another part of the 25-point read", {0xFE, 0x00, 0x25, 0x14},
         [](const platform::HidReport&, platform::HidReport& r) { r[3] = 0x0A; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.setReplyEdit(c.edit);
        EXPECT_EQ(send(c.command), 0);
        EXPECT_EQ(EventGeneratorVQ3::lastReplyOutcome(), EventGeneratorVQ3::ReplyOutcome::Garbage);
        device.setReplyEdit(nullptr);
        EXPECT_EQ(send(c.command), 1);
    }
}

TEST_F(TransportTest, AGainTableDumpWithLateRepliesComesBackWholeAndRight)
{
    onlyTheCommandsWaitingMovesTheClock();
    std::array<std::uint8_t, 32> chunk{};
    for (int k = 0; k < 256; ++k) {
        for (int i = 0; i < 32; ++i)
            chunk[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + (k * 7 + i) % 251);
        ASSERT_EQ(linkObject.GainTableOperationFeatures(1, 32 * k, chunk.data()), 1);
    }
    const std::vector<std::uint8_t> table = device.memory().gainTable();
    for (const auto delay : {40ms, 85ms}) {
        SCOPED_TRACE(delay.count());
        device.setReplyDelay(delay);
        int wrong = 0;
        for (int k = 0; k < 256; ++k) {
            const auto read = linkObject.ReadGainTableOperationFeatures(32 * k);
            EXPECT_TRUE(linkObject.lastCommandAccepted());
            for (int i = 0; i < 32; ++i)
                wrong += read[static_cast<std::size_t>(i)] != table[static_cast<std::size_t>(32 * k + i)];
        }
        EXPECT_EQ(wrong, 0);
        // A late reply costs one resend at most: the poll looks at every report that came in.
        device.hid().clearWrites();
        linkObject.ReadGainTableOperationFeatures(0);
        EXPECT_LE(writes(), 2u);
    }
}

TEST_F(TransportTest, ASeriesOfWritesWithLateRepliesReachesTheDeviceWhole)
{
    onlyTheCommandsWaitingMovesTheClock();
    for (const auto delay : {40ms, 85ms}) {
        SCOPED_TRACE(delay.count());
        device.setReplyDelay(delay);
        for (int reg = 1; reg <= 7; ++reg) {
            for (int value : {0x21, 0x42}) {
                EXPECT_EQ(send({0x03, reg << 4 | 1, value + reg, 0}), 1);
                EXPECT_EQ(device.memory().cameraRegister(reg).at(0), value + reg);
            }
        }
    }
}

TEST_F(TransportTest, ALateReplyIsPickedUpByTheNextAttempt)
{
    onlyTheCommandsWaitingMovesTheClock();
    device.setReplyDelay(5ms);   // after the 2 ms poll window
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
    EXPECT_EQ(writes(), 2u);
}

TEST_F(TransportTest, ALateNinePointReplyIsReadThoughTheReadIsNotSentAgain)
{
    onlyTheCommandsWaitingMovesTheClock();
    link::transport.calibrationReadRepeat = 0;   // the last command sent was another one
    device.setReplyDelay(5ms);         // after the 2 ms poll window
    EXPECT_EQ(send({0xFE, 0x00, 0x20, 0x09}), 1);
    EXPECT_EQ(writes(), 1u);   // the repeat is held back, the late reply still counts
}

TEST_F(TransportTest, TouchReportsBeforeTheReplyAreNotTakenAsReplies)
{
    device.setTouchReportsBeforeReply(20);
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(clock.count(449500us), 0);
}

TEST_F(TransportTest, TheFirstUsbErrorIsReportedOnceAndClosesTheCommandPath)
{
    device.hid().failWrites(platform::IoReturn::NoDevice);
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
    EXPECT_EQ(link::transport.linkInfoCode.load(), 302);
    EXPECT_EQ(link::transport.usbErrorCode.load(), 302);
    EXPECT_EQ(link::transport.linkFailed.load(), 1);
    EXPECT_EQ(link::transport.usbErrorLatch.load(), link::ErrorLatch::Reported);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, platform::LogLevel::Error);
    const std::string& text = lines[0].text;
    EXPECT_NE(text.find("Code : [ 0xe00002c0 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("System Error : [ 0x38 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("Sub Error : [ 0x0 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("Code Error : [ 0x2c0 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("VQ coding : [ 302 ]"), std::string::npos) << text;
    EXPECT_EQ(linkObject.ErrorMessage(), text + " ");

    // Later commands fail at once, without touching the device, and report nothing more.
    device.hid().failWrites(platform::IoReturn::Success, 0);
    device.hid().clearWrites();
    clock.clear();
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(clock.sleptByThisThread(), 0us);   // the link's own threads sleep meanwhile
    linkObject.usbError(307, 0xE00002C0u, 0x2C0);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(link::transport.linkInfoCode.load(), 302);
}

TEST_F(TransportTest, AFailedLinkAnswersAtOnceWithAnEmptyReply)
{
    link::transport.linkFailed = 1;
    delegate.replies.clear();
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
    EXPECT_EQ(writes(), 0u);
    ASSERT_EQ(delegate.replies.size(), 1u);
    EXPECT_EQ(delegate.replies[0], platform::HidReport{});
}

TEST_F(TransportTest, CommandsWithoutAReplyReturnAtOnce)
{
    EXPECT_EQ(send({0x05, 0x01, 0x02, 0x01}), 0);   // projector source select
    EXPECT_EQ(send({0x04, 0x00, 0x02, 0x00}), 0);   // ROI stream end
    EXPECT_EQ(writes(), 2u);
    EXPECT_EQ(clock.count(449500us), 0);
    EXPECT_EQ(clock.count(22450us), 1);
}

TEST_F(TransportTest, RoiTilesNeverWritePastTheSensorImage)
{
    link::device.sensorWidth = 100;
    link::device.sensorHeight = 64;
    link::tables().with([&](link::Tables& t) {
        t.roiImage.assign(100 * 64, 0);
        t.roiX = 80;   // the tile reaches 44 columns past the right edge
        t.roiY = 0;
        t.roiWidth = 64;
        t.roiHeight = 64;
    });
    EXPECT_EQ(send({0x04, 0x01, 0x02, 0x00, 80, 0, 0, 0}), 0);
    EXPECT_EQ(link::roi.roiTileCount.load(), 1);
    link::tables().with([&](link::Tables& t) {
        const auto& image = t.roiImage;
        ASSERT_EQ(image.size(), 100u * 64u);
        for (int row = 0; row < 64; ++row) {
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(image[static_cast<std::size_t>(row * 100 + x)], 0) << "row " << row << " x " << x;
            ASSERT_NE(image[static_cast<std::size_t>(row * 100 + 80)], 0) << "row " << row;
        }
    });
}

} // namespace
} // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(TransportTest, TheTwentyFivePointReadFillsItsBufferAndNeverWritesPastIt)
{
    calib::calibrationTables().with([&](calib::CalibrationTables& t) { t.calibrationPointCount = 25; });
    const auto buffer = linkObject.Read_calibrationPoints();
    ASSERT_EQ(buffer.size(), 768u);
    EXPECT_EQ(buffer[0], 0xFE);
    EXPECT_EQ(buffer[2], 0x25);   // the first part's reply bytes follow
    EXPECT_EQ(writes(), 3u);
    // A device that keeps sending first parts cannot push the read past its buffer.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(send({0xFE, 0x00, 0x25, 0x0A, 0, 0, 0, 0}), 1);
    EXPECT_EQ(linkObject.calibrationReadBuffer().size(), 768u);
}

} // namespace
} // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(TransportTest, AProjectorSwitchErrorIsReportedOnceAndLeavesTheTouchDeviceWorking)
{
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(link::transport.usbErrorLatch.exchange(link::ErrorLatch::Claimed), link::ErrorLatch::Free);   // the switch's caller claims the latch
        linkObject.usbError(312, 0xE00002C0u, 0x2C0);
    }
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("VQ coding : [ 312 ]"));
    EXPECT_EQ(link::transport.linkInfoCode.load(), 312);   // the monitor still sees it
    EXPECT_EQ(link::transport.linkFailed.load(), 0);
    EXPECT_EQ(link::transport.usbErrorCode.load(), 0);
    EXPECT_EQ(link::transport.usbErrorLatch.load(), link::ErrorLatch::Free);
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 1);

    // A failure of the touch device itself is still reported and closes its path.
    device.hid().failWrites(platform::IoReturn::IoError);
    EXPECT_EQ(send({0x03, 0x10, 0, 0}), 0);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(link::transport.usbErrorCode.load(), 302);
}

} // namespace
} // namespace tessivane::testing
