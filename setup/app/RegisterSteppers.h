#pragma once
// The debug window's register arithmetic: the stepper family (a 12-bit signed count added to
// the field's value when stepping began, sent while it stays within the register's range),
// the raw command's bytes, and the version line.
#include "setup/app/DebugToolsState.h"
#include "setup/app/DebugWindows.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessivane::debugtools {

struct StepperRule {
    int limit = 0;
    bool newerOnly = false;
};
StepperRule stepperRule(RegisterStepper stepper);
// The register-cache entries of the values a stepper's command sends (the quantizer's steppers
// send all four quantizer values).
std::vector<int> stepperEntries(RegisterStepper stepper);

// A stepper's value read as a 12-bit signed count: d - 4096 when d is 2048 or more.
int signedStepperCount(int stepperValue);

// One step: the value to send, or nothing and the value the stepper goes back to (0 below
// the range, the limit above it).
struct StepOutcome {
    std::optional<int> send;
    int stepperBackTo = 0;
};
StepOutcome stepRegister(ui::StepperCount& count, int fieldValue, int stepperValue, int limit);

// The raw command: digits make a value, any other character ends one (taken modulo 256),
// and the value after the last character is the last byte. More values than a command
// holds give nothing.
inline constexpr int kRawCommandBytes = 64;
std::optional<std::vector<std::uint8_t>> rawCommandBytes(const QString& text);

// " FW  MCU : a.b.c.d   FPGA : main.minor   FPGA Date : year-month-day   SW:version  build",
// the year printed in hexadecimal from the record's bytes 15 and 14.
std::string versionLine(const std::array<int, 64>& firmwareRecord, const std::string& version,
                        const std::string& buildDate);

// The integer a field's text starts with (0 when none), as the window has always read them.
int integerValue(const QString& text);

} // namespace tessivane::debugtools
