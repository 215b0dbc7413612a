// The command transport: one command at a time on the caller's thread. A command is a
// 64-byte output report; the device answers with a 64-byte input report whose byte 0 echoes
// the command's group (0x40: refused). Touch reports arrive on the same interface and are
// skipped while a reply is awaited.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/foundation/InterfaceThread.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace tessivane {

namespace {

constexpr int kBusyPolls = 350;           // x 50 us = 17.5 ms
// What sending answers for a nine-point read held back as a repeat: the read is on its way
// already, so its reply may still come.
constexpr std::uint32_t kRepeatHeldBack = 0x20;
constexpr int kReplyPolls = 6;            // 400 us apart: about 2 ms
constexpr int kRoiTileBytes = 4096;
constexpr int kRoiCalls = 5;
constexpr std::chrono::microseconds kRoiIdlePause{100};
constexpr std::chrono::microseconds kRoiIdleLimit{500000};   // a tile that stops coming

// Kinds of the device's touch and status reports; no command group uses them.
bool isTouchReport(std::uint8_t kind) { return kind == 0x32 || kind == 0x01 || kind == 0xFA; }

std::string hex(std::uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::string bytesText(const std::uint8_t* bytes, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ' ';
        if (bytes[i] < 0x10)
            text += '0';
        text += hex(bytes[i]);
    }
    return text;
}

// Set while the monitor's one question to the device is on its way.
thread_local bool askingSilentKit = false;
// Set while the link's start sends its last command again: the send is step 308 of the start
// and the nine-point read's repeat rule does not hold it back.
thread_local bool resendingAtStart = false;
thread_local std::uint32_t resendError = 0;
// The end of the monitor's question, which a command that came meanwhile waits for.
std::mutex probeMutex;
std::condition_variable probeDone;
// How the calling thread's last command ended.
thread_local EventGeneratorVQ3::ReplyOutcome lastOutcome = EventGeneratorVQ3::ReplyOutcome::NotSent;

// What the module may send as the reply to a command: the group echoed; for a write byte 2
// echoed, whatever byte 1 holds; for a read byte 1 not 1.
bool acceptedReply(const std::uint8_t* cmd, const platform::HidReport& reply)
{
    const bool write = (cmd[1] & 1) != 0;
    return reply[0] == cmd[0] && (write ? reply[2] == cmd[2] : reply[1] != 1);
}

// Beyond that rule, the bytes by which a reply names the command it answers, byte 1 aside
// (it may carry a status): the function of groups 04, 05 and FE in byte 2 (and the part of the
// 25-point read in byte 3), the offset of a gain-table chunk in bytes 2 and 3. A camera
// register read is named by its group alone.
bool namesCommand(const std::uint8_t* cmd, const platform::HidReport& reply)
{
    switch (cmd[0]) {
    case 0x04:
    case 0x05:
        return reply[2] == cmd[2];
    case 0xFE:
        return reply[2] == cmd[2] && (cmd[2] != 0x25 || reply[3] == cmd[3]);
    case 0x12:
        return reply[2] == cmd[2] && reply[3] == cmd[3];
    default:
        return true;
    }
}

// The bytes a reply echoes in full, byte 1 included: the group and byte 1 of every command,
// byte 2 of all but a camera register read, byte 3 of a gain-table chunk and a 25-point part.
bool echoesInFull(const std::uint8_t* cmd, const platform::HidReport& reply)
{
    if (reply[0] != cmd[0] || reply[1] != cmd[1])
        return false;
    const bool registerRead = cmd[0] == 0x03 && (cmd[1] & 1) == 0;
    if (!registerRead && reply[2] != cmd[2])
        return false;
    if (cmd[0] == 0x12 || (cmd[0] == 0xFE && cmd[2] == 0x25))
        return reply[3] == cmd[3];
    return true;
}

// The reply to this command, and one whose data it can use.
bool answersCommand(const std::uint8_t* cmd, const platform::HidReport& reply)
{
    platform::HidReport command{};
    std::copy(cmd, cmd + platform::kHidReportSize, command.begin());
    return acceptedReply(cmd, reply) && namesCommand(cmd, reply) && commands::replyUsable(command, reply);
}

// Commands sent before the running one, whose late replies may still come in.
constexpr std::size_t kEarlierCommands = 8;
std::mutex earlierMutex;
std::deque<platform::HidReport> earlierCommands;

void rememberSent(const std::uint8_t* cmd)
{
    platform::HidReport command{};
    std::copy(cmd, cmd + platform::kHidReportSize, command.begin());
    std::lock_guard lock(earlierMutex);
    const auto same = std::find_if(earlierCommands.begin(), earlierCommands.end(), [&](const platform::HidReport& c) {
        return std::equal(c.begin(), c.begin() + 4, command.begin());
    });
    if (same != earlierCommands.end())
        earlierCommands.erase(same);
    earlierCommands.push_back(command);
    if (earlierCommands.size() > kEarlierCommands)
        earlierCommands.pop_front();
}

// A late reply to an earlier command: it echoes that command in full, and not this one.
bool replyToEarlierCommand(const std::uint8_t* cmd, const platform::HidReport& reply)
{
    if (echoesInFull(cmd, reply))
        return false;
    std::lock_guard lock(earlierMutex);
    return std::any_of(earlierCommands.begin(), earlierCommands.end(),
                       [&](const platform::HidReport& c) { return echoesInFull(c.data(), reply); });
}

enum ReplyTrouble { kNoTrouble = 0, kGarbageReplies = 1, kNoReplies = 2 };

bool loggingTraffic() { return link::device.linkLogLevel.load() >= 1 && link::device.linkLogLevel.load() <= 3; }

} // namespace

std::shared_ptr<platform::HidDevice> EventGeneratorVQ3::device() const
{
    std::lock_guard lock(deviceMutex_);
    return pphidDeviceInterface_;
}

std::shared_ptr<platform::HidReportQueue> EventGeneratorVQ3::replyQueue() const
{
    std::lock_guard lock(deviceMutex_);
    return Ncucommand_;
}

void EventGeneratorVQ3::rebuildReplyQueue()
{
    std::lock_guard lock(deviceMutex_);
    if (Ncucommand_)
        Ncucommand_->stop();
    // Registered with the reader before the command is written, so its reply cannot be missed.
    Ncucommand_ = pphidDeviceInterface_ ? pphidDeviceInterface_->createQueue(100) : nullptr;
}

void EventGeneratorVQ3::disposeReplyQueue()
{
    std::lock_guard lock(deviceMutex_);
    if (Ncucommand_)
        Ncucommand_->stop();
    Ncucommand_.reset();
}

signed char EventGeneratorVQ3::command_dataBytes(const std::uint8_t* bytes, int count)
{
    const int n = std::min(count & 0xFF, static_cast<int>(platform::kHidReportSize));
    std::vector<CommandPair> pairs;
    pairs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        pairs.push_back({i, bytes[i]});
    return UpdataCommandCode(pairs, n);
}

signed char EventGeneratorVQ3::UpdataCommandCode(const std::vector<CommandPair>& pairs, int count)
{
    const int n = std::clamp(std::min(count, static_cast<int>(pairs.size())), 0,
                             static_cast<int>(platform::kHidReportSize));
    platform::HidReport command{};
    for (int i = 0; i < n; ++i)
        if (pairs[static_cast<std::size_t>(i)].position == i)
            command[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(pairs[static_cast<std::size_t>(i)].value & 0xFF);
    return runCommand(command);
}

signed char EventGeneratorVQ3::runCommand(const platform::HidReport& command)
{
    lastOutcome = ReplyOutcome::NotSent;
    // Commands wait for the device: never on the interface thread.
    platform::refuseInterfaceThread("A device command", bytesText(command.data(), 8));
    // After the first USB error the command path stays closed: the command fails at once; so
    // it does once the program ends.
    if (link::transport.usbErrorCode.load() != 0 || commandsClosedByEnd())
        return 0;

    const bool gainTable = command[0] == 0x12;
    sleepTime(gainTable ? 0.035 : 0.5);

    // One command at a time: the flag is taken atomically, so two threads never share it.
    // The monitor's question takes only a free transport and never holds a command up for
    // longer than its own wait: a command that finds the question in flight waits for it.
    if (askingSilentKit) {
        bool expected = false;
        if (!link::transport.commandBusy.compare_exchange_strong(expected, true))
            return 0;   // not asked: no verdict
        link::transport.probeHolding = true;
    } else {
        for (int waits = 0;; ++waits) {
            bool expected = false;
            if (link::transport.commandBusy.compare_exchange_strong(expected, true))
                break;
            if (link::transport.probeHolding.load() && !linkEnding()) {
                std::unique_lock lock(probeMutex);
                probeDone.wait_for(lock, std::chrono::milliseconds(1),
                                   [] { return !link::transport.probeHolding.load(); });
                continue;
            }
            if (waits >= kBusyPolls) {
                platform::log::warning("The device command " + bytesText(command.data(), 4)
                                       + " was not sent: another command held the device.");
                return 0;   // dropped
            }
            sleepTime(0.01);
        }
    }
    struct Release {
        ~Release()
        {
            if (!askingSilentKit)
                return;
            {
                std::lock_guard lock(probeMutex);
                link::transport.probeHolding = false;
            }
            probeDone.notify_all();
        }
    } releaseProbe;

    bool matched = false;
    if (link::device.autoFormMode.load() != 0) {
        if (command[0] == 0) {
            link::transport.commandBusy = false;
            return 0;
        }
        for (;;) {
            std::optional<platform::HidReport> reply;
            if (link::transport.usbErrorCode.load() != 0)
                reply = platform::HidReport{};
            else
                reply = MCUcommand(command.data());
            if (!reply || link::device.autoFormMode.load() == 0) {
                sleepTime(0.1);
                disposeReplyQueue();
                forgetResend();
                if (lastOutcome != ReplyOutcome::NotSent && lastOutcome != ReplyOutcome::Answered)
                    commands::forgetEntriesOf(command);
                link::transport.commandBusy = false;
                return 0;
            }
            if ((*reply)[0] == command[0] && lastOutcome == ReplyOutcome::Answered) {
                matched = true;
                break;
            }
            // A link that failed (or a USB error reported meanwhile) gives only empty
            // replies: the command ends instead of trying for ever.
            if (link::transport.linkFailed.load() != 0 || link::transport.usbErrorCode.load() != 0)
                break;
            if (link::device.autoFormMode.load() == 0)
                break;
        }
    }

    disposeReplyQueue();
    // What the link's next start sends again: the last command the device took, never one it
    // did not (a write given up is not sent behind the caller's back).
    if (matched) {
        std::lock_guard lock(outputMutex_);
        resendCommand_ = command;
    } else {
        forgetResend();
        // What the command touches may now be other than the cache says: the device's own
        // values are to be read again before anything is written on their strength.
        if (lastOutcome != ReplyOutcome::NotSent && lastOutcome != ReplyOutcome::Answered)
            commands::forgetEntriesOf(command);
    }
    chackNcuStop();
    const signed char result = (matched && link::transport.maskValid.load() != 0) ? 1 : 0;
    if (link::device.linkLogLevel.load() == 1)
        platform::log::info("mode UpdataCommandCode " + std::to_string(result));
    return result;
}

void EventGeneratorVQ3::forgetResend()
{
    std::lock_guard lock(outputMutex_);
    resendCommand_.reset();
}

std::uint32_t EventGeneratorVQ3::resendLastCommand()
{
    std::optional<platform::HidReport> last;
    {
        std::lock_guard lock(outputMutex_);
        last = resendCommand_;
    }
    if (!last)
        return 0;
    resendingAtStart = true;
    resendError = 0;
    runCommand(*last);
    resendingAtStart = false;
    return resendError;
}

std::optional<platform::HidReport> EventGeneratorVQ3::MCUcommand(const std::uint8_t* cmd)
{
    platform::HidReport reply{};
    if (link::device.autoFormMode.load() == 0)
        return reply;
    if (link::transport.linkFailed.load() == 0) {
        rebuildReplyQueue();
        // Whatever came in before this command is no reply to it.
        drainReplyQueue();
    }

    const std::uint8_t c0 = cmd[0], c1 = cmd[1], c2 = cmd[2];
    bool replied = false;   // some report other than a touch came back
    bool sent = false;
    bool accepted = false;
    for (int attempt = 1;; ++attempt) {
        {
            std::lock_guard lock(outputMutex_);
            std::copy(cmd, cmd + platform::kHidReportSize, outputReportBuffer_.begin());
            outputReportBufferSet_ = true;
        }
        if (loggingTraffic())
            Logmessage("command " + bytesText(cmd, 8) + " attempt " + std::to_string(attempt));
        if (link::transport.linkFailed.load() != 0)
            break;   // nothing is sent; the reply stays empty

        const std::uint32_t e = sendOutputBuffer(resendingAtStart);
        if (e == 0)
            rememberSent(cmd);
        if (resendingAtStart && e != 0 && e != kRepeatHeldBack) {
            // The start's resend is sent once; a failure of the device itself ends the start.
            resendError = e;
            return std::nullopt;
        }
        if (attempt >= 3 && e != 0 && e != kRepeatHeldBack) {
            if (platform::isSystemClassError(e) && claimUsbErrorLatch())
                usbError(kSendFailed, e, e & 0x3FFF);
            return std::nullopt;
        }

        if (c0 == 0xFE && c2 == 0x30) {
            sleepTime(4.495);   // the device saves its settings
        } else if (c0 == 0x04 && c1 == 0x01 && c2 == 0x02) {
            link::roi.roiColumn = 0;
            platform::HidReport scratch{};
            int calls = 0;
            int got = 1;
            while (calls < kRoiCalls && got != 0) {
                got = ROITable(scratch.data());
                ++calls;
            }
            if ((got == 0 && calls < kRoiCalls) || attempt >= 2) {
                link::roi.roiTileCount += 1;
                link::roi.roiByteCount = 0;
                return std::nullopt;
            }
            reply = scratch;
            if (reply[0] == c0) {
                answered();
                lastOutcome = ReplyOutcome::Answered;
                accepted = true;
                break;
            }
            continue;   // next attempt at once
        } else if (c0 == 0x04 && c1 == 0x00 && c2 == 0x02) {
            sleepTime(4.495);
            return std::nullopt;
        } else if (c0 == 0x05 && c2 == 0x02) {
            return std::nullopt;
        }

        Heard heard = Heard::Nothing;
        if (e == 0 || e == kRepeatHeldBack)
            heard = awaitReply(cmd, reply);
        sent = sent || e == 0;
        // The monitor's question waits one resend gap for a late reply, and is not resent.
        if (askingSilentKit && (heard == Heard::Nothing || heard == Heard::Other)) {
            replied = replied || heard == Heard::Other;
            sleepTime(89.9);
            heard = awaitReply(cmd, reply);
        }
        replied = replied || heard == Heard::Other;
        if (heard == Heard::Refusal) {
            lastOutcome = ReplyOutcome::Refused;
            return std::nullopt;   // refused
        }
        if (heard == Heard::Answer) {
            answered();
            lastOutcome = ReplyOutcome::Answered;
            accepted = true;
            break;
        }
        // No accepted reply: the device is asked again, up to the bound; a device known not to
        // answer, the monitor's question and the start's resend are asked once.
        if (attempt >= kMaxCommandAttempts || askingSilentKit || resendingAtStart
            || link::transport.kitSilent.load() != 0) {
            if (replied)
                notAnswered(ReplyOutcome::Garbage, cmd);
            else if (sent)
                notAnswered(ReplyOutcome::Silent, cmd);
            // (a read held back as a repeat asked the device nothing)
            return std::nullopt;
        }
        sleepTime(89.9);
    }

    if (auto delegate = deviceDelegate())
        delegate->Command_outValue(reply.data());
    // Only a reply the command accepted is read: an empty one (a failed link) fills nothing.
    if (accepted && link::device.autoFormMode.load() != 0) {
        platform::HidReport command{};
        std::copy(cmd, cmd + platform::kHidReportSize, command.begin());
        parseReply(command, reply);
    }
    if (loggingTraffic())
        Logmessage("reply " + bytesText(reply.data(), 16));
    return reply;
}

void EventGeneratorVQ3::notAnswered(ReplyOutcome outcome, const std::uint8_t* cmd)
{
    lastOutcome = outcome;
    link::transport.commandMissed = 1;
    const int trouble = outcome == ReplyOutcome::Garbage ? kGarbageReplies : kNoReplies;
    if (link::transport.replyTroubleLogged.exchange(trouble) == trouble)
        return;   // said already
    if (trouble == kGarbageReplies)
        platform::log::error("The device gives garbage replies: none of its replies to command " + bytesText(cmd, 3)
                             + " belongs to it.");
    else
        platform::log::error("The device did not answer command " + bytesText(cmd, 3) + ".");
}

void EventGeneratorVQ3::answered()
{
    link::transport.replyTroubleLogged = kNoTrouble;
    if (link::transport.kitSilent.exchange(0) != 0)
        platform::log::info("The device answers its commands again.");
}

bool EventGeneratorVQ3::lastCommandAccepted() const { return lastOutcome == ReplyOutcome::Answered; }

bool EventGeneratorVQ3::kitNotAnswering() const { return link::transport.kitSilent.load() != 0; }

bool EventGeneratorVQ3::takeCommandMissed() { return link::transport.commandMissed.exchange(0) != 0; }

EventGeneratorVQ3::ReplyOutcome EventGeneratorVQ3::lastReplyOutcome() { return lastOutcome; }

EventGeneratorVQ3::ProbeAnswer EventGeneratorVQ3::askSilentKit()
{
    askingSilentKit = true;
    GetFWVersion();
    askingSilentKit = false;
    const ReplyOutcome outcome = lastOutcome;
    if (outcome == ReplyOutcome::NotSent) {
        // The question was not asked (the transport was busy, or there is nothing to ask):
        // no verdict; it stays owed for the next pass.
        link::transport.commandMissed = 1;
        return ProbeAnswer::NotAsked;
    }
    // The question's own miss asks for no further question: the device is now known silent.
    link::transport.commandMissed = 0;
    if (outcome == ReplyOutcome::Answered)
        return ProbeAnswer::Answers;
    if (link::transport.kitSilent.exchange(1) == 0)
        platform::log::error(std::string(outcome == ReplyOutcome::Garbage
                                             ? "The device answers its commands with garbage replies"
                                         : outcome == ReplyOutcome::Refused ? "The device refuses its commands"
                                                                            : "The device does not answer its commands")
                             + ": it is not ready until it answers again.");
    return ProbeAnswer::NotAnswering;
}

bool EventGeneratorVQ3::pollReply(platform::HidReport& out)
{
    auto queue = replyQueue();
    if (!queue)
        return false;
    platform::HidReport report;
    while (queue->tryNext(report)) {
        if (isTouchReport(report[0]))
            continue;   // a touch that came in meanwhile is no reply
        out = report;
        return true;
    }
    return false;
}

void EventGeneratorVQ3::GetMcuTOMacHIDData(std::uint8_t* dest)
{
    platform::HidReport command = outputReportBuffer();
    platform::HidReport reply{};
    std::copy(dest, dest + platform::kHidReportSize, reply.begin());
    if (awaitReply(command.data(), reply) != Heard::Nothing)
        std::copy(reply.begin(), reply.end(), dest);
}

void EventGeneratorVQ3::drainReplyQueue()
{
    auto queue = replyQueue();
    platform::HidReport report;
    while (queue && queue->tryNext(report)) {
    }
}

EventGeneratorVQ3::Heard EventGeneratorVQ3::awaitReply(const std::uint8_t* cmd, platform::HidReport& out)
{
    // Every report that came in is looked at, not one per poll: touches and late replies to
    // earlier commands are passed over, and the reply to this command (or a refusal) ends the
    // polling.
    Heard heard = Heard::Nothing;
    for (int poll = 0; poll < kReplyPolls; ++poll) {
        if (!replyQueue() || link::device.autoFormMode.load() == 0)
            return heard;
        Heard found = Heard::Nothing;
        if (link::transport.usbErrorLatch.load() == link::ErrorLatch::Free) {
            platform::HidReport report;
            while (found != Heard::Answer && found != Heard::Refusal && pollReply(report)) {
                if (report[0] == 0x40) {
                    out = report;
                    found = Heard::Refusal;
                } else if (replyToEarlierCommand(cmd, report)) {
                    continue;   // late, and not this command's
                } else if (answersCommand(cmd, report)) {
                    out = report;
                    found = Heard::Answer;
                } else {
                    out = report;
                    heard = Heard::Other;
                }
            }
        }
        if (poll < kReplyPolls - 1)
            sleepTime(0.0899);
        if (found != Heard::Nothing)
            return found;
    }
    return heard;
}

int EventGeneratorVQ3::ROITable(std::uint8_t* scratch)
{
    int result = 1;
    std::chrono::microseconds idle{0};
    for (;;) {
        auto queue = replyQueue();
        if (!queue || link::device.autoFormMode.load() == 0)
            return result;
        platform::HidReport report;
        if (!queue->tryNext(report)) {
            result = 1;
            if (idle >= kRoiIdleLimit)
                return result;
            platform::sleepFor(kRoiIdlePause);
            idle += kRoiIdlePause;
            continue;
        }
        idle = std::chrono::microseconds{0};
        std::copy(report.begin(), report.end(), scratch);
        link::tables().with([&](link::Tables& t) {
            const long width = link::device.sensorWidth.load();
            const long height = link::device.sensorHeight.load();
            const std::size_t pixels = width > 0 && height > 0 ? static_cast<std::size_t>(width * height) : 0;
            if (t.roiImage.size() != pixels)
                t.roiImage.assign(pixels, 0);
            if (t.roiWidth > 4) {
                const long x0 = static_cast<long>(std::trunc(t.roiX));
                const long y0 = static_cast<long>(std::trunc(width * t.roiY));
                for (std::size_t b = 4; b < platform::kHidReportSize; ++b) {
                    const long column = link::roi.roiColumn.load();
                    const long row = link::roi.roiRow.load();
                    const long index = x0 + y0 + width * row + column;
                    // Tiles may reach past the sensor's edge: such bytes are counted, not stored.
                    if (x0 + column >= 0 && x0 + column < width && index >= 0
                        && static_cast<std::size_t>(index) < pixels)
                        t.roiImage[static_cast<std::size_t>(index)] = report[b];
                    link::roi.roiByteCount += 1;
                    link::roi.roiColumn += 1;
                    if (link::roi.roiColumn.load() >= t.roiWidth) {
                        link::roi.roiRow += 1;
                        link::roi.roiColumn = 0;
                        if (link::roi.roiRow.load() >= t.roiHeight)
                            link::roi.roiRow = 0;
                    }
                    if (link::roi.roiByteCount.load() >= kRoiTileBytes)
                        break;
                }
            }
        });
        if (link::roi.roiByteCount.load() >= kRoiTileBytes)
            return 0;
        result = 0;
    }
}

std::uint32_t EventGeneratorVQ3::doFlashCommandFromOutputBuffer() { return sendOutputBuffer(resendingAtStart); }

std::uint32_t EventGeneratorVQ3::sendOutputBuffer(bool bypassRepeatFilter)
{
    auto dev = device();
    platform::HidReport report;
    {
        std::lock_guard lock(outputMutex_);
        if (!dev || !outputReportBufferSet_)
            return 0;
        report = outputReportBuffer_;
    }
    const bool ninePointRead = report[0] == 0xFE && report[1] == 0x00 && report[2] == 0x20 && report[3] == 0x09;
    if (ninePointRead && !bypassRepeatFilter) {
        // The nine-point calibration read is never sent twice in a row.
        if (link::transport.calibrationReadRepeat.fetch_add(1) >= 1)
            return kRepeatHeldBack;
    } else {
        link::transport.calibrationReadRepeat = 0;
    }
    return platform::code(dev->write(report.data()));
}

platform::HidReport EventGeneratorVQ3::outputReportBuffer() const
{
    std::lock_guard lock(outputMutex_);
    return outputReportBuffer_;
}

int EventGeneratorVQ3::chackNcuStop()
{
    link::transport.commandBusy = false;
    return 0;
}

bool EventGeneratorVQ3::claimUsbErrorLatch()
{
    link::ErrorLatch expected = link::ErrorLatch::Free;
    return link::transport.usbErrorLatch.compare_exchange_strong(expected, link::ErrorLatch::Claimed);
}

void EventGeneratorVQ3::reportStepFailure(int code, std::uint32_t io)
{
    if (platform::isSystemClassError(io) && claimUsbErrorLatch())
        usbError(code, io, io & 0x3FFF);
}

void EventGeneratorVQ3::usbError(int code, std::uint32_t io, std::uint32_t /*lowBits*/)
{
    const bool projectorSwitch = code >= kSwitchFirst && code <= kSwitchLast;
    if (projectorSwitch) {
        // The switch's caller claimed the touch device's latch: give it back.
        link::ErrorLatch claimed = link::ErrorLatch::Claimed;
        link::transport.usbErrorLatch.compare_exchange_strong(claimed, link::ErrorLatch::Free);
        if (link::transport.switchErrorLatch.exchange(link::ErrorLatch::Reported) == link::ErrorLatch::Reported)
            return;
    } else if (link::transport.usbErrorLatch.exchange(link::ErrorLatch::Reported) == link::ErrorLatch::Reported) {
        return;   // reported once per run
    }
    const std::string message = "USB error : " + platform::ioReturnText(io) + "\nCode : [ 0x" + hex(io)
                                + " ] \nSystem Error : [ 0x" + hex(platform::systemField(io))
                                + " ]\nSub Error : [ 0x" + hex(platform::subsystemField(io))
                                + " ] \nCode Error : [ 0x" + hex(platform::codeField(io))
                                + " ]  \nVQ coding : [ " + std::to_string(code) + " ]";
    link::setLinkErrorMessage(message);
    platform::log::error(message);
    link::transport.linkInfoCode = code;
    if (projectorSwitch)
        return;
    link::transport.usbErrorCode = code;
    link::transport.linkFailed = 1;
}

std::string EventGeneratorVQ3::ErrorMessage() const { return link::linkErrorMessage() + " "; }

} // namespace tessivane
