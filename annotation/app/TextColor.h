#pragma once
// The colour of a button's title text.
#include "platform/geometry/Color.h"

#include <optional>

class QAbstractButton;

namespace quillray {

// The colour set on the button's current title with setTextColor; the control text colour
// when the title is empty; nothing when the title carries no colour of its own.
std::optional<platform::Color> textColor(const QAbstractButton& button);

// Gives the button's current title the colour. An empty title has no text to colour, so it
// is left as it is. A new title starts without a colour of its own.
void setTextColor(QAbstractButton& button, const platform::Color& color);

} // namespace quillray
