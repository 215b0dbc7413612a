/*
 * Loads the edition's property lists from the bundle and answers lookups by key and edition index.
 * Per-edition lookups go through entry(), which yields a shared null value when the index is
 * negative or the value is no array, so callers need no checks of their own. Skin values are found
 * by letter instead, the one skinLetter() derives from the edition. The free functions combine
 * these values with what the hardware reports.
 */
#include "setup/device/EditionConfig.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>
#include <string>

namespace tessivane {

namespace {
// Static because entry() returns a reference to it that must outlive the call.
const platform::PropertyList& nullValue()
{
    static const platform::PropertyList none;
    return none;
}

// The link and the controller both read the lists: a broken one is reported once, until the
// file changes.
void warnOnce(const std::string& path, const std::string& text)
{
    static std::mutex mutex;
    static std::set<std::string> said;
    std::error_code error;
    // For a missing file the call fails and yields a fixed time, so that warning too is given just
    // once.
    const auto changed = std::filesystem::last_write_time(path, error).time_since_epoch().count();
    {
        std::lock_guard lock(mutex);
        // The key joins path, change time and text: an edited file, or a different problem in the
        // same one, warns again.
        if (!said.insert(path + '\n' + std::to_string(changed) + '\n' + text).second)
            return;
    }
    platform::log::warning(text);
}
} // namespace

EditionConfig::EditionConfig(platform::PropertyList vq, platform::PropertyList panelLayout,
                             platform::PropertyList systemSetting)
    : vq_(std::move(vq)), panelLayout_(std::move(panelLayout)), systemSetting_(std::move(systemSetting))
{
}

platform::PropertyList EditionConfig::loadList(const std::string& name)
{
    const auto& bundle = platform::Services::get<platform::Bundle>();
    const std::string path = bundle.pathForResource(name, "", kFolder);
    if (path.empty()) {
        if (name == kVqList || name == kPanelLayoutList || name == kSystemSettingList)
            warnOnce(bundle.resourcePath() + "/" + kFolder + "/" + name,
                     "\"" + name + "\" is missing from " + bundle.resourcePath() + "/" + kFolder
                         + ": its values read as empty.");
        return {};
    }
    auto read = platform::readPropertyList(path);
    if (!read.ok()) {
        warnOnce(path, "Could not read \"" + name + "\": " + read.error);
        return {};
    }
    // A list can be read without error and still have an array or a plain value at its root, where
    // lookups by key have nothing to find.
    if (!read.value.isDictionary()) {
        warnOnce(path, "\"" + name + "\" is not a dictionary.");
        return {};
    }
    return read.value;
}

bool EditionConfig::hasList(const std::string& name)
{
    return !platform::Services::get<platform::Bundle>().pathForResource(name, "", kFolder).empty();
}

EditionConfig EditionConfig::load()
{
    // The three arguments have the same type, so a swapped order would compile and send lookups to
    // the wrong list.
    return EditionConfig(loadList(kVqList), loadList(kPanelLayoutList), loadList(kSystemSettingList));
}

int EditionConfig::controlNumberType() const
{
    // Clamped before the narrowing cast: -1 becomes 0, and 4294967297 becomes the largest int
    // instead of wrapping to 1.
    return static_cast<int>(std::clamp<std::int64_t>(vq_.integer("ControlNumberType"), 0,
                                                      std::numeric_limits<int>::max()));
}

const platform::PropertyList& EditionConfig::entry(const platform::PropertyList& perEdition, int edition)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (edition < 0 || !perEdition.isArray())
        return nullValue();
    return perEdition.at(static_cast<std::size_t>(edition));
}

std::int64_t EditionConfig::intAt(std::string_view key, int edition) const { return entry(vq_.get(key), edition).integer(); }
double EditionConfig::realAt(std::string_view key, int edition) const { return entry(vq_.get(key), edition).real(); }
bool EditionConfig::boolAt(std::string_view key, int edition) const { return entry(vq_.get(key), edition).boolean(); }
std::string EditionConfig::textAt(std::string_view key, int edition) const { return entry(vq_.get(key), edition).string(); }

std::optional<std::vector<int>> EditionConfig::textTableAt(std::string_view key, int edition) const
{
    return platform::dataTextTable(entry(vq_.get(key), edition));
}

EditionFrame EditionConfig::frameOf(const platform::PropertyList& e)
{
    const auto& origin = e.get("origin");
    const auto& size = e.get("size");
    // The braces fill EditionFrame by position, so this order must follow its members: x, y,
    // width, height.
    return {origin.integer("x"), origin.integer("y"), size.integer("width"), size.integer("height")};
}

EditionFrame EditionConfig::frameAt(std::string_view widget, int edition) const
{
    return frameOf(entry(panelLayout_.get(widget), edition));
}

EditionFrame EditionConfig::skinFrame(std::string_view key, std::string_view letter) const
{
    // The second level is keyed by skin letter, not by edition index, so entry() is not used here.
    return frameOf(panelLayout_.get(key).get(letter));
}

int EditionConfig::backgroundLevel(std::string_view letter) const
{
    return static_cast<int>(panelLayout_.get("MainPanel").get(letter).integer("Background"));
}

std::vector<std::int64_t> EditionConfig::productIds() const
{
    std::vector<std::int64_t> ids;
    // No entry is skipped, whatever it holds, so a position in the result remains the edition
    // index that productIdAt() takes.
    for (const auto& id : vq_.array("pidTypesum"))
        ids.push_back(id.integer());
    return ids;
}

std::int64_t EditionConfig::productIdAt(int edition) const { return intAt("pidTypesum", edition); }

bool isNewGeneration(std::int64_t productId, std::int64_t pidRangeLimit)
{
    // A limit below 1280, such as the 0 of a missing value, makes no product a newer one.
    return productId >= 1280 && productId <= pidRangeLimit;
}

int editionForFpgaMain(int edition, int fpgaMain)
{
    if (edition != 6 && edition != 12)
        return edition;
    // The version alone decides, whichever of the two came in: edition 12 with version 4 becomes
    // 6, edition 6 with version 5 becomes 12.
    return fpgaMain == 4 ? 6 : 12;
}

std::string skinLetter(int edition)
{
    switch (edition) {
    case 1: case 2: case 8: case 9: case 11: case 13: case 14: case 17: case 18:
        return "b";
    case 5:
        return "c";
    // Negative and unknown editions end up here too, so the result is a usable letter for any
    // index.
    default:
        return "a";
    }
}

bool panelMode(const EditionConfig& config, int edition, int hardwareVariant)
{
    // Tested first, so neither a flag nor the hardware variant can turn the panel on for these
    // two.
    if (edition == 17 || edition == 18)
        return false;
    // One set flag is enough. A key absent from the list reads as false, and the hardware variant
    // counts only when no flag is set.
    for (const char* key : {"ThisIsMarrowfen?", "ThisCurtainForJX?", "ThisCurtainForZAN?", "Projector_with_HDMI3",
                            "HDMI2JXProjector"})
        if (config.boolAt(key, edition))
            return true;
    return hardwareVariant >= 3 && hardwareVariant <= 6;
}

bool applyPanelMode(const EditionConfig& config, int edition, int hardwareVariant)
{
    const bool on = panelMode(config, edition, hardwareVariant);
    // With the panel on, the stored mode is left as it is.
    if (!on)
        platform::Services::get<platform::UserDefaults>().set("Operation Mode", 1);
    return on;
}

const std::string& MenuTitleKey::update(bool newerModel, const EditionConfig& config, int edition)
{
    // Calls for an older model leave the title open to a later change. Once it is fixed, another
    // edition no longer alters it.
    if (newerModel && !fixed_) {
        // Copied into place, not " " + a temporary: GCC 12 at -O2 gives a false -Wrestrict
        // warning from the library's inlined string code for that (and for appending).
        const std::string name = config.textAt("AppNameType", edition);
        // One character longer than the name, filled with spaces: the copy starts at index 1, so
        // "Abc" gives " Abc" and an empty name gives " ".
        std::string key(name.size() + 1, ' ');
        name.copy(key.data() + 1, name.size());
        key_ = std::move(key);
        fixed_ = true;
    }
    return key_;
}

} // namespace tessivane
