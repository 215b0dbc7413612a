/*
 * Turns what the debug window's fields and steppers hold into register values, cache entries and
 * command bytes, and builds its version text. stepRegister is the one function here that keeps
 * progress between calls, and it does so in the caller's StepperCount, so successive steps of one
 * stepper must pass the same object. The others depend on their arguments and the constant rule
 * table alone. Text that cannot be read as intended gives a fixed result: zero, a limit or
 * nothing.
 */
#include "setup/app/RegisterSteppers.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace tessivane::debugtools {

namespace {

// By RegisterStepper. AWB takes 1024, one more than the other 10-bit registers.
constexpr std::array<StepperRule, kRegisterStepperCount> kRules{{
    {1023, false},   // exposure time
    {1023, true},    // AD gain
    {1024, false},   // AWB
    {1023, true},    // SNR
    {15, true},      // main gain
    {255, false},    // quantizer fixed threshold
    {255, false},    // quantizer dynamic percentage
    {255, false},    // pixel threshold
}};

// Lower-case digits without prefix or padding. Sixteen characters are ample for an unsigned value,
// so the conversion's error code is not looked at.
std::string hex(unsigned value)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

} // namespace

// The enumerator's value is the row number, so kRules must keep the order of RegisterStepper, and
// a value beyond its rows must not be passed.
StepperRule stepperRule(RegisterStepper stepper) { return kRules[static_cast<std::size_t>(stepper)]; }

std::vector<int> stepperEntries(RegisterStepper stepper)
{
    switch (stepper) {
    case RegisterStepper::exposureTime: return {2};
    case RegisterStepper::ADGAGC: return {0};
    case RegisterStepper::AWB: return {1};
    case RegisterStepper::SNR: return {28};
    case RegisterStepper::gainM: return {29};
    case RegisterStepper::QS_T:
    case RegisterStepper::QS_D: return {5, 6, 7, 8};
    case RegisterStepper::PixelThreshold: return {30};
    }
    return {};
}

// 2047 stays 2047, 2048 becomes -2048 and 4095 becomes -1.
int signedStepperCount(int stepperValue) { return stepperValue >= 2048 ? stepperValue - 4096 : stepperValue; }

StepOutcome stepRegister(ui::StepperCount& count, int fieldValue, int stepperValue, int limit)
{
    // A stored sum of zero makes the base be taken afresh from the field. Otherwise the base stays
    // put, because the stepper counts from the start and not from the last call: with a field of
    // 100, counts 1 and 2 give 101 and 102.
    if (count.stepperValue == 0)
        count.stepperBase = fieldValue;
    count.stepperValue = count.stepperBase + signedStepperCount(stepperValue);
    if (count.stepperValue >= 0 && count.stepperValue <= limit)
        return {count.stepperValue, 0};
    // With a limit of 255, a sum of 256 sends nothing and returns 255; a sum of -1 returns 0.
    return {std::nullopt, count.stepperValue < 0 ? 0 : limit};
}

std::optional<std::vector<std::uint8_t>> rawCommandBytes(const QString& text)
{
    std::vector<std::uint8_t> bytes;
    // Only the value modulo 256 is ever stored, so it is kept modulo 256 as the digits come:
    // a long run of digits cannot overflow.
    unsigned value = 0;
    for (const QChar c : text) {
        const unsigned low = c.unicode() & 0xFFu;
        if (low >= '0' && low <= '9') {
            value = (10 * value + (low - '0')) % 256;
            continue;
        }
        // Checked before storing, so the 65th value rejects the whole text instead of being cut
        // off.
        if (bytes.size() == kRawCommandBytes)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
        // Two separators in a row therefore store a zero between them: "1,,2" gives 1, 0, 2.
        value = 0;
    }
    if (bytes.size() == kRawCommandBytes)
        return std::nullopt;
    // The last value has no separator to end it, so it is stored here. Empty text gives a single
    // zero byte, and "5 " gives 5 and 0.
    bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

std::string versionLine(const std::array<int, 64>& r, const std::string& version, const std::string& buildDate)
{
    // The record holds the year as hexadecimal digits: bytes 32 and 36 make 8228, which is 2024 in
    // hexadecimal and prints that way.
    const unsigned year = static_cast<unsigned>(r[15]) * 256u + static_cast<unsigned>(r[14]);
    using std::to_string;
    return " FW  MCU : " + to_string(r[7]) + "." + to_string(r[6]) + "." + to_string(r[5]) + "." + to_string(r[4]) +
           "   FPGA : " + to_string(r[9]) + "." + to_string(r[8]) + "   FPGA Date : " + hex(year) + "-" +
           to_string(r[13]) + "-" + to_string(r[12]) + "   SW:" + version + "  " + buildDate;
}

int integerValue(const QString& text)
{
    const std::string s = text.trimmed().toStdString();
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    // std::from_chars accepts a leading minus but no plus, and skips no spaces, hence the trimming
    // above and this step.
    if (begin != end && *begin == '+')
        ++begin;
    long long value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    (void)stop;
    // Too large even for long long: value was left unset by the parse, so the sign alone picks the
    // end of the range.
    if (error == std::errc::result_out_of_range)
        return begin != end && *begin == '-' ? INT_MIN : INT_MAX;
    if (error != std::errc{})
        return 0;
    // Catches numbers that fit long long but not int: 3000000000 becomes INT_MAX.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace tessivane::debugtools
