#pragma once
// The edition property lists of the setup program and the values derived from the edition
// index.
//
// One build serves several product editions; what differs between them is data in three
// lists of the bundle's folder "icon/Tessivane": "VQ.plist", "PanelLayout.plist" and
// "System Setting.plist". A per-edition array K[edition] has one entry per edition. An edition
// without an entry, a missing key or a missing list read as 0, false or empty, never as
// somebody else's entry.
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

// A control's frame in its window's content, y growing upwards.
struct EditionFrame {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const EditionFrame&) const = default;
};

class EditionConfig {
public:
    static constexpr const char* kFolder = "icon/Tessivane";
    static constexpr const char* kVqList = "VQ.plist";
    static constexpr const char* kPanelLayoutList = "PanelLayout.plist";
    static constexpr const char* kSystemSettingList = "System Setting.plist";

    EditionConfig() = default;
    EditionConfig(platform::PropertyList vq, platform::PropertyList panelLayout,
                  platform::PropertyList systemSetting);

    // Reads the three lists from the bundle. A missing or unreadable list is empty, and named
    // in the log once.
    static EditionConfig load();
    // One list of the edition folder, read the same way (a missing list other than the three
    // is empty without a word).
    static platform::PropertyList loadList(const std::string& name);
    // Whether the edition folder holds the list.
    static bool hasList(const std::string& name);

    const platform::PropertyList& vq() const { return vq_; }
    const platform::PropertyList& panelLayout() const { return panelLayout_; }
    const platform::PropertyList& systemSetting() const { return systemSetting_; }

    // The edition index at program start ("ControlNumberType").
    int controlNumberType() const;

    // K[edition] of a per-edition array; the null value for an edition without an entry.
    static const platform::PropertyList& entry(const platform::PropertyList& perEdition, int edition);

    // "VQ.plist" per-edition values.
    std::int64_t intAt(std::string_view key, int edition) const;
    double realAt(std::string_view key, int edition) const;
    bool boolAt(std::string_view key, int edition) const;
    std::string textAt(std::string_view key, int edition) const;
    // A data entry holding a text table; nothing when missing or not UTF-8.
    std::optional<std::vector<int>> textTableAt(std::string_view key, int edition) const;

    // "PanelLayout.plist": a widget's frame for the edition; a skin's frame ("AboutLogo",
    // "AboutName" by letter); the settings panel's background brightness by letter.
    EditionFrame frameAt(std::string_view widget, int edition) const;
    EditionFrame skinFrame(std::string_view key, std::string_view letter) const;
    int backgroundLevel(std::string_view letter) const;

    // "VQ.plist" `pidTypesum`, and the entry of one edition (0 when none).
    std::vector<std::int64_t> productIds() const;
    std::int64_t productIdAt(int edition) const;

    static EditionFrame frameOf(const platform::PropertyList& entry);

private:
    platform::PropertyList vq_;
    platform::PropertyList panelLayout_;
    platform::PropertyList systemSetting_;
};

// Newer models: 1280 <= product id <= the limit ("PIDrange"), both bounds included.
bool isNewGeneration(std::int64_t productId, std::int64_t pidRangeLimit);

// Editions 6 and 12 share their hardware: the FPGA main version 4 gives 6, any other 12.
// Every other edition stays as it is.
int editionForFpgaMain(int edition, int fpgaMain);

// "b" for editions 1, 2, 8, 9, 11, 13, 14, 17 and 18; "c" for 5; "a" for all others.
std::string skinLetter(int edition);

// The edition uses the settings panel: not edition 17 or 18, and one of its firm or
// projector flags set, or hardware variant 3 to 6.
bool panelMode(const EditionConfig& config, int edition, int hardwareVariant);
// Panel mode at a menu build: when it is off, the user default "Operation Mode" becomes 1.
bool applyPanelMode(const EditionConfig& config, int edition, int hardwareVariant);

// The status menu's title key: "Glintmesh25" until the menu is built for a newer model, then
// " " followed by the edition's product name, and so it stays.
class MenuTitleKey {
public:
    const std::string& key() const { return key_; }
    const std::string& update(bool newerModel, const EditionConfig& config, int edition);

private:
    std::string key_ = "Glintmesh25";
    bool fixed_ = false;
};

} // namespace tessivane
