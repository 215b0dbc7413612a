#pragma once
// The status menu as data: what the menu holds for a given state of the program, and the
// language choice behind it. The controller turns the model into a QMenu (StatusMenu.cpp);
// the model itself knows no window, so every case can be checked without a display.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessivane {

// The 18 language codes, in the order the program numbers them.
const std::vector<std::string>& languageCodes();

// What a menu item does when chosen.
enum class MenuAction {
    None,              // a title for a submenu
    tCLingOpen,        // "Setting": opens the settings panel
    Menucalibration,   // "Calibration"
    ManuUVC_Onecalibration, // "Camera-assisted calibration"
    toggleAutoTouchArea,    // "Automatic touch area": the automatic touch area's popup
    USBReset,          // "Restore Defaults"
    TH17,              // "Touch Sensitivity" 1 to 5 (argument: the level)
    extendedScreen_SW, // "Extended display"
    mainScreen_SW,     // "Built-in display"
    switchLanguage,    // a language (argument: its index in the edition's list)
    about,             // "About" and "About...."
    appexit,           // "Exit"
};

struct MenuItem {
    bool separator = false;
    // The English text the title is looked up by; a literal title when `literal` is set.
    std::string titleKey;
    bool literal = false;
    std::string title;           // the text shown
    bool enabled = true;         // the item has its target
    bool checked = false;
    std::string image;           // picture name, "" for none
    bool skinImage = false;      // from the edition's skin folder, else from the resource root
    MenuAction action = MenuAction::None;
    int argument = 0;
    std::string language;        // the language identifier a language item stands for
    std::string submenuTitle;
    std::vector<MenuItem> submenu;

    static MenuItem makeSeparator()
    {
        MenuItem item;
        item.separator = true;
        return item;
    }
};

// What the menu depends on.
struct StatusMenuState {
    int edition = 0;
    int uiReady = 0;
    bool panelMode = false;
    bool autoCalibrationOffered = false;   // the edition's automatic forms
    bool minimizedUI = false;
    int screens = 1;             // the screens the system reports
    int extended = 0;            // user default "Extended"
    int touchSensitivity = 0;    // user default "Touch Sensitivity"
    // The edition's languages, the identifier shown and the identifier -> table map.
    std::vector<std::string> languages;
    std::string language;
    std::map<std::string, std::string> languageDict;
};

struct StatusMenu {
    std::string title;
    std::string subMenuTitle;
    std::vector<MenuItem> items;
};

// Text lookups: the current string table (a missing text answers its key) and the bundle's
// Localizable table.
struct MenuTexts {
    std::function<std::string(const std::string&)> localized;
    std::function<std::string(const std::string&)> localizable;
};

// The language a menu build uses: "Language Setting" as an index into the edition's list,
// reset to 0 when it is outside it. `identifier` is empty for an edition without languages.
struct LanguageChoice {
    int index = 0;
    std::string identifier;
};
LanguageChoice chooseLanguage(int languageSetting, const std::vector<std::string>& languages);

// The first key of the map whose value is the identifier: the name of its string table; ""
// when none is.
std::string firstKeyForValue(const std::map<std::string, std::string>& dict, const std::string& value);

// "Language Setting" after choosing a language of the list: its index in the edition's list,
// so that the next build shows it; 0 when its code is not one of the 18.
int languageSettingForChoice(const std::string& identifier, const std::vector<std::string>& languages,
                             const std::map<std::string, std::string>& languageDict);

// The menu for the state, titled by `titleKey` of the Localizable table.
StatusMenu buildStatusMenu(const StatusMenuState& state, const std::string& titleKey, const MenuTexts& texts);

} // namespace tessivane
