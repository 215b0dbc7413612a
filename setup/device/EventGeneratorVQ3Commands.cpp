// The commands the link's start and the calibration save send, and the parsing of their
// replies: the calibration-point read and write and the mask command.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include <algorithm>

namespace tessivane {

namespace {
// The buffer's size also tells calibrationPointsFromFlash_ which layout it holds. Nine points take
// 4 + 9 x 6 = 58 bytes and fit in one 64-byte report; 25 points take 4 + 25 x 6 = 154 bytes,
// spread over three replies.
constexpr std::size_t kNinePointBuffer = 64;
constexpr std::size_t kTwentyFivePointBuffer = 768;
// Position k of the nine read-back points holds device slot readBackOrder[k]: the 3 x 3 grid
// row by row from the top left.
constexpr std::array<int, 9> kReadBackOrder{0, 5, 1, 4, 6, 8, 2, 7, 3};

int calibrationCount()
{
    return calib::calibrationTables().with([](const calib::CalibrationTables& t) { return t.calibrationPointCount; });
}
} // namespace

// Sends the read commands and returns a copy of the buffer that parseReply fills from the replies.
// The buffer is zeroed first, so bytes that no reply fills read as 0.
std::vector<std::uint8_t> EventGeneratorVQ3::Read_calibrationPoints()
{
    if (calibrationCount() == 25) {
        {
            // parseReply takes this same lock to store a reply, so it is released before a command
            // goes out. The index goes back to 0 with the zeroing, so the first part lands at the
            // start.
            std::lock_guard lock(readBackMutex_);
            calibrationReadBuffer_.assign(kTwentyFivePointBuffer, 0);
            calibrationReadIndex_ = 0;
        }
        // The order matters: parseReply appends each part where the one before ended. The first
        // fills bytes 0 to 63, the second 64 to 123 and the third 124 to 183.
        const std::uint8_t parts[3] = {0x0A, 0x14, 0x19};
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t command[8] = {0xFE, 0x00, 0x25, parts[i], 0, 0, 0, 0};
            command_dataBytes(command, 8);
            // Waits at least once, then for as long as a command is still busy. Nothing follows
            // the last part, so it needs no wait.
            if (i < 2) {
                do
                    sleepTime(0.8999);
                while (link::transport.commandBusy.load());
            }
        }
    } else {
        {
            std::lock_guard lock(readBackMutex_);
            calibrationReadBuffer_.assign(kNinePointBuffer, 0);
        }
        const std::uint8_t command[8] = {0xFE, 0x00, 0x20, 0x09, 0, 0, 0, 0};
        command_dataBytes(command, 8);
    }
    return calibrationReadBuffer();
}

std::vector<std::uint8_t> EventGeneratorVQ3::calibrationReadBuffer() const
{
    std::lock_guard lock(readBackMutex_);
    return calibrationReadBuffer_;
}

// Gives the link up to 50 rounds to have a device, then reads in either case. The points come back
// in grid order for nine and in the device's own order for 25.
std::vector<link::DevicePoint> EventGeneratorVQ3::calibrationPointsFromFlash_()
{
    for (int wait = 0; wait < 50; ++wait) {
        sleepTime(10);
        if (HidStart() != 0)
            break;
    }
    const std::vector<std::uint8_t> buffer = Read_calibrationPoints();
    // Decoded by the buffer's own size: the count may change while the read runs.
    const int n = buffer.size() >= kTwentyFivePointBuffer ? 25 : 9;
    std::vector<link::DevicePoint> flash(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Each point takes six bytes after the four header bytes, and only the first four are
        // decoded: x, then y, low byte first. Point 2 starts at byte 16; bytes 0x34 0x12 there
        // give x = 52 + 256 x 18 = 4660.
        const std::size_t at = 4 + 6 * static_cast<std::size_t>(k);
        if (at + 3 >= buffer.size())
            break;
        flash[static_cast<std::size_t>(k)] = {double(buffer[at] + 256 * buffer[at + 1]),
                                              double(buffer[at + 2] + 256 * buffer[at + 3])};
    }
    // For nine points, position 1 (top middle) takes device slot 5 and position 8 (bottom right)
    // takes slot 3.
    std::vector<link::DevicePoint> result(flash.size());
    for (std::size_t k = 0; k < flash.size(); ++k)
        result[k] = (n == 9) ? flash[static_cast<std::size_t>(kReadBackOrder[k])] : flash[k];
    // Once a link error is recorded the service is dropped, and HidStart answers 0 from then on.
    if (link::transport.linkInfoCode.load() != 0) {
        std::lock_guard lock(deviceMutex_);
        hidDevice_.reset();
    }
    return result;
}

std::vector<link::DevicePoint> EventGeneratorVQ3::calibrationPointsFromFlash() const
{
    std::lock_guard lock(readBackMutex_);
    return calibrationPoints_;
}

// The command is built under the tables' lock but sent after it is released, because parseReply
// takes that lock again when a 0x20 reply comes back.
signed char EventGeneratorVQ3::WriteCalibrationPoints(int n)
{
    std::uint8_t command[64] = {0xFE, 0x01, 0x20, static_cast<std::uint8_t>(n & 0xFF)};
    const bool nineTargets = calib::calibrationTables().with([&](const calib::CalibrationTables& t) {
        if (t.calibrationPointCount != 9)
            return false;
        // Sixty values fill bytes 4 to 63 exactly, six to a row: v = 13 is row 2, column 1 and
        // goes to byte 17. Only the low byte of each value is sent.
        for (int v = 0; v < 60; ++v)
            command[4 + v] = static_cast<std::uint8_t>(
                t.calibrationRecord[static_cast<std::size_t>(v / 6)][static_cast<std::size_t>(v % 6)] & 0xFF);
        return true;
    });
    if (!nineTargets)
        return 0;   // a 25-target record stays on the host
    return command_dataBytes(command, 64);
}

// A read (rw other than 1) sends just the four header bytes; a write sends a full report with the
// table behind the header.
signed char EventGeneratorVQ3::ImageMask(int rw, int a, int type, const std::uint8_t* data64)
{
    link::transport.maskValid = 1;
    if (rw == 1) {
        // The device's reply to a write leaves the table as written.
        commands::readBackValues().with([](commands::ReadBack& rb) { rb.maskJustWritten = true; });
    }
    std::uint8_t command[64] = {0x04, static_cast<std::uint8_t>(rw & 0xFF), 0x04,
                                static_cast<std::uint8_t>(a & 0xFF)};
    if (rw != 1)
        return command_dataBytes(command, 4);
    // Type 0 sends the host's mask table. Type 2 sends the caller's bytes 4 to 63 and ignores its
    // first four, as the header is already set. With another type, or type 2 without data, the
    // payload stays zero.
    if (type == 0) {
        link::tables().with([&](const link::Tables& t) { std::copy(t.maskTable.begin(), t.maskTable.end(), command + 4); });
    } else if (type == 2 && data64) {
        std::copy(data64 + 4, data64 + 64, command + 4);
    }
    const signed char result = command_dataBytes(command, 64);
    // An accepted reply has cleared the flag already; a write that got none must not leave it
    // for the next read, which would then check the written table.
    commands::readBackValues().with([](commands::ReadBack& rb) { rb.maskJustWritten = false; });
    return result;
}

// The caller's flag limits the read to one accepted reply: it is set only after the device has
// answered, so a failed read leaves it at 0.
bool EventGeneratorVQ3::maskTableReadFromDevice(std::atomic<int>& readThisConnection)
{
    if (readThisConnection.load() != 0)
        return true;
    ImageMask(0, 1, 0, nullptr);
    if (!lastCommandAccepted())
        return false;   // read again next time
    readThisConnection = 1;
    return true;
}

// Each reply first goes through the general parsing; only group 0xFE replies that echo the
// command's byte 2 go on to the calibration buffer. A 0x20 reply replaces the buffer whole, while
// 0x25 replies build it up in parts.
void EventGeneratorVQ3::parseReply(const platform::HidReport& command, const platform::HidReport& reply)
{
    commands::parseCommandReply(command, reply);
    if (command[0] != 0xFE || reply[0] != 0xFE || reply[2] != command[2])
        return;
    if (reply[2] == 0x20) {
        {
            std::lock_guard lock(readBackMutex_);
            // This also shrinks a buffer left at 768 bytes by a 25-point read, so that its size
            // says nine points again.
            calibrationReadBuffer_.assign(kNinePointBuffer, 0);
            calibrationReadBuffer_[0] = 0xFE;
            std::copy(reply.begin() + 1, reply.end(), calibrationReadBuffer_.begin() + 1);
        }
        calib::calibrationTables().with([&](calib::CalibrationTables& t) {
            for (int v = 0; v < 60; ++v)
                t.calibrationRecord[static_cast<std::size_t>(v / 6)][static_cast<std::size_t>(v % 6)] =
                    reply[4 + static_cast<std::size_t>(v)];
        });
    } else if (reply[2] == 0x25) {
        std::lock_guard lock(readBackMutex_);
        // Growing keeps the bytes already there, so parts appended earlier survive.
        if (calibrationReadBuffer_.size() < kTwentyFivePointBuffer)
            calibrationReadBuffer_.resize(kTwentyFivePointBuffer, 0);
        // Bytes past the end are dropped, though the index still moves on.
        auto append = [this](std::uint8_t byte) {
            if (calibrationReadIndex_ >= 0 && static_cast<std::size_t>(calibrationReadIndex_) < calibrationReadBuffer_.size())
                calibrationReadBuffer_[static_cast<std::size_t>(calibrationReadIndex_)] = byte;
            ++calibrationReadIndex_;
        };
        // The first part keeps its four header bytes, which is why the points start at byte 4.
        // Later parts lose theirs, so the point data runs on without a gap.
        if (reply[3] == 0x0A) {
            append(0xFE);
            for (std::size_t i = 1; i < reply.size(); ++i)
                append(reply[i]);
        } else if (reply[3] == 0x14 || reply[3] == 0x19) {
            for (std::size_t i = 4; i < reply.size(); ++i)
                append(reply[i]);
            // The last part ends the series, so the next one starts again at byte 0.
            if (reply[3] == 0x19)
                calibrationReadIndex_ = 0;
        }
    }
}

} // namespace tessivane
