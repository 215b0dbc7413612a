#pragma once
// Colours kept in the user defaults as data: the UTF-8 text "RGBA r g b a", each component in
// the shortest decimal form that reads back exactly (so a stored colour comes back equal).
// Data that is not such a text (hand-edited, truncated, another program's) reads as no colour.
#include "platform/foundation/PropertyList.h"
#include "platform/geometry/Color.h"

#include <optional>
#include <string>

namespace platform {
class UserDefaults;
}

namespace quillray {

platform::PropertyList::Data colorData(const platform::Color& color);
// Nothing for data that does not hold a colour with four finite components in 0..1.
std::optional<platform::Color> colorFromData(const platform::PropertyList::Data& data);

void setColorForKey(platform::UserDefaults& defaults, const platform::Color& color, const std::string& key);
// Nothing when the key holds no data or data that is no colour.
std::optional<platform::Color> colorForKey(const platform::UserDefaults& defaults, const std::string& key);

} // namespace quillray
