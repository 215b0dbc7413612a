#pragma once
// A simulated touch device that answers the command protocol, on top of SimulatedUsb.
//
// Every command is answered with a copy of itself (group echoed, r1 never 1 for a read, r2
// echoed for a write), except:
//   04 00 00 00  firmware read: r9 = the FPGA main version
//   FE 00 20 09  nine-point read: FE 00 20 09 + the 60 record bytes
//   FE 01 20 09  nine-point write (89: the automatic one): its 60 bytes become the record
//   04 00 04 xx  mask read: r2 = 4, r4..r63 the mask table (at first eight points in their
//                quadrants)
//   reads of what the program wrote (registers, settings, mask, gain table): SimulatedVQ3Memory
//   04 00 02 / 05 ?? 02  no reply
//   04 01 02     ROI tile: 69 reports whose bytes 4..63 carry the tile bytes
// Faults: refusal, wrong r1/r2 echo, late replies, silence, garbage replies, touch reports
// before the reply, and holding a reply until the test releases it.
//
// Threads of the program under test (the monitor, the link's) may still write while the device
// goes: its end lets a held reply go, waits for the command it is answering, and takes its
// script off the interface, so that later writes are recorded by the bus and answered by
// nobody.
#include "platform/testing/SimulatedUsb.h"
#include "tests/setup/device/SimulatedVQ3Memory.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tessivane::testing {

class SimulatedVQ3Device {
public:
    static constexpr std::uint16_t kVendor = 0x1C4D;

    // Plugs the device (interfaces 0 and 1, or the ones given) and installs the script.
    SimulatedVQ3Device(platform::testing::SimulatedUsb& usb, std::uint16_t productId);
    SimulatedVQ3Device(platform::testing::SimulatedUsb& usb, const platform::testing::SimulatedDeviceSpec& spec);
    ~SimulatedVQ3Device();

    platform::testing::SimulatedUsb::DeviceId id() const { return id_; }
    platform::testing::SimulatedHidInterface& hid();
    void unplug();
    void replug();

    // ---- behaviour ----
    void setFpgaMain(int version);
    void setRecordBytes(const std::array<std::uint8_t, 60>& bytes);
    std::array<std::uint8_t, 60> recordBytes() const;
    void setSensorSize(int width, int height);
    // What the device keeps (a copy), and the mask table it starts with.
    SimulatedVQ3Memory memory() const;
    void setMaskCells(const SimulatedVQ3Memory::MaskCells& cells);
    void refuseNext(int count = 1);           // answer 0x40
    void answerReadWithR1Next(int count = 1); // a read's reply carries r1 = 1
    void wrongR2Next(int count = 1);          // a write's reply carries another r2
    void setReplyDelay(std::chrono::microseconds delay);
    // Every reply is garbage that no command accepts: random bytes, and the command's group
    // byte followed by random bytes (a read's byte 1 then 1, a write's byte 2 not its own), in
    // turn; every seventh reply a refusal (0x40).
    void setGarbageReplies(bool on);
    void setSilent(bool silent);   // nothing answers (the writes are still recorded)
    // The commands for which `which` holds get no reply (null: every command is answered);
    // called on the writer's thread.
    void setUnanswered(std::function<bool(const platform::HidReport&)> which);
    void setTouchReportsBeforeReply(int count);   // 0x32 reports ahead of every reply
    // The next command's script waits until release() (on the writer's thread).
    void holdNextReply();
    bool waitUntilHeld(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void release();

    // Runs first for every command, on the writer's thread.
    void setOnCommand(std::function<void(const platform::HidReport&)> hook);
    // Changes the reply to a command after the script made it (settings a test needs the
    // device to report).
    void setReplyEdit(std::function<void(const platform::HidReport& command, platform::HidReport& reply)> edit);

    // The reply the device gives to a command (without faults).
    platform::HidReport answerFor(const platform::HidReport& command) const;

private:
    // Whether the script answers, and how many commands it is answering now.
    struct Answering {
        std::mutex mutex;
        std::condition_variable idle;
        bool open = true;
        int running = 0;
    };

    void install();
    void onCommand(platform::testing::SimulatedHidInterface& hid, const platform::HidReport& command);

    platform::testing::SimulatedUsb& usb_;
    platform::testing::SimulatedUsb::DeviceId id_ = 0;
    const std::shared_ptr<Answering> answering_ = std::make_shared<Answering>();
    bool scripted_ = false;   // the device has interface 1, which the script answers on

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int fpgaMain_ = 3;
    int sensorWidth_ = 1280;
    int sensorHeight_ = 720;
    std::array<std::uint8_t, 60> record_{};
    SimulatedVQ3Memory memory_;
    int refuse_ = 0;
    int readR1_ = 0;
    int wrongR2_ = 0;
    bool garbage_ = false;
    std::uint32_t garbageState_ = 0x2545F491u;
    unsigned garbageCount_ = 0;
    std::chrono::microseconds delay_{0};
    int touchesBefore_ = 0;
    bool holdNext_ = false;
    bool held_ = false;
    bool released_ = false;
    std::function<void(const platform::HidReport&)> onCommand_;
    std::function<bool(const platform::HidReport&)> unanswered_;
    std::function<void(const platform::HidReport&, platform::HidReport&)> replyEdit_;
};

} // namespace tessivane::testing
