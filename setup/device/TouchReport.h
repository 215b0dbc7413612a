#pragma once
// The device's touch report: 64 bytes on input report 0, all multi-byte fields little-endian.
//
//   byte 0        kind: 0x32 touch points, 0x01 raw pen points, 0xFA status, else no touch data
//   byte 3        count of point records that follow (ten records fill the report)
//   4 + 6k        identifier of the k-th point
//   5 + 6k        state: 7 while the point touches, 0 when it is released
//   6 + 6k, +7    x, unsigned 16-bit, 0..32767 left to right
//   8 + 6k, +9    y, unsigned 16-bit, 0..32767 top to bottom
//
// The count comes from the device and is not trusted: parse() decodes no more records than
// the slot tables hold (ten) and no more than the bytes actually present carry. encode()
// writes a report back as the device sends it, so that parse(encode(r)) == r for every report
// parse() can give.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tessivane {

struct TouchRecord {
    std::uint8_t identifier = 0;
    std::uint8_t state = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    bool operator==(const TouchRecord&) const = default;
};

struct TouchReport {
    static constexpr std::uint8_t kTouchKind = 0x32;
    static constexpr std::uint8_t kRawPenKind = 0x01;
    static constexpr std::uint8_t kStatusKind = 0xFA;
    static constexpr std::uint8_t kTouching = 7;
    static constexpr std::uint8_t kReleased = 0;
    static constexpr int kMaxRecords = 10;
    static constexpr std::size_t kFirstRecord = 4;
    static constexpr std::size_t kRecordSize = 6;
    static constexpr std::size_t kReportSize = 64;
    using Bytes = std::array<std::uint8_t, kReportSize>;

    std::uint8_t kind = 0;
    // The count byte as the device sent it.
    std::uint8_t declaredCount = 0;
    // How many records were decoded: min(declared, 10, records the length holds).
    int count = 0;
    std::array<TouchRecord, kMaxRecords> records{};

    // Never reads bytes[length] or beyond; a null or empty buffer gives kind 0.
    static TouchReport parse(const std::uint8_t* bytes, std::size_t length);
    // The 64 bytes: kind, the count byte, the first `count` records; the rest zero.
    Bytes encode() const;
    // A report of the given records (at most ten), its count byte their number.
    static TouchReport of(std::uint8_t kind, std::initializer_list<TouchRecord> records);

    bool carriesPoints() const { return kind == kTouchKind || kind == kRawPenKind; }
    bool operator==(const TouchReport&) const = default;
};

} // namespace tessivane
