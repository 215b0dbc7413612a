#pragma once
// The X server's atom of a name, asked over the given connection (a round trip): none when the
// server does not answer. Callers keep what they need in a cache of their own.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform {

inline xcb_atom_t internXcbAtom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace platform
