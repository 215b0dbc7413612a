/*
 * Writes a colour as a tag and four component texts, and reads it back only when the whole text is
 * right. The two key functions wrap this pair around the user defaults. Reading checks size, word
 * count, tag and range in turn, and any failed check gives no colour, so a caller never gets a
 * partly filled one.
 */
#include "annotation/app/myColorSupport.h"

#include "platform/foundation/NumberText.h"
#include "platform/foundation/UserDefaults.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace quillray {

namespace {
constexpr std::string_view kTag = "RGBA";
constexpr std::size_t kMaxDataSize = 256; // far above any colour text
} // namespace

platform::PropertyList::Data colorData(const platform::Color& color)
{
    std::string text(kTag);
    // colorFromData tells the components apart by position alone, so this order has to match the
    // one there.
    for (float component : {color.r, color.g, color.b, color.a}) {
        text += ' ';
        text += platform::numbers::shortest(component);
    }
    return platform::PropertyList::Data(text.begin(), text.end());
}

std::optional<platform::Color> colorFromData(const platform::PropertyList::Data& data)
{
    if (data.empty() || data.size() > kMaxDataSize)
        return std::nullopt;
    const std::string text(data.begin(), data.end());
    std::vector<std::string_view> words;
    std::string_view rest(text);
    for (;;) { // every blank separates two words, so "a  b" and "a " have empty ones
        const std::size_t space = rest.find(' ');
        words.push_back(rest.substr(0, space));
        if (space == std::string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
    // A trailing blank, as in "RGBA 1 0 0 1 ", makes a sixth, empty word and is refused here.
    if (words.size() != 5 || words[0] != kTag)
        return std::nullopt;
    std::array<float, 4> components{};
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::optional<float> value = platform::numbers::parseFloat(words[i + 1]);
        // "RGBA 1  0 1" still has five words, one of them empty. NaN would pass both range
        // comparisons, hence the separate finiteness test.
        if (words[i + 1].empty() || !value || !std::isfinite(*value) || *value < 0.0f || *value > 1.0f)
            return std::nullopt;
        components[i] = *value;
    }
    return platform::Color{components[0], components[1], components[2], components[3]};
}

void setColorForKey(platform::UserDefaults& defaults, const platform::Color& color, const std::string& key)
{
    defaults.set(key, platform::PropertyList(colorData(color)));
}

std::optional<platform::Color> colorForKey(const platform::UserDefaults& defaults, const std::string& key)
{
    const platform::PropertyList value = defaults.object(key);
    if (value.type() != platform::PropertyList::Type::Data)
        return std::nullopt;
    return colorFromData(value.data());
}

} // namespace quillray
