#pragma once
// Program-wide state of the device link.
//
// The link's flags and counters are shared by the main thread (creation, hot plug, panels),
// the points and geometry threads, the controller's monitor thread and the calibration
// workers. Flags and counters are atomics, grouped by topic in the state structs below;
// tables sit in a platform::Guarded and are read through snapshots. The names are the ones
// the rest of the setup program knows them by.
//
// Note on `autoFormMode`: it carries two meanings, as it always has. 0 means "no device"
// (after a removal) and 100 "device present" (after creation and every arrival); the
// automatic forms of the calibration code store their mode (1, 3, 5) in the same variable
// while they run. The command path refuses to work only while it is 0.
#include "platform/foundation/Guarded.h"
#include "platform/foundation/PropertyList.h"

#include <array>
#include <atomic>
#include <cstdint>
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

// The points thread's work (set by the controller): touches, the pointer parked out of the
// way, or the touch-area editor's live view. Other values of the controller are passed on
// as they are.
enum class PointsMode : int { Touches = 0, ParkPointer = 2, TouchAreaView = 3 };
// Where a manual calibration's pen is.
enum class PenPhase : int { Idle = 0, TargetPressed = 1, Recording = 2 };
// A one-shot error report: free, claimed by a thread about to report, reported.
enum class ErrorLatch : int { Free = 0, Claimed = 1, Reported = 2 };

// The device link object and its start-up.
struct DeviceState {
    std::atomic<int> autoFormMode{100};
    std::atomic<int> deviceRemoved{0};
    std::atomic<int> linkEditionIndex{100};
    std::atomic<int> devicePid{0};
    std::atomic<int> pidRangeLimit{0};
    std::atomic<int> hardwareVariant{100};
    std::atomic<int> sensorWidth{0};
    std::atomic<int> sensorHeight{0};
    std::atomic<long> linkLogLevel{0};
    std::atomic<long> linkSystemMajor{0};
    std::atomic<long> linkSystemMinor{0};
    std::atomic<bool> devicePresent{false};
    std::atomic<int> gainTableMode{0};
    std::atomic<int> mountingMode{0};       // 1 or 3 once the mounting register was read
    // What the device was last set up for and not yet put back from: the program's end puts a
    // device left so back in its normal mode.
    std::atomic<int> setUpFor{0};           // a SetUpFor value
};

// What a flow set the device up for, until the camera profile puts it back.
enum SetUpFor : int {
    SetUpForNothing = 0,
    SetUpForCalibration = 1,   // calibration mode (FE05, FE10) for taps
    SetUpForForm = 2,          // calibration mode and photo mode for the automatic forms
};

// The touch pipeline.
struct PointsState {
    std::atomic<int> pointsPollingPaused{0};
    std::atomic<PointsMode> pointsThreadMode{PointsMode::Touches};
    std::atomic<int> calibrationPointIndex{0};
    std::atomic<int> maskDragActive{0};       // the touch-area editor drags a point: no polling
    std::atomic<PenPhase> calibrationPenPhase{PenPhase::Idle};
};

// The command transport.
struct TransportState {
    std::atomic<bool> commandBusy{false};
    std::atomic<int> linkFailed{0};
    std::atomic<int> maskValid{0};
    std::atomic<ErrorLatch> usbErrorLatch{ErrorLatch::Free};
    std::atomic<ErrorLatch> switchErrorLatch{ErrorLatch::Free};   // the projector switch's own
    std::atomic<int> usbErrorCode{0};
    std::atomic<int> linkInfoCode{0};
    std::atomic<int> calibrationReadRepeat{0};
    // 1 once the monitor's question found the device up on USB but not answering (silent, or
    // only garbage). Commands then make one attempt each without the resend pauses (each is
    // still sent); the first valid reply, or a removal, clears it.
    std::atomic<int> kitSilent{0};
    // 1 once a command went out and got no valid reply: the monitor asks the device its next
    // pass. One such command is that command's failure only.
    std::atomic<int> commandMissed{0};
    // What the log last said of the device's replies (a ReplyTrouble), so that a kit that keeps
    // failing is reported once, not once per command.
    std::atomic<int> replyTroubleLogged{0};
    // Set by the controller's opmess1, the automatic calibration and the system-table read;
    // nothing depends on it.
    std::atomic<int> opmessFlag{0};
    // Set while the monitor's question holds the transport: a command that finds it busy waits
    // for the question (bounded by one resend gap) instead of being dropped.
    std::atomic<bool> probeHolding{false};
    // 1 once the host's mask table is the attached device's: a mask read or write of it was
    // answered since it was connected. Only such a table is written back.
    std::atomic<int> maskReadFromDevice{0};
};

// ROI reception (the region is set by the ROI reader).
struct RoiState {
    std::atomic<int> roiColumn{0};
    std::atomic<int> roiRow{0};
    std::atomic<int> roiByteCount{0};
    std::atomic<int> roiTileCount{0};
};

inline DeviceState device;
inline PointsState points;
inline TransportState transport;
inline RoiState roi;

// Tables and texts, reached only under their lock: tables().with(...) or a snapshot getter.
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

platform::Guarded<Tables>& tables();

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
