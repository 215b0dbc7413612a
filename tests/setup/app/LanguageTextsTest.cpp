// Every language of the shipped string tables as a user sees it: the status menu, the settings
// panel and the maintenance windows built in each of the 18 languages, with the shipped panel
// layout and the system's own fonts (fontconfig). Every character must have a glyph in the font
// the control draws it with (its fallbacks included), every text must fit its frame, and no
// text the table translates may be left in English.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/CeilingFrontPanel.h"
#include "setup/app/Coordwindow.h"
#include "setup/app/CurtainTouch.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/Laseritem.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PictureButton.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/TouchAreaWindows.h"

#include "platform/testing/SimulatedCaptureDevices.h"

#include "platform/foundation/PropertyList.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tessivane::testing {
namespace {

using platform::PropertyList;

// Ends in a slash because callers append relative paths to it directly.
const std::string kResources = std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/";

// A file that cannot be opened is recorded as a failure and yields an empty string. EXPECT is used
// because gtest's ASSERT macros work only in functions returning void, so the caller carries on
// with the empty text.
std::string fileContents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

// Like fileContents, a failed read is reported but does not stop the caller, which then gets
// whatever value the reader left.
PropertyList shippedList(const std::string& name)
{
    auto read = platform::readPropertyList(kResources + "icon/Tessivane/" + name);
    EXPECT_TRUE(read.ok()) << name << ": " << read.error;
    return read.value;
}

// The characters of a text that no font of the font's fallback chain can draw.
QString missingGlyphs(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QString missing;
    // Going through UCS-4 keeps a character outside the basic plane in one piece; as UTF-16 it
    // would be two surrogate halves, and neither could be looked up in a font.
    for (const char32_t c : text.toUcs4()) {
        // Spaces, line breaks and format characters such as a zero-width joiner draw nothing
        // themselves, so a font without them is no fault.
        const QChar::Category category = QChar::category(c);
        if (QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        // The missing characters are collected rather than counted, so that a failed comparison
        // with the empty string prints exactly which ones they are.
        if (!metrics.inFontUcs4(c))
            missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

// The part of a control its text is drawn in, and how much room the text needs there.
QRect textRoom(const QWidget& w)
{
    // The style decides how much of a button is left for its contents after frame, margins and
    // indicator, so the option is filled in by hand and the widget's own style is asked.
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.rect = b->rect();
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        if (const auto* push = qobject_cast<const QPushButton*>(b)) {
            o.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
            return b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
        }
        // For a radio button the contents rectangle leaves out the round indicator, so a text is
        // measured only against the space beside it.
        if (qobject_cast<const QRadioButton*>(b))
            return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b);
        // Buttons that are neither push nor radio buttons, check boxes among them, are given their
        // whole rectangle.
        return b->rect();
    }
    if (const auto* l = qobject_cast<const QLabel*>(&w))
        return l->contentsRect();
    return w.rect();
}

QString textOf(const QWidget& w)
{
    // Controls without a text of their own give an empty string, which the callers skip. So does a
    // label explicitly set to rich text, because its text() holds markup and not the characters
    // drawn.
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(&w))
        return l->textFormat() == Qt::RichText ? QString() : l->text();
    return {};
}

// One test parameter. The name becomes the suffix of the test's name, so it may hold only letters,
// digits and underscores and must differ within an instantiation.
struct Edition {
    const char* name;
    bool curtain;        // a light-curtain edition: the operation-mode choice shows
    bool panel;          // the settings panel (else the full status menu)
    int variant;         // 2: "Environment Check" and the second sensitivity caption
};

// gtest finds this by argument-dependent lookup; without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const Edition& e, std::ostream* out) { *out << e.name; }

// Builds an environment from the shipped tables, layout and pictures for one Edition. The
// constructor prepares the lists and the bundle; the controller is first asked for in
// showLanguage, so a derived fixture can still change the lists in its own constructor.
class ShippedLanguagesTest : public ControllerEnvironment, public ::testing::WithParamInterface<Edition> {
protected:
    ShippedLanguagesTest()
    {
        const Edition& e = GetParam();
        // The same value goes into all three places of each entry, so the edition under test does
        // not depend on which of the three indices is read.
        vq.set("ThisCurtainForJX?", PropertyList::Array{e.curtain, e.curtain, e.curtain});
        vq.set("Projector_with_HDMI3", PropertyList::Array{e.panel, e.panel, e.panel});
        vq.set("TessivaneType", PropertyList::Array{e.variant, e.variant, e.variant});
        panelLayout = shippedList("PanelLayout.plist");
        const PropertyList shipped = shippedList("System Setting.plist");
        for (const char* key : {"Supported Language", "Language - 2", "Klanguage", "LanguagePanelHight"}) {
            // Only the first entry of the shipped settings is taken, and it is repeated three
            // times for the same reason as above.
            const PropertyList first = shipped.get(key).at(0);
            systemSetting.set(key, PropertyList::Array{first, first, first});
        }
        // The order of this list matters: a position in it is the number showLanguage stores as
        // the language setting.
        languages = shipped.get("Supported Language").at(0);
        writeLists();
        for (std::size_t i = 0; i < languages.size(); ++i) {
            const std::string code = languages.at(i).string();
            // Each table is registered under both its flat name and its .lproj path, with the
            // contents of the matching shipped file.
            bundle.addResource(code + ".strings", fileContents(kResources + code + ".strings"));
            bundle.addResource(code + ".lproj/Localizable.strings",
                               fileContents(kResources + code + ".lproj/Localizable.strings"));
        }
        bundle.addResource("Localizable.strings", fileContents(kResources + "Localizable.strings"));
        // The pictures: a control that shows one beside its title has less room for it.
        QDirIterator pictures(QString::fromStdString(kResources), {QStringLiteral("*.png")}, QDir::Files,
                              QDirIterator::Subdirectories);
        while (pictures.hasNext()) {
            const QString path = pictures.next();
            // The resource name is the path relative to the resources folder, so a picture in a
            // subfolder keeps that folder in its name.
            bundle.addResource(QDir(QString::fromStdString(kResources)).relativeFilePath(path).toStdString(),
                               fileContents(path.toStdString()));
        }
    }

    // The windows made and wired, the device ready, the menu built in language i.
    void showLanguage(std::size_t i)
    {
        auto& c = controller();
        // The windows are woken once per test; later calls only change the language and rebuild
        // the menu, so the texts must follow a change of language on windows that already exist.
        if (!opened_) {
            c.awakeFromNib();
            settle();
            ui::uiReady = 1;
            ui::autoCalibrationOffered = 1;
            ui::hardwareVariant = GetParam().variant;
            opened_ = true;
        }
        // The setting has to be stored before setStatusMenu, which builds the menu in the chosen
        // language.
        defaults.set("Language Setting", PropertyList(static_cast<long long>(i)));
        c.setStatusMenu();
        c.PopEnabled(true);
    }

    // Null while there is no status item, so callers check it before use.
    QMenu* menu() const { return statusBar.lastItem() ? statusBar.lastItem()->menu() : nullptr; }

    static void expectGlyphs(const QMenu& m, const std::string& language)
    {
        for (const QAction* a : m.actions()) {
            if (a->isSeparator())
                continue;
            EXPECT_EQ(missingGlyphs(a->text(), m.font()).toStdString(), "")
                << language << ": menu item \"" << a->text().toStdString() << "\"";
            // Submenus are walked recursively. A submenu's title is thus checked twice: as the
            // action's text in the parent's font and, at the end of its own call, in its own font.
            if (a->menu())
                expectGlyphs(*a->menu(), language);
        }
        EXPECT_EQ(missingGlyphs(m.title(), m.font()).toStdString(), "") << language << ": menu title";
    }

    PropertyList languages;

private:
    bool opened_ = false;
};

// Every shown text of a window laid out as on the screen: drawn with glyphs, inside its
// control's room, and not left in English where the table translates it.
void expectReadable(const QWidget& window, const PropertyList& table, const std::string& language)
{
    // A layout normally sets its geometry later, from the event loop. Activating it now gives the
    // controls their final sizes before they are measured.
    for (QLayout* layout : window.findChildren<QLayout*>())
        layout->activate();
    int shown = 0;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if the window did, so the window need
        // not be on the screen and controls hidden in this edition are left out.
        if (!w->isVisibleTo(&window))
            continue;
        QStringList extra;   // texts a control shows besides its own
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            extra << group->title();
        if (const auto* list = qobject_cast<const QComboBox*>(w))
            for (int k = 0; k < list->count(); ++k)
                extra << list->itemText(k);
        for (const QString& text : extra) {
            // Group titles and list entries are checked for glyphs and translation only; they are
            // not measured and do not count as shown.
            EXPECT_EQ(missingGlyphs(text, w->font()).toStdString(), "") << w->objectName().toStdString();
            const std::string t = text.toStdString();
            if (language != "en" && table.get(t).isString()) {
                EXPECT_EQ(t, table.get(t).string()) << "untranslated in " << window.objectName().toStdString();
            }
        }
        const QString text = textOf(*w);
        if (text.isEmpty())
            continue;
        ++shown;
        const std::string t = text.toStdString();
        const std::string where = window.objectName().toStdString() + "/" + w->objectName().toStdString() + " \"" + t + "\"";
        EXPECT_EQ(missingGlyphs(text, w->font()).toStdString(), "") << where;
        // A text that is still a key of the table must equal its own translation. If "Start" is
        // shown and the table gives another word for it, the check fails; a word the table
        // translates as itself passes. English is exempt, and a text that is no key at all is not
        // judged here.
        if (language != "en" && table.get(t).isString()) {
            EXPECT_EQ(t, table.get(t).string()) << where << " is left untranslated";
        }
        const QFontMetrics metrics(w->font());
        const QRect room = textRoom(*w);
        // The text is measured as a single line, so a label that could wrap must also fit in one
        // line's width.
        int needed = metrics.horizontalAdvance(text);
        // A picture button draws its picture under its title; other buttons beside it.
        if (const auto* b = qobject_cast<const QAbstractButton*>(w);
            b && !b->icon().isNull() && !dynamic_cast<const PictureButton*>(b))
            needed += b->iconSize().width() + 4;
        EXPECT_LE(needed, room.width()) << where << " in " << room.width() << " x " << room.height();
        // The tight rectangle covers only the inked part of the text, so a control lower than the
        // font's full line height passes as long as the drawn characters fit.
        EXPECT_LE(metrics.tightBoundingRect(text).height(), room.height())
            << where << " in " << room.width() << " x " << room.height();
    }
    // Guards against an empty pass: a window whose controls were all hidden or without text would
    // otherwise satisfy every check above.
    EXPECT_GE(shown, 2) << window.objectName().toStdString();
}

TEST_P(ShippedLanguagesTest, EveryLanguagesMenuAndWindowTextsHaveTheirGlyphsAndFitTheirFrames)
{
    // Adding or dropping a language in the shipped settings means changing this number too.
    ASSERT_EQ(languages.size(), 18u);
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const std::string language = languages.at(i).string();
        SCOPED_TRACE(language);
        // The expected texts are read straight from the source tree and not through the
        // application's own lookup.
        const PropertyList table = platform::readPropertyList(kResources + language + ".strings").value;
        showLanguage(i);
        ASSERT_NE(menu(), nullptr);
        expectGlyphs(*menu(), language);

        // The maintenance windows speak the chosen language too.
        auto& c = controller();
        // Pairs a control's object name with the English key of its caption. These captions must
        // equal the table's entry exactly, which is stricter than expectReadable, where a text
        // that is no key passes.
        const std::pair<QWidget*, std::pair<const char*, const char*>> samples[] = {
            {c.ceilingFrontPanel(), {"Front_1", "Ceiling"}},     {c.ceilingFrontPanel(), {"Front_2", "Desktop"}},
            {c.laseritem(), {"ZANcurtain", "ZAN curtain"}},      {c.laseritem(), {"Vellitra", "Vellitra curtain"}},
            {c.debugWindows(), {"AllConrrol_SW", "Send All"}},   {c.coordinateWindow(), {"Save_Coord", "Save"}},
            {c.curtainTouch(), {"CurtainControl", "Start"}},
        };
        for (const auto& [window, sample] : samples) {
            ASSERT_NE(window, nullptr);
            const auto* control = window->findChild<QAbstractButton*>(sample.first);
            ASSERT_NE(control, nullptr) << sample.first;
            EXPECT_EQ(control->text().toStdString(), table.get(sample.second).string()) << sample.first;
        }
        for (QWidget* window : std::initializer_list<QWidget*>{c.ceilingFrontPanel(), c.laseritem(), c.debugWindows(),
                                                               c.coordinateWindow(), c.curtainTouch()})
            expectReadable(*window, table, language);

        // An edition without the settings panel ends here for this language; the panel and the
        // language window are checked only where the panel exists.
        if (!GetParam().panel)
            continue;
        const LightPanel& panel = *c.lightPanel();
        const auto* viewer = panel.control<QLabel>("Chelp5");
        ASSERT_NE(viewer, nullptr);
        // Variant 2 captions the viewer button "Environment Check"; the other variants used here
        // expect "Trouble-shooting Viewer".
        const std::string key = GetParam().variant == 2 ? "Environment Check" : "Trouble-shooting Viewer";
        EXPECT_EQ(viewer->text().toStdString(), table.get(key).string());
        expectReadable(panel, table, language);
        c.LCopen(false);   // the buttons, as the language window shows them
        expectReadable(*c.languageWindow(), table, language);
    }
}

// The messages of writes the device did not take speak the chosen language, and so does the
// calibration window's note that a calibration resets the touch area.
// The messages are the same on every edition: one is enough.
class ShippedLanguagesOneEditionTest : public ShippedLanguagesTest {};

TEST_P(ShippedLanguagesOneEditionTest, TheMessagesOfWritesNotTakenComeFromTheTable)
{
    auto& c = controller();
    // Message codes with the English text that serves as the key. The text must match the tables
    // character for character, or the lookup below finds nothing.
    const std::pair<int, const char*> messages[] = {
        {106, "Gain table not uploaded: its table file is missing, unreadable or empty. The device keeps its table."},
        {107, "Not written: the device did not answer while it was written to. It keeps its last settings; please try "
              "again."},
    };
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const std::string language = languages.at(i).string();
        SCOPED_TRACE(language);
        const PropertyList table = platform::readPropertyList(kResources + language + ".strings").value;
        showLanguage(i);
        for (const auto& [code, english] : messages) {
            SCOPED_TRACE(code);
            c.TmessageInfo(code, 0, 0);
            // Asserted before the comparison, so a table lacking the message is reported as such
            // and not as a wrong label.
            ASSERT_TRUE(table.get(english).isString());
            EXPECT_EQ(c.infoWindow()->control<QLabel>("Info1TextField")->text().toStdString(),
                      table.get(english).string());
        }
        c.TmessageInfo(0, 0, 0);
        // The calibration window's note on the models whose calibration resets the touch area.
        const auto note = table.get("On this model a calibration resets the touch area: set the touch area again afterwards.");
        ASSERT_TRUE(note.isString());
        // Only the other languages must differ from the key, since the English text may well be
        // the key itself.
        if (language != "en") {
            EXPECT_NE(note.string(), "On this model a calibration resets the touch area: set the touch area again afterwards.");
        }
    }
}

// The windows a flow opens, with the camera there: the touch-area window and the viewer.
class ShippedLanguagesFlowWindowsTest : public ShippedLanguagesTest {
protected:
    ShippedLanguagesFlowWindowsTest()
    {
        // The name in the list and that of the simulated camera added below must stay the same.
        vq.set("CameraName", PropertyList::Array{PropertyList(std::string("Tessivane Camera")),
                                                 PropertyList(std::string("Tessivane Camera")),
                                                 PropertyList(std::string("Tessivane Camera"))});
        vq.set("CeilibgFrontIco", PropertyList::Array{true, true, true});
        // The base constructor has already written the lists, so they are written again to include
        // the two entries just set.
        writeLists();
        // The camera delivers a plain grey frame of whatever size is asked for.
        cameras.add({.name = "Tessivane Camera",
                     .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 90, 90, 90); },
                     .sizes = {}});
    }
    void TearDown() override
    {
        // The mask threads are joined before the preview closes and before the base fixture tears
        // down, so none of them is still running then. The camera state is reset last.
        camera::liveViewActive = 0;
        controller().maskThreads().join();
        controller().closePreview();
        ShippedLanguagesTest::TearDown();
        camera::resetCameraState();
    }

    SimulatedVQ3Device device{usb, 1280};
    platform::testing::SimulatedCaptureDevices cameras;
    // Declared after cameras because it refers to it: members are destroyed in reverse order, so
    // the override ends while the simulated cameras still exist.
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
};

// Every word a window shows is one of the language's table: none is set in the code alone.
void expectOnlyTableTexts(const QWidget& window, const PropertyList& table, const std::string& language)
{
    // Stricter than expectReadable: a shown text must be one of the table's translations, so a
    // wording written only in the code fails even when it is no key. The values are collected, not
    // the keys, so an English text left in another language fails unless it is also a translation
    // there.
    std::set<std::string> translations;
    for (const auto& [english, translation] : table.dictionary())
        if (translation.isString())
            translations.insert(translation.string());
    int shown = 0;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        const QString text = textOf(*w);
        // Texts without a letter are skipped, the empty one included: "12 %" passes unseen, while
        // "12 cm" would have to be in the table.
        if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        ++shown;
        EXPECT_TRUE(translations.count(text.toStdString()))
            << language << ": " << window.objectName().toStdString() << "/" << w->objectName().toStdString() << " \""
            << text.toStdString() << "\" is in no string table";
    }
    EXPECT_GE(shown, 2) << window.objectName().toStdString();
}

TEST_P(ShippedLanguagesFlowWindowsTest, TheTouchAreaWindowAndTheViewerShowOnlyTextsOfTheTable)
{
    auto& c = controller();
    link();   // the device's link, started as the program starts it
    // The same 1920 x 1080 screen is given to the interface tables in both of their forms and to
    // the link below, so that all of them agree on the size.
    ui::with([](ui::Tables& t) {
        t.uiScreen = QRect(0, 0, 1920, 1080);
        t.uiScreenFrame = {{0, 0}, {1920, 1080}};
    });
    link::setSelectedScreen({0, 0, 1920, 1080, true});
    // Index 1 is the middle of the three list entries. The product id is the 1280 the simulated
    // device was made with, and it lies below the limit of 1296.
    ui::editionIndex = 1;
    ui::devicePid = 1280;
    ui::pidRangeLimit = 1296;
    ui::sensorWidth = 640;
    ui::sensorHeight = 480;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const std::string language = languages.at(i).string();
        SCOPED_TRACE(language);
        const PropertyList table = platform::readPropertyList(kResources + language + ".strings").value;
        showLanguage(i);

        c.touchOpenImage(0, nullptr);
        settle();
        // Hidden controls are skipped by the text check, so this makes sure the check that follows
        // really covers this part of the window.
        ASSERT_TRUE(c.touchAreaWindows()->control<QWidget>("CeilingFront")->isVisibleTo(c.touchAreaWindows()));
        expectOnlyTableTexts(*c.touchAreaWindows(), table, language);
        // The window and its preview are closed before the viewer opens, and the viewer is left
        // again at the end, so each language starts with neither open.
        c.offTouchAreaWindows();
        c.closePreview();

        c.PviewWindow(0);
        settle();
        expectOnlyTableTexts(*c.previewPanel(), table, language);
        c.ExitPreview();
        settle();
    }
}

// A parameterised fixture needs its own instantiation; the one for the base class does not run the
// tests of derived classes. The generator turns the edition's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Editions, ShippedLanguagesOneEditionTest, ::testing::Values(Edition{"curtain", true, true, 1}),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Editions, ShippedLanguagesFlowWindowsTest, ::testing::Values(Edition{"curtain", true, true, 1}),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

// The three editions cover both viewer captions, the curtain choice on and off, and the path
// without a settings panel, which leaves each language's pass early.
INSTANTIATE_TEST_SUITE_P(Editions, ShippedLanguagesTest,
                         ::testing::Values(Edition{"curtain", true, true, 1}, Edition{"environmentCheck", false, true, 2},
                                           Edition{"menuOnly", false, false, 1}),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessivane::testing
