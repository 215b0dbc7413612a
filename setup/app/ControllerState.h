#pragma once
// Program-wide state of the setup program's controller.
//
// Shared by the main thread, the monitor thread, the device link's threads (which call the
// controller back) and the workers. Flags and counters are atomics; tables sit behind one
// mutex and are read as snapshots or changed inside with(). Screens are plain copies of
// their frames (never QScreen objects), so any thread may read them.
//
// Frames: `screenTable` and `uiScreenFrame` are in placement coordinates (origin at the
// bottom left of the main screen, y up; platform::ScreenCoordinates converts); `screenList`
// and `uiScreen` keep the window system's frames (y down) as DesktopGeometry gives them.
#include "setup/calibration/CameraState.h"
#include "setup/calibration/UvcAnalysisState.h"
#include "setup/device/EditionConfig.h"

#include "platform/geometry/Geometry.h"

#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tessivane::ui {

// ---- Start-up ------------------------------------------------------------------------------
inline std::atomic<int> uiReady{0};            // idle with a device
inline std::atomic<int> uiScreenIndex{0};      // 0 the built-in display, 1 the extended one
inline std::atomic<int> editionIndex{100};
inline std::atomic<int> osMajorVersion{0};
inline std::atomic<int> osMinorVersion{0};
inline std::atomic<int> firstReadoutDone{0};
inline std::atomic<int> appStarted{0};
inline std::atomic<int> monitorStopFlag{0};
inline std::atomic<int> debugWindowEnabled{0};
inline std::atomic<int> devicePid{0};
inline std::atomic<int> sensorWidth{0};
inline std::atomic<int> sensorHeight{0};
inline std::atomic<bool> classInitialized{false};

// ---- Edition values the read-out reloads ---------------------------------------------------
inline std::atomic<long> logLevel{0};
inline std::atomic<int> pidRangeLimit{0};
inline std::atomic<int> hardwareVariant{0};
inline std::atomic<int> autoCalibrationOffered{0};
inline std::atomic<int> fullReadbackRequested{0};   // once per connection
// The touch-area table on the host was read back from the attached device since it was
// connected; only then may a read-out write it back.
inline std::atomic<int> maskReadThisConnection{0};
inline std::atomic<int> leaseCount{0};
// The program went not ready because the device stopped answering; the monitor sets the device
// up again once it answers.
inline std::atomic<int> silentKitNotReady{0};

// ---- Popup and panels (their operations are built with their windows) ----------------------
inline std::atomic<int> popupCode{0};
inline std::atomic<int> processingPopupCount{0};
inline std::atomic<int> resolutionPopupCount{0};
inline std::atomic<int> handledScreenCount{0};
inline std::atomic<int> minimizedUI{0};
inline std::atomic<int> panelMode{0};
inline std::atomic<int> panelUnlocked{0};
inline std::atomic<int> panelOpenedOnce{0};   // the settings panel was opened once
inline std::atomic<int> aboutLayoutDone{0};   // the About window's fields were sized
inline std::atomic<int> mountingChanged{0};
inline std::atomic<int> touchAreaByHand{0};   // the touch-area flow was started by hand
inline std::atomic<int> instructionMode{0};   // 1 manual calibration, 2 the automatic forms
using uvc::uvcTarget;   // the camera-assisted calibration's target (UvcAnalysisState.h)
using camera::cameraOpen;   // the capture's own flag (setup/calibration/CameraState.h)
inline std::atomic<int> osTypeSetting{0};
inline std::atomic<int> deviceModeSetting{0};

// ---- Guided setup and the key panel -------------------------------------------------------------
inline std::atomic<int> mashAutoFlag{0};      // the automatic touch-area choice
inline std::atomic<int> areaAdjustLatch{0};   // the manual way was taken after an automatic failure
inline std::atomic<int> prefixArmed{0};       // the key panel's prefix was pressed; the next key is a command

// ---- The touch-area window -------------------------------------------------------------------
inline std::atomic<int> touchAreaEditOpen{0};   // the editor is open: the exit saves the points
inline std::atomic<int> selectedAreaPoint{1};   // the point button chosen last

// ---- Camera profiles -------------------------------------------------------------------------
inline std::atomic<int> lcdProjectorFlag{0};
inline std::atomic<int> curtainTypeCode{192};
inline std::atomic<int> antiIrLevel{6};
inline std::atomic<int> profileVariant{0};   // 1 pen, 2 touch JX, 3 touch ZAN
inline std::atomic<int> profileLoaded{0};
// The photo exposure the preview and the trouble-shooting viewer's step use on newer models.
inline std::atomic<int> previewPhotoExposure{1};

// A camera mask point in sensor pixels.
struct CameraMaskPoint {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool operator==(const CameraMaskPoint&) const = default;
};

struct Tables {
    std::vector<QRect> screenList;                 // the screens' frames, main first (y down)
    std::array<platform::Rect, 3> screenTable{};   // y up
    int screenCount = 0;
    QRect uiScreen;                                // y down
    platform::Rect uiScreenFrame{};                // y up
    platform::Size launchScreenSize{};
    std::array<int, 64> deviceSettingsBlock{};
    std::array<int, 64> firmwareVersionRecord{};
    std::array<CameraMaskPoint, 8> cameraMask{};
    // "PanelLayout.plist", "VQ.plist" and "System Setting.plist" as the class initialiser read them.
    std::shared_ptr<const EditionConfig> editionLists = std::make_shared<EditionConfig>();
};

// A copy of the tables.
Tables snapshot();
std::mutex& tablesMutex();
Tables& tablesLocked();   // only with tablesMutex() held

// Runs fn(Tables&) with the lock held and answers its result.
template <class Fn>
auto with(Fn&& fn)
{
    std::lock_guard lock(tablesMutex());
    return std::forward<Fn>(fn)(tablesLocked());
}

// The edition lists (shared, never changed in place).
std::shared_ptr<const EditionConfig> editionLists();
std::array<int, 64> deviceSettingsBlock();

// Back to the values at program start (tests).
void resetControllerState();

} // namespace tessivane::ui
