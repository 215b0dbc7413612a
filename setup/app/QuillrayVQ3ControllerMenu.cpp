// The controller's languages and status menu: the string table of the chosen language, the
// menu built from its model (StatusMenuModel) with the panel's titles set at each build, the
// language choice, the skin pictures and the menu's Exit.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/ControllerState.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/app/SetupImages.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/SetupWindow.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/StatusBar.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenu>

#include <algorithm>

namespace tessivane {

namespace {

// Turns the edition's settings and the stored language choice into the status item's menu and the
// windows' titles. setStatusMenu drives it on the main thread: loadStringTable fills the texts,
// buildMenuModel gathers the shared state into a plain StatusMenu, and
// constructMenuForLocalIdentifier makes the Qt objects from that. The texts must be loaded first,
// because the model and the titles read stringDict_ through localizedText. languages_ and
// languageDict_ come from the same load and serve switchLanguage later. A language switch stores
// its choice and runs the whole chain again instead of patching titles in place.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The language of the system's locale as one of the 18 codes; "" when it is none of them.
std::string systemLanguageCode()
{
    // Portuguese, Chinese and Bokmål are settled by hand, because the part of the locale name
    // before the underscore would not give these codes or would lose the script.
    const QLocale locale = QLocale::system();
    switch (locale.language()) {
    case QLocale::Portuguese:
        return "pt-PT";
    case QLocale::Chinese:
        if (locale.script() == QLocale::TraditionalChineseScript)
            return "zh-Hant";
        // Chinese in a script other than Traditional ends here, so the language never falls
        // through to the name lookup.
        return "zh-Hans";
    case QLocale::NorwegianBokmal:
        return "nb";
    default:
        break;
    }
    // Only the part before the underscore is compared: "de_AT" is looked up as "de". The match is
    // exact, and a name that is not in the list gives the empty string.
    const std::string name = locale.name().section(u'_', 0, 0).toStdString();
    const auto& codes = languageCodes();
    return std::find(codes.begin(), codes.end(), name) != codes.end() ? name : std::string();
}

std::vector<std::string> textsOf(const platform::PropertyList& array)
{
    // One text is kept per entry and in the same order, because the language setting is an index
    // that goes with this list. A value that is not an array gives an empty list.
    std::vector<std::string> out;
    if (array.isArray())
        for (const auto& entry : array.array())
            out.push_back(entry.string());
    return out;
}

std::map<std::string, std::string> textMapOf(const platform::PropertyList& dict)
{
    // Entries whose value is not a string are dropped, and a value that is not a dictionary gives
    // an empty map. For a string table that means localizedText falls back to the English text.
    std::map<std::string, std::string> out;
    if (dict.isDictionary())
        for (const auto& [key, value] : dict.dictionary())
            if (value.isString())
                out.emplace(key, value.string());
    return out;
}

QIcon menuImage(const MenuItem& item, int edition)
{
    // An item without a picture, or whose picture has no path, gets an empty icon. The action is
    // still built and simply shows its title.
    if (item.image.empty())
        return {};
    // skinImage decides where the picture is looked up: among those of the edition's skin, found
    // by its letter, or among the named ones that do not depend on the edition.
    const std::string path = item.skinImage ? images::skinImagePath(skinLetter(edition), item.image)
                                            : images::namedImagePath(item.image);
    return path.empty() ? QIcon() : QIcon(QString::fromStdString(path));
}

// Frame of a "PanelLayout.plist" entry (y up) in the panel's own coordinates (y down).
QRect panelRect(const QWidget& panel, const EditionFrame& f)
{
    // The entry's y is its lower edge, so the top is the height less y less the entry's own
    // height. In a panel 500 high, y 20 and height 30 give a top of 450. Fractions are cut off by
    // the int casts.
    return QRect(int(f.x), panel.height() - int(f.y) - int(f.height), int(f.width), int(f.height));
}

} // namespace

// ---- Texts ---------------------------------------------------------------------------------

std::string QuillrayVQ3Controller::localizedText(std::string_view english) const
{
    // loadStringTable replaces the table under this same mutex. The text is returned as a copy, so
    // no caller holds on to an entry after the lock is gone.
    std::lock_guard lock(stringDictMutex_);
    const auto it = stringDict_.find(std::string(english));
    return it == stringDict_.end() ? std::string(english) : it->second;
}

std::string QuillrayVQ3Controller::localizableText(const std::string& key)
{
    // The language here is the system's, not the one chosen in the menu, so these texts do not
    // change with switchLanguage.
    return platform::Services::get<platform::Bundle>().localizedString(key, "Localizable", systemLanguageCode());
}

// ---- The menu ------------------------------------------------------------------------------

std::string QuillrayVQ3Controller::loadStringTable()
{
    const int edition = ui::editionIndex.load();
    const auto lists = ui::editionLists();
    // 1-3. The language "Language Setting" selects, written back when it was out of range.
    languages_ = textsOf(EditionConfig::entry(lists->systemSetting().get("Supported Language"), edition));
    // The stored index is checked against the list just read, so a setting left from an edition
    // with more languages still ends in a usable choice.
    const LanguageChoice choice = chooseLanguage(getStandDefautlts("Language Setting"), languages_);
    WrideStandDefautlts("Language Setting", choice.index);
    // 4. The identifier -> table map, once.
    if (!languageDict_)
        languageDict_ = textMapOf(EditionConfig::entry(lists->systemSetting().get("Language - 2"), edition));
    // 5. The language's string table (none when no table name maps to it).
    const std::string table = firstKeyForValue(*languageDict_, choice.identifier);
    // Stays empty when no table is found. The old texts are then still replaced, and each title
    // shows its English key.
    std::map<std::string, std::string> strings;
    if (!table.empty())
        strings = textMapOf(platform::PropertyList(platform::Services::get<platform::Bundle>().stringTable(table)));
    {
        // The table is read and converted before the lock is taken, so a reader in localizedText
        // waits for no more than the move.
        std::lock_guard lock(stringDictMutex_);
        stringDict_ = std::move(strings);
    }
    return choice.identifier;
}

// The load runs as the argument, so the texts are in place before the build starts, and the
// identifier it settled on goes straight into the build.
QMenu* QuillrayVQ3Controller::constructMenu() { return constructMenuForLocalIdentifier(loadStringTable()); }

StatusMenuState QuillrayVQ3Controller::menuState(const std::string& language)
{
    // A copy of the shared state in plain values: the model is built from this struct and needs no
    // access to the atomics or the controller's fields.
    StatusMenuState s;
    s.edition = ui::editionIndex.load();
    s.uiReady = ui::uiReady.load();
    s.panelMode = ui::panelMode.load() != 0;
    s.autoCalibrationOffered = ui::autoCalibrationOffered.load() != 0;
    s.minimizedUI = ui::minimizedUI.load() != 0;
    s.screens = static_cast<int>(platform::Services::get<platform::DesktopGeometry>().screenFrames().size());
    s.extended = getStandDefautlts("Extended");
    s.touchSensitivity = getStandDefautlts("Touch Sensitivity");
    s.languages = languages_;
    s.language = language;
    // Before the first loadStringTable there is no map yet, and the model gets an empty one.
    s.languageDict = languageDict_.value_or(std::map<std::string, std::string>{});
    return s;
}

StatusMenu QuillrayVQ3Controller::buildMenuModel(const std::string& language)
{
    const int edition = ui::editionIndex.load();
    const auto lists = ui::editionLists();
    // 1-2. The title key and panel mode.
    const std::string titleKey = menuTitleKey_.update(newerModel(), *lists, edition);
    // Must be set before menuState copies panelMode into the model, and before the caller tests it
    // to decide whether the panel is retitled.
    ui::panelMode = applyPanelMode(*lists, edition, ui::hardwareVariant.load()) ? 1 : 0;
    // The model has two sources of text: the first follows the language chosen in the menu, the
    // second the language of the system.
    const MenuTexts texts{[this](const std::string& key) { return localizedText(key); },
                          [](const std::string& key) { return localizableText(key); }};
    return buildStatusMenu(menuState(language), titleKey, texts);
}

QMenu* QuillrayVQ3Controller::constructMenuForLocalIdentifier(const std::string& language)
{
    // Comes first because building the model also updates panelMode, which is tested below.
    const StatusMenu model = buildMenuModel(language);
    const int edition = ui::editionIndex.load();
    if (ui::panelMode.load() != 0)
        retitlePanel();
    // The maintenance windows and the other titled windows speak the same language.
    for (QWidget* window : allWindows())
        if (auto* titled = dynamic_cast<SetupWindow*>(window))
            titled->retitle([this](std::string_view english) { return qs(localizedText(english)); });

    // The menu has no parent, so nothing deletes it along with another object. setStatusMenu keeps
    // it and disposes of the one it replaces.
    auto* menu = new QMenu(qs(model.title));
    // The actions hold the controller weakly: a strong pointer would let the controller's own menu
    // keep it alive, and an action that fires after its end does nothing.
    std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
    // A lambda cannot name itself, so it receives itself as the last argument in order to descend
    // into submenus.
    const auto addItems = [&](QMenu& into, const std::vector<MenuItem>& items, const auto& recurse) -> void {
        for (const MenuItem& item : items) {
            if (item.separator) {
                into.addSeparator();
                continue;
            }
            QAction* action = nullptr;
            // An item with no action becomes a submenu even when its list is empty, so an entry
            // that only opens others never gets a click handler.
            if (!item.submenu.empty() || item.action == MenuAction::None) {
                auto* sub = new QMenu(qs(item.submenuTitle), &into);
                recurse(*sub, item.submenu, recurse);
                action = into.addMenu(sub);
                action->setText(qs(item.title));
            } else {
                action = into.addAction(qs(item.title));
                // A language item carries its identifier, not only its (translated) title.
                action->setData(qs(item.language));
                // The item is captured by value because the model ends with this method while the
                // action lives on. With the action as context, the connection goes when the action
                // does.
                QObject::connect(action, &QAction::triggered, action, [self, item, action] {
                    if (auto controller = self.lock())
                        controller->triggerMenuItem(item, action->data().toString());
                });
            }
            // The untranslated key serves as the name, so an action can be found by it in every
            // language.
            action->setObjectName(qs(item.titleKey));
            action->setEnabled(item.enabled);
            // Only the checked item is made checkable; the others carry no check state at all.
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            action->setIcon(menuImage(item, edition));
        }
    };
    addItems(*menu, model.items, addItems);

    // 9-10.
    applyOsSettings();
    // The choice follows the device's read-out whenever it arrives: a build before it (or
    // another edition's) may have hidden the choice that this edition offers.
    if (auto* matrix = LightPanel_ ? LightPanel_->control<RadioMatrix>("CalibrationPnambur") : nullptr) {
        // The read-out is asked only when the offer flag is set. Either one being zero hides the
        // choice and also selects the manual cell, so that a hidden matrix does not leave the
        // automatic way selected.
        if (ui::autoCalibrationOffered.load() == 0 || ReadtouchAndPen() == 0) {
            matrix->hide();
            matrix->selectCellAtRow(1);   // "manualP2", the cell of tag 2
        } else {
            // The selected cell is left alone: after an earlier build without the offer it is
            // still the manual one.
            matrix->show();
        }
    }
    return menu;
}

void QuillrayVQ3Controller::triggerMenuItem(const MenuItem& item, const QString& language)
{
    // Each action arrives with a language text, but only switchLanguage uses it. There is no
    // default case, so a new MenuAction with a handler needs its own line here.
    switch (item.action) {
    case MenuAction::tCLingOpen: tCLingOpen(1); break;
    case MenuAction::Menucalibration: Menucalibration(); break;
    case MenuAction::ManuUVC_Onecalibration: ManuUVC_Onecalibration(); break;
    case MenuAction::toggleAutoTouchArea: toggleAutoTouchArea(item.argument); break;
    case MenuAction::USBReset: USBReset(); break;
    case MenuAction::TH17: TH17(item.argument); break;
    case MenuAction::extendedScreen_SW: extendedScreen_SW(); break;
    case MenuAction::mainScreen_SW: mainScreen_SW(); break;
    case MenuAction::switchLanguage: switchLanguage(language.toStdString()); break;
    case MenuAction::about: about(); break;
    case MenuAction::appexit: appexit(); break;
    case MenuAction::None: break;
    }
}

// The panel's controls, titled in the current language at every build.
void QuillrayVQ3Controller::retitlePanel()
{
    if (!LightPanel_)
        return;
    LightPanel& panel = *LightPanel_;
    const int edition = ui::editionIndex.load();
    const auto lists = ui::editionLists();
    // Work for the time before the panel has first been opened. It repeats at each build until
    // tCLingOpen sets the flag, so these steps must bear being run again.
    if (ui::panelOpenedOnce.load() == 0) {
        // shared_from_this requires that a shared_ptr already owns the controller, so this cannot
        // be reached from its constructor.
        deviceLink().setInfoMessage(shared_from_this());
        for (const char* name : {"TroubleshootingViewer1", "TroubleshootingViewer2"})
            if (auto* control = panel.control<QWidget>(name))
                control->setGeometry(panelRect(panel, lists->frameAt(name, edition)));
        Languagetouch();
    }
    // Has to follow Languagetouch, which ends by showing the language buttons; here they are
    // hidden again. The argument means hidden, not open.
    LCopen(true);
    // With one screen or none there is nothing to switch between, so both screen buttons are
    // hidden.
    if (ui::snapshot().screenCount <= 1)
        ScreenHidden(true);
    orderOut(AboutWindows_.get());

    // A control the panel does not have is skipped, so one list of titles serves panels with
    // different controls.
    const auto title = [&](const char* control, std::string_view key, Qt::Alignment alignment) {
        if (auto* widget = panel.control<QWidget>(control))
            applyTitle(*widget, setFontColor(alignment, 14, Qt::white, qs(localizedText(key))));
    };
    const int variant = ui::hardwareVariant.load();
    title("Chelp1", texts::OperationMode, Qt::AlignLeft);
    title("Chelp3", texts::Calibration, Qt::AlignLeft);
    title("autoP1", texts::Auto, Qt::AlignLeft);
    title("manualP2", texts::Manual, Qt::AlignLeft);
    title("PenType", texts::PenMode, Qt::AlignLeft);
    title("TouchType", texts::TouchMode, Qt::AlignLeft);
    title("Chelp2", texts::TouchAreaSetting, Qt::AlignCenter);
    title("Chelp4", texts::TouchSensitivity, Qt::AlignCenter);
    // Only hardware variant 2 has this second sensitivity heading titled; below, the same variant
    // also changes the text of Chelp5.
    if (variant == 2)
        title("Chelp4_1", texts::TouchSensitivity, Qt::AlignCenter);
    title("Chelp6", texts::LanguageSetting, Qt::AlignCenter);
    title("StartCalibration", texts::Start, Qt::AlignCenter);
    if (auto* field = panel.control<QLabel>("Chelp5"))
        field->setText(qs(localizedText(variant == 2 ? texts::EnvironmentCheck : texts::TroubleshootingViewer)));

    UIFrame();
    titlePanelButtons();
    auto* operation = panel.control<RadioMatrix>("OperationPnambur");
    // Either edition flag keeps the operation choice and restores its stored row. Without both,
    // the matrix is hidden and the Chelp1 heading set above is replaced by the pen mode text, so
    // this must stay after the titles.
    if (lists->boolAt("ThisCurtainForJX?", edition) || lists->boolAt("ThisCurtainForZAN?", edition)) {
        if (operation)
            operation->selectCellAtRow(getStandDefautlts("Operation Mode"));
    } else {
        if (operation)
            operation->hide();
        title("Chelp1", texts::PenMode, Qt::AlignLeft);
    }
}

void QuillrayVQ3Controller::applyOsSettings()
{
    const int major = ui::osMajorVersion.load();
    const int minor = ui::osMinorVersion.load();
    // The minor number counts only under major 10: 10.8 takes the first group, 10.9 the second,
    // and 10.10 and 11.0 both fall to the last branch.
    const bool upTo108 = major < 10 || (major == 10 && minor <= 8);
    const bool is109 = major == 10 && minor == 9;
    if (upTo108 || is109) {
        ui::osTypeSetting = getStandDefautlts(upTo108 ? "OS8Type" : "OS9Type");
        ui::deviceModeSetting = getStandDefautlts("DeviceModeOS89");
    } else {
        ui::osTypeSetting = getStandDefautlts("OS10Type");
        // From 10.10 on the device mode comes from the edition's list and not from a stored
        // setting, so a saved DeviceModeOS89 has no effect there.
        ui::deviceModeSetting = ui::editionLists()->boolAt("DeviceModeOS10", ui::editionIndex.load()) ? 1 : 0;
    }
}

QMenu* QuillrayVQ3Controller::statusMenu() const { return statusMenu_.data(); }

void QuillrayVQ3Controller::setStatusMenu()
{
    if (!platform::isMainThread()) {
        // Menus and widgets belong to the main thread. A call from another one, such as the
        // monitor, is handed over and returns without building anything itself.
        onMain([this] { setStatusMenu(); });
        return;
    }
    QMenu* menu = constructMenu();
    QPointer<QMenu> old = statusMenu_;
    statusMenu_ = menu;
    // The status item gets the new menu before the old one is given up, so it never points to a
    // deleted menu. Without a status item the menu is still built and kept.
    if (statusItem_) {
        statusItem_->setMenu(menu);
        statusItem_->setToolTip(menu->title());
    }
    // The rebuild may run inside an action of the old menu.
    if (old)
        old->deleteLater();
}

// ---- The language choice -------------------------------------------------------------------

void QuillrayVQ3Controller::switchLanguage(const std::string& language)
{
    const auto dict = languageDict_.value_or(std::map<std::string, std::string>{});
    // A language that is not a key of the map is stored as an empty code.
    const auto it = dict.find(language);
    const std::string code = it == dict.end() ? std::string() : it->second;
    platform::Services::get<platform::UserDefaults>().set("Language", platform::PropertyList(code));
    // Must be stored before setStatusMenu, because loadStringTable reads this setting back to
    // choose the texts.
    WrideStandDefautlts("Language Setting", languageSettingForChoice(language, languages_, dict));
    setStatusMenu();
    SW_control(true);
}

void QuillrayVQ3Controller::resetLanguageSetting()
{
    platform::Services::get<platform::UserDefaults>().remove("Language");
    setStatusMenu();
}

// ---- Pictures ------------------------------------------------------------------------------

void QuillrayVQ3Controller::icon_name_type(const std::string& name, const std::string& type, QObject* target)
{
    const std::string path = images::skinImagePath(skinLetter(ui::editionIndex.load()), name, type);
    // A missing picture is logged and the old one stays, together with the imageName property that
    // describes it.
    if (path.empty()) {
        platform::log::warning("no picture \"" + name + "." + type + "\" in the skin");
        return;
    }
    const QString file = QString::fromStdString(path);
    // No target means the status item's own icon, as the monitor uses it to show a disconnected
    // device.
    if (!target) {
        if (statusItem_)
            statusItem_->setIcon(QIcon(file));
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setIcon(QIcon(file));
    } else if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setPixmap(QPixmap(file));
    } else if (auto* action = qobject_cast<QAction*>(target)) {
        action->setIcon(QIcon(file));
    }
    // Records which picture the control now shows. The name is set on a target of any class, and
    // titlePanelButtons empties it when it takes a picture away.
    if (target)
        target->setProperty("imageName", QString::fromStdString(name));
}

// ---- Exit ----------------------------------------------------------------------------------

void QuillrayVQ3Controller::appexit()
{
    // An open preview is closed first, while the rest of the program still runs.
    if (ui::cameraOpen.load() != 0)
        invokePreview(0);
    orderOut(AboutWindows_.get());
    orderOut(LanguageWindow_.get());
    // exitProgram is the last step, so whatever has to be closed or stored stands before it.
    WrideStandDefautlts("StartMode", 0);
    platform::exitProgram(0, "Tessivane: the user chose Exit");
}

} // namespace tessivane
