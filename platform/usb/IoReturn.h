#pragma once
// Result codes of the USB and HID layer.
//
// The values are the classic kernel-return codes of the desktop platform the programs were
// designed for: a 32-bit word of system field (bits 26-31), subsystem field (bits 14-25) and
// code (bits 0-13). Callers test "system-class" errors with isSystemClassError() and print
// the fields, so the numbers carry meaning beyond success or failure. Linux errno values map
// onto them with ioReturnFromErrno().
#include <cstdint>
#include <string>

namespace platform {

enum class IoReturn : std::uint32_t {
    Success = 0,
    Error = 0xE00002BC,           // general error
    NoMemory = 0xE00002BD,
    NoResources = 0xE00002BE,
    IpcError = 0xE00002BF,
    NoDevice = 0xE00002C0,        // the device is not there (any more)
    NotPrivileged = 0xE00002C1,   // no permission on the node
    BadArgument = 0xE00002C2,
    ExclusiveAccess = 0xE00002C5,
    Unsupported = 0xE00002C7,
    InternalError = 0xE00002C9,
    IoError = 0xE00002CA,
    NotOpen = 0xE00002CD,         // the interface was closed
    Busy = 0xE00002D5,
    Timeout = 0xE00002D6,
    Offline = 0xE00002D7,
    NotReady = 0xE00002D8,
    NotAttached = 0xE00002D9,
    NotPermitted = 0xE00002E2,
    Overrun = 0xE00002E8,
    Aborted = 0xE00002EB,
    NotResponding = 0xE00002ED,
    NotFound = 0xE00002F0,
};

constexpr std::uint32_t code(IoReturn r) { return static_cast<std::uint32_t>(r); }

// The system field is 0x38 (the top six bits of 0xE0000000) for every code above but Success.
constexpr bool isSystemClassError(std::uint32_t io) { return (io & 0xFC000000u) == 0xE0000000u; }
constexpr std::uint32_t systemField(std::uint32_t io) { return io >> 26; }
constexpr std::uint32_t subsystemField(std::uint32_t io) { return (io >> 14) & 0xFFFu; }
constexpr std::uint32_t codeField(std::uint32_t io) { return io & 0x3FFFu; }

// 0 -> Success; ENODEV/ENXIO/ENOENT/ESHUTDOWN -> NoDevice; EACCES/EPERM -> NotPrivileged;
// EBUSY -> ExclusiveAccess; EINVAL -> BadArgument; ENOMEM -> NoMemory; ETIMEDOUT -> Timeout;
// EIO/EPIPE/EPROTO -> IoError; EAGAIN -> NotReady; EBADF -> NotOpen; ENOTTY/EOPNOTSUPP ->
// Unsupported; EMSGSIZE/EOVERFLOW -> Overrun; anything else -> Error.
IoReturn ioReturnFromErrno(int error);

// A short English text for a code ("(iokit/common) no such device"-style, without the prefix),
// for log lines. Unknown codes give "unknown error 0x...".
std::string ioReturnText(std::uint32_t io);
inline std::string ioReturnText(IoReturn r) { return ioReturnText(code(r)); }

} // namespace platform
