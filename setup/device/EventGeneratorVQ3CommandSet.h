#pragma once
// The device command set: the bytes of every command, the operations that send them over a
// link, and the parsing of the device's replies into the program-wide read-back values (the
// register cache, the firmware version record, the projector features, the gain-table chunk
// and the touch-area points of the mask read-back).
//
// The read-back values are written on the thread that ran the command and read by others;
// they are only reached under their lock and are read through snapshots.
#include "platform/foundation/Guarded.h"
#include "platform/usb/HidReportQueue.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tessivane {

class EventGeneratorVQ3;

namespace commands {

// One command: the 64-byte report and the number of bytes handed to the transport.
struct Command {
    platform::HidReport bytes{};
    int count = 0;
};

// ---- Camera registers (group 0x03). "code" is register x 16 + rw (0 read, 1 write). ------
Command UpdateExposureTime(int code, int value);
Command ADGAGC(int code, int value);
Command AWBGain(int code, int value);
Command CeilingFrontProjection(int code, int ceiling, int front);
Command SnrGain(int code, int value);
Command gainMain(int code, int value);
Command ShutterControl(int code, int value);
Command UpdatePhotoMode(int code, int enable, int exposure, int gain);

// ---- Processing (group 0x04) -------------------------------------------------------------
Command ExposureTrigger(int rw, int trigger, int curtain);
Command ROIprview(int x, int y, int rw);
Command RegionGain(int rw, int value);
Command QuantizerSetting(int rw, int enable, int threshold, int dynamic, int minimum);
Command PixelThreshold(int rw, int value);
Command BackgroundRenoval(int rw, int enable, int frames);
Command GetFWVersion();

// ---- Projector (group 0x05) --------------------------------------------------------------
Command Projector_source_select(int input);
Command Projector_with_HDMI3();
Command Projector_Features(int flag);

// ---- Gain table (group 0x12) -------------------------------------------------------------
// op 1 writes 32 bytes at the offset; op 2 commits (offset and data ignored).
Command GainTableOperationFeatures(int op, int offset, const std::uint8_t* data32);
Command ReadGainTableOperationFeatures(int offset);

// ---- System (group 0xFE) -----------------------------------------------------------------
Command DeviceModeTP(int rw, int a, int b);
Command LensCalibrationDriverlessModeEnable(int rw, int lens, int driverless, int smoothing, int antiIR);
Command SW_INFO(int rw, int value);
Command SaveActiveSetting(int op);
Command ResetUSBDriver();
inline Command ModuleReboot() { return ResetUSBDriver(); }

// ---- Read-back values --------------------------------------------------------------------
struct ReadBack {
    std::array<int, 64> registerCache{};
    // The firmware version record (integer 0 = 4, 1..15 = reply bytes 1..15) at the start
    // of a zeroed area of 64 integers.
    std::array<int, 64> firmwareArea{};
    std::array<std::uint8_t, 20> projectorFeatureBytes{};
    std::array<int, 32> gainReadChunk{};
    int regionGainByte = 0;
    bool maskJustWritten = false;
    // Which register-cache entries hold what the device itself reported, by the reply to the
    // last command that touches them: cleared when such a command went out and got no valid
    // reply (the device may hold another value) and when the device goes.
    std::array<bool, 64> registerKnown{};
};

platform::Guarded<ReadBack>& readBackValues();
ReadBack readBack();            // snapshot
void resetReadBack();

// The firmware version record's readers.
struct FirmwareVersion {
    int mcu[4] = {};       // integers 7, 6, 5, 4
    int fpgaMain = 0;      // integer 9
    int fpgaSub = 0;       // integer 8
    int year = 0;          // 15 x 256 + 14
    int month = 0;         // 13
    int day = 0;           // 12
};
FirmwareVersion firmwareVersion(const std::array<int, 64>& area);

// Parses one accepted reply to a command of groups 0x03, 0x04, 0x05 and 0x12. The nine- and
// 25-point calibration replies of group 0xFE are the link's own (calibration read-back).
// May end the program: a firmware whose FPGA main version does not fit the edition.
void parseCommandReply(const platform::HidReport& command, const platform::HidReport& reply);
// Whether a read's reply carries data the read can use (the conditions the parsing above
// needs: byte 3 zero for the firmware version, the quantizer and the lens settings, bytes 1 to
// 3 of a gain-table chunk echoed). A reply that does not is that read's failure.
bool replyUsable(const platform::HidReport& command, const platform::HidReport& reply);

// The register-cache entries a reply `r` to `command` fills (none for a reply that does not
// meet the rows' conditions).
std::vector<int> filledEntries(const platform::HidReport& command, const platform::HidReport& r);
// Whether every one of `entries` holds what the device reported (see ReadBack::registerKnown).
bool registersKnown(std::initializer_list<int> entries);
// Forgets the entries `command` touches: it went out without a valid reply.
void forgetEntriesOf(const platform::HidReport& command);
// Forgets every entry: the device went.
void forgetRegisters();
// The read that fills entry `entry`, when there is one.
std::optional<Command> readCommandFor(int entry);

// The mounting mode a read-back ceiling value gives: 3 for a ceiling mounting (non-zero), else 1.
int mountingModeForCeiling(int ceiling);

// Fills the device mask table with the default rectangle; the arguments are in mask units
// (sensor pixels x 16). Clears `maskValid`.
void MaskConError(double width, double height);

// ---- Operations over a link --------------------------------------------------------------
signed char send(EventGeneratorVQ3& link, const Command& command);
// Clears the firmware area, reads the version and returns the area.
std::array<int, 64> readFirmwareVersion(EventGeneratorVQ3& link);
// Sets `regionGainByte` to the value, sends, and returns `regionGainByte`.
int sendRegionGain(EventGeneratorVQ3& link, int rw, int value);
// Clears `gainReadChunk`, reads 32 bytes at the offset and returns the chunk.
std::array<int, 32> readGainTableChunk(EventGeneratorVQ3& link, int offset);

} // namespace commands
} // namespace tessivane
