// Every language of the shipped string tables as a user sees it: the status menu and the
// settings panel built in each of the 18 languages, with the shipped panel layout and the
// system's own fonts (fontconfig). Every character must have a glyph in the font the control
// draws it with (its fallbacks included), and every text of the panel must fit its frame.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/LightPanel.h"

#include "platform/foundation/PropertyList.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace tessivane::testing {
namespace {

using platform::PropertyList;

const std::string kResources = std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/";

std::string fileContents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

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
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        if (!metrics.inFontUcs4(c))
            missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

// The part of a control its text is drawn in, and how much room the text needs there.
QRect textRoom(const QWidget& w)
{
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
        if (qobject_cast<const QRadioButton*>(b))
            return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b);
        return b->rect();
    }
    if (const auto* l = qobject_cast<const QLabel*>(&w))
        return l->contentsRect();
    return w.rect();
}

QString textOf(const QWidget& w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(&w))
        return l->textFormat() == Qt::RichText ? QString() : l->text();
    return {};
}

struct Edition {
    const char* name;
    bool curtain;        // a light-curtain edition: the operation-mode choice shows
    bool panel;          // the settings panel (else the full status menu)
    int variant;         // 2: "Environment Check" and the second sensitivity caption
};

void PrintTo(const Edition& e, std::ostream* out) { *out << e.name; }

class ShippedLanguagesTest : public ControllerEnvironment, public ::testing::WithParamInterface<Edition> {
protected:
    ShippedLanguagesTest()
    {
        const Edition& e = GetParam();
        vq.set("ThisCurtainForJX?", PropertyList::Array{e.curtain, e.curtain, e.curtain});
        vq.set("Projector_with_HDMI3", PropertyList::Array{e.panel, e.panel, e.panel});
        vq.set("TessivaneType", PropertyList::Array{e.variant, e.variant, e.variant});
        panelLayout = shippedList("PanelLayout.plist");
        const PropertyList shipped = shippedList("System Setting.plist");
        for (const char* key : {"Supported Language", "Language - 2", "Klanguage", "LanguagePanelHight"}) {
            const PropertyList first = shipped.get(key).at(0);
            systemSetting.set(key, PropertyList::Array{first, first, first});
        }
        languages = shipped.get("Supported Language").at(0);
        writeLists();
        for (std::size_t i = 0; i < languages.size(); ++i) {
            const std::string code = languages.at(i).string();
            bundle.addResource(code + ".strings", fileContents(kResources + code + ".strings"));
            bundle.addResource(code + ".lproj/Localizable.strings",
                               fileContents(kResources + code + ".lproj/Localizable.strings"));
        }
        bundle.addResource("Localizable.strings", fileContents(kResources + "Localizable.strings"));
    }

    // The windows made and wired, the device ready, the menu built in language i.
    void showLanguage(std::size_t i)
    {
        auto& c = controller();
        if (!opened_) {
            c.awakeFromNib();
            ui::uiReady = 1;
            ui::autoCalibrationOffered = 1;
            ui::hardwareVariant = GetParam().variant;
            opened_ = true;
        }
        defaults.set("Language Setting", PropertyList(static_cast<long long>(i)));
        c.setStatusMenu();
        c.PopEnabled(true);
    }

    QMenu* menu() const { return statusBar.lastItem() ? statusBar.lastItem()->menu() : nullptr; }

    // Every text-bearing control of a window that shows.
    static std::vector<const QWidget*> texts(const QWidget& window)
    {
        std::vector<const QWidget*> out;
        for (const QWidget* w : window.findChildren<QWidget*>())
            if (w->isVisibleTo(&window) && !textOf(*w).isEmpty())
                out.push_back(w);
        return out;
    }

    static void expectGlyphs(const QMenu& m, const std::string& language)
    {
        for (const QAction* a : m.actions()) {
            if (a->isSeparator())
                continue;
            EXPECT_EQ(missingGlyphs(a->text(), m.font()).toStdString(), "")
                << language << ": menu item \"" << a->text().toStdString() << "\"";
            if (a->menu())
                expectGlyphs(*a->menu(), language);
        }
        EXPECT_EQ(missingGlyphs(m.title(), m.font()).toStdString(), "") << language << ": menu title";
    }

    PropertyList languages;

private:
    bool opened_ = false;
};

TEST_P(ShippedLanguagesTest, EveryLanguagesMenuAndPanelTextsHaveTheirGlyphsAndFitTheirFrames)
{
    ASSERT_EQ(languages.size(), 18u);
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const std::string language = languages.at(i).string();
        SCOPED_TRACE(language);
        showLanguage(i);
        ASSERT_NE(menu(), nullptr);
        expectGlyphs(*menu(), language);

        if (!GetParam().panel)
            continue;
        const LightPanel& panel = *controller().lightPanel();
        // The panel's texts are in the table's language (the English table shows the keys).
        const auto* viewer = panel.control<QLabel>("Chelp5");
        ASSERT_NE(viewer, nullptr);
        const std::string key = GetParam().variant == 2 ? "Environment Check" : "Trouble-shooting Viewer";
        const PropertyList table = platform::readPropertyList(kResources + language + ".strings").value;
        EXPECT_EQ(viewer->text().toStdString(), table.get(key).string());
        // Laid out as on the screen.
        for (QLayout* layout : panel.findChildren<QLayout*>())
            layout->activate();
        const auto shown = texts(panel);
        EXPECT_GE(shown.size(), 8u);
        for (const QWidget* w : shown) {
            const QString text = textOf(*w);
            const std::string where = w->objectName().toStdString() + " \"" + text.toStdString() + "\"";
            EXPECT_EQ(missingGlyphs(text, w->font()).toStdString(), "") << where;
            const QFontMetrics metrics(w->font());
            const QRect room = textRoom(*w);
            int needed = metrics.horizontalAdvance(text);
            if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->icon().isNull())
                needed += b->iconSize().width() + 4;
            EXPECT_LE(needed, room.width()) << where << " in " << room.width() << " x " << room.height();
            EXPECT_LE(metrics.tightBoundingRect(text).height(), room.height())
                << where << " in " << room.width() << " x " << room.height();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ShippedLanguagesTest,
                         ::testing::Values(Edition{"curtain", true, true, 1}, Edition{"environmentCheck", false, true, 2},
                                           Edition{"menuOnly", false, false, 1}),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessivane::testing
