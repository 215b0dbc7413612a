// The ROI reader, which fetches a region of the camera image from the device in 64 x 64
// tiles, and the reads of the system table the device keeps in its gain-table memory.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"
#include "setup/calibration/DebugImages.h"

#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

#include <QImage>

#include <cmath>
#include <string>

namespace tessivane {

namespace {

constexpr int kTile = 64;
constexpr auto kTilePoll = std::chrono::milliseconds(5);
constexpr int kSystemBlocks = 7;
constexpr int kSystemBlockValues = 32;
constexpr int kSystemFirstOffset = 96;
constexpr int kSystemOffsetStep = 128;
constexpr double kSystemReadPause = 100;   // 500 ms

int truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}

// Waits until the transport has counted a tile after `before`, at most the reader's time-out.
bool tileArrived(int before)
{
    auto& clock = platform::Services::get<platform::Clock>();
    const auto deadline = clock.now() + std::chrono::duration_cast<std::chrono::microseconds>(EventGeneratorVQ3::kRoiTileTimeout);
    while (link::roi.roiTileCount.load() == before) {
        if (clock.now() >= deadline)
            return false;
        platform::sleepFor(kTilePoll);
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> EventGeneratorVQ3::ReadROIprview(int save, double x0, double y0, double xEnd, double yEnd)
{
    // 1. The points thread ends while the tiles stream.
    link::points.pointsPollingPaused = 1;
    stopPointsThread();

    // 2.
    const int width = link::device.sensorWidth.load(), height = link::device.sensorHeight.load();
    const std::size_t pixels = width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    link::tables().with([&](link::Tables& t) { t.roiImage.assign(pixels, 0); });
    link::roi.roiRow = 0;
    link::roi.roiColumn = 0;
    link::roi.roiByteCount = 0;

    // 3. Row by row; the end column is included.
    bool complete = true;
    for (int y = truncated(y0); complete && y < yEnd; y += kTile) {
        for (int x = truncated(x0); x <= xEnd; x += kTile) {
            link::tables().with([&](link::Tables& t) {
                t.roiX = x;
                t.roiY = y;
                t.roiWidth = kTile;
                t.roiHeight = kTile;
            });
            const int before = link::roi.roiTileCount.load();
            ROIprview(x, y, 0, 1);
            if (!tileArrived(before)) {
                platform::log::error("ROI image: the tile at (" + std::to_string(x) + ", " + std::to_string(y)
                                     + ") did not come; the read ends.");
                complete = false;
                break;
            }
        }
    }
    // 4. End of the stream.
    ROIprview(0, 0, 0, 0);
    std::vector<std::uint8_t> image = link::tables().with([](const link::Tables& t) { return t.roiImage; });
    image.resize(pixels, 0);

    // 5.
    if (save > 0)
        calib::writeDebugImage("ROI.tiff", ROIimage(image.data(), width, height));

    // 6. A new points thread, whatever happened to the tiles.
    link::points.pointsPollingPaused = 0;
    startPointsThread(true);
    return image;
}

QImage EventGeneratorVQ3::ROIimage(const std::uint8_t* grey, int width, int height)
{
    return imageWithZanHIDBytes(grey, width, height);
}

void EventGeneratorVQ3::getSystemCalibrAndMask()
{
    for (int k = 0; k < kSystemBlocks; ++k) {
        const auto chunk = ReadGainTableOperationFeatures(kSystemFirstOffset + kSystemOffsetStep * k);
        sleepTime(kSystemReadPause);
        link::tables().with([&](link::Tables& t) {
            for (int i = 0; i < kSystemBlockValues; ++i)
                t.systemTable[static_cast<std::size_t>(kSystemBlockValues * k + i)] = static_cast<std::uint8_t>(chunk[static_cast<std::size_t>(i)] & 0xFF);
        });
    }
}

} // namespace tessivane
