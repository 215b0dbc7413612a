// The V4L2 backend against a driver played by the test: format negotiation, buffers, the
// fresh-frame rule, removal and closing.
#include "platform/camera/V4l2CaptureDevice.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/testing/SimulatedCaptureDevices.h"
#include "platform/testing/TestingBackends.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using platform::CapturePixelFormat;
using platform::StillResult;
using platform::CaptureStatus;
using platform::V4l2CaptureDevice;

// Serves as both the length of each buffer and the distance between their offsets, so map() can
// recover an index by division: offset 0x200000 is buffer 2. A pushed frame must fit in this size,
// since DQBUF copies it into storage of that length.
constexpr std::uint32_t kBufferStride = 0x100000;

// The driver's side: formats it knows, the size it answers, frames to hand out.
struct FakeDriver {
    // Guards the state that the test and the device's calls both touch. Tests set up formats, size
    // and capabilities before open(), when no channel exists yet.
    std::mutex mutex;
    // Signalled by push(), remove() and the channel's interrupt(), the three events that can end a
    // wait() early.
    std::condition_variable changed;
    // The first entry is also the fallback answer when S_FMT asks for a format that is not listed.
    std::vector<std::uint32_t> formats{V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV};
    std::optional<std::pair<std::uint32_t, std::uint32_t>> answeredSize;   // none: the size asked
    std::uint32_t captureCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    struct Frame {
        std::vector<std::uint8_t> bytes;
        std::int64_t stampUs;
    };
    // Frames not yet dequeued. REQBUFS and STREAMON leave them in place, so frames may be pushed
    // before or after streaming starts.
    std::deque<Frame> frames;
    // Backs the pointers handed out by map(). REQBUFS replaces it, so pointers mapped before that
    // call no longer hold.
    std::vector<std::vector<std::uint8_t>> storage;
    // Indices of the buffers the device has handed over, filled by QBUF and used oldest first by
    // DQBUF.
    std::deque<std::uint32_t> queued;
    bool streaming = false;
    bool removed = false;
    // The clock that now() reports, in microseconds. It stands still at 1 s until a test moves it,
    // so whether a frame is older than a request depends on chosen numbers and not on timing.
    std::int64_t nowUs = 1000000;
    // Records set-up, start and stop requests. QUERYBUF, QBUF and DQBUF are left out, so the log
    // does not depend on how many frames pass through.
    std::vector<std::string> calls;
    std::vector<std::uint32_t> formatsAsked;
    int channelsOpened = 0;

    void push(std::vector<std::uint8_t> bytes, std::int64_t stampUs)
    {
        std::lock_guard lock(mutex);
        frames.push_back({std::move(bytes), stampUs});
        changed.notify_all();
    }
    // From here on wait() returns ready at once and control() fails with ENODEV, even if frames
    // are still waiting.
    void remove()
    {
        std::lock_guard lock(mutex);
        removed = true;
        changed.notify_all();
    }
};

// Stands in for the open device node. It shares ownership of the driver, so the state stays alive
// for the channel even when a test points its own member at a new driver.
class FakeChannel final : public platform::V4l2Channel {
public:
    explicit FakeChannel(std::shared_ptr<FakeDriver> d) : d_(std::move(d)) {}

    // Follows the ioctl convention: 0 on success, or -1 with the code kept for error(). The
    // driver's mutex is held for the whole request.
    int control(unsigned long request, void* arg) override
    {
        std::lock_guard lock(d_->mutex);
        auto failWith = [&](int e) {
            error_ = e;
            return -1;
        };
        // Tested before the request is looked at, so STREAMOFF fails too once the device is gone,
        // and is not logged.
        if (d_->removed)
            return failWith(ENODEV);
        switch (request) {
        case VIDIOC_QUERYCAP: {
            d_->calls.push_back("QUERYCAP");
            auto* c = static_cast<v4l2_capability*>(arg);
            std::strcpy(reinterpret_cast<char*>(c->card), "Fake camera");
            // V4L2_CAP_DEVICE_CAPS declares that device_caps is filled in. Both fields carry the
            // same test-chosen bits, so a caller reading either one sees the same abilities.
            c->capabilities = d_->captureCaps | V4L2_CAP_DEVICE_CAPS;
            c->device_caps = d_->captureCaps;
            return 0;
        }
        case VIDIOC_S_FMT: {
            d_->calls.push_back("S_FMT");
            auto* f = static_cast<v4l2_format*>(arg);
            d_->formatsAsked.push_back(f->fmt.pix.pixelformat);
            // An unknown format is replaced and the call still succeeds, as V4L2 drivers do. The
            // device therefore has to read the answer back: asking for MJPEG from a YUYV-only
            // driver returns 0 with YUYV in the structure.
            if (std::find(d_->formats.begin(), d_->formats.end(), f->fmt.pix.pixelformat) == d_->formats.end())
                f->fmt.pix.pixelformat = d_->formats.empty() ? V4L2_PIX_FMT_GREY : d_->formats.front();
            if (d_->answeredSize) {
                f->fmt.pix.width = d_->answeredSize->first;
                f->fmt.pix.height = d_->answeredSize->second;
            }
            // YUYV takes two bytes a pixel, so a width of 4 gives lines of 8 bytes. Compressed
            // formats have no line length and report 0.
            f->fmt.pix.bytesperline = f->fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV ? f->fmt.pix.width * 2 : 0;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            d_->calls.push_back("REQBUFS");
            auto* r = static_cast<v4l2_requestbuffers*>(arg);
            // Grants at most four buffers whatever was asked, so the caller has to use the
            // returned count.
            r->count = std::min<std::uint32_t>(r->count, 4);
            d_->storage.assign(r->count, std::vector<std::uint8_t>(kBufferStride));
            d_->queued.clear();
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            b->length = kBufferStride;
            b->m.offset = b->index * kBufferStride;
            return 0;
        }
        case VIDIOC_QBUF:
            d_->queued.push_back(static_cast<v4l2_buffer*>(arg)->index);
            return 0;
        case VIDIOC_STREAMON:
            d_->calls.push_back("STREAMON");
            d_->streaming = true;
            return 0;
        case VIDIOC_STREAMOFF:
            d_->calls.push_back("STREAMOFF");
            d_->streaming = false;
            return 0;
        case VIDIOC_DQBUF: {
            // A frame needs both data and a queued buffer. If the device stops giving buffers
            // back, this keeps failing with EAGAIN although frames are waiting.
            if (d_->frames.empty() || d_->queued.empty())
                return failWith(EAGAIN);
            auto* b = static_cast<v4l2_buffer*>(arg);
            const auto index = d_->queued.front();
            d_->queued.pop_front();
            auto frame = std::move(d_->frames.front());
            d_->frames.pop_front();
            // Writes into the memory that map() returned, which is how the bytes reach the device;
            // the reply itself carries just the index, the length and the stamp.
            std::copy(frame.bytes.begin(), frame.bytes.end(), d_->storage[index].begin());
            b->index = index;
            b->bytesused = static_cast<std::uint32_t>(frame.bytes.size());
            // Marks the stamp as monotonic time, the time base that now() imitates. A stamp of
            // 1100000 is split into 1 s and 100000 us.
            b->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
            b->timestamp.tv_sec = frame.stampUs / 1000000;
            b->timestamp.tv_usec = frame.stampUs % 1000000;
            return 0;
        }
        default: return failWith(EINVAL);
        }
    }
    int error() const override { return error_; }
    void* map(std::size_t, std::int64_t offset) override
    {
        std::lock_guard lock(d_->mutex);
        // The checked at() throws for an offset beyond the granted buffers.
        return d_->storage.at(static_cast<std::size_t>(offset) / kBufferStride).data();
    }
    // Nothing to release: the memory belongs to the driver's storage.
    void unmap(void*, std::size_t) override {}
    // Returns 1 when there is something to dequeue or the device is gone, and 0 on a timeout or an
    // interrupt. Removal counts as ready so that the caller goes on to DQBUF and meets ENODEV
    // there.
    int wait(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(d_->mutex);
        // The condition is checked before sleeping, so a push, removal or interrupt that came
        // earlier is not missed.
        d_->changed.wait_for(lock, timeout, [&] { return d_->removed || interrupted_ || !d_->frames.empty(); });
        // An interrupt wins over waiting frames and is used up by one wait; the frames stay for
        // the next.
        if (interrupted_) {
            interrupted_ = false;
            return 0;
        }
        return d_->removed || !d_->frames.empty() ? 1 : 0;
    }
    void interrupt() override
    {
        std::lock_guard lock(d_->mutex);
        // Kept as a flag, so an interrupt sent while nobody is waiting ends the next wait().
        interrupted_ = true;
        d_->changed.notify_all();
    }
    std::chrono::microseconds now() const override
    {
        std::lock_guard lock(d_->mutex);
        return std::chrono::microseconds(d_->nowUs);
    }

private:
    std::shared_ptr<FakeDriver> d_;
    // Holds the code of the last failure; a later success does not clear it.
    int error_ = 0;
    // Belongs to the channel but is guarded by the driver's mutex, the one wait() sleeps with.
    bool interrupted_ = false;
};

// A YUYV frame of one grey level (Y = level, no colour).
std::vector<std::uint8_t> yuyvFrame(int width, int height, std::uint8_t y)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2);
    // Bytes run Y U Y V, so even positions hold brightness and odd ones chroma, where 128 means no
    // colour.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        bytes[i] = y;
        bytes[i + 1] = 128;
    }
    return bytes;
}

class V4l2CaptureDeviceTest : public ::testing::Test {
protected:
    std::unique_ptr<V4l2CaptureDevice> makeDevice()
    {
        // The factory copies the shared pointer, so a device stays with the driver that was
        // current when it was made. Replacing the member later affects new devices only.
        return std::make_unique<V4l2CaptureDevice>("Fake camera", [d = driver](std::string*) {
            {
                std::lock_guard lock(d->mutex);
                ++d->channelsOpened;
            }
            return std::make_unique<FakeChannel>(d);
        });
    }
    // The frames the stream drops after STREAMON.
    void pushDroppedFrames(const std::vector<std::uint8_t>& bytes)
    {
        // Follows the device's own constant, so the tests keep working if the number of dropped
        // frames changes. The stamp of 1 us lies before any request made on the fake clock.
        for (int i = 0; i < V4l2CaptureDevice::kDroppedFrames; ++i)
            driver->push(bytes, 1);
    }
    std::future<StillResult> requestStill(V4l2CaptureDevice& device)
    {
        // Shared between this function and the callback, because the answer may arrive after the
        // function has returned. A second answer to the same request would make set_value throw.
        auto promise = std::make_shared<std::promise<StillResult>>();
        device.requestStill([promise](const StillResult& r) { promise->set_value(r); });
        return promise->get_future();
    }
    // Returns a copy taken under the lock, so a test can examine it while the device goes on
    // working.
    std::vector<std::string> calls()
    {
        std::lock_guard lock(driver->mutex);
        return driver->calls;
    }

    std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
};

TEST_F(V4l2CaptureDeviceTest, NegotiatesMjpegBeforeYuyvAtExactlyTheAskedSize)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> driverFormats;
        bool opens;
        CapturePixelFormat chosen;
    };
    // The first case lists YUYV ahead of MJPEG, so choosing MJPEG shows the device's preference
    // and not the driver's order. In the last one NV12 is the answer to whatever is asked, and
    // open() must fail.
    const Case cases[] = {
        {"both", {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}, true, CapturePixelFormat::Mjpeg},
        {"YUYV only", {V4L2_PIX_FMT_YUYV}, true, CapturePixelFormat::Yuyv},
        {"neither", {V4L2_PIX_FMT_NV12}, false, CapturePixelFormat::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh driver for each case keeps the logs apart. It must be in place before
        // makeDevice(), which captures it.
        driver = std::make_shared<FakeDriver>();
        driver->formats = c.driverFormats;
        auto device = makeDevice();
        EXPECT_EQ(device->open(640, 480), c.opens);
        EXPECT_EQ(device->isOpen(), c.opens);
        EXPECT_EQ(device->pixelFormat(), c.chosen);
        EXPECT_EQ(driver->formatsAsked.front(), V4L2_PIX_FMT_MJPEG);
        const auto log = calls();
        // A refused format must not start the stream, and an accepted one starts it once.
        EXPECT_EQ(std::count(log.begin(), log.end(), "STREAMON"), c.opens ? 1 : 0);
    }
}

TEST_F(V4l2CaptureDeviceTest, ADriverThatAnswersAnotherSizeIsRefused)
{
    // S_FMT will succeed but answer 1280x720 to the 640x480 asked below.
    driver->answeredSize = std::pair{1280u, 720u};
    auto device = makeDevice();
    EXPECT_FALSE(device->open(640, 480));
    EXPECT_FALSE(device->isOpen());
    EXPECT_NE(device->lastError().find("1280x720"), std::string::npos) << device->lastError();
    const auto log = calls();
    // The refusal must come straight after the format answer, before buffers are requested.
    EXPECT_EQ(std::count(log.begin(), log.end(), "REQBUFS"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "STREAMON"), 0);
}

TEST_F(V4l2CaptureDeviceTest, ANodeThatCannotCaptureVideoDoesNotOpen)
{
    driver->captureCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;   // a camera's metadata node
    auto device = makeDevice();
    EXPECT_FALSE(device->open(640, 480));
    const auto log = calls();
    // The capabilities alone must decide, so no format is set on such a node.
    EXPECT_EQ(std::count(log.begin(), log.end(), "S_FMT"), 0);
}

TEST_F(V4l2CaptureDeviceTest, AStillIsTheFirstFrameStampedAfterItsRequestAndTheFirstFramesAreDropped)
{
    driver->formats = {V4L2_PIX_FMT_YUYV};
    auto device = makeDevice();
    ASSERT_TRUE(device->open(4, 2));
    // Frames right after STREAMON are dropped even when stamped after the request.
    auto still = requestStill(*device);
    pushDroppedFrames(yuyvFrame(4, 2, 16));
    // The fake clock stands at 1000000 when the still is requested, so this frame is 100 ms too
    // old. Its grey differs from the next one's, so the pixel check also tells the two apart.
    driver->push(yuyvFrame(4, 2, 100), 900000);    // exposed before the request (1 s)
    driver->push(yuyvFrame(4, 2, 235), 1100000);   // after it
    ASSERT_EQ(still.wait_for(5s), std::future_status::ready);
    const StillResult r = still.get();
    ASSERT_EQ(r.status, CaptureStatus::Ok);
    EXPECT_EQ(r.still->timestamp, 1100000us);
    EXPECT_TRUE(r.still->jpeg.empty());   // a YUYV stream has no JPEG bytes
    ASSERT_EQ(r.still->frame.width, 4);
    EXPECT_EQ(r.still->frame.pixels[0], 255);   // Y 235 is white in studio range
}

TEST_F(V4l2CaptureDeviceTest, AnMjpegStillCarriesTheDeviceBytesAndAnUnreadableFrameIsSkipped)
{
    auto device = makeDevice();
    ASSERT_TRUE(device->open(16, 8));
    const auto good = platform::encodeJpeg(platform::testing::solidFrame(16, 8, 200, 200, 200));
    const auto otherSize = platform::encodeJpeg(platform::testing::solidFrame(32, 8, 10, 10, 10));
    ASSERT_FALSE(good.empty());
    pushDroppedFrames(good);
    auto still = requestStill(*device);
    // This frame and the three after it are stamped later than the request at 1 s, so readability
    // and size alone decide which one answers. Stamps one microsecond apart identify the chosen
    // frame.
    driver->push({0xff, 0xd8, 0x00, 0x01}, 2000000);   // broken
    driver->push(otherSize, 2000001);                   // not the negotiated size
    const std::vector<std::uint8_t> torn(good.begin(), good.end() - 8); // its end cut off
    driver->push(torn, 2000002);
    driver->push(good, 2000003);
    ASSERT_EQ(still.wait_for(5s), std::future_status::ready);
    const StillResult r = still.get();
    ASSERT_EQ(r.status, CaptureStatus::Ok);
    // Equality byte for byte shows that the camera's own JPEG is passed on, not encoded again.
    EXPECT_EQ(r.still->jpeg, good);
    EXPECT_EQ(r.still->timestamp, 2000003us);
    // Counts the broken, wrongly sized and torn frames; those dropped after STREAMON are not
    // included.
    EXPECT_EQ(device->skippedFrames(), 3u);
    EXPECT_EQ(r.still->frame.width, 16);
    EXPECT_NEAR(r.still->frame.pixels[0], 200, 3);
}

// A JPEG whose frame header (SOF0) claims another size; the data stays that of the original.
std::vector<std::uint8_t> withClaimedSize(std::vector<std::uint8_t> jpeg, int width, int height)
{
    // Stops while index i + 8 is still inside the data, since the last width byte is written
    // there.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Height comes before width, each high byte first: 16384 is 0x4000, written as 0x40
            // and 0x00.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST_F(V4l2CaptureDeviceTest, AFrameWhoseHeaderGivesAnotherSizeIsRefusedFromItsHeaderUndecoded)
{
    // Declared before the device so that it is destroyed after it; the device may still log while
    // it closes.
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    auto device = makeDevice();
    ASSERT_TRUE(device->open(16, 8));
    const auto good = platform::encodeJpeg(platform::testing::solidFrame(16, 8, 200, 200, 200));
    // A small frame claiming a huge picture: decoding it would take gigabytes and seconds.
    const auto huge = withClaimedSize(good, 16384, 16384);
    int w = 0, h = 0;
    // Confirms that the altered header still parses. Otherwise the frame could be skipped as
    // unreadable and the size check would go untested.
    ASSERT_TRUE(platform::jpegSize(huge.data(), huge.size(), &w, &h));
    ASSERT_EQ(w, 16384);
    pushDroppedFrames(good);
    auto still = requestStill(*device);
    driver->push(huge, 2000000);
    driver->push(good, 2000001);
    ASSERT_EQ(still.wait_for(5s), std::future_status::ready);
    const StillResult r = still.get();
    ASSERT_EQ(r.status, CaptureStatus::Ok);
    EXPECT_EQ(r.still->timestamp, 2000001us);
    EXPECT_EQ(device->skippedFrames(), 1u);
    EXPECT_TRUE(log.contains("skipped a frame of 16384x16384")) << (log.lines().empty() ? "" : log.lines()[0].text);

    // The same header check as a function: the output stays as it was.
    platform::RgbFrame untouched;
    std::string error;
    EXPECT_FALSE(platform::decodeJpegOfSize(huge.data(), huge.size(), 16, 8, untouched, &error));
    EXPECT_EQ(error, "a frame of 16384x16384");
    EXPECT_TRUE(untouched.empty());
    // The same object that stayed empty after the refusal is filled once the size matches.
    EXPECT_TRUE(platform::decodeJpegOfSize(good.data(), good.size(), 16, 8, untouched));
    EXPECT_EQ(untouched.width, 16);
}

TEST_F(V4l2CaptureDeviceTest, TheContinuousHandlerSeesEveryFrameAfterTheDroppedOnes)
{
    driver->formats = {V4L2_PIX_FMT_YUYV};
    auto device = makeDevice();
    std::mutex m;
    std::vector<std::chrono::microseconds> seen;
    // Installed before open() so that no early frame can slip past. It captures locals by
    // reference and may run on another thread, hence the mutex and the need to detach it before
    // they go away.
    device->setContinuousHandler([&](const StillResult& r) {
        std::lock_guard lock(m);
        seen.push_back(r.still->timestamp);
    });
    ASSERT_TRUE(device->open(4, 2));
    pushDroppedFrames(yuyvFrame(4, 2, 16));
    for (int i = 1; i <= 3; ++i)
        driver->push(yuyvFrame(4, 2, 16), 500000 * i);   // stamps need not follow a request
    {
        // Without this step the clock would stay at 1 s, and the frame stamped 1500000 could
        // answer the still. At 2 s, just the frame stamped 3000000 is late enough.
        std::lock_guard lock(driver->mutex);
        driver->nowUs = 2000000;   // the still is the frame after the three
    }
    auto last = requestStill(*device);
    driver->push(yuyvFrame(4, 2, 16), 3000000);
    ASSERT_EQ(last.wait_for(5s), std::future_status::ready);
    // The handler is removed and the device closed before the list is read, so it no longer grows
    // during the comparison.
    device->setContinuousHandler({});
    device->close();
    std::lock_guard lock(m);
    // The dropped frames, stamped 1, are absent, and the last entry shows that a frame answering a
    // still also reaches the continuous handler.
    EXPECT_EQ(seen, (std::vector<std::chrono::microseconds>{500000us, 1000000us, 1500000us, 3000000us}));
}

TEST_F(V4l2CaptureDeviceTest, RemovalWhileStreamingEndsTheCaptureAndIsReported)
{
    driver->formats = {V4L2_PIX_FMT_YUYV};
    auto device = makeDevice();
    std::promise<void> removedPromise;
    auto removed = removedPromise.get_future();
    // The promise can be set once, so a removal reported twice would throw.
    device->setRemovalHandler([&] { removedPromise.set_value(); });
    ASSERT_TRUE(device->open(4, 2));
    // No frame has been pushed, so this request is still waiting when the device disappears and
    // has to be answered by the removal itself.
    auto still = requestStill(*device);
    driver->remove();
    ASSERT_EQ(removed.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(still.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(still.get().status, CaptureStatus::Removed);
    EXPECT_FALSE(device->isOpen());
    // Further stills are answered at once.
    EXPECT_EQ(requestStill(*device).get().status, CaptureStatus::NotOpen);
    device->close();
}

TEST_F(V4l2CaptureDeviceTest, ClosingADeviceThatIsNotOpenDoesNothing)
{
    auto device = makeDevice();
    device->close();
    // The channel is opened by open(), so a device that was merely constructed has not touched the
    // driver.
    EXPECT_EQ(driver->channelsOpened, 0);
    EXPECT_TRUE(calls().empty());

    // A closed stream answers its waiting stills and is closed once.
    ASSERT_TRUE(device->open(640, 480));
    auto still = requestStill(*device);
    device->close();
    // With no frames to deliver, close() must answer the waiting request; otherwise get() would
    // block here.
    EXPECT_EQ(still.get().status, CaptureStatus::Closed);
    const auto afterFirst = calls();
    device->close();
    // The unchanged log shows that the second close sends none of the recorded requests, in
    // particular no second STREAMOFF.
    EXPECT_EQ(calls(), afterFirst);
    EXPECT_EQ(std::count(afterFirst.begin(), afterFirst.end(), "STREAMOFF"), 1);
}

} // namespace
