#pragma once
// The interfaces through which the device link reports to the rest of the setup program.
//
// An operation the design sends only "when the delegate answers it" is asked with answers()
// first; every operation has a harmless default, so a delegate implements what it needs.
#include "setup/device/LinkState.h"

#include <cstdint>
#include <optional>

namespace tessivane {

class EventGeneratorVQ3;

// Adopted by the controller (device callbacks).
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

    virtual void noiseDetectedCallback(EventGeneratorVQ3&) {}
    virtual void deviceDidAddCallback(EventGeneratorVQ3&) {}
    virtual void deviceDidRemoveCallback(EventGeneratorVQ3&) {}
    // Every command that got a reply (64 bytes), before the reply is parsed; sent without
    // asking answers(). Runs on the thread that ran the command.
    virtual void Command_outValue(const std::uint8_t* /*reply64*/) {}
    // The screen the controller has chosen for touches, when it has one.
    virtual std::optional<link::ScreenFrame> nsreencopy_() { return std::nullopt; }
};

// Adopted by the calibration centre while a manual calibration runs.
class EventGeneratorVQ3CallbackProtocol {
public:
    virtual ~EventGeneratorVQ3CallbackProtocol() = default;
    virtual bool answersQuillrayCallbackAtPoint() const { return true; }
    virtual void quillrayCallbackAtPointFromObject(double /*x*/, double /*y*/, EventGeneratorVQ3&) {}
};

// The controller's services the link asks for (its `VornDelegate`).
class QuillrayVQ3CallbackProtocol {
public:
    virtual ~QuillrayVQ3CallbackProtocol() = default;
    // Has the calibration centre show the current target again.
    virtual void themTargetold() {}
    // Loads the camera profile (0: from the user defaults, 1 touch, 2 pen).
    virtual void PenModeType(int /*mode*/) {}
};

} // namespace tessivane
