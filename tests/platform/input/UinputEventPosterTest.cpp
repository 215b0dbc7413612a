/*
 * Drives the uinput poster against a fake channel that records control requests and written
 * frames, so no kernel device is needed. The fixture owns the records and the current desktop
 * layout; the poster owns the fake and asks for the layout through a callback. Tests build a
 * poster with make(), post events, then compare the records with the expected request order, frame
 * contents and axis values. Failures are injected by naming a request to refuse or by making
 * writes fail.
 */
#include "platform/foundation/Services.h"
#include "platform/input/UinputEventPoster.h"
#include "platform/testing/RecordingEventPoster.h"
#include "platform/testing/TestingBackends.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using platform::DesktopLayout;
using platform::MouseEvent;
using platform::MouseEventType;
using platform::UinputEventPoster;

namespace {

// Stands in for /dev/uinput: keeps every ioctl and every written input event.
class FakeChannel final : public platform::UinputChannel {
public:
    // Holds either kind of request: controlValue fills value and leaves data empty, controlStruct
    // does the reverse.
    struct Call {
        unsigned long request;
        int value = 0;
        std::vector<unsigned char> data;
    };
    // An input_event without its timestamp, so that whole frames can be compared with ==.
    struct Written {
        unsigned short type, code;
        int value;
        bool operator==(const Written&) const = default;
    };

    // The records belong to the fixture, not the channel, so they can still be read after the
    // poster has destroyed its channel. The teardown checks depend on this.
    std::vector<Call>* calls;
    std::vector<std::vector<Written>>* frames;
    // Zero equals none of the request codes used here, so by default nothing is refused.
    unsigned long failRequest = 0;
    bool failWrites = false;

    FakeChannel(std::vector<Call>& c, std::vector<std::vector<Written>>& f) : calls(&c), frames(&f) {}

    int controlValue(unsigned long request, int value) override
    {
        // The call is recorded before its outcome is chosen, so a refused request also appears in
        // the list.
        calls->push_back({request, value, {}});
        return request == failRequest ? -1 : 0;
    }
    int controlStruct(unsigned long request, const void* data, std::size_t size) override
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // The bytes are copied because the caller's struct need not live beyond this call.
        calls->push_back({request, 0, {bytes, bytes + size}});
        return request == failRequest ? -1 : 0;
    }
    // Each successful write becomes one frame, which lets the tests see whether an event was sent
    // whole or in pieces. A failed write records nothing.
    long write(const void* data, std::size_t size) override
    {
        if (failWrites)
            return -1;
        EXPECT_EQ(size % sizeof(input_event), 0u);
        std::vector<Written> frame;
        for (std::size_t i = 0; i < size / sizeof(input_event); ++i) {
            input_event e;
            // Copying each event out avoids assuming that the untyped buffer is aligned for
            // input_event.
            std::memcpy(&e, static_cast<const char*>(data) + i * sizeof e, sizeof e);
            EXPECT_EQ(e.input_event_sec, 0);
            EXPECT_EQ(e.input_event_usec, 0);
            frame.push_back({e.type, e.code, e.value});
        }
        frames->push_back(frame);
        return static_cast<long>(size);
    }
    std::string lastError() const override { return "Operation not permitted"; }
};

using Written = FakeChannel::Written;

struct UinputPoster : ::testing::Test {
    std::vector<FakeChannel::Call> calls;
    std::vector<std::vector<Written>> frames;
    DesktopLayout layout{{{0, 0, 1920, 1080, 1.0}}};
    // Not owned: it points into the latest poster made and dangles once that poster is destroyed.
    // Each make() replaces it.
    FakeChannel* channel = nullptr;

    std::unique_ptr<UinputEventPoster> make(unsigned long failRequest = 0)
    {
        auto c = std::make_unique<FakeChannel>(calls, frames);
        c->failRequest = failRequest;
        channel = c.get();
        // The callback captures the fixture and returns layout as it is at the time of the call,
        // so a test can change the screens after the poster is built.
        return std::make_unique<UinputEventPoster>(std::move(c), [this] { return layout; }, "Tessivane pointer");
    }
};

} // namespace

TEST_F(UinputPoster, SetsUpOneAbsolutePointerWithTwoButtons)
{
    auto poster = make();
    ASSERT_TRUE(poster->isConnected());
    EXPECT_EQ(poster->backendName(), "uinput");
    // Five plain requests, two axis setups, the device setup and the creation make nine. The order
    // matters because uinput takes its configuration before UI_DEV_CREATE.
    ASSERT_EQ(calls.size(), 9u);
    const std::vector<std::pair<unsigned long, int>> simple{
        {UI_SET_EVBIT, EV_SYN}, {UI_SET_EVBIT, EV_KEY}, {UI_SET_KEYBIT, BTN_LEFT},
        {UI_SET_KEYBIT, BTN_RIGHT}, {UI_SET_EVBIT, EV_ABS}};
    for (std::size_t i = 0; i < simple.size(); ++i) {
        EXPECT_EQ(calls[i].request, simple[i].first) << i;
        EXPECT_EQ(calls[i].value, simple[i].second) << i;
    }
    // The two axis setups follow the five plain requests, X at index 5 and Y at 6.
    for (std::size_t i : {5u, 6u}) {
        ASSERT_EQ(calls[i].request, UI_ABS_SETUP);
        ASSERT_EQ(calls[i].data.size(), sizeof(uinput_abs_setup));
        uinput_abs_setup abs;
        std::memcpy(&abs, calls[i].data.data(), sizeof abs);
        EXPECT_EQ(abs.code, i == 5 ? ABS_X : ABS_Y);
        EXPECT_EQ(abs.absinfo.minimum, 0);
        EXPECT_EQ(abs.absinfo.maximum, 32767);
    }
    ASSERT_EQ(calls[7].request, UI_DEV_SETUP);
    uinput_setup setup;
    std::memcpy(&setup, calls[7].data.data(), sizeof setup);
    EXPECT_EQ(setup.id.bustype, BUS_VIRTUAL);
    EXPECT_STREQ(setup.name, "Tessivane pointer");
    EXPECT_EQ(calls[8].request, UI_DEV_CREATE);
    // Destroying the poster must remove the device, and the request is still readable because the
    // list lives in the fixture.
    poster.reset();
    EXPECT_EQ(calls.back().request, UI_DEV_DESTROY);
}

TEST_F(UinputPoster, WritesOneFramePerEvent)
{
    auto poster = make();
    struct Case {
        MouseEventType type;
        std::vector<Written> key;
    };
    for (const Case& c : {Case{MouseEventType::LeftDown, {{EV_KEY, BTN_LEFT, 1}}},
                          Case{MouseEventType::LeftDragged, {}},
                          Case{MouseEventType::LeftUp, {{EV_KEY, BTN_LEFT, 0}}},
                          Case{MouseEventType::RightDown, {{EV_KEY, BTN_RIGHT, 1}}},
                          Case{MouseEventType::RightUp, {{EV_KEY, BTN_RIGHT, 0}}},
                          Case{MouseEventType::Moved, {}}}) {
        frames.clear();
        ASSERT_TRUE(poster->postMouseEvent({c.type, {1919, 0}, 1, 1, 255}));
        // Position comes before the button change, and SYN_REPORT closes the frame, so a reader
        // receives both as one update. Column 1919 is the last of 1920 and therefore maps to the
        // axis maximum.
        std::vector<Written> expected{{EV_ABS, ABS_X, 32767}, {EV_ABS, ABS_Y, 0}};
        expected.insert(expected.end(), c.key.begin(), c.key.end());
        expected.push_back({EV_SYN, SYN_REPORT, 0});
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], expected) << platform::mouseEventTypeName(c.type);
    }
}

TEST_F(UinputPoster, ScalesTheWholeDesktopOntoTheAxes)
{
    auto poster = make();
    auto axes = [&](std::int16_t x, std::int16_t y) {
        frames.clear();
        poster->postMouseEvent({MouseEventType::Moved, {x, y}, 0, 0, 0});
        // X is the first event of the frame and Y the second. at() throws if no frame was written,
        // where plain indexing would be undefined.
        return std::make_pair(frames.at(0).at(0).value, frames.at(0).at(1).value);
    };
    EXPECT_EQ(axes(0, 0), std::make_pair(0, 0));
    EXPECT_EQ(axes(1919, 1079), std::make_pair(32767, 32767));
    // Results are rounded to nearest: 540 * 32767 / 1079 is about 16398.7 and gives 16399, where
    // truncation would give 16398.
    EXPECT_EQ(axes(960, 540), std::make_pair(16392, 16399)); // 960*32767/1919, 540*32767/1079
    EXPECT_EQ(axes(-10, 3000), std::make_pair(0, 32767));    // clamped

    // A second screen to the left, stacked ones below: the axes span their bounding box.
    layout = DesktopLayout({{0, 0, 1920, 1080, 1.0}, {-1280, 0, 1280, 1024, 1.0}, {0, 1080, 1920, 1200, 1.0}});
    EXPECT_EQ(axes(-1280, 0), std::make_pair(0, 0));
    EXPECT_EQ(axes(1919, 2279), std::make_pair(32767, 32767));
    // Offsets count from the left edge of the box: x 0 is 1280 pixels from -1280, in a width of
    // 1280 + 1920 = 3200. The height is 1080 + 1200 = 2280.
    EXPECT_EQ(axes(0, 1080), std::make_pair(UinputEventPoster::axisValue(1280, 0, 3200),
                                            UinputEventPoster::axisValue(1080, 0, 2280)));

    // HiDPI: logical points are scaled to pixels before they are mapped.
    layout = DesktopLayout({{0, 0, 1280, 720, 2.0}});
    // Logical 1279 becomes pixel 2558, one short of the last pixel 2559, so the last logical point
    // does not quite reach the axis maximum.
    EXPECT_EQ(axes(1279, 719), std::make_pair(UinputEventPoster::axisValue(2558, 0, 2560),
                                              UinputEventPoster::axisValue(1438, 0, 1440)));
    // An extent of one pixel would make the divisor, extent minus one, zero, so the answer has to
    // be a fixed 0.
    EXPECT_EQ(UinputEventPoster::axisValue(5, 0, 1), 0);
}

TEST_F(UinputPoster, FailuresAreReportedNotHidden)
{
    platform::testing::CapturingLogSink sink;
    platform::Services::Override<platform::LogSink> useSink(sink);

    // A setup step the kernel refuses: no device, nothing written, the step named.
    auto refused = make(UI_DEV_CREATE);
    EXPECT_FALSE(refused->isConnected());
    EXPECT_NE(refused->setupError().find("UI_DEV_CREATE"), std::string::npos);
    EXPECT_FALSE(refused->postMouseEvent({MouseEventType::LeftDown, {1, 1}, 1, 1, 255}));
    EXPECT_TRUE(frames.empty());
    refused.reset();
    // Creation was refused, so there is no device to destroy and teardown must not ask for it.
    EXPECT_NE(calls.back().request, UI_DEV_DESTROY);

    // A write that fails answers false and is logged once, not at every event.
    auto poster = make();
    // channel now refers to the second poster's fake, since the latest make() replaced the
    // pointer.
    channel->failWrites = true;
    EXPECT_FALSE(poster->postMouseEvent({MouseEventType::LeftDown, {1, 1}, 1, 1, 255}));
    EXPECT_FALSE(poster->postMouseEvent({MouseEventType::LeftUp, {1, 1}, 0, 0, 128}));

    // No screen yet: dropped, logged once.
    channel->failWrites = false;
    // Writes work again here, so the false answers below can come only from the empty layout.
    layout = DesktopLayout();
    EXPECT_FALSE(poster->postMouseEvent({MouseEventType::Moved, {1, 1}, 0, 0, 0}));
    EXPECT_FALSE(poster->postMouseEvent({MouseEventType::Moved, {1, 1}, 0, 0, 0}));
    EXPECT_TRUE(frames.empty());

    // Page keys without an X display: false, logged once.
    EXPECT_FALSE(poster->postKeyEvent(platform::PostedKey::PageUp, true));
    EXPECT_FALSE(poster->postKeyEvent(platform::PostedKey::PageUp, false));
    // One line each for failed writes, missing screen and missing key route. The refused setup
    // adds none; it is reported through setupError().
    EXPECT_EQ(sink.lines().size(), 3u);
}

TEST_F(UinputPoster, PageKeysGoThroughTheKeyPoster)
{
    auto poster = make();
    auto keys = std::make_unique<platform::testing::RecordingEventPoster>();
    // The raw pointer is taken before ownership moves to the poster and stays usable only while
    // the poster keeps that object.
    auto* recorder = keys.get();
    poster->setKeyPoster(std::move(keys));
    EXPECT_TRUE(poster->postKeyEvent(platform::PostedKey::PageDown, true));
    EXPECT_TRUE(poster->postKeyEvent(platform::PostedKey::PageDown, false));
    EXPECT_EQ(recorder->keyEvents(), (std::vector<platform::KeyEvent>{{platform::PostedKey::PageDown, true},
                                                                       {platform::PostedKey::PageDown, false}}));
    // Page keys must not reach the uinput device, which was set up with mouse buttons only.
    EXPECT_TRUE(frames.empty());
}
