// Edition lists, the values derived from the edition index, and the setup program's defaults.
#include "setup/device/EditionConfig.h"
#include "setup/device/SetupDefaults.h"

#include "tests/setup/device/LinkTestSupport.h"

namespace tessivane::testing {
namespace {

using platform::PropertyList;

class EditionConfigTest : public LinkEnvironment {};

TEST_F(EditionConfigTest, NewerModelsLieBetween1280AndTheLimitInclusive)
{
    // The second argument is the upper limit, and both ends count. A limit below 1280, such as 0,
    // leaves no newer model at all.
    EXPECT_TRUE(isNewGeneration(1280, 1280));
    EXPECT_FALSE(isNewGeneration(1279, 1296));
    EXPECT_TRUE(isNewGeneration(1296, 1296));
    EXPECT_FALSE(isNewGeneration(1297, 1296));
    EXPECT_FALSE(isNewGeneration(1280, 0));
}

TEST_F(EditionConfigTest, EditionsSixAndTwelveFollowTheFpgaMainVersion)
{
    // Each row holds edition, main version and expected edition. Version 4 turns 12 into 6 and
    // version 5 turns 6 into 12; version 0 leaves 12 as it is, and edition 3 ignores the version.
    const int cases[][3] = {{6, 4, 6}, {6, 5, 12}, {12, 4, 6}, {12, 0, 12}, {3, 4, 3}, {3, 9, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(editionForFpgaMain(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST_F(EditionConfigTest, SkinLetterByEdition)
{
    // Only 5 gives "c", and 1, 13 and 18 give "b" among these cases. Values outside the edition
    // range, such as 100 and -1, fall back to "a" like 0, 3 and 19.
    const std::pair<int, const char*> cases[] = {{5, "c"}, {13, "b"}, {1, "b"}, {18, "b"}, {3, "a"},
                                                 {0, "a"}, {19, "a"}, {100, "a"}, {-1, "a"}};
    for (const auto& [edition, letter] : cases)
        EXPECT_EQ(skinLetter(edition), letter) << edition;
}

TEST_F(EditionConfigTest, PanelModeNeedsAFlagOrAVariantAndNeverHoldsForTheSpecialEditions)
{
    PropertyList vq;
    // Nineteen entries cover the indexes 0 to 18. Edition 17 is flagged on purpose, to show that
    // the flag does not help a special edition.
    PropertyList::Array marrowfen(19, PropertyList(false));
    marrowfen[17] = true;
    marrowfen[4] = true;
    vq.set("ThisIsMarrowfen?", marrowfen);
    const EditionConfig config(vq, {}, {});

    // Starts at 0 so that the 1 written by the refusal below can be seen.
    defaults.set("Operation Mode", 0);
    EXPECT_FALSE(applyPanelMode(config, 17, 0));
    EXPECT_EQ(getStandDefautlts("Operation Mode"), 1);

    EXPECT_TRUE(panelMode(config, 4, 0));
    // Edition 2 has no flag, so the variant alone decides: 3 and 6 turn panel mode on, 7 does not.
    EXPECT_TRUE(panelMode(config, 2, 3));
    EXPECT_TRUE(panelMode(config, 2, 6));
    EXPECT_FALSE(panelMode(config, 2, 7));
    // Variant 3 was enough for edition 2 but not for 18, which is refused like 17.
    EXPECT_FALSE(panelMode(config, 18, 3));

    defaults.set("Operation Mode", 0);
    EXPECT_TRUE(applyPanelMode(config, 2, 3));
    // When panel mode holds, the stored mode is left alone; only a refusal writes 1.
    EXPECT_EQ(getStandDefautlts("Operation Mode"), 0);
}

TEST_F(EditionConfigTest, EntriesOutsideAnArrayReadAsEmpty)
{
    PropertyList vq;
    vq.set("ControlNumberType", 2);
    vq.set("pidTypesum", PropertyList::Array{1280, 1281, 1282});
    vq.set("AppNameType", PropertyList::Array{"A", "B"});
    const EditionConfig config(vq, {}, {});
    EXPECT_EQ(config.controlNumberType(), 2);
    EXPECT_EQ(config.productIdAt(2), 1282);
    EXPECT_EQ(config.productIdAt(100), 0);    // the initial edition index 100
    EXPECT_EQ(config.productIdAt(-1), 0);
    // The array has two names, so index 2 is the first one past its end.
    EXPECT_EQ(config.textAt("AppNameType", 2), "");
    // Here the whole key is missing, not just an entry; it reads as false, and the text table
    // below as having no value.
    EXPECT_FALSE(config.boolAt("ThisIsMarrowfen?", 0));
    EXPECT_FALSE(config.textTableAt("Smooth", 0));
}

TEST_F(EditionConfigTest, AMissingListGivesEditionZeroAndNoValues)
{
    const EditionConfig config = EditionConfig::load();   // the test bundle is empty
    EXPECT_EQ(config.controlNumberType(), 0);
    EXPECT_TRUE(config.productIds().empty());
    EXPECT_EQ(config.intAt("TessivaneType", 0), 0);
    EXPECT_EQ(config.frameAt("LightPanel", 0), EditionFrame{});
    // Each missing list is named, once however often the lists are read.
    EditionConfig::load();
    // Two loads of three missing lists would give six lines if each load reported them again.
    ASSERT_EQ(log.lines().size(), 3u);
    for (const char* name : {"\"VQ.plist\" is missing", "\"PanelLayout.plist\" is missing",
                             "\"System Setting.plist\" is missing"})
        EXPECT_TRUE(log.contains(name)) << name;
    log.clear();

    // The dictionary is never closed, so the file is found but cannot be parsed; this is a
    // different path from the missing file above.
    bundle.addResource("icon/Tessivane/VQ.plist", "<plist><dict><key>x</key>");
    EXPECT_EQ(EditionConfig::load().controlNumberType(), 0);
    EXPECT_TRUE(log.contains("VQ.plist"));   // an unreadable list is said, then read as empty
}

TEST_F(EditionConfigTest, FramesAndTextTablesReadTheirShapes)
{
    // A frame is two nested dictionaries, origin and size, flattened in the order x, y, width,
    // height.
    PropertyList frame;
    frame.set("origin", PropertyList::Dictionary{{"x", 12}, {"y", 34}});
    frame.set("size", PropertyList::Dictionary{{"width", 56}, {"height", 78}});
    PropertyList panel;
    // The same frame is stored under an array index here and under a skin letter below, so both
    // ways of looking it up must give equal results.
    panel.set("S2_2", PropertyList::Array{frame});
    panel.set("AboutLogo", PropertyList::Dictionary{{"b", frame}});
    panel.set("MainPanel", PropertyList::Dictionary{{"c", PropertyList::Dictionary{{"Background", 5}}}});
    PropertyList vq;
    // The literal is split because "\x03A" would be read as one hexadecimal escape and swallow the
    // letter.
    const std::string text = "\x02\x03" "A";
    vq.set("Smooth", PropertyList::Array{PropertyList(PropertyList::Data(text.begin(), text.end()))});
    const EditionConfig config(vq, panel, {});
    EXPECT_EQ(config.frameAt("S2_2", 0), (EditionFrame{12, 34, 56, 78}));
    EXPECT_EQ(config.skinFrame("AboutLogo", "b"), (EditionFrame{12, 34, 56, 78}));
    EXPECT_EQ(config.backgroundLevel("c"), 5);
    // Each byte becomes one number, with the letter A as 65.
    EXPECT_EQ(config.textTableAt("Smooth", 0), (std::vector<int>{2, 3, 65}));
}

TEST_F(EditionConfigTest, TheMenuTitleKeyTurnsToTheProductNameOnceANewerModelIsSeen)
{
    PropertyList vq;
    vq.set("AppNameType", PropertyList::Array{"Alpha", "Beta"});
    const EditionConfig config(vq, {}, {});
    MenuTitleKey title;
    EXPECT_EQ(title.update(false, config, 0), "Glintmesh25");
    // The product name is taken by edition index and gets a leading space.
    EXPECT_EQ(title.update(true, config, 1), " Beta");
    // The change is permanent for this object: neither the false flag nor edition 0, whose name is
    // Alpha, alters the title again.
    EXPECT_EQ(title.update(false, config, 0), " Beta");
}

TEST_F(EditionConfigTest, DefaultsReadZeroUnlessRegisteredAndTheLaterRegistrationWins)
{
    EXPECT_EQ(getStandDefautlts("Not A Key"), 0);
    const EditionConfig config({}, {}, PropertyList(PropertyList::Dictionary{{"LogMessage", 3}, {"Touch Sensitivity", 3}}));
    registerSystemSettingDefaults(config);
    EXPECT_EQ(getStandDefautlts("LogMessage"), 3);
    defaults.registerDefaults({{"LogMessage", 5}});   // "VQ.plist", registered by the link later
    EXPECT_EQ(getStandDefautlts("LogMessage"), 5);
    // A written value goes before the registered 3, as opposed to LogMessage above, where one
    // registration replaced another.
    WrideStandDefautlts("Touch Sensitivity", 7);
    EXPECT_EQ(getStandDefautlts("Touch Sensitivity"), 7);
}

TEST_F(EditionConfigTest, TheScreenSizeIsStoredTruncated)
{
    // Mode 2 stores the size but hands back the arguments with their fractions; truncation shows
    // only on reading.
    EXPECT_EQ(ReadOrWrideSizeResolution(2, 1919.7, 1080.2), (std::pair<double, double>{1919.7, 1080.2}));
    // Mode 1 reads the stored size and ignores the zeros passed in.
    EXPECT_EQ(ReadOrWrideSizeResolution(1, 0, 0), (std::pair<double, double>{1919.0, 1080.0}));
    EXPECT_EQ(ReadOrWrideSizeResolution(3, 5.5, 6.5), (std::pair<double, double>{5.5, 6.5}));
    // Still 1919 after mode 3, which returned 5.5 and 6.5 without storing them.
    EXPECT_EQ(getStandDefautlts("widthSize"), 1919);
}

} // namespace
} // namespace tessivane::testing
