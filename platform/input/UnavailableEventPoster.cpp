/*
 * Logs the reason once at construction, as an error, and keeps it for reason(); posting itself
 * stays silent.
 */
#include "platform/input/UnavailableEventPoster.h"

#include "platform/foundation/Log.h"

namespace platform {

UnavailableEventPoster::UnavailableEventPoster(std::string reason) : reason_(std::move(reason))
{
    log::error("Mouse and key events cannot be posted (" + reason_ +
               "); touches will not move the pointer");
}

} // namespace platform
