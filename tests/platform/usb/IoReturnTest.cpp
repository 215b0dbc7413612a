/*
 * Checks the translations of the USB layer through tables of inputs and expected results: errno
 * values to IoReturn codes, a code into its bit fields and text, and a HID physical path to an
 * interface number.
 */
#include "platform/usb/IoReturn.h"
#include "platform/usb/UsbRegistry.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

namespace {

TEST(IoReturn, ErrnoMapsOntoSystemClassCodes)
{
    const struct {
        int error;
        IoReturn expected;
    } cases[] = {
        {0, IoReturn::Success},          {ENODEV, IoReturn::NoDevice},
        {ENOENT, IoReturn::NoDevice},    {ESHUTDOWN, IoReturn::NoDevice},
        {EACCES, IoReturn::NotPrivileged}, {EPERM, IoReturn::NotPrivileged},
        {EBUSY, IoReturn::ExclusiveAccess}, {EINVAL, IoReturn::BadArgument},
        {ETIMEDOUT, IoReturn::Timeout},  {EIO, IoReturn::IoError},
        {EPIPE, IoReturn::IoError},      {EAGAIN, IoReturn::NotReady},
        {ENOTTY, IoReturn::Unsupported}, {ENOSPC, IoReturn::Error},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ioReturnFromErrno(c.error), c.expected) << "errno " << c.error;
        // Zero maps to Success, which is not an error of the system class, so it is left out here.
        if (c.error != 0) {
            EXPECT_TRUE(isSystemClassError(code(ioReturnFromErrno(c.error)))) << "errno " << c.error;
        }
    }
}

TEST(IoReturn, FieldsOfNoDevice)
{
    const std::uint32_t io = code(IoReturn::NoDevice);
    EXPECT_EQ(io, 0xE00002C0u);
    // The top six bits of 0xE00002C0 are 111000, which is 0x38; the next twelve are zero, and the
    // low fourteen hold 0x2C0.
    EXPECT_EQ(systemField(io), 0x38u);
    EXPECT_EQ(subsystemField(io), 0u);
    EXPECT_EQ(codeField(io), 0x2C0u);
    EXPECT_FALSE(isSystemClassError(0));
    EXPECT_FALSE(isSystemClassError(0x20));
    EXPECT_EQ(ioReturnText(IoReturn::NoDevice), "no such device");
    EXPECT_EQ(ioReturnText(0x1234u), "unknown error 0x1234");
}

TEST(UsbRegistry, InterfaceNumberFromHidPhys)
{
    const struct {
        const char* phys;
        int expected;
    } cases[] = {
        {"usb-0000:00:14.0-1/input1", 1},
        {"usb-0000:00:14.0-1.2/input0", 0},
        {"usb-0000:00:14.0-1/input12", 12},
        {"usb-0000:00:14.0-1", -1},
        {"usb-0000:00:14.0-1/input", -1},
        {"", -1},
        {"usb-x/input99999999999", -1},
    };
    // Digits must follow "/input". Without them, or with a number too large for an int, the result
    // is -1, because 0 is a valid interface number.
    for (const auto& c : cases)
        EXPECT_EQ(interfaceNumberFromHidPhys(c.phys), c.expected) << c.phys;
}

} // namespace
