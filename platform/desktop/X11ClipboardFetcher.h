#pragma once
// Another program's clipboard on X11, read over a connection of its own to the X server, one
// format at a time, without waiting for the owner: the request is sent, and the answer is
// taken when the X server's events arrive on the thread's event loop. A large transfer (INCR)
// is taken chunk by chunk and dropped as soon as it passes the bound, and so is one whose owner
// announces a size past it, before any of it is read.
//
// Formats are named as the desktop's toolkit names them in its mime data: the text atoms
// (UTF8_STRING, COMPOUND_TEXT, TEXT, STRING) stand for "text/plain", and "text/x-moz-url" for
// "text/uri-list" when the owner offers no URI list of its own; any other target by its name.
#include "platform/desktop/Pasteboard.h"

#include <memory>

namespace platform {

// None when there is no X display to connect to. Main thread only.
std::unique_ptr<PasteboardFetcher> connectX11ClipboardFetcher();

} // namespace platform
