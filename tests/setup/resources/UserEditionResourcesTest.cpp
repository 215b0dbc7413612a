// What the shipped resources show a user: button artwork that leaves the place of the title
// free (the program draws "OK", "Cancel", "Start" over it), and the touch-area editor's outline
// and points in every edition.
#include "setup/app/SetupImages.h"
#include "setup/device/EditionConfig.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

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
