// The command transport against the simulated device, on virtual time.
#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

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
        EXPECT_FALSE(linkObject.askSilentKit());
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
        EXPECT_TRUE(linkObject.askSilentKit());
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
        {"the group byte only", [edit] { edit([](const platform::HidReport&, platform::HidReport& r) { r[1] ^= 0x20; }); },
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
