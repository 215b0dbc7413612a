#pragma once
// The interfaces through which the device link reports to the rest of the setup program.
//
// An operation the link sends only "when the delegate answers it" is asked with answers()
// first; every operation has a harmless default, so a delegate implements what it needs.
// The link keeps each delegate alive while it is registered (std::shared_ptr).
//
// Callbacks run on the thread that caused them: arrival and removal on the main thread,
// Command_outValue on the thread that ran the command, the calibration callbacks on the
// points thread. A delegate that touches windows hops to the main thread itself.
#include "setup/device/CalibrationTables.h"
#include "setup/device/LinkState.h"

#include "platform/camera/CameraFrames.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class EventGeneratorVQ3;

// Adopted by the controller (device callbacks). The operations are declared in the order
// the controller's interface lists them; the requests after them are the other calls the
// link makes on its device delegate.
class EventGeneratorVQ3DeviceCallbackProtocol {
public:
    enum class Operation {
        noiseDetectedCallback,
        touchOpenImage,
        AdjectTouch,
        CeilingFrontPanel,
        deviceDidAddCallback,
        deviceDidRemoveCallback,
        LogScrollView,
        Command_outValue,
        ResetWindows,
    };

    virtual ~EventGeneratorVQ3DeviceCallbackProtocol() = default;
    virtual bool answers(Operation) const { return true; }

    // Noise seen while the device started, reported once.
    virtual void noiseDetectedCallback(EventGeneratorVQ3&) {}
    // Opens the touch-area window; the sender is the link, or null when the controller
    // calls it itself.
    virtual void touchOpenImage(int /*mode*/, EventGeneratorVQ3* /*sender*/) {}
    virtual void AdjectTouch(int) {}
    virtual void CeilingFrontPanel() {}
    virtual void deviceDidAddCallback(EventGeneratorVQ3&) {}
    virtual void deviceDidRemoveCallback(EventGeneratorVQ3&) {}
    virtual void LogScrollView(std::string_view /*text*/) {}
    // Every command that got a reply (64 bytes), before the reply is parsed, also when the
    // command reports 0; sent without asking answers(). Runs on the thread that ran the
    // command.
    virtual void Command_outValue(const std::uint8_t* /*reply64*/) {}
    // Closes the controller's secondary windows (its argument was never read).
    virtual void ResetWindows() {}

    // ---- requests ----
    // The screen the controller has chosen for touches, when it has one.
    virtual std::optional<link::ScreenFrame> nsreencopy_() { return std::nullopt; }
    // The automatic touch-area choice.
    virtual int MashAuto(EventGeneratorVQ3&) { return 0; }
    // The image area of the touch-area window, in screen coordinates (zero when none).
    virtual link::ScreenFrame AreaImageNsRct() { return {}; }
};

// Adopted by the calibration centre while a manual calibration runs.
class EventGeneratorVQ3CallbackProtocol {
public:
    virtual ~EventGeneratorVQ3CallbackProtocol() = default;
    virtual bool answersQuillrayCallbackAtPoint() const { return true; }
    // One accepted calibration point in device units.
    virtual void quillrayCallbackAtPointFromObject(double /*x*/, double /*y*/, EventGeneratorVQ3&) {}
    // Sent right before each point: the target count and the displayed targets (percent).
    virtual void Cnumber_(int /*count*/, const calib::TargetTable& /*table*/) {}
};

// A point a calibration map takes and gives.
struct CalibrationMapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CalibrationMapPoint&) const = default;
};

// The type of the link's calibration centre reference.
class KVLCalibrationProtocol {
public:
    virtual ~KVLCalibrationProtocol() = default;
    virtual CalibrationMapPoint mapPointFrom(CalibrationMapPoint point) { return point; }
};

// Kept by an accessor pair; declares nothing.
class EventGeneratorVQ3ApplicationCallbackProtocol {
public:
    virtual ~EventGeneratorVQ3ApplicationCallbackProtocol() = default;
};

// The controller's services the link asks for (its `VornDelegate`). All are plain calls.
class QuillrayVQ3CallbackProtocol {
public:
    virtual ~QuillrayVQ3CallbackProtocol() = default;
    // Has the calibration centre show the current target again.
    virtual void themTargetold() {}
    // Loads the camera profile (0: from the user defaults, 1 touch, 2 pen).
    virtual void PenModeType(int /*mode*/) {}
    // A user-default lookup by number.
    virtual int GetStandDefautltsNumber(int /*a*/, int /*b*/, int /*c*/, EventGeneratorVQ3&) { return 0; }
    // Styles the calibration target: pressed while the flag is set.
    virtual void ManualCalibrationIco(int /*flag*/, EventGeneratorVQ3&) {}
    // An instruction text.
    virtual std::string Emessage(EventGeneratorVQ3&) { return {}; }
    // The automatic forms' pass counter.
    virtual void Leasecount(int /*value*/, EventGeneratorVQ3&) {}
    // The hand-over of the link's read-back, in this order. The link keeps the data; the
    // controller reads it during the call.
    virtual void ReadPercentage(const calib::TargetTable& /*manualTargets*/, EventGeneratorVQ3&) {}
    virtual void MSDataArray(const std::array<int, 64>& /*maskWords*/, EventGeneratorVQ3&) {}
    virtual void ReadAnalogGain(const std::array<int, 64>& /*registerCache*/) {}
    virtual void CPDataArray(const std::vector<std::uint8_t>& /*calibrationReadBuffer*/, EventGeneratorVQ3&) {}
    // The camera capture: opens the camera on the main view, starts a picture (answers
    // takeGood), the last picture's result, the low 32 bits of the frame sum, and a snapshot of
    // the frame buffer that the caller owns (null before the first picture).
    virtual void startapplicationDidFinishLaunching() {}
    virtual signed char starttakePicture() { return 0; }
    virtual signed char takeGood() { return 0; }
    virtual std::uint32_t sumImagedata() { return 0; }
    virtual std::shared_ptr<const platform::GreyFrame> GetimageBuffer() { return nullptr; }
    // Stops the camera capture.
    virtual void closePreview() {}
    // Closes the touch-area windows (Escape in a pattern or touch-area panel).
    virtual void offTouchAreaWindows() {}
    // Brings the settings panel back where the edition has one: Escape out of a window a flow
    // of the panel opened (the touch-area editor, a pattern panel, the calibration window).
    virtual void Win_deminiaturize() {}
    // The touch-area editor's keys (Return 36, F2 120, the hidden O 31) and the point it hit
    // or a digit chose (a P-number).
    virtual void keywork(int /*code*/) {}
    virtual void pnumberVoid(int /*n*/) {}
    // Whether touch and pen work together (the setting of this edition).
    virtual int ReadtouchAndPen() { return 1; }
    // The combined gain table for an upload (8192 cells; empty when there is none).
    virtual std::vector<std::uint32_t> regionGain_() { return {}; }
    // The debug window's 24 region gains, Region0 to Region23.
    virtual std::array<std::uint32_t, 24> regionTableGain_() { return {}; }
    // A gain table was neither uploaded nor saved: it held no gain at all (the reason is said).
    virtual void gainTableNotUploaded(const std::string& /*reason*/) {}
    // A write of several commands (a gain table, a touch area, the calibration record) did
    // not reach the device whole: the device keeps what it had, and so do the host's files.
    virtual void deviceWriteFailed(const std::string& /*reason*/) {}
    // A write was not sent because the device did not answer the read of the values it writes
    // back: the device keeps what it had (the reason is said).
    virtual void deviceReadFailed(const std::string& /*reason*/) {}
    // The vertical offset of the chosen screen against the first one, in the controller's
    // y-up placement coordinates: the first screen's height minus the second's when the chosen
    // screen's origin is not at y 0, else 0.
    virtual double sreenNSpoint_() { return 0; }
    // An automatic form ended having written nothing of what it measured, its display over:
    // the user is told by the popup of the failure code (24 the calibration or touch area
    // failed, 8 the older models' calibration found too few dots, 9 the older models' touch
    // area failed).
    virtual void autoFormFailed(int /*code*/) {}
    // An automatic calibration or touch area wrote what it measured and its gain-table upload
    // has ended: the user is told that it is done.
    virtual void autoFormDone() {}
};

} // namespace tessivane
