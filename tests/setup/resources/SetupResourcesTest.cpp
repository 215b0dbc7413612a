// Checks the shipped string tables and pictures against what the program looks up: every
// text in every language, the language names, the menu titles of the newer models, every
// picture in every skin, and the icon file through Qt's reader.
#include "setup/app/SetupImages.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/StatusMenuModel.h"
#include "setup/device/EditionConfig.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

// Runs the shipped resource folder of the source tree through the program's own lookups and fails
// where a text, title or picture is missing. Each test gets a fresh bundle with a temporary data
// folder, registered as the service override for as long as the fixture lives. The members depend
// on their order: the bundle takes its path from the folder and the override takes the bundle, so
// they are built in that order and torn down in reverse.
class SetupResourcesTest : public ::testing::Test {
protected:
    QTemporaryDir data;
    platform::Bundle bundle{std::string(PROJECT_SOURCE_ROOT) + "/setup/resources", data.path().toStdString()};
    platform::Services::Override<platform::Bundle> useBundle{bundle};
};

TEST_F(SetupResourcesTest, EveryTextIsTranslatedInEveryTableAndEachTableNamesAllLanguages)
{
    for (const std::string& code : languageCodes()) {
        SCOPED_TRACE(code);
        // Held in a local so that the iterators from find() and end() belong to one table.
        const auto table = bundle.stringTable(code);
        ASSERT_FALSE(table.empty());
        for (const std::string_view english : texts::all) {
            const auto it = table.find(std::string(english));
            ASSERT_NE(it, table.end()) << english;
            ASSERT_TRUE(it->second.isString()) << english;
            EXPECT_FALSE(it->second.string().empty()) << english;
        }
        // Includes the table's own code, so with "de" and "en" the German table needs both names,
        // and its "en" entry must equal the one in the English table.
        for (const std::string& other : languageCodes()) {
            const auto it = table.find(other);
            ASSERT_NE(it, table.end()) << other;
            // A language's own name, the same in every table.
            EXPECT_EQ(it->second.string(), bundle.stringTable(other).at(other).string()) << other;
        }
    }
    // The loop accepts any text that is not empty, so these fixed samples catch tables filled with
    // the wrong language.
    EXPECT_EQ(bundle.stringTable("de").at("Exit").string(), "Beenden");
    EXPECT_EQ(bundle.stringTable("en").at("Exit").string(), "Exit");
    EXPECT_EQ(bundle.stringTable("en").at("ja").string(), "日本語");
}

TEST_F(SetupResourcesTest, LocalizableTitlesTheMenuForEveryNewerModelInEveryLanguage)
{
    const EditionConfig lists = EditionConfig::load();
    const auto ids = lists.productIds();
    ASSERT_FALSE(ids.empty());
    const std::int64_t limit = lists.vq().get("PIDrange").integer();
    int newer = 0;
    // The position in the full id list is the edition index handed to update(), so skipped older
    // models must still advance it.
    for (std::size_t e = 0; e < ids.size(); ++e) {
        if (!isNewGeneration(ids[e], limit))
            continue;
        ++newer;
        MenuTitleKey key;
        const std::string title = key.update(true, lists, static_cast<int>(e));
        for (const std::string& code : languageCodes()) {
            const auto table = bundle.stringTable("Localizable", code);
            EXPECT_TRUE(table.contains(title)) << code << " lacks \"" << title << "\"";
        }
    }
    // Without this, a limit that ruled out every model would let the loop pass having checked
    // nothing.
    EXPECT_GT(newer, 0);
    for (const std::string& code : languageCodes()) {
        // The title must differ from its key in every language, English included; the submenu text
        // need only be non-empty.
        EXPECT_NE(bundle.localizedString(std::string(texts::MenuTitle), "Localizable", code), texts::MenuTitle) << code;
        EXPECT_NE(bundle.localizedString(std::string(texts::SubMenu), "Localizable", code), "") << code;
    }
    EXPECT_EQ(bundle.localizedString(std::string(texts::SubMenu), "Localizable", "de"), "Untermenü");
}

TEST_F(SetupResourcesTest, EveryPictureLoadsInEverySkinAndAtTheRoot)
{
    for (const std::string_view letter : images::skinLetters) {
        for (const std::string_view name : images::skin) {
            const std::string path = images::skinImagePath(letter, name);
            ASSERT_FALSE(path.empty()) << letter << "/" << name;
            EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull()) << path;
        }
        for (const std::string_view name : images::skinIcons) {
            const std::string path = images::skinImagePath(letter, name, "ico");
            ASSERT_FALSE(path.empty()) << letter << "/" << name;
            // The format is asked for before read(), while the reader still stands at the first
            // image.
            QImageReader reader(QString::fromStdString(path));
            EXPECT_EQ(reader.format(), "ico") << path;
            const QImage icon = reader.read();
            // Stops here on a null image, since the size and pixel checks below need a decoded
            // one.
            ASSERT_FALSE(icon.isNull()) << path << ": " << reader.errorString().toStdString();
            EXPECT_EQ(icon.size(), QSize(32, 32));
            EXPECT_TRUE(icon.hasAlphaChannel());
            EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);   // a transparent corner
        }
    }
    for (const std::string_view name : images::named) {
        const std::string path = images::namedImagePath(name);
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull()) << path;
    }
    // The two status pictures must differ at one sample point, which both must be large enough to
    // contain.
    const QImage available = images::systemImage(images::StatusAvailable).toImage();
    const QImage none = images::systemImage(images::StatusNone).toImage();
    EXPECT_NE(available.pixel(8, 8), none.pixel(8, 8));
}

} // namespace
} // namespace tessivane
