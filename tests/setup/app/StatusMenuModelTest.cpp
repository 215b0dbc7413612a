// The status menu as data: which items it holds in each state, their targets, check marks and
// pictures, and the language choice behind it.
#include "setup/app/StatusMenuModel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tessivane {
namespace {

// The order counts, because a language setting is an index into this list: 0 is "en" and 4 is
// "es".
std::vector<std::string> fiveLanguages() { return {"en", "de", "fr", "it", "es"}; }

// Maps each code to itself, so that a language's identifier and its code are the same in the tests
// that don't look at the mapping.
std::map<std::string, std::string> identity(const std::vector<std::string>& codes)
{
    std::map<std::string, std::string> m;
    for (const auto& c : codes)
        m.emplace(c, c);
    return m;
}

// Texts as "[key]" so a looked-up title shows that it was looked up.
MenuTexts bracketTexts()
{
    // The second function is the lookup for the titles of menus, so "<Sub Menu>" and "[Exit]" show
    // which of the two was used.
    return {[](const std::string& key) { return "[" + key + "]"; },
            [](const std::string& key) { return "<" + key + ">"; }};
}

// Sets what most cases vary. The extended choice, the minimized flag and the automatic forms keep
// their defaults, and a test that needs them changes the returned copy.
StatusMenuState state(int edition, int ready, bool panel, int screens)
{
    StatusMenuState s;
    s.edition = edition;
    s.uiReady = ready;
    s.panelMode = panel;
    s.screens = screens;
    s.touchSensitivity = 3;
    s.languages = fiveLanguages();
    s.language = "en";
    s.languageDict = identity(s.languages);
    return s;
}

// The items' keys in order, "-" for a separator.
std::vector<std::string> keys(const std::vector<MenuItem>& items)
{
    // Looks at the top level alone. The entries of the sensitivity and language submenus don't
    // appear in the result.
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.separator ? "-" : i.titleKey);
    return out;
}

const MenuItem& item(const StatusMenu& menu, const std::string& key)
{
    // The result refers into the menu passed in, so that menu must outlive it. With a temporary
    // menu, read the field within the same expression, as the tests of "Setting" do.
    for (const auto& i : menu.items)
        if (!i.separator && i.titleKey == key)
            return i;
    // Static, so that a failed search can still return a valid reference. The failure is recorded
    // and the caller goes on with an empty item.
    static const MenuItem none;
    ADD_FAILURE() << "no item " << key;
    return none;
}

struct MenuCase {
    // Also serves as the last part of the test's name, so it must be unique and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    StatusMenuState state;
    std::vector<std::string> items;
};

// GoogleTest finds this by its name and prints the case's name in messages, where it would
// otherwise dump the bytes of the structure.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class StatusMenuCases : public ::testing::TestWithParam<MenuCase> {};

TEST_P(StatusMenuCases, HoldsTheItemsOfItsState)
{
    const auto& c = GetParam();
    // Compares the whole list, so a wrong order, a surplus entry or a missing separator fails as
    // well as a missing item.
    EXPECT_EQ(keys(buildStatusMenu(c.state, "Glintmesh25", bracketTexts()).items), c.items);
}

// Works on its own copy, as minimized() does, so a case can be derived in place from the plain
// one.
StatusMenuState automaticForms(StatusMenuState s)
{
    s.autoCalibrationOffered = true;
    return s;
}

MenuCase minimized(MenuCase c)
{
    c.state.minimizedUI = true;
    return c;
}

// Two rules add separators. A second screen adds one, followed by the display entries when ready
// is 1, and editions 17 and 18 add one before "About....". Edition 17 with two screens, not ready,
// therefore begins with two separators, while edition 18 with one screen has one. Minimizing
// leaves the items as they are and changes just whether they are enabled, which the next test
// checks.
INSTANTIATE_TEST_SUITE_P(
    States, StatusMenuCases,
    ::testing::Values(
        MenuCase{"NotReadyPanelTwoScreens", state(3, 0, true, 2), {"-", "Exit"}},
        MenuCase{"NotReadyPanelOneScreen", state(3, 0, true, 1), {"Exit"}},
        MenuCase{"NotReadyPanelEdition17", state(17, 0, true, 2), {"-", "-", "About....", "Exit"}},
        MenuCase{"NotReadyPanelEdition18", state(18, 0, true, 1), {"-", "About....", "Exit"}},
        MenuCase{"ReadyPanelTwoScreens", state(3, 1, true, 2), {"Setting", "-", "Extended display", "Built-in display"}},
        MenuCase{"ReadyPanelOneScreen", state(3, 1, true, 1), {"Setting"}},
        MenuCase{"ReadyNoPanelOneScreen", state(3, 1, false, 1),
                 {"Calibration", "Camera-assisted calibration", "Restore Defaults", "Touch Sensitivity",
                  "Language Setting", "About", "Exit"}},
        MenuCase{"ReadyNoPanelTwoScreens", state(3, 1, false, 2),
                 {"Calibration", "Camera-assisted calibration", "Restore Defaults", "Touch Sensitivity", "-",
                  "Extended display", "Built-in display", "Language Setting", "About", "Exit"}},
        // With the automatic forms the automatic touch area joins the calibration entries.
        MenuCase{"ReadyNoPanelAutomaticForms", automaticForms(state(3, 1, false, 1)),
                 {"Calibration", "Camera-assisted calibration", "Automatic touch area", "Restore Defaults",
                  "Touch Sensitivity", "Language Setting", "About", "Exit"}},
        MenuCase{"ReadyPanelAutomaticForms", automaticForms(state(3, 1, true, 1)), {"Setting"}},
        MenuCase{"NotReadyNoPanelAutomaticForms", automaticForms(state(3, 0, false, 1)), {"Touch Sensitivity", "Exit"}},
        MenuCase{"NotReadyNoPanel", state(3, 0, false, 2), {"Touch Sensitivity", "-", "Exit"}},
        // Ready other than 1 (a read-out under way): no languages, no About.
        MenuCase{"ReadyTwoNoPanel", state(3, 2, false, 1),
                 {"Calibration", "Camera-assisted calibration", "Restore Defaults", "Touch Sensitivity", "Exit"}},
        MenuCase{"ReadyNoPanelEdition17", state(17, 1, false, 1),
                 {"Calibration", "Camera-assisted calibration", "Restore Defaults", "Touch Sensitivity", "-",
                  "About....", "Exit"}},
        minimized(MenuCase{"ReadyPanelMinimized", state(3, 1, true, 2),
                           {"Setting", "-", "Extended display", "Built-in display"}})),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusMenu, DisplayItemsHaveTheirTargetOnlyForTheirStateAndNotWhileMinimized)
{
    struct Row {
        int extended;
        bool minimized;
        bool extendedEnabled;
        bool builtInEnabled;
    };
    // The display in use is the one that can't be chosen: with 0 stored the extended entry is
    // enabled, with 1 the built-in one. While minimized neither is, whatever is stored.
    for (const Row r : {Row{0, false, true, false}, Row{1, false, false, true}, Row{0, true, false, false},
                        Row{1, true, false, false}}) {
        auto s = state(3, 1, false, 2);
        s.extended = r.extended;
        s.minimizedUI = r.minimized;
        const auto menu = buildStatusMenu(s, "Glintmesh25", bracketTexts());
        SCOPED_TRACE(testing::Message() << "Extended " << r.extended << " minimized " << r.minimized);
        EXPECT_EQ(item(menu, "Extended display").enabled, r.extendedEnabled);
        EXPECT_EQ(item(menu, "Built-in display").enabled, r.builtInEnabled);
    }
    // In panel mode "Setting" is the entry that minimizing disables. One screen is enough here, as
    // the display entries play no part.
    auto panel = state(3, 1, true, 1);
    panel.minimizedUI = true;
    EXPECT_FALSE(item(buildStatusMenu(panel, "Glintmesh25", bracketTexts()), "Setting").enabled);
}

TEST(StatusMenu, TitlesAreLookedUpExceptTheDigitsAndTheSpecialAbout)
{
    auto s = state(3, 1, false, 1);
    s.touchSensitivity = 4;
    // The title begins with a space, which must reach the lookup unchanged.
    const auto menu = buildStatusMenu(s, " Tessivane E10", bracketTexts());
    EXPECT_EQ(menu.title, "< Tessivane E10>");
    const MenuItem& sensitivity = item(menu, "Touch Sensitivity");
    EXPECT_EQ(sensitivity.title, "[Touch Sensitivity]");
    EXPECT_EQ(sensitivity.submenuTitle, "<Sub Menu>");
    ASSERT_EQ(sensitivity.submenu.size(), 5u);
    for (int level = 1; level <= 5; ++level) {
        // The levels run from 1 to 5 but the submenu is indexed from 0. Level 4, the state's
        // sensitivity, is at index 3 and carries the one check mark.
        const MenuItem& digit = sensitivity.submenu[static_cast<std::size_t>(level - 1)];
        EXPECT_EQ(digit.title, std::to_string(level));
        EXPECT_EQ(digit.action, MenuAction::TH17);
        EXPECT_EQ(digit.argument, level);
        EXPECT_EQ(digit.checked, level == 4);
    }
    EXPECT_EQ(item(menu, "Exit").action, MenuAction::appexit);
    EXPECT_EQ(item(menu, "Calibration").action, MenuAction::Menucalibration);
    EXPECT_EQ(item(menu, "Camera-assisted calibration").action, MenuAction::ManuUVC_Onecalibration);
    EXPECT_EQ(item(menu, "Restore Defaults").title, "[Restore Defaults]");
    EXPECT_EQ(item(menu, "Restore Defaults").action, MenuAction::USBReset);
    const auto automatic = buildStatusMenu(automaticForms(s), "", bracketTexts());
    const MenuItem& area = item(automatic, "Automatic touch area");
    EXPECT_EQ(area.action, MenuAction::toggleAutoTouchArea);
    EXPECT_EQ(area.argument, 1);   // the automatic touch area chosen, as the panel's "Auto"

    const auto special = buildStatusMenu(state(17, 0, true, 1), "Glintmesh25", bracketTexts());
    // The title has no brackets, which shows that it did not go through the lookup.
    EXPECT_EQ(item(special, "About....").title, "About....");
    EXPECT_EQ(item(special, "About....").action, MenuAction::about);
}

TEST(StatusMenu, PicturesComeFromTheSkinOrTheRootAndEditions17And18HaveNone)
{
    // Edition 3 with two screens and no panel has all the entries checked here except "Setting",
    // which needs the panel mode and is built separately below.
    const auto menu = buildStatusMenu(state(3, 1, false, 2), "Glintmesh25", bracketTexts());
    // Pairs the picture's name with the flag for its source: true means the skin's folder, false
    // the root.
    const auto picture = [&](const std::string& key) { return std::make_pair(item(menu, key).image, item(menu, key).skinImage); };
    EXPECT_EQ(picture("Calibration"), std::make_pair(std::string("S1_3_1"), true));
    EXPECT_EQ(picture("Language Setting"), std::make_pair(std::string("S3_2_1"), true));
    EXPECT_EQ(picture("About"), std::make_pair(std::string("About"), true));
    EXPECT_EQ(picture("Extended display"), std::make_pair(std::string("extendedScreen"), false));
    EXPECT_EQ(picture("Built-in display"), std::make_pair(std::string("mainScreen"), false));
    EXPECT_EQ(picture("Exit"), std::make_pair(std::string("ico-desktop-exit"), false));
    EXPECT_EQ(picture("Camera-assisted calibration"), std::make_pair(std::string("ins-ico-camera-calibrate"), false));
    EXPECT_EQ(picture("Restore Defaults"), std::make_pair(std::string("ico-restore-defaults"), false));
    EXPECT_EQ(item(buildStatusMenu(state(3, 1, true, 1), "", bracketTexts()), "Setting").image,
              "desktop-bubble-small");

    const auto special = buildStatusMenu(state(18, 1, false, 2), "Glintmesh25", bracketTexts());
    // Goes over the separators too, which must also be without a picture.
    for (const auto& i : special.items)
        EXPECT_EQ(i.image, "") << i.titleKey;
}

TEST(StatusMenu, LanguageItemsCarryTheirIdentifierAndTheShownOneIsChecked)
{
    auto s = state(3, 1, false, 1);
    // "fr" is in the middle of the list, so a check mark that merely stayed on the first item
    // would be noticed.
    s.language = "fr";
    const auto menu = buildStatusMenu(s, "Glintmesh25", bracketTexts());
    const MenuItem& languages = item(menu, "Language Setting");
    ASSERT_EQ(languages.submenu.size(), 5u);
    for (std::size_t n = 0; n < 5; ++n) {
        const MenuItem& l = languages.submenu[n];
        // The item carries the identifier itself, because its title is a looked-up text from which
        // the language could not be told.
        EXPECT_EQ(l.language, s.languages[n]);
        EXPECT_EQ(l.title, "[" + s.languages[n] + "]");
        EXPECT_EQ(l.action, MenuAction::switchLanguage);
        EXPECT_EQ(l.checked, s.languages[n] == "fr");
    }
}

TEST(LanguageChoice, AnOutOfRangeSettingFallsBackToTheFirstLanguage)
{
    const auto five = fiveLanguages();
    // With five languages 4 is the last valid setting and 5 the first one out of range. It falls
    // back to 0, as 30 and -1 do, and the identifier has to follow the corrected index.
    for (const auto& [setting, index] : std::vector<std::pair<int, int>>{{30, 0}, {5, 0}, {-1, 0}, {4, 4}, {2, 2}}) {
        const LanguageChoice choice = chooseLanguage(setting, five);
        EXPECT_EQ(choice.index, index) << setting;
        EXPECT_EQ(choice.identifier, five[static_cast<std::size_t>(index)]) << setting;
    }
    // An empty list has no first language to fall back to, so the identifier is empty.
    EXPECT_EQ(chooseLanguage(0, {}).identifier, "");
}

TEST(LanguageChoice, TheStoredSettingIsTheIndexInTheEditionsListAndZeroForAnUnknownCode)
{
    // An edition offering three of the languages: choosing "ja" stores 2, its place in the
    // list, so the next build shows "ja" (its place among the 18 codes, 9, would be out of
    // range and fall back to the first language).
    const std::vector<std::string> three{"en", "de", "ja"};
    EXPECT_EQ(languageSettingForChoice("ja", three, identity(three)), 2);
    EXPECT_EQ(chooseLanguage(languageSettingForChoice("ja", three, identity(three)), three).identifier, "ja");
    // In this list the place of "de" is the same as in the full list of codes, so it is the "ja"
    // case above that tells the two apart.
    EXPECT_EQ(languageSettingForChoice("de", three, identity(three)), 1);

    // A language whose code is none of the 18 stores 0, as does an unmapped identifier.
    const std::vector<std::string> odd{"en", "xx"};
    EXPECT_EQ(languageSettingForChoice("xx", odd, identity(odd)), 0);
    // "de" is at place 1 in the list, but without a mapping its code is unknown, so 0 is stored.
    EXPECT_EQ(languageSettingForChoice("de", three, {}), 0);
    // Codes are compared ignoring case.
    EXPECT_EQ(languageSettingForChoice("Japanese", {"en", "Japanese"}, {{"en", "en"}, {"Japanese", "JA"}}), 1);
}

TEST(LanguageChoice, TheTableNameIsTheFirstKeyMappingToTheIdentifier)
{
    // A std::map is ordered by key and not by insertion, so "a" comes before "b" although it is
    // written second. Both map to "x", and the first in key order wins.
    const std::map<std::string, std::string> dict{{"b", "x"}, {"a", "x"}, {"c", "y"}};
    EXPECT_EQ(firstKeyForValue(dict, "x"), "a");
    EXPECT_EQ(firstKeyForValue(dict, "y"), "c");
    // A value that no key maps to gives an empty name.
    EXPECT_EQ(firstKeyForValue(dict, "z"), "");
    // The count matches the 18 buttons of the language window. The two entries checked next fix
    // the order at places 8 and 17, the last.
    EXPECT_EQ(languageCodes().size(), 18u);
    EXPECT_EQ(languageCodes()[8], "pt-PT");
    EXPECT_EQ(languageCodes()[17], "th");
}

} // namespace
} // namespace tessivane
