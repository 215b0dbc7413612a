/*
 * Builds the status menu as plain data from a snapshot of the program's state, and converts
 * between a stored language number and a language of the edition's list. buildStatusMenu picks the
 * entries and their order from the panel mode, the readiness, the edition and the screen count,
 * while Builder makes the single items and the two submenus. Item titles go through the localized
 * lookup, the menu's and submenus' own titles through the localizable one; an unset lookup leaves
 * the key as the text. Nothing is kept between builds, so a changed state shows only after a new
 * build.
 */
#include "setup/app/StatusMenuModel.h"

#include "setup/app/SetupTexts.h"

#include <algorithm>
#include <cctype>

namespace tessivane {

namespace {

// These editions get a menu without pictures and without the language submenu, and a literal About
// entry behind its own separator.
bool specialMenuEdition(int edition) { return edition == 17 || edition == 18; }

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Holds references to the state and the lookups, so both must outlive it; buildStatusMenu uses it
// only within its own call.
class Builder {
public:
    Builder(const StatusMenuState& state, const MenuTexts& texts) : state_(state), texts_(texts) {}

    MenuItem item(std::string_view key, MenuAction action) const
    {
        MenuItem i;
        i.titleKey = std::string(key);
        i.title = texts_.localized ? texts_.localized(i.titleKey) : i.titleKey;
        i.action = action;
        return i;
    }

    MenuItem literal(std::string text, MenuAction action, int argument = 0) const
    {
        MenuItem i;
        // Copied before the next line moves the text away; the other order would leave the key
        // without its text.
        i.titleKey = text;
        i.title = std::move(text);
        i.literal = true;
        i.action = action;
        i.argument = argument;
        return i;
    }

    std::string subMenuTitle() const
    {
        const std::string key(texts::SubMenu);
        return texts_.localizable ? texts_.localizable(key) : key;
    }

    MenuItem sensitivity() const
    {
        MenuItem i = item(texts::TouchSensitivity, MenuAction::None);
        i.submenuTitle = subMenuTitle();
        for (int level = 1; level <= 5; ++level) {
            MenuItem digit = literal(std::to_string(level), MenuAction::TH17, level);
            // A stored level outside 1 to 5, such as the default 0, leaves all five unticked.
            digit.checked = level == state_.touchSensitivity;
            i.submenu.push_back(std::move(digit));
        }
        return i;
    }

    MenuItem languages() const
    {
        MenuItem i = item(texts::LanguageSetting, MenuAction::None);
        i.image = "S3_2_1";
        i.skinImage = true;
        i.submenuTitle = subMenuTitle();
        // The state's language is looked for among the map's values, and the key found is compared
        // with the list entries. With "German" mapped to "de" and the language "de", the entry
        // "German" is ticked; when no value matches, no entry is.
        const std::string shown = firstKeyForValue(state_.languageDict, state_.language);
        for (std::size_t n = 0; n < state_.languages.size(); ++n) {
            const std::string& entry = state_.languages[n];
            MenuItem language = item(entry, MenuAction::switchLanguage);
            // The index is the position in the edition's list, the same numbering that
            // chooseLanguage reads and languageSettingForChoice answers.
            language.argument = static_cast<int>(n);
            language.language = entry;
            language.checked = !shown.empty() && entry == shown;
            i.submenu.push_back(std::move(language));
        }
        return i;
    }

private:
    const StatusMenuState& state_;
    const MenuTexts& texts_;
};

} // namespace

const std::vector<std::string>& languageCodes()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const std::vector<std::string> codes{"en", "de", "fr",      "it",      "es", "pl", "sv", "nl", "pt-PT",
                                                "ja", "zh-Hant", "zh-Hans", "ko", "ru", "ar", "nb", "tr", "th"};
    return codes;
}

LanguageChoice chooseLanguage(int languageSetting, const std::vector<std::string>& languages)
{
    // The index starts at 0 and changes only for a setting inside the list: with three languages,
    // 2 stays 2, while 3 and -1 give 0. The emptiness test keeps index 0 from reading an empty
    // list.
    LanguageChoice choice;
    if (languageSetting >= 0 && static_cast<std::size_t>(languageSetting) < languages.size())
        choice.index = languageSetting;
    if (!languages.empty())
        choice.identifier = languages[static_cast<std::size_t>(choice.index)];
    return choice;
}

std::string firstKeyForValue(const std::map<std::string, std::string>& dict, const std::string& value)
{
    // The map is walked in key order, so when several keys share the value the smallest key is the
    // answer.
    for (const auto& [key, v] : dict)
        if (v == value)
            return key;
    return {};
}

int languageSettingForChoice(const std::string& identifier, const std::vector<std::string>& languages,
                             const std::map<std::string, std::string>& languageDict)
{
    // The identifier is turned into its code first. One the map does not hold gets an empty code,
    // which matches none of the known codes, so the answer is 0. Case does not count: "PT-pt"
    // passes as "pt-PT".
    const auto it = languageDict.find(identifier);
    const std::string code = it == languageDict.end() ? std::string() : it->second;
    const auto& codes = languageCodes();
    if (std::none_of(codes.begin(), codes.end(), [&](const std::string& c) { return equalIgnoringCase(c, code); }))
        return 0;
    const auto at = std::find(languages.begin(), languages.end(), identifier);
    return at == languages.end() ? 0 : static_cast<int>(at - languages.begin());
}

StatusMenu buildStatusMenu(const StatusMenuState& state, const std::string& titleKey, const MenuTexts& texts)
{
    const Builder b(state, texts);
    const bool special = specialMenuEdition(state.edition);
    // Any value but 0 counts as ready here, while the language and About entries further down ask
    // for exactly 1. With 2, an ordinary edition outside panel mode shows the calibration entries
    // but not those two.
    const bool ready = state.uiReady != 0;
    StatusMenu menu;
    menu.title = texts.localizable ? texts.localizable(titleKey) : titleKey;
    menu.subMenuTitle = b.subMenuTitle();
    auto& items = menu.items;

    if (state.panelMode) {
        if (ready) {
            MenuItem setting = b.item(texts::Setting, MenuAction::tCLingOpen);
            setting.enabled = !state.minimizedUI;
            setting.image = "desktop-bubble-small";
            setting.skinImage = true;
            items.push_back(std::move(setting));
        }
    } else {
        if (ready) {
            MenuItem calibration = b.item(texts::Calibration, MenuAction::Menucalibration);
            // The item must be complete before it is moved into the list, so pictures are set
            // first here and in the blocks below.
            if (!special) {
                calibration.image = "S1_3_1";
                calibration.skinImage = true;
            }
            items.push_back(std::move(calibration));
            // The calibration group's other entries of the settings panel, for the editions
            // without it: the camera-assisted calibration, the automatic touch area where the
            // edition has the automatic forms, and the restore of the defaults.
            MenuItem camera = b.item(texts::CameraAssistedCalibration, MenuAction::ManuUVC_Onecalibration);
            MenuItem restore = b.item(texts::RestoreDefaults, MenuAction::USBReset);
            if (!special) {
                camera.image = "ins-ico-camera-calibrate";
                restore.image = "ico-restore-defaults";
            }
            items.push_back(std::move(camera));
            if (state.autoCalibrationOffered) {
                MenuItem area = b.item(texts::AutomaticTouchArea, MenuAction::toggleAutoTouchArea);
                area.argument = 1;
                items.push_back(std::move(area));
            }
            items.push_back(std::move(restore));
        }
        // Outside panel mode the sensitivity submenu is present even while the program is not
        // ready.
        items.push_back(b.sensitivity());
    }

    if (state.screens > 1) {
        items.push_back(MenuItem::makeSeparator());
        if (ready) {
            MenuItem extended = b.item(texts::ExtendedDisplay, MenuAction::extendedScreen_SW);
            // At most one of the two display entries can be chosen: with extended at 0 it is this
            // one, at 1 the built-in one. Any other value, or a minimized UI, disables both.
            extended.enabled = state.extended == 0 && !state.minimizedUI;
            MenuItem builtIn = b.item(texts::BuiltInDisplay, MenuAction::mainScreen_SW);
            builtIn.enabled = state.extended == 1 && !state.minimizedUI;
            if (!special) {
                extended.image = "extendedScreen";
                builtIn.image = "mainScreen";
            }
            items.push_back(std::move(extended));
            items.push_back(std::move(builtIn));
        }
    }

    // Once ready in panel mode the menu ends here, without About or Exit. An ordinary edition
    // outside panel mode, with readiness 1, one screen and no automatic forms, gets Calibration,
    // Camera-assisted calibration, Restore Defaults, Touch Sensitivity, the languages, About and
    // Exit.
    if (!(ready && state.panelMode)) {
        if (!state.panelMode && state.uiReady == 1 && !special) {
            items.push_back(b.languages());
            MenuItem about = b.item(texts::About, MenuAction::about);
            about.image = "About";
            about.skinImage = true;
            items.push_back(std::move(about));
        }
        if (special) {
            items.push_back(MenuItem::makeSeparator());
            items.push_back(b.literal("About....", MenuAction::about));
        }
        MenuItem exit = b.item(texts::Exit, MenuAction::appexit);
        if (!special)
            exit.image = "ico-desktop-exit";
        items.push_back(std::move(exit));
    }
    return menu;
}

} // namespace tessivane
