// The command transport: one command at a time on the caller's thread. A command is a
// 64-byte output report; the device answers with a 64-byte input report whose byte 0 echoes
// the command's group (0x40: refused). Touch reports arrive on the same interface and are
// skipped while a reply is awaited.
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <cmath>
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
// How the calling thread's last command ended.
thread_local EventGeneratorVQ3::ReplyOutcome lastOutcome = EventGeneratorVQ3::ReplyOutcome::NotSent;

// A reply the command accepts: the group echoed, byte 2 echoed for a write and byte 1 not 1
// for a read, and byte 1 the command's own. Only such a reply is an answer: a refusal or a
// reply that merely carries the group byte tells nothing of the device, and the command is
// asked again.
bool acceptedReply(const std::uint8_t* cmd, const platform::HidReport& reply)
{
    const bool write = (cmd[1] & 1) != 0;
    return reply[0] == cmd[0] && reply[1] == cmd[1] && (write ? reply[2] == cmd[2] : reply[1] != 1);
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
    lastOutcome = ReplyOutcome::NotSent;
    // After the first USB error the command path stays closed: the command fails at once; so
    // it does once the program ends.
    if (link::transport.usbErrorCode.load() != 0 || linkEnding())
        return 0;

    const int n = std::clamp(std::min(count, static_cast<int>(pairs.size())), 0,
                             static_cast<int>(platform::kHidReportSize));

    const bool gainTable = !pairs.empty() && pairs.front().value == 0x12;
    sleepTime(gainTable ? 0.035 : 0.5);

    // One command at a time: the flag is taken atomically, so two threads never share it.
    for (int waits = 0;; ++waits) {
        bool expected = false;
        if (link::transport.commandBusy.compare_exchange_strong(expected, true))
            break;
        if (waits == kBusyPolls)
            return 0;   // dropped
        sleepTime(0.01);
    }

    bool matched = false;
    if (link::device.autoFormMode.load() != 0) {
        platform::HidReport command{};
        for (int i = 0; i < n; ++i)
            if (pairs[static_cast<std::size_t>(i)].position == i)
                command[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(pairs[static_cast<std::size_t>(i)].value & 0xFF);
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
                link::transport.commandBusy = false;
                return 0;
            }
            if ((*reply)[0] == command[0]) {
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
    chackNcuStop();
    const signed char result = (matched && link::transport.maskValid.load() != 0) ? 1 : 0;
    if (link::device.linkLogLevel.load() == 1)
        platform::log::info("mode UpdataCommandCode " + std::to_string(result));
    return result;
}

std::optional<platform::HidReport> EventGeneratorVQ3::MCUcommand(const std::uint8_t* cmd)
{
    platform::HidReport reply{};
    if (link::device.autoFormMode.load() == 0)
        return reply;
    if (link::transport.linkFailed.load() == 0)
        rebuildReplyQueue();

    const std::uint8_t c0 = cmd[0], c1 = cmd[1], c2 = cmd[2];
    bool replied = false;   // some report other than a touch came back
    bool sent = false;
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

        const std::uint32_t e = doFlashCommandFromOutputBuffer();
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
                break;
            }
            continue;   // next attempt at once
        } else if (c0 == 0x04 && c1 == 0x00 && c2 == 0x02) {
            sleepTime(4.495);
            return std::nullopt;
        } else if (c0 == 0x05 && c2 == 0x02) {
            return std::nullopt;
        }

        if ((e == 0 || e == kRepeatHeldBack) && pollReplyInto(reply.data()))
            replied = true;
        sent = sent || e == 0;
        // The monitor's question waits one resend gap for a late reply, and is not resent.
        if (askingSilentKit && reply[0] != 0x40 && !acceptedReply(cmd, reply)) {
            sleepTime(89.9);
            if (pollReplyInto(reply.data()))
                replied = true;
        }
        if (reply[0] == 0x40) {
            lastOutcome = ReplyOutcome::Refused;
            return std::nullopt;   // refused
        }
        if (acceptedReply(cmd, reply)) {
            answered();
            lastOutcome = ReplyOutcome::Answered;
            break;
        }
        // No accepted reply: the device is asked again, up to the bound; a device known not to
        // answer, and the monitor's question, are asked once.
        if (attempt >= kMaxCommandAttempts || askingSilentKit || link::transport.kitSilent.load() != 0) {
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
    if (link::device.autoFormMode.load() != 0) {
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

bool EventGeneratorVQ3::askSilentKit()
{
    askingSilentKit = true;
    GetFWVersion();
    askingSilentKit = false;
    const ReplyOutcome outcome = lastOutcome;
    // The question's own miss asks for no further question: the device is now known silent.
    link::transport.commandMissed = 0;
    if (outcome == ReplyOutcome::Answered)
        return true;
    if (link::transport.kitSilent.exchange(1) == 0)
        platform::log::error(std::string(outcome == ReplyOutcome::Garbage
                                             ? "The device answers its commands with garbage replies"
                                         : outcome == ReplyOutcome::Refused ? "The device refuses its commands"
                                                                            : "The device does not answer its commands")
                             + ": it is not ready until it answers again.");
    return false;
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

void EventGeneratorVQ3::GetMcuTOMacHIDData(std::uint8_t* dest) { pollReplyInto(dest); }

bool EventGeneratorVQ3::pollReplyInto(std::uint8_t* dest)
{
    for (int poll = 0; poll < kReplyPolls; ++poll) {
        if (!replyQueue() || link::device.autoFormMode.load() == 0)
            return false;
        bool found = false;
        if (link::transport.usbErrorLatch.load() == link::ErrorLatch::Free) {
            platform::HidReport report;
            if (pollReply(report)) {
                std::copy(report.begin(), report.end(), dest);
                found = true;
            }
        }
        if (poll < kReplyPolls - 1)
            sleepTime(0.0899);
        if (found)
            return true;
    }
    return false;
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

std::uint32_t EventGeneratorVQ3::doFlashCommandFromOutputBuffer() { return sendOutputBuffer(false); }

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
