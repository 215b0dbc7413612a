/*
 * Checks the placement functions on two screens against frames worked out by hand. The language
 * window is placed first, because the about window takes its origin from that frame.
 */
#include "setup/app/SetupPlacement.h"

#include <gtest/gtest.h>

namespace tessivane::placement {
namespace {

using platform::makeRect;
using platform::Rect;

TEST(SetupPlacement, WindowsOnAScreenAtTheOriginAndOnOneAwayFromIt)
{
    struct Case {
        const char* name;
        Rect screen;
        Rect language, info, light, about, minUI;
    };
    // On the first screen the 600 by 400 panel is centred, (1920 - 600) / 2 = 660 and (1080 - 400)
    // / 2 = 340. The language window lies 20 right of and 20 above its centred place: 770 + 20 =
    // 790 and 390 + 20 = 410.
    const Case cases[] = {
        {"1920 x 1080 at the origin", makeRect(0, 0, 1920, 1080), makeRect(790, 410, 380, 300),
         makeRect(726, 455, 460, 169), makeRect(660, 340, 600, 400), makeRect(790, 410, 380, 200),
         makeRect(1840, 440, 80, 200)},
        // A second screen to the right and above: everything but the small window moves with it.
        {"1280 x 1024 at (1920, 100)", makeRect(1920, 100, 1280, 1024), makeRect(2390, 482, 380, 300),
         makeRect(2326, 527, 460, 169), makeRect(2260, 412, 600, 400), makeRect(2390, 482, 380, 200),
         makeRect(1200, 412, 80, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect language = languageWindow(c.screen, 300);
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(infoWindow(c.screen), c.info);
        EXPECT_EQ(centred(c.screen, {600, 400}), c.light);
        EXPECT_EQ(aboutWindows(language, {380, 200}), c.about);
        EXPECT_EQ(minUI(c.screen, {80, 200}), c.minUI);
    }
}

} // namespace
} // namespace tessivane::placement
