/*
 * Turns errno values from failed system calls into IoReturn codes, and codes into short texts for
 * log lines. Both functions are plain switches without shared state, so threads can call them at
 * the same time. Each has a fallback, so an unlisted value still gives an answer.
 */
#include "platform/usb/IoReturn.h"

#include <cerrno>
#include <cstdio>

namespace platform {

IoReturn ioReturnFromErrno(int error)
{
    switch (error) {
    case 0: return IoReturn::Success;
    // A missing node gives ENOENT and a vanished device behind an open node gives ENODEV; callers
    // need just one test for both.
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case ESHUTDOWN: return IoReturn::NoDevice;
    case EACCES:
    case EPERM: return IoReturn::NotPrivileged;
    case EBUSY: return IoReturn::ExclusiveAccess;
    case EINVAL: return IoReturn::BadArgument;
    case ENOMEM: return IoReturn::NoMemory;
    case ETIMEDOUT: return IoReturn::Timeout;
    case EIO:
    case EPIPE:
    case EPROTO: return IoReturn::IoError;
    case EAGAIN: return IoReturn::NotReady;
    case EBADF: return IoReturn::NotOpen;
    case ENOTTY:
    case EOPNOTSUPP: return IoReturn::Unsupported;
    case EMSGSIZE:
    case EOVERFLOW: return IoReturn::Overrun;
    default: return IoReturn::Error;
    }
}

std::string ioReturnText(std::uint32_t io)
{
    // The word may hold a value the enum does not list. The cast is still valid because the enum
    // has a fixed underlying type, and such a value matches no case and drops to the text below
    // the switch.
    switch (static_cast<IoReturn>(io)) {
    case IoReturn::Success: return "success";
    case IoReturn::Error: return "general error";
    case IoReturn::NoMemory: return "memory allocation error";
    case IoReturn::NoResources: return "resource shortage";
    case IoReturn::IpcError: return "error during IPC";
    case IoReturn::NoDevice: return "no such device";
    case IoReturn::NotPrivileged: return "privilege violation";
    case IoReturn::BadArgument: return "invalid argument";
    case IoReturn::ExclusiveAccess: return "exclusive access and device already open";
    case IoReturn::Unsupported: return "unsupported function";
    case IoReturn::InternalError: return "internal error";
    case IoReturn::IoError: return "General I/O error";
    case IoReturn::NotOpen: return "device not open";
    case IoReturn::Busy: return "Device Busy";
    case IoReturn::Timeout: return "I/O Timeout";
    case IoReturn::Offline: return "device offline";
    case IoReturn::NotReady: return "not ready";
    case IoReturn::NotAttached: return "device not attached";
    case IoReturn::NotPermitted: return "not permitted";
    case IoReturn::Overrun: return "data overrun";
    case IoReturn::Aborted: return "operation aborted";
    case IoReturn::NotResponding: return "device not responding";
    case IoReturn::NotFound: return "data was not found";
    }
    // The longest result is 16 characters, 8 hex digits and the terminator, 25 bytes, so it fits.
    // 5 gives "unknown error 0x5".
    char text[40];
    std::snprintf(text, sizeof text, "unknown error 0x%x", static_cast<unsigned>(io));
    return text;
}

} // namespace platform
