// What the shipped resources show a user: button artwork that leaves the place of the title
// free (the program draws "OK", "Cancel", "Start" over it), popup titles that fit their
// buttons, and the touch-area editor's outline and points in every edition.
#include "setup/app/InfoWindow.h"
#include "setup/app/PopupTable.h"
#include "setup/app/SetupImages.h"
#include "setup/app/StatusMenuModel.h"
#include "setup/device/EditionConfig.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace tessivane {
namespace {

class UserEditionResourcesTest : public ::testing::Test {
protected:
    QTemporaryDir data;
    platform::Bundle bundle{std::string(PROJECT_SOURCE_ROOT) + "/setup/resources", data.path().toStdString()};
    platform::Services::Override<platform::Bundle> useBundle{bundle};
};

TEST_F(UserEditionResourcesTest, ButtonArtworkUnderATitleIsPlainWhereTheTitleGoes)
{
    std::vector<std::string> files{images::namedImagePath("btn-ok-n"), images::namedImagePath("btn-cancel-n")};
    for (std::string_view letter : images::skinLetters)
        for (const char* name : {"btn-ok-n", "Source"})
            files.push_back(images::skinImagePath(letter, name));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const QImage picture(QString::fromStdString(file));
        ASSERT_FALSE(picture.isNull());
        // The middle of the button, where the title is drawn: one colour, no mark of its own.
        const QRect middle = picture.rect().adjusted(picture.width() / 6, picture.height() / 4, -picture.width() / 6,
                                                     -picture.height() / 4);
        const QRgb first = picture.pixel(middle.topLeft());
        int marked = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                marked += picture.pixel(x, y) != first;
        EXPECT_EQ(marked, 0);
    }
}

// Every popup button's title, in every language, fits its button: at the row's size, or made
// smaller for that button.
TEST_F(UserEditionResourcesTest, EveryPopupButtonTitleFitsItsButtonInEveryLanguage)
{
    for (const std::string& code : languageCodes()) {
        const auto table = bundle.stringTable(code);
        for (const popup::Row& row : popup::rows())
            for (const auto& [button, resetFrame, resetTitle] :
                 {std::tuple{&row.ok, popup::resetLayout.ok, popup::resetLayout.okTitle},
                  std::tuple{&row.cancel, popup::resetLayout.cancel, popup::resetLayout.cancelTitle}}) {
                if (!button->shown || button->startImage)
                    continue;
                const std::string key(button->title.key.empty() ? resetTitle : button->title.key);
                const QString title = QString::fromStdString(table.at(key).string());
                const int width = int(button->frame.value_or(resetFrame).size.width);
                QFont times("Times");
                times.setPointSizeF(button->size);
                const QFont fitted = InfoWindow::fittedFont(times, title, width);
                SCOPED_TRACE(code + " " + std::to_string(row.first) + " \"" + title.toStdString() + "\"");
                EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(title), width - 2 * InfoWindow::kTitleMargin);
                EXPECT_LE(fitted.pointSizeF(), button->size);
            }
    }
}

TEST_F(UserEditionResourcesTest, EveryEditionShowsTheTouchAreaOutline)
{
    const EditionConfig lists = EditionConfig::load();
    const auto editions = lists.productIds().size();
    ASSERT_GT(editions, 0u);
    for (std::size_t e = 0; e < editions; ++e)
        EXPECT_FALSE(lists.boolAt("MaskLineShow", static_cast<int>(e))) << "edition " << e;
}

} // namespace
} // namespace tessivane
