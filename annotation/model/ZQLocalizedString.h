#pragma once
// Localized texts of the model (undo action names, "Untitled"): the bundle's default string
// table, the English text being the key and the answer when there is no translation.
#include <string>
#include <string_view>

namespace quillray {

std::string ZQLocalizedString(std::string_view key);

} // namespace quillray
