// Touch report decoding: the report layout, both touch paths, the raw pen delay line, the
// sample ring and reports that claim more points than they carry.
#include "setup/device/TouchDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace tessivane::testing {
namespace {

struct Rec {
    int id = 0;
    int state = 7;
    int x = 0;
    int y = 0;
};

TouchReport::Bytes makeReport(int kind, std::vector<Rec> recs, int count = -1)
{
    TouchReport r;
    r.kind = static_cast<std::uint8_t>(kind);
    r.declaredCount = static_cast<std::uint8_t>(count < 0 ? int(recs.size()) : count);
    for (std::size_t k = 0; k < recs.size() && k < 10; ++k)
        r.records[static_cast<std::size_t>(r.count++)] = {
            static_cast<std::uint8_t>(recs[k].id), static_cast<std::uint8_t>(recs[k].state),
            static_cast<std::uint16_t>(recs[k].x), static_cast<std::uint16_t>(recs[k].y)};
    return r.encode();
}

struct Multi {
    double x, y;
    int id, type, count;
    bool operator==(const Multi&) const = default;
};

using Kind = TouchFrame::Kind;

// The several-finger events of every frame decoded, in order.
struct RecordingSink {
    void take(const TouchFrame& frame)
    {
        for (int k = 0; k < frame.fingerCount; ++k) {
            const FingerEvent& e = frame.fingers[static_cast<std::size_t>(k)];
            calls.push_back({e.point.x, e.point.y, e.identifier, static_cast<int>(e.phase), e.count});
        }
    }
    std::vector<Multi> calls;
};

class TouchDecoderTest : public ::testing::Test {
protected:
    TouchFrame decode(int kind, std::vector<Rec> recs, int count = -1)
    {
        const auto r = makeReport(kind, std::move(recs), count);
        const TouchFrame frame = decoder.pointFromHIDEvent(r.data(), r.size(), context);
        sink.take(frame);
        return frame;
    }
    TouchDecoder decoder;
    RecordingSink sink;
    TouchDecodeContext context{TouchGeometry::forFrame(0, 0, 1920, 1080), false, 0, false, 0};
};

TEST(TouchReportTest, EncodeWritesBackWhatParseReads)
{
    const TouchRecord a{3, 7, 0x1234, 0x7FFF}, b{4, 0, 1, 2}, c{9, 7, 0, 65535};
    TouchReport ten = TouchReport::of(0x32, {a, b, c, a, b, c, a, b, c, a, b});   // eleven given
    ten.declaredCount = 200;
    TouchReport status = TouchReport::of(0xFA, {});
    const TouchReport cases[] = {
        TouchReport::of(0x32, {}),
        TouchReport::of(0x32, {a}),
        TouchReport::of(0x32, {a, b, c}),
        TouchReport::of(0x01, {c}),
        ten,
        status,
    };
    EXPECT_EQ(ten.count, 10);
    for (const TouchReport& r : cases) {
        const auto bytes = r.encode();
        EXPECT_EQ(TouchReport::parse(bytes.data(), bytes.size()), r) << int(r.kind) << " " << r.count;
    }
    // The layout itself: little-endian fields at 4 + 6k.
    const auto bytes = TouchReport::of(0x32, {b, a}).encode();
    EXPECT_EQ((std::vector<int>(bytes.begin(), bytes.begin() + 16)),
              (std::vector<int>{0x32, 0, 0, 2, 4, 0, 1, 0, 2, 0, 3, 7, 0x34, 0x12, 0xFF, 0x7F}));
}

TEST(TouchReportTest, ParsesLittleEndianRecordsAndClampsTheCount)
{
    auto r = makeReport(0x32, {{3, 7, 0x1234, 0x7FFF}, {4, 0, 1, 2}});
    TouchReport t = TouchReport::parse(r.data(), r.size());
    EXPECT_EQ(t.kind, 0x32);
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(t.records[0].identifier, 3);
    EXPECT_EQ(t.records[0].x, 0x1234);
    EXPECT_EQ(t.records[0].y, 0x7FFF);
    EXPECT_EQ(t.records[1].state, 0);

    // Count 200 in a full report: ten records at most.
    r[3] = 200;
    EXPECT_EQ(TouchReport::parse(r.data(), r.size()).count, 10);
    // A short buffer: only the records it holds (two whole ones in 4 + 12 + 5 bytes).
    std::vector<std::uint8_t> shortReport(r.begin(), r.begin() + 21);
    t = TouchReport::parse(shortReport.data(), shortReport.size());
    EXPECT_EQ(t.declaredCount, 200);
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(TouchReport::parse(shortReport.data(), 3).count, 0);
    EXPECT_EQ(TouchReport::parse(nullptr, 64).kind, 0);
}

TEST_F(TouchDecoderTest, SinglePathScalesOntoTheSelectedScreen)
{
    // Screen frames in desktop coordinates: side by side and stacked screens of other sizes.
    struct Case {
        TouchGeometry g;
        int x, y;
        TouchPoint expected;
    } cases[] = {
        {TouchGeometry::forFrame(0, 0, 1920, 1080), 32767, 32767, {1920, 1080}},
        {TouchGeometry::forFrame(0, 0, 1920, 1080), 0, 0, {0, 0}},
        {TouchGeometry::forFrame(0, 0, 1920, 1080), 16384, 8192, {960, 270}},
        // Beside the main screen, bottom-aligned and shorter: its own top edge counts.
        {TouchGeometry::forFrame(1920, 312, 1280, 768), 0, 32767, {1920, 1080}},
        {TouchGeometry::forFrame(1920, 312, 1280, 768), 32767, 0, {3200, 312}},
        // Below the main screen.
        {TouchGeometry::forFrame(0, 1080, 1280, 1024), 16384, 16384, {640, 1592}},
        // Left of the main screen (negative origin).
        {TouchGeometry::forFrame(-1280, 0, 1280, 1024), 0, 0, {-1280, 0}},
        // Beyond 32767 the 16-bit position wraps.
        {TouchGeometry::forFrame(40000, 0, 1920, 1080), 0, 0, {40000 - 65536, 0}},
    };
    for (const auto& c : cases) {
        context.geometry = c.g;
        EXPECT_EQ(decode(0x32, {{0, 7, c.x, c.y}}).point, c.expected) << c.g.left << "," << c.g.top;
    }
    EXPECT_DOUBLE_EQ(TouchGeometry::forFrame(0, 0, 1920, 1080).scaleX, 1920 / 32767.0);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(TouchDecoderTest, ReportsWithoutPointsAndOtherKinds)
{
    EXPECT_EQ(decode(0xFA, {{0, 7, 100, 100}}).kind, Kind::Nothing);
    EXPECT_EQ(decode(0x55, {{0, 7, 100, 100}}).kind, Kind::Nothing);
    EXPECT_EQ(decoder.reportPointCount(), 0);   // status reports change nothing
    EXPECT_EQ(decode(0x32, {}).kind, Kind::Nothing);

    decoder.setCalibrationSample({-1, -1});   // right after a recorded calibration point
    EXPECT_EQ(decode(0x32, {}).point, (TouchPoint{-1, -1}));
    context.mouseTest = true;
    EXPECT_EQ(decode(0x32, {{0, 7, 100, 100}}).point, (TouchPoint{-1, -1}));
}

TEST_F(TouchDecoderTest, ACountBeyondTheReportDecodesTenRecordsAtMost)
{
    context.severalFingers = true;
    std::vector<Rec> ten;
    for (int k = 0; k < 10; ++k)
        ten.push_back({k, 7, 1000 * (k + 1), 1000});
    EXPECT_EQ(decode(0x32, ten, 200).kind, Kind::Fingers);
    EXPECT_EQ(sink.calls.size(), 10u);
    EXPECT_EQ(decoder.reportPointCount(), 10);
    // Dump mode walks the same records.
    decoder.Switch0x32or0x01ToONoff(1);
    EXPECT_EQ(decode(0x32, ten, 255).kind, Kind::Nothing);
    EXPECT_EQ(decoder.slot(9).point, (TouchPoint{10000, 1000}));
    // A raw pen report with such a count is not a pen point.
    decoder.Switch0x32or0x01ToONoff(0);
    EXPECT_EQ(decode(0x01, ten, 200).point, decoder.calibrationSample());
    EXPECT_EQ(decoder.rawReportCount(), 0);
}

TEST_F(TouchDecoderTest, SeveralFingersPressDragAndRelease)
{
    context.severalFingers = true;
    const double s = 1920 / 32767.0;
    decode(0x32, {{5, 7, 1000, 2000}});
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].type, 1);
    EXPECT_EQ(sink.calls[0].id, 5);
    EXPECT_DOUBLE_EQ(sink.calls[0].x, 1000 * s);   // not truncated
    EXPECT_EQ(decoder.slot(0).state, 7);

    // 300 device units is about 17.6 pixels: a drag. 1000 more is ~59 pixels: nothing.
    decode(0x32, {{5, 7, 1300, 2000}});
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[1].type, 2);
    EXPECT_EQ(decoder.slot(0).age, 1);
    decode(0x32, {{5, 7, 2300, 2000}});
    EXPECT_EQ(sink.calls.size(), 2u);
    // Back within 25 pixels of the last posted point: drags again.
    decode(0x32, {{5, 7, 1500, 2000}});
    ASSERT_EQ(sink.calls.size(), 3u);
    EXPECT_EQ(sink.calls[2].type, 2);

    // Released: no event here; the slot ages out on the tenth pass and only the last slot of
    // the last report is released.
    decode(0x32, {{5, 0, 1500, 2000}});
    EXPECT_EQ(sink.calls.size(), 3u);
    EXPECT_EQ(decoder.slot(0).age, 2);
    EXPECT_EQ(decoder.slot(0).previous, (TouchPoint{}));
    for (int pass = 1; pass < 10; ++pass)
        EXPECT_TRUE(decoder.ageReleasedSlots().empty()) << pass;
    auto due = decoder.ageReleasedSlots();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].slot, 0);
    EXPECT_EQ(decoder.slot(0).age, 0);

    // Two fingers, the first one lifted: its slot is not the last of the report.
    decode(0x32, {{0, 7, 1000, 1000}, {1, 7, 5000, 5000}});
    decode(0x32, {{0, 0, 1000, 1000}, {1, 7, 5000, 5000}});
    for (int pass = 0; pass < 12; ++pass)
        EXPECT_TRUE(decoder.ageReleasedSlots().empty());
    // A release of a free slot changes nothing.
    decode(0x32, {{0, 0, 1000, 1000}, {1, 7, 5000, 5000}});
    EXPECT_EQ(decoder.slot(0).age, 0);
}

TEST_F(TouchDecoderTest, RawPenDelayLineAndEightSampleMean)
{
    // Report n carries the point (n, 2n).
    for (int n = 1; n <= 24; ++n)
        EXPECT_EQ(decode(0x01, {{0, 7, n, 2 * n}}).kind, Kind::Nothing) << n;
    EXPECT_EQ(decode(0x01, {{0, 7, 25, 50}}).point, (TouchPoint{5, 10}));   // the 5th report's point
    // Then the running mean of what has come out of the queue, up to eight points.
    EXPECT_EQ(decode(0x01, {{0, 7, 26, 52}}).point, (TouchPoint{5.5, 11}));
    for (int n = 27; n <= 40; ++n)
        decode(0x01, {{0, 7, n, 2 * n}});
    // Out of the queue so far: points 5..20; the last eight are 13..20.
    EXPECT_EQ(decoder.calibrationSample(), (TouchPoint{16.5, 33}));
    // A count of zero is no pen point: the sample stays, the counter too.
    const int before = decoder.rawReportCount();
    EXPECT_EQ(decode(0x01, {}, 0).point, (TouchPoint{16.5, 33}));
    EXPECT_EQ(decoder.rawReportCount(), before);
    // After a recorded point the delay line starts over.
    decoder.resetCalibrationPath();
    EXPECT_EQ(decode(0x01, {{0, 7, 1, 1}}).kind, Kind::Nothing);
}

TEST_F(TouchDecoderTest, CalibrationSamplesFollowTheFingerInDeviceUnits)
{
    context.calibrationPenPhase = 1;
    const TouchPoint p = decode(0x32, {{0, 7, 16384, 8192}}).point;
    EXPECT_EQ(p, (TouchPoint{960, 270}));   // the caller still gets the screen point
    EXPECT_EQ(decoder.calibrationSample(), (TouchPoint{16384, 8192}));
    decode(0x32, {{0, 7, 16000, 8000}});
    EXPECT_EQ(decoder.calibrationSample(), (TouchPoint{16000, 8000}));
    EXPECT_EQ(decoder.lastFirstRecord(), (TouchPoint{16000, 8000}));
}

TEST_F(TouchDecoderTest, SampleRingAverages)
{
    // n = 0 gives ring[0]; the first samples are averaged over what there is; later a window.
    EXPECT_EQ(decoder.smoothedCalibrationPoint(3), (TouchPoint{}));
    const std::vector<std::tuple<double, double>> expected = {{10, 10}, {15, 15}, {20, 20}, {30, 30}, {40, 40}};
    for (int i = 0; i < 5; ++i) {
        decoder.pushSample({10.0 * (i + 1), 10.0 * (i + 1)});
        const TouchPoint m = decoder.smoothedCalibrationPoint(3);
        EXPECT_DOUBLE_EQ(m.x, std::get<0>(expected[static_cast<std::size_t>(i)])) << i;
    }
    // Wrapping around the ring of 30 keeps the window's mean.
    for (int i = 5; i < 70; ++i) {
        decoder.pushSample({double(i + 1), 0});
        decoder.smoothedCalibrationPoint(3);
    }
    decoder.pushSample({71, 0});
    EXPECT_DOUBLE_EQ(decoder.smoothedCalibrationPoint(3).x, 70);
    // A button up resets the count from any thread; it takes effect at the next push.
    decoder.requestSampleReset();
    EXPECT_EQ(decoder.sampleCount(), 0);
    decoder.pushSample({7, 7});
    EXPECT_EQ(decoder.sampleCount(), 1);
    EXPECT_EQ(decoder.smoothedCalibrationPoint(1), (TouchPoint{7, 7}));
}

TEST_F(TouchDecoderTest, DumpModeStoresRawPointsAndAllPointHandsThemOut)
{
    EXPECT_EQ(decoder.Switch0x32or0x01ToONoff(1), 1);
    EXPECT_EQ(decode(0x32, {{0, 7, 111, 222}, {1, 7, 333, 444}}).kind, Kind::Nothing);
    EXPECT_EQ(decode(0x01, {{0, 7, 5, 6}}).kind, Kind::Nothing);
    EXPECT_EQ(decoder.rawReportCount(), 0);
    const auto points = decoder.allPoint();
    EXPECT_EQ(points[0], (TouchPoint{5, 6}));
    EXPECT_EQ(points[1], (TouchPoint{333, 444}));
    EXPECT_EQ(decoder.slot(0).point, (TouchPoint{4294967295.0, 4294967295.0}));
    decoder.Switch0x32or0x01ToONoff(0);
    EXPECT_EQ(decode(0x32, {{0, 7, 0, 0}}).point, (TouchPoint{0, 0}));
    EXPECT_EQ(decode(0x32, {{0, 7, 32767, 0}}).point, (TouchPoint{1920, 0}));
}

} // namespace
} // namespace tessivane::testing
