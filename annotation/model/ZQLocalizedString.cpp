/*
 * Asks the Bundle service for the text on each call, without caching it here.
 */
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

namespace quillray {

std::string ZQLocalizedString(std::string_view key)
{
    return platform::Services::get<platform::Bundle>().localizedString(std::string(key));
}

} // namespace quillray
