#pragma once
// Program-wide state of the device link.
//
// The link's flags and counters are shared by the main thread (creation, hot plug, panels),
// the points and geometry threads, the controller's monitor thread and the calibration
// workers. Flags and counters are atomics; tables sit behind a mutex and are read through
// snapshots. The names are the ones the rest of the setup program knows them by.
//
// Note on `autoFormMode`: it carries two meanings, as it always has. 0 means "no device"
// (after a removal) and 100 "device present" (after creation and every arrival); the
// automatic forms of the calibration code store their mode (1, 3, 5) in the same variable
// while they run. The command path refuses to work only while it is 0.
#include "platform/foundation/PropertyList.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tessivane::link {

// The screen onto which touches are mapped (frame in desktop coordinates, y down).
struct ScreenFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool valid = false;
};

// A point in device units (0..32767 for touches).
struct DevicePoint {
    double x = 0;
    double y = 0;
    bool operator==(const DevicePoint&) const = default;
};

// ---- Device link object and start-up -----------------------------------------------------
inline std::atomic<int> autoFormMode{100};
inline std::atomic<int> deviceRemoved{0};
inline std::atomic<int> linkEditionIndex{100};
inline std::atomic<int> devicePid{0};
inline std::atomic<int> pidRangeLimit{0};
inline std::atomic<int> hardwareVariant{100};
inline std::atomic<int> sensorWidth{0};
inline std::atomic<int> sensorHeight{0};
inline std::atomic<long> linkLogLevel{0};
inline std::atomic<long> linkSystemMajor{0};
inline std::atomic<long> linkSystemMinor{0};
inline std::atomic<bool> devicePresent{false};
inline std::atomic<int> pointsPollingPaused{0};
inline std::atomic<int> pointsThreadMode{0};
inline std::atomic<int> calibrationPointIndex{0};
inline std::atomic<int> gainTableMode{0};
inline std::atomic<int> mountingMode{0};       // 1 or 3 once the mounting register was read

// ---- Touch pipeline ----------------------------------------------------------------------
inline std::atomic<int> maskDragActive{0};       // the touch-area editor drags a point: no polling
inline std::atomic<int> calibrationPenPhase{0};  // 0 idle, 1 target pressed, 2 being recorded

// ---- Command transport -------------------------------------------------------------------
inline std::atomic<bool> commandBusy{false};
inline std::atomic<int> linkFailed{0};
inline std::atomic<int> maskValid{0};
inline std::atomic<int> usbErrorLatch{0};      // 0 free, 1 claimed, 2 reported
inline std::atomic<int> switchErrorLatch{0};   // the projector switch's own: 0 free, 2 reported
inline std::atomic<int> usbErrorCode{0};
inline std::atomic<int> linkInfoCode{0};
inline std::atomic<int> calibrationReadRepeat{0};

// ---- Controller services -----------------------------------------------------------------
// Set by the controller's opmess1, the automatic calibration and the system-table read;
// nothing depends on it.
inline std::atomic<int> opmessFlag{0};

// ---- ROI reception (the region is set by the ROI reader) ---------------------------------
inline std::atomic<int> roiColumn{0};
inline std::atomic<int> roiRow{0};
inline std::atomic<int> roiByteCount{0};
inline std::atomic<int> roiTileCount{0};

// Tables and texts, guarded by one mutex. Read them through the snapshot getters.
struct Tables {
    platform::PropertyList editionSettings;          // mutable copy of "VQ.plist"
    platform::PropertyList checkImagePoints;
    platform::PropertyList calibrationAndCurtainEnergy;
    platform::PropertyList autoForm9;
    platform::PropertyList autoCalibView;
    std::vector<std::int64_t> productIdList;         // user default `pidTypesum`
    std::string linkErrorMessage;
    ScreenFrame selectedScreen;
    std::vector<ScreenFrame> linkScreens;
    std::array<std::uint8_t, 896> systemTable{};     // read back by the system-table reads
    std::array<std::uint8_t, 60> maskTable{};        // the device mask table
    // ROI image (sensorWidth x sensorHeight bytes) and the region being received.
    std::vector<std::uint8_t> roiImage;
    double roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
};

std::mutex& tablesMutex();
Tables& tablesUnlocked();   // only with tablesMutex() held

// Snapshots and setters of the guarded values.
platform::PropertyList editionSettings();
std::vector<std::int64_t> productIdList();
void setProductIdList(std::vector<std::int64_t> ids);
std::string linkErrorMessage();
void setLinkErrorMessage(std::string text);
ScreenFrame selectedScreen();
void setSelectedScreen(const ScreenFrame& screen);

// A per-edition integer of the link's "VQ.plist" copy at `linkEditionIndex` (0 when the key,
// the array or the entry is missing).
std::int64_t editionInteger(const std::string& key);

// Back to the values at program start (tests start from a clean link with it).
void resetLinkState();

} // namespace tessivane::link
