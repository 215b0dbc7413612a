// Feeds arbitrary bytes as a run of HID input reports (up to 64 bytes each, the first byte of
// each chunk choosing its length) to the touch report parser and the touch decoder, under a
// decoding context the input chooses too. The parser must never decode more records than the
// report carries; the decoder must never crash, read past a report or give more finger events
// than a frame holds.
#include "setup/device/TouchDecoder.h"
#include "setup/device/TouchReport.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::Bytes in(data, size);
    const std::uint8_t mode = in.byte();
    tessivane::TouchDecodeContext context;
    context.geometry = tessivane::TouchGeometry::forFrame(0, 0, 1920 + in.byte(), 1080 + in.byte());
    context.mouseTest = (mode & 1) != 0;
    context.calibrationPenPhase = (mode >> 1) & 3;
    context.severalFingers = (mode & 8) != 0;
    context.logLevel = (mode & 16) ? 3 : 0;

    tessivane::TouchDecoder decoder;
    while (in.left() > 0) {
        const std::size_t length = in.byte() % 65;
        std::vector<std::uint8_t> report;
        report.reserve(length);
        for (std::size_t i = 0; i < length && in.left() > 0; ++i)
            report.push_back(in.byte());
        const tessivane::TouchReport parsed = tessivane::TouchReport::parse(report.data(), report.size());
        if (parsed.count < 0 || parsed.count > tessivane::TouchReport::kMaxRecords ||
            parsed.count > parsed.declaredCount ||
            (parsed.count > 0 && tessivane::TouchReport::kFirstRecord +
                                         static_cast<std::size_t>(parsed.count) * tessivane::TouchReport::kRecordSize >
                                     report.size()))
            std::abort();
        const tessivane::TouchFrame frame = decoder.pointFromHIDEvent(report.data(), report.size(), context);
        if (frame.fingerCount < 0 || frame.fingerCount > tessivane::TouchReport::kMaxRecords ||
            (frame.kind != tessivane::TouchFrame::Kind::Fingers && frame.fingerCount != 0))
            std::abort();
    }
    (void)decoder.smoothedCalibrationPoint(1 + mode % 30);
    return 0;
}
