/*
 * Converts the device's byte report into a fixed-size TouchReport and back. Decoding settles how
 * many records may be read from the count byte, the table size and the received length, and its
 * loop relies on that bound. Encoding clamps the count again, because it is a public field that a
 * caller may have set.
 */
#include "setup/device/TouchReport.h"

#include <algorithm>

namespace tessivane {

TouchReport TouchReport::parse(const std::uint8_t* bytes, std::size_t length)
{
    TouchReport report;
    if (!bytes || length == 0)
        return report;
    report.kind = bytes[0];
    // Too short to hold the count byte: the kind alone is kept and count stays 0.
    if (length <= 3)
        return report;
    report.declaredCount = bytes[3];
    // Unsigned subtraction would wrap below four bytes, hence the test. 64 bytes give 60 / 6 = 10
    // records; 15 give 11 / 6 = 1, dropping the incomplete second one.
    const std::size_t room = length > kFirstRecord ? (length - kFirstRecord) / kRecordSize : 0;
    report.count = static_cast<int>(
        std::min({static_cast<std::size_t>(report.declaredCount), static_cast<std::size_t>(kMaxRecords), room}));
    for (int k = 0; k < report.count; ++k) {
        const std::uint8_t* r = bytes + kFirstRecord + kRecordSize * static_cast<std::size_t>(k);
        TouchRecord& out = report.records[static_cast<std::size_t>(k)];
        out.identifier = r[0];
        out.state = r[1];
        // Low byte first: 0xFF, 0x7F gives 32767.
        out.x = static_cast<std::uint16_t>(r[2] | (r[3] << 8));
        out.y = static_cast<std::uint16_t>(r[4] | (r[5] << 8));
    }
    return report;
}

TouchReport::Bytes TouchReport::encode() const
{
    Bytes bytes{};
    bytes[0] = kind;
    bytes[3] = declaredCount;
    const int records = std::clamp(count, 0, kMaxRecords);
    for (int k = 0; k < records; ++k) {
        std::uint8_t* r = bytes.data() + kFirstRecord + kRecordSize * static_cast<std::size_t>(k);
        const TouchRecord& in = this->records[static_cast<std::size_t>(k)];
        r[0] = in.identifier;
        r[1] = in.state;
        r[2] = static_cast<std::uint8_t>(in.x & 0xFF);
        r[3] = static_cast<std::uint8_t>(in.x >> 8);
        r[4] = static_cast<std::uint8_t>(in.y & 0xFF);
        r[5] = static_cast<std::uint8_t>(in.y >> 8);
    }
    return bytes;
}

TouchReport TouchReport::of(std::uint8_t kind, std::initializer_list<TouchRecord> records)
{
    TouchReport report;
    report.kind = kind;
    for (const TouchRecord& r : records) {
        if (report.count == kMaxRecords)
            break;
        report.records[static_cast<std::size_t>(report.count++)] = r;
    }
    report.declaredCount = static_cast<std::uint8_t>(report.count);
    return report;
}

} // namespace tessivane
