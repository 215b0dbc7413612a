// The device command set: command bytes, the operations over a link and reply parsing.
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessivane::commands {

namespace {

// Turns device settings into byte reports and turns the replies into values kept in one
// lock-guarded store shared by all links. A member function builds its Command with the namesake
// builder and hands it to send; parseCommandReply later pairs that command with its reply and
// updates the register cache, the device state or the mask table. filledEntries repeats the
// parser's conditions to say which cache entries a pair fills, so the two must change together.
// The known flags tell whether a cache entry can be relied on, and readCommandFor gives the read
// that refreshes it. Operations that return data first preset their result in the store, then
// send, then take a snapshot.
std::uint8_t lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

Command make(int count, std::initializer_list<int> bytes)
{
    // count is the length handed to the link and is independent of how many bytes are listed, so a
    // short list can open a longer report.
    Command c;
    c.count = count;
    std::size_t i = 0;
    // Each int is cut to its low 8 bits, so 300 would go out as 44. Wider values must be split
    // with lo and hi by the builder.
    for (int b : bytes)
        c.bytes[i++] = lo(b);
    return c;
}

// Low byte first: 0x34 followed by 0x12 gives 52 + 256 * 18 = 4660.
int word(const platform::HidReport& r, std::size_t at) { return r[at] + 256 * r[at + 1]; }

// Camera registers whose replies fill a 16-bit cache entry.
int wordCacheIndexOfRegister(int reg)
{
    // Shared by parseCameraRegister and filledEntries, so the value stored and the entry marked
    // known cannot drift apart. -1 sends the caller on to the registers whose replies hold single
    // bytes.
    switch (reg) {
    case 0x1: return 2;
    case 0x2: return 0;
    case 0x3: return 1;
    case 0x6: return 28;
    case 0x7: return 29;
    default: return -1;
    }
}

void parseCameraRegister(const platform::HidReport& command, const platform::HidReport& r, ReadBack& rb)
{
    // The register is the high half of the command's byte 1: code 0x20 gives register 2, which
    // fills entry 0. The reply is not asked which register it belongs to.
    const int reg = command[1] >> 4;
    if (const int at = wordCacheIndexOfRegister(reg); at >= 0) {
        rb.registerCache[static_cast<std::size_t>(at)] = word(r, 2);
        return;
    }
    // The entries written in these branches must stay the same as those filledEntries lists for
    // registers 0x4, 0xE and 0xF.
    if (reg == 0x4) {
        rb.registerCache[17] = r[2];
        rb.registerCache[18] = r[3];
        link::device.mountingMode = mountingModeForCeiling(r[2]);
    } else if (reg == 0xE) {
        rb.registerCache[14] = r[2];
    } else if (reg == 0xF) {
        rb.registerCache[9] = r[2];
        rb.registerCache[10] = r[3];
        rb.registerCache[11] = r[4];
    }
}

// Leaves a reason in `reason` when the program is to end (the firmware does not fit the edition).
void parseFirmware(const platform::HidReport& r, ReadBack& rb, std::string& reason)
{
    // Entry 0 ends as 4 after a parse, whereas the clearing in readFirmwareVersion leaves 0 there.
    // Entries 1 to 15 keep the reply's own offsets, which firmwareVersion relies on.
    rb.firmwareArea.fill(0);
    rb.firmwareArea[0] = 4;
    for (std::size_t i = 1; i <= 15; ++i)
        rb.firmwareArea[i] = r[i];
    const int fpgaMain = r[9];
    platform::PropertyList settings = link::editionSettings();
    const int configured = static_cast<int>(settings.get("ControlNumberType").integer());
    const int edition = editionForFpgaMain(configured, fpgaMain);
    link::device.linkEditionIndex = edition;
    // A negative edition means no match. Clamping it to 0 keeps the list index valid, so the
    // message below can still be built with an expected version; the edition test then rejects the
    // device anyway.
    const auto expected = settings.get("fpgaVerMain").at(static_cast<std::size_t>(std::max(edition, 0))).integer();
    link::device.hardwareVariant = static_cast<int>(
        settings.get("TessivaneType").at(static_cast<std::size_t>(std::max(edition, 0))).integer());
    // Both tests are needed: an edition may be found whose configured FPGA version still differs
    // from the one reported.
    if (edition < 0 || expected != fpgaMain) {
        reason = "The device's FPGA main version " + std::to_string(fpgaMain) + " does not fit edition "
            + std::to_string(edition) + " (expected " + std::to_string(expected) + ").";
    }
}

bool editionFlag(const platform::PropertyList& settings, const char* key)
{
    // Loaded once, so that the range test and the index use the same value even if another thread
    // changes the edition. Without an edition every flag reads as false.
    const int edition = link::device.linkEditionIndex.load();
    return edition >= 0 && settings.get(key).at(static_cast<std::size_t>(edition)).boolean();
}

// Whether the device keeps its touch area as four corners (mask points 1 to 4, clockwise from
// the top left): the older models, whose touch area is saved and read as four corners whatever
// their hardware variant, and hardware variants 3 to 5. The plausibility check and the default
// rectangle follow the layout the model's saves write.
bool fourCornerMask()
{
    const int variant = link::device.hardwareVariant.load();
    return !isNewGeneration(link::device.devicePid.load(), link::device.pidRangeLimit.load())
        || (variant >= 3 && variant <= 5);
}

// The mask read-back: table, cached points and the plausibility check. Runs with the
// read-back lock held; takes the tables lock itself.
bool parseMask(const platform::HidReport& r, ReadBack& rb)
{
    // A private copy of the table lets the decoding and the plausibility check run after the
    // tables lock is released.
    std::array<std::uint8_t, 60> table;
    link::tables().with([&](link::Tables& t) {
        auto& mask = t.maskTable;
        // Right after a write the table already holds the new points, so this one reply does not
        // overwrite them and the check runs on the written data. The flag is cleared below, and
        // the next read-back copies again. The 36 bytes copied cover nine points, of which eight
        // are decoded.
        if (!rb.maskJustWritten)
            std::copy(r.begin() + 4, r.begin() + 40, mask.begin());
        table = mask;
    });
    rb.maskJustWritten = false;
    int px[8], py[8];
    for (int j = 0; j < 16; ++j) {
        // Coordinates are stored in sixteenths of a sensor unit: bytes 0x00 and 0x28 make 10240,
        // which becomes 640.
        const int v = (table[static_cast<std::size_t>(2 * j)] + 256 * table[static_cast<std::size_t>(2 * j + 1)]) / 16;
        // The first eight values go to entries 20 to 27 and the rest to 31 to 38, stepping over 28
        // to 30, which belong to two gain registers and the pixel threshold.
        rb.registerCache[static_cast<std::size_t>(j < 8 ? 20 + j : 31 + (j - 8))] = v;
        (j % 2 == 0 ? px : py)[j / 2] = v;
    }
    const platform::PropertyList settings = link::editionSettings();
    // For these editions any mask is accepted; the cache and the table have already been updated
    // by now.
    if (editionFlag(settings, "ThisCurtainForJX?") || editionFlag(settings, "ThisCurtainForZAN?"))
        return true;
    const int w = link::device.sensorWidth.load() / 2;
    const int h = link::device.sensorHeight.load() / 2;
    const bool fourCorners = fourCornerMask();
    // Corners clockwise from the top left: points 1-4 of a four-corner mask, else 1, 3, 5, 7.
    const int corner[4] = {0, fourCorners ? 1 : 2, fourCorners ? 2 : 4, fourCorners ? 3 : 6};
    // Each corner must lie strictly inside its own quarter of the sensor, so a point exactly on a
    // centre line fails. A table of zeros fails too, because the right-hand corners must exceed
    // half the width.
    return px[corner[0]] < w && py[corner[0]] < h && px[corner[1]] > w && py[corner[1]] < h
        && px[corner[2]] > w && py[corner[2]] > h && px[corner[3]] < w && py[corner[3]] > h;
}

void storePoint(std::array<std::uint8_t, 60>& mask, int point, double x, double y)
{
    // Points count from 1 and take four bytes each, x before y, low byte first: point 3 starts at
    // byte 8. Fractions are cut off, and x and y must already be in the table's sixteenths.
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const auto at = static_cast<std::size_t>(4 * (point - 1));
    mask[at] = lo(ix);
    mask[at + 1] = hi(ix);
    mask[at + 2] = lo(iy);
    mask[at + 3] = hi(iy);
}

} // namespace

// ---- Builders ----------------------------------------------------------------------------
Command UpdateExposureTime(int code, int value) { return make(10, {0x03, code, lo(value), hi(value)}); }
Command ADGAGC(int code, int value) { return make(10, {0x03, code, lo(value), hi(value)}); }
Command AWBGain(int code, int value) { return make(10, {0x03, code, lo(value), hi(value)}); }
Command CeilingFrontProjection(int code, int ceiling, int front) { return make(10, {0x03, code, ceiling, front}); }
Command SnrGain(int code, int value) { return make(10, {0x03, code, lo(value), hi(value)}); }
Command gainMain(int code, int value) { return make(10, {0x03, code, lo(value), hi(value)}); }
Command ShutterControl(int code, int value) { return make(10, {0x03, code, value}); }
Command UpdatePhotoMode(int code, int enable, int exposure, int gain)
{
    return make(10, {0x03, code, enable, exposure, gain});
}

Command ExposureTrigger(int rw, int trigger, int curtain)
{
    // The curtain value sits apart from the rest at byte 12, hence the length of 15. The reply
    // uses the same places: byte 3 fills entry 15 and byte 12 fills entry 39.
    Command c = make(15, {0x04, rw, 0x01, trigger});
    c.bytes[12] = lo(curtain);
    return c;
}
Command ROIprview(int x, int y, int rw) { return make(64, {0x04, rw, 0x02, 0x00, lo(x), hi(x), lo(y), hi(y)}); }
Command RegionGain(int rw, int value) { return make(10, {0x04, rw, 0x0C, value}); }
Command QuantizerSetting(int rw, int enable, int threshold, int dynamic, int minimum)
{
    // Byte 3 stays 0 because the parser accepts the four settings only when that byte is 0 in both
    // command and reply. The arguments follow in the order of entries 5 to 8.
    return make(10, {0x04, rw, 0x10, 0x00, enable, threshold, dynamic, minimum});
}
Command PixelThreshold(int rw, int value) { return make(10, {0x04, rw, 0x12, value}); }
Command BackgroundRenoval(int rw, int enable, int frames)
{
    return make(10, {0x04, rw, 0x1C, enable, lo(frames), hi(frames)});
}
// The zeros in bytes 2 and 3 are what replyUsable recognises as the version request.
Command GetFWVersion() { return make(8, {0x04, 0x00, 0x00, 0x00}); }

Command Projector_source_select(int input) { return make(10, {0x05, 0x01, 0x02, 0x00, input}); }
Command Projector_with_HDMI3() { return make(10, {0x05, 0x00, 0x0D, 0x00}); }
Command Projector_Features(int flag) { return make(20, {0x05, flag != 0 ? 1 : 0, 0x01, 0x00}); }

Command GainTableOperationFeatures(int op, int offset, const std::uint8_t* data32)
{
    // Any op other than 1 sends the fixed 0x02 form, and both offset and data32 are ignored.
    if (op != 1)
        return make(36, {0x12, 0x02, 0x00, 0x00});
    Command c = make(36, {0x12, 0x01, lo(offset), hi(offset)});
    // data32 must point to at least 32 readable bytes; with the 4-byte header they fill the
    // 36-byte report.
    if (data32)
        std::copy(data32, data32 + 32, c.bytes.begin() + 4);
    return c;
}
Command ReadGainTableOperationFeatures(int offset) { return make(4, {0x12, 0x00, lo(offset), hi(offset)}); }

Command DeviceModeTP(int rw, int a, int b) { return make(10, {0xFE, rw, 0x05, a, b}); }
Command LensCalibrationDriverlessModeEnable(int rw, int lens, int driverless, int smoothing, int antiIR)
{
    // The reply mirrors this layout: bytes 4, 5, 6 and 8 fill entries 12, 13, 19 and 41. Moving an
    // argument here means moving its read in parseCommandReply as well.
    return make(10, {0xFE, rw, 0x10, 0x00, lens, driverless, smoothing, 0x00, antiIR, 0x0A});
}
Command SW_INFO(int rw, int value) { return make(10, {0xFE, rw, 0x28, 0x00, 0x35, value}); }
Command SaveActiveSetting(int op) { return make(10, {0xFE, op, 0x30}); }
Command ResetUSBDriver() { return make(10, {0xFE, 0x01, 0xE0}); }

// ---- Read-back values --------------------------------------------------------------------
platform::Guarded<ReadBack>& readBackValues()
{
    static platform::Guarded<ReadBack> values;
    return values;
}

// Returns a copy, so the caller can read several fields that belong together without holding the
// lock.
ReadBack readBack() { return readBackValues().snapshot(); }

// Replaces the whole store, known flags and the just-written mark included, unlike
// forgetRegisters, which keeps the values.
void resetReadBack() { readBackValues().set(ReadBack{}); }

FirmwareVersion firmwareVersion(const std::array<int, 64>& a)
{
    // Takes the array from readFirmwareVersion. The four mcu parts are stored in reverse order,
    // and the year is low byte first: a[14] = 232 and a[15] = 7 give 2024. A cleared array yields
    // a version of zeros.
    FirmwareVersion v;
    v.mcu[0] = a[7];
    v.mcu[1] = a[6];
    v.mcu[2] = a[5];
    v.mcu[3] = a[4];
    v.fpgaMain = a[9];
    v.fpgaSub = a[8];
    v.year = a[15] * 256 + a[14];
    v.month = a[13];
    v.day = a[12];
    return v;
}

void parseCommandReply(const platform::HidReport& c, const platform::HidReport& r)
{
    // Failures are only noted while the read-back lock is held; the default mask and the program
    // exit follow once it is released.
    bool maskFailed = false;
    std::string exitReason;
    readBackValues().with([&](ReadBack& rb) {
        const auto cache = [&rb](int i) -> int& { return rb.registerCache[static_cast<std::size_t>(i)]; };
        if (c[0] == 0x03) {
            parseCameraRegister(c, r, rb);
        } else if (c[0] == 0x12) {
            // The reply must echo the whole header, offset included. Otherwise a late reply for
            // another chunk would be taken for the one requested.
            if (r[0] == 0x12 && r[1] == c[1] && r[2] == c[2] && r[3] == c[3])
                for (std::size_t i = 0; i < 32; ++i)
                    rb.gainReadChunk[i] = r[4 + i];
        } else if (c[0] == 0x04 && r[2] == 0x04) {
            // The mask read-back is chosen by the reply alone.
            maskFailed = !parseMask(r, rb);
            // Set even when the mask was implausible: it records that a mask reply arrived, not
            // that its points were kept.
            link::transport.maskReadFromDevice = 1;
        } else if (r[2] != c[2]) {
            // Another branch's reply: nothing is updated.
        } else if (c[0] == 0x04) {
            switch (r[2]) {
            case 0x00:
                // A version reply with a non-zero byte 3 is ignored, matching replyUsable, so it
                // can neither change the edition nor end the program.
                if (r[3] == 0)
                    parseFirmware(r, rb, exitReason);
                break;
            case 0x01:
                cache(15) = r[3];
                cache(39) = r[12];
                break;
            case 0x0C:
                cache(16) = r[3];
                // Kept separately from the cache because sendRegionGain presets this field and
                // returns it.
                rb.regionGainByte = r[3];
                break;
            case 0x10:
                if (r[3] == 0 && c[3] == 0)
                    for (int i = 0; i < 4; ++i)
                        cache(5 + i) = r[4 + static_cast<std::size_t>(i)];
                break;
            case 0x12:
                cache(30) = r[3];
                break;
            case 0x1C:
                cache(3) = r[3];
                cache(4) = word(r, 4);
                break;
            default:
                break;
            }
        } else if (c[0] == 0x05) {
            if (r[2] == 0x0D) {
                cache(40) = r[3];
            } else if (r[2] == 0x01) {
                std::copy(r.begin(), r.begin() + 20, rb.projectorFeatureBytes.begin());
                cache(42) = word(r, 6);
                cache(43) = word(r, 10);
            }
        } else if (c[0] == 0xFE) {
            if (r[2] == 0x10 && r[3] == 0 && c[3] == 0) {
                cache(12) = r[4];
                cache(13) = r[5];
                cache(19) = r[6];
                cache(41) = r[8];
            }
        }
    });
    // Flags are set only after the values are stored, so a reader that finds an entry known also
    // finds its value in place.
    if (const auto filled = filledEntries(c, r); !filled.empty())
        readBackValues().with([&](ReadBack& rb) {
            for (const int e : filled)
                rb.registerKnown[static_cast<std::size_t>(e)] = true;
        });
    // The default also replaces a plausible mask while maskValid is 0, a state MaskConError itself
    // sets. Only the implausible case is logged.
    if (maskFailed || (c[0] == 0x04 && r[2] == 0x04 && link::transport.maskValid.load() == 0)) {
        if (maskFailed)
            platform::log::warning("The touch area read from the device is implausible; the default rectangle replaces it.");
        // The factor 16 converts sensor units to the sixteenths the mask table holds.
        MaskConError(link::device.sensorWidth.load() * 16.0, link::device.sensorHeight.load() * 16.0);
    }
    // Comes last, after the version bytes and device state have been stored.
    if (!exitReason.empty())
        platform::exitProgram(1, exitReason);   // which logs the reason
}

bool replyUsable(const platform::HidReport& c, const platform::HidReport& r)
{
    if ((c[1] & 1) != 0)
        return true;   // a write's reply only acknowledges it
    if (c[0] == 0x04 && c[2] == 0x00 && c[3] == 0x00)
        return r[3] == 0;   // the firmware version
    // These two share the value 0x10 in byte 2, and for both the parser drops a reply whose byte 3
    // is not 0.
    if ((c[0] == 0x04 || c[0] == 0xFE) && c[2] == 0x10 && c[3] == 0x00)
        return r[3] == 0;   // the quantizer, the lens and driverless settings
    // A chunk read counts only if the reply names the same offset, as the parser also demands.
    if (c[0] == 0x12 && c[1] == 0x00)
        return r[1] == c[1] && r[2] == c[2] && r[3] == c[3];
    return true;
}

std::vector<int> filledEntries(const platform::HidReport& c, const platform::HidReport& r)
{
    // For camera registers the command alone decides, since the reply is not checked for a
    // register.
    if (c[0] == 0x03) {
        const int reg = c[1] >> 4;
        if (const int at = wordCacheIndexOfRegister(reg); at >= 0)
            return {at};
        switch (reg) {
        case 0x4: return {17, 18};
        case 0xE: return {14};
        case 0xF: return {9, 10, 11};
        default: return {};
        }
    }
    // Mask replies are left out, so the point entries 20 to 27 and 31 to 38 gain no known flag
    // here although parseMask fills them.
    if (r[2] != c[2] || (c[0] == 0x04 && r[2] == 0x04))
        return {};
    if (c[0] == 0x04) {
        switch (r[2]) {
        case 0x01: return {15, 39};
        case 0x0C: return {16};
        case 0x10: return r[3] == 0 && c[3] == 0 ? std::vector<int>{5, 6, 7, 8} : std::vector<int>{};
        case 0x12: return {30};
        case 0x1C: return {3, 4};
        default: return {};
        }
    }
    if (c[0] == 0x05) {
        if (r[2] == 0x0D)
            return {40};
        if (r[2] == 0x01)
            return {42, 43};
        return {};
    }
    if (c[0] == 0xFE && r[2] == 0x10 && r[3] == 0 && c[3] == 0)
        return {12, 13, 19, 41};
    return {};
}

bool registersKnown(std::initializer_list<int> entries)
{
    // All entries are tested under one lock, so the answer describes a single moment. An entry
    // outside 0 to 63 makes the result false, and an empty list gives true.
    return readBackValues().with([&](const ReadBack& rb) {
        return std::all_of(entries.begin(), entries.end(),
                           [&](int e) { return e >= 0 && e < 64 && rb.registerKnown[static_cast<std::size_t>(e)]; });
    });
}

void forgetEntriesOf(const platform::HidReport& c)
{
    // The command stands in for its own reply, so the matching tests on bytes 2 and 3 compare it
    // with itself. A QuantizerSetting command thus forgets entries 5 to 8, whether it reads or
    // writes.
    const auto touched = filledEntries(c, c);
    if (touched.empty())
        return;
    readBackValues().with([&](ReadBack& rb) {
        for (const int e : touched)
            rb.registerKnown[static_cast<std::size_t>(e)] = false;
    });
}

void forgetRegisters()
{
    // The cached values stay; only the claim that they are current is withdrawn.
    readBackValues().with([](ReadBack& rb) { rb.registerKnown.fill(false); });
}

std::optional<Command> readCommandFor(int entry)
{
    // The inverse of filledEntries: entry 0 gives code 0x20, whose register 2 fills entry 0 again.
    // Entries that arrive together share one command, so a single read refreshes the group. Mask
    // points and unused numbers give no command.
    switch (entry) {
    case 0: return ADGAGC(0x20, 0);
    case 1: return AWBGain(0x30, 0);
    case 2: return UpdateExposureTime(0x10, 0);
    case 3: case 4: return BackgroundRenoval(0, 0, 0);
    case 5: case 6: case 7: case 8: return QuantizerSetting(0, 0, 0, 0, 0);
    case 9: case 10: case 11: return UpdatePhotoMode(0xF0, 0, 0, 0);
    case 12: case 13: case 19: case 41: return LensCalibrationDriverlessModeEnable(0, 0, 0, 0, 0);
    case 14: return ShutterControl(0xE0, 0);
    case 15: case 39: return ExposureTrigger(0, 0, 0);
    case 16: return RegionGain(0, 0);
    case 17: case 18: return CeilingFrontProjection(0x40, 0, 0);
    case 28: return SnrGain(0x60, 0);
    case 29: return gainMain(0x70, 0);
    case 30: return PixelThreshold(0, 4);
    case 40: return Projector_with_HDMI3();
    case 42: case 43: return Projector_Features(0);
    default: return std::nullopt;
    }
}

// Any non-zero ceiling byte counts as ceiling mounting, so 1 and 255 both give mode 3.
int mountingModeForCeiling(int ceiling) { return ceiling != 0 ? 3 : 1; }

void MaskConError(double width, double height)
{
    // Cleared before anything can return early, so the mask counts as not valid even when no
    // default can be computed.
    link::transport.maskValid = 0;
    const platform::PropertyList settings = link::editionSettings();
    const int edition = link::device.linkEditionIndex.load();
    const auto& offset = settings.get("MaskManucalOffset").at(static_cast<std::size_t>(std::max(edition, 0)));
    // Without an edition the offsets become 0, which the next test turns into a warning and an
    // untouched table.
    const double ox = edition >= 0 ? offset.real("x") : 0.0;
    const double oy = edition >= 0 ? offset.real("y") : 0.0;
    // Written as a negated comparison so that NaN is refused along with zero and negative values,
    // before the divisions below.
    if (!(ox > 0.0) || !(oy > 0.0) || !std::isfinite(ox) || !std::isfinite(oy)) {
        platform::log::warning("No usable touch-area offset for edition " + std::to_string(edition)
                               + "; the mask table is left as it is.");
        return;
    }
    // The offset is a divisor, and the margin is one such part on each side. With width 30720 and
    // ox 10, x0 is 3072, x1 is 27648 and the middle xm is 15360.
    const double x0 = width / ox, y0 = height / oy;
    const double x1 = (ox - 1) * x0, y1 = (oy - 1) * y0;
    const double xm = (x0 + x1) * 0.5, ym = (y0 + y1) * 0.5;
    const bool fourCorners = fourCornerMask();
    link::tables().with([&](link::Tables& t) {
        auto& mask = t.maskTable;
        storePoint(mask, 1, x0, y0);
        // The point order must agree with the corners parseMask checks: 1 to 4 here, or 1, 3, 5
        // and 7 with edge midpoints between them. In the four-corner layout the bytes after point
        // 4 keep their old content.
        if (fourCorners) {
            storePoint(mask, 2, x1, y0);
            storePoint(mask, 3, x1, y1);
            storePoint(mask, 4, x0, y1);
        } else {
            storePoint(mask, 2, xm, y0);
            storePoint(mask, 3, x1, y0);
            storePoint(mask, 4, x1, ym);
            storePoint(mask, 5, x1, y1);
            storePoint(mask, 6, xm, y1);
            storePoint(mask, 7, x0, y1);
            storePoint(mask, 8, x0, ym);
        }
    });
}

// ---- Operations over a link --------------------------------------------------------------
signed char send(EventGeneratorVQ3& link, const Command& command)
{
    return link.command_dataBytes(command.bytes.data(), command.count);
}

std::array<int, 64> readFirmwareVersion(EventGeneratorVQ3& link)
{
    // Cleared first so that an earlier version is not returned when no reply is accepted; the
    // caller then gets zeros. The lock must be free again before sending, because
    // parseCommandReply takes it.
    readBackValues().with([&](ReadBack& t) { t.firmwareArea.fill(0); });
    send(link, GetFWVersion());
    return readBack().firmwareArea;
}

int sendRegionGain(EventGeneratorVQ3& link, int rw, int value)
{
    // Preset with the requested value, so without an accepted reply the caller gets its own
    // argument back. A reply replaces it with the device's byte.
    readBackValues().with([&](ReadBack& t) { t.regionGainByte = value; });
    send(link, RegionGain(rw, value));
    return readBack().regionGainByte;
}

std::array<int, 32> readGainTableChunk(EventGeneratorVQ3& link, int offset)
{
    // If no matching reply is parsed the result is 32 zeros, which cannot be told apart from a
    // chunk that really holds zeros.
    readBackValues().with([&](ReadBack& t) { t.gainReadChunk.fill(0); });
    send(link, ReadGainTableOperationFeatures(offset));
    return readBack().gainReadChunk;
}

} // namespace tessivane::commands

// ---- The link's command operations --------------------------------------------------------
namespace tessivane {

using commands::send;

// The commands:: qualifier is needed in these members: inside the class the bare name would find
// the member itself, not the builder.
signed char EventGeneratorVQ3::UpdateExposureTime(int code, int value) { return send(*this, commands::UpdateExposureTime(code, value)); }
signed char EventGeneratorVQ3::ADGAGC(int code, int value) { return send(*this, commands::ADGAGC(code, value)); }
signed char EventGeneratorVQ3::AWBGain(int code, int value) { return send(*this, commands::AWBGain(code, value)); }
signed char EventGeneratorVQ3::CeilingFrontProjection(int code, int ceiling, int front)
{
    return send(*this, commands::CeilingFrontProjection(code, ceiling, front));
}
signed char EventGeneratorVQ3::SnrGain(int code, int value) { return send(*this, commands::SnrGain(code, value)); }
signed char EventGeneratorVQ3::gainMain(int code, int value) { return send(*this, commands::gainMain(code, value)); }
signed char EventGeneratorVQ3::ShutterControl(int code, int value) { return send(*this, commands::ShutterControl(code, value)); }
signed char EventGeneratorVQ3::UpdatePhotoMode(int code, int enable, int exposure, int gain)
{
    return send(*this, commands::UpdatePhotoMode(code, enable, exposure, gain));
}
signed char EventGeneratorVQ3::ExposureTrigger(int rw, int trigger, int curtain)
{
    return send(*this, commands::ExposureTrigger(rw, trigger, curtain));
}
signed char EventGeneratorVQ3::ROIprview(int x, int y, int, int rw) { return send(*this, commands::ROIprview(x, y, rw)); }
// Returns the gain byte from the store, not the link's send result as most of its neighbours do.
int EventGeneratorVQ3::RegionGain(int rw, int value) { return commands::sendRegionGain(*this, rw, value); }
signed char EventGeneratorVQ3::QuantizerSetting(int rw, int enable, int threshold, int dynamic, int minimum)
{
    return send(*this, commands::QuantizerSetting(rw, enable, threshold, dynamic, minimum));
}
signed char EventGeneratorVQ3::PixelThreshold(int rw, int value) { return send(*this, commands::PixelThreshold(rw, value)); }
signed char EventGeneratorVQ3::BackgroundRenoval(int rw, int enable, int frames)
{
    return send(*this, commands::BackgroundRenoval(rw, enable, frames));
}
std::array<int, 64> EventGeneratorVQ3::GetFWVersion() { return commands::readFirmwareVersion(*this); }
signed char EventGeneratorVQ3::Projector_source_select(int input) { return send(*this, commands::Projector_source_select(input)); }
signed char EventGeneratorVQ3::Projector_with_HDMI3() { return send(*this, commands::Projector_with_HDMI3()); }
signed char EventGeneratorVQ3::Projector_Features(int flag) { return send(*this, commands::Projector_Features(flag)); }
signed char EventGeneratorVQ3::GainTableOperationFeatures(int op, int offset, const std::uint8_t* data32)
{
    return send(*this, commands::GainTableOperationFeatures(op, offset, data32));
}
std::array<int, 32> EventGeneratorVQ3::ReadGainTableOperationFeatures(int offset)
{
    // The send result is dropped here; a failure shows only as the zeros preset by
    // readGainTableChunk.
    return commands::readGainTableChunk(*this, offset);
}
signed char EventGeneratorVQ3::DeviceModeTP(int rw, int a, int b) { return send(*this, commands::DeviceModeTP(rw, a, b)); }
signed char EventGeneratorVQ3::LensCalibrationDriverlessModeEnable(int rw, int lens, int driverless, int smoothing,
                                                                   int antiIR)
{
    return send(*this, commands::LensCalibrationDriverlessModeEnable(rw, lens, driverless, smoothing, antiIR));
}
signed char EventGeneratorVQ3::SW_INFO(int rw, int value) { return send(*this, commands::SW_INFO(rw, value)); }
signed char EventGeneratorVQ3::SaveActiveSetting(int op) { return send(*this, commands::SaveActiveSetting(op)); }
signed char EventGeneratorVQ3::ResetUSBDriver() { return send(*this, commands::ResetUSBDriver()); }
signed char EventGeneratorVQ3::ModuleReboot() { return send(*this, commands::ModuleReboot()); }

} // namespace tessivane
