// Checks the shipped edition lists: every per-edition array has an entry per edition and every
// key the program reads is there with its shape. (That the committed files are what the
// generator writes is checked by check_generated_lists.sh, a CTest entry of its own.)
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/NewCalibrator.h"

#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::PropertyList;

// The trailing slash matters: load() appends the file name directly, without adding a separator.
// The root comes from a build macro, so the lists are read from the source tree.
const std::string kFolder = std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/icon/Tessivane/";
// The order is part of the check: each edition's languages must appear in the order of this list.
// Its 18 entries are also the upper bound for an edition's language count, so a new code has to be
// inserted at its proper place and that bound raised with it.
const std::vector<std::string> kLanguageCodes = {"en", "de", "fr", "it", "es", "pl", "sv", "nl", "pt-PT",
                                                 "ja", "zh-Hant", "zh-Hans", "ko", "ru", "ar", "nb", "tr", "th"};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A list that cannot
// be read is therefore recorded as a failure with its name, and the caller goes on with whatever
// value came back.
PropertyList load(const std::string& name)
{
    auto read = platform::readPropertyList(kFolder + name);
    EXPECT_TRUE(read.ok()) << name << ": " << read.error;
    EXPECT_TRUE(read.value.isDictionary()) << name;
    return read.value;
}

// A value reached by a path of keys.
const PropertyList& at(const PropertyList& root, const std::vector<std::string>& path)
{
    // A pointer walks down the tree because a reference cannot be made to point at the next level.
    // The result refers into root, so root has to outlive it; an empty path gives root itself.
    const PropertyList* v = &root;
    for (const auto& key : path)
        v = &v->get(key);
    return *v;
}

// Names an entry in failure messages: {"touch", "JX"} becomes "touch/JX". The slash is added only
// once there is text, so none leads the path.
std::string joined(const std::vector<std::string>& path)
{
    std::string text;
    for (const auto& k : path)
        text += (text.empty() ? "" : "/") + k;
    return text;
}

// Loads the main list anew for each test and takes the number of editions from the length of
// "pidTypesum". Every other per-edition array is measured against that number, in the other lists
// too, so adding an edition means extending all of them together.
class EditionListsCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed load is a non-fatal failure, so gtest still runs the test body after it.
        vq = load("VQ.plist");
        editions = vq.array("pidTypesum").size();
    }
    void expectPerEdition(const PropertyList& root, const std::vector<std::string>& path)
    {
        // Both checks are non-fatal, so one run reports every array that is missing or has the
        // wrong length, each with its path.
        const auto& v = at(root, path);
        EXPECT_TRUE(v.isArray()) << joined(path);
        EXPECT_EQ(v.size(), editions) << joined(path);
    }
    PropertyList vq;
    std::size_t editions = 0;
};

TEST_F(EditionListsCheck, VqListHasEveryKeyWithAnEntryPerEdition)
{
    // Fatal, because the count is the yardstick for everything below. It also catches a nearly
    // empty list, with which the loops over the editions in the other tests would pass without
    // checking much.
    ASSERT_GE(editions, 19u);   // editions 0 to 18 at least
    for (const char* key : {"ControlNumberType", "PIDrange", "LogMessage", "checkPoints"})
        EXPECT_EQ(vq.get(key).type(), PropertyList::Type::Integer) << key;
    EXPECT_TRUE(vq.get("Build Date").isString());
    // The camera names are not per edition, so one entry is enough here.
    ASSERT_TRUE(vq.get("CameraName").isArray());
    EXPECT_GE(vq.get("CameraName").size(), 1u);

    // These keys hold their per-edition array directly at the top level; the nested ones follow
    // with longer paths.
    for (const char* key :
         {"AppNameType", "pidTypesum", "TessivaneType", "fpgaVerMain", "AutoCalibrationNo", "ThisIsMarrowfen?",
          "ThisCurtainForJX?", "ThisCurtainForZAN?", "Projector_with_HDMI3", "HDMI2JXProjector",
          "ThisIsLcdProjector?", "ThisIsShortFocalProject?", "DeviceModeOS10", "Calibration_Number",
          "manuPatternXY", "autoPatternXY", "manucalibrationOffset", "MaskManucalOffset", "calibrationToMask",
          "calibrationToMask2", "MaskLineShow", "CeilibgFrontIco", "ThreeInOneToSW_INFO", "RangeGainMaxData",
          "Smooth", "AutoCalibrationData", "VQversions"})
        expectPerEdition(vq, {key});
    expectPerEdition(vq, {"ImageSize", "IMAGE_WIDTH"});
    expectPerEdition(vq, {"ImageSize", "IMAGE_HEIGHT"});
    // The settings by profile are not equally deep: "pen" holds the array itself, while "touch" is
    // split once more into "JX" and "ZAN". Five keys with three profiles make 15 arrays.
    const std::vector<std::vector<std::string>> profiles = {{"pen"}, {"touch", "JX"}, {"touch", "ZAN"}};
    for (const char* key : {"UpdateExposureTime", "ADGADC", "AWB", "SNRgain", "GainMain"})
        for (const auto& p : profiles) {
            std::vector<std::string> path{key};
            path.insert(path.end(), p.begin(), p.end());
            expectPerEdition(vq, path);
        }
    // Here "touch" is not split further, so the profile paths above would not fit.
    expectPerEdition(vq, {"BackgroundRenoval", "pen"});
    expectPerEdition(vq, {"BackgroundRenoval", "touch"});
    for (const char* key : {"FixedQuantizerEnable", "FixedThreshold", "DynamicQuantizerPercentage", "DynamicMinimumAverage"})
        for (const auto& p : profiles) {
            // One level deeper than the settings above, for example
            // QuantizerSetting/FixedThreshold/touch/ZAN.
            std::vector<std::string> path{"QuantizerSetting", key};
            path.insert(path.end(), p.begin(), p.end());
            expectPerEdition(vq, path);
        }
}

TEST_F(EditionListsCheck, VqValuesAreConsistentWithTheRulesThatReadThem)
{
    const auto& pids = vq.array("pidTypesum");
    const auto limit = vq.integer("PIDrange");
    const auto start = vq.integer("ControlNumberType");
    // Checked before the cast below: a negative number would turn into a huge unsigned one. The
    // start value has to be a valid edition index.
    ASSERT_GE(start, 0);
    ASSERT_LT(static_cast<std::size_t>(start), editions);
    EXPECT_EQ(limit, 1296);   // the eight-point range of the touch-area window
    for (std::size_t e = 0; e < editions; ++e) {
        // Most expectations in this loop carry no text of their own; the trace adds the edition
        // number to their failures.
        SCOPED_TRACE(e);
        const auto pid = pids[e].integer();
        EXPECT_GT(pid, 0);
        EXPECT_LE(pid, 0xFFFF);
        // With the limit at 1296, the ids 1279 and 1296 pass and 1297 fails.
        EXPECT_TRUE(pid < 1280 || pid <= limit);
        const auto count = vq.get("Calibration_Number").at(e).integer();
        EXPECT_TRUE(count == 9 || count == 25);
        const auto variant = vq.get("TessivaneType").at(e).integer();
        EXPECT_GE(variant, 0);
        EXPECT_LE(variant, 6);
        // Variants 3 and 5 de-interleave two half-frames of 240 rows into a 640 x 480 frame.
        if (variant == 3 || variant == 5) {
            EXPECT_EQ(vq.get("ImageSize").get("IMAGE_WIDTH").at(e).integer(), 640);
            EXPECT_EQ(vq.get("ImageSize").get("IMAGE_HEIGHT").at(e).integer(), 480);
        }
        const auto& offsets = vq.get("manucalibrationOffset").at(e);
        // Fatal, because the loop below indexes both entries. The coordinates in them are stored
        // as text, not as numbers.
        ASSERT_EQ(offsets.size(), 2u);
        for (std::size_t m = 0; m < 2; ++m) {
            EXPECT_TRUE(offsets.at(m).get("x").isString());
            EXPECT_TRUE(offsets.at(m).get("y").isString());
        }
        EXPECT_EQ(vq.get("calibrationToMask").at(e).array("x").size(), 8u);
        EXPECT_EQ(vq.get("calibrationToMask2").at(e).array("y").size(), 8u);
        // Text tables decode and are long enough for their readers.
        const auto tableSize = [&](const PropertyList& v) {
            // A table that does not decode counts as size 0 instead of being dereferenced. Each
            // minimum below is at least 1, so such a table fails its length check as well.
            auto t = platform::dataTextTable(v);
            EXPECT_TRUE(t.has_value());
            return t ? t->size() : 0u;
        };
        // These are minimum lengths for the readers; a longer table passes.
        EXPECT_GE(tableSize(vq.get("Smooth").at(e)), 1u);
        EXPECT_GE(tableSize(vq.get("AutoCalibrationData").at(e)), 2u);
        EXPECT_GE(tableSize(vq.get("RangeGainMaxData").at(e)), 48u);
        const auto& threshold = vq.get("QuantizerSetting").get("FixedThreshold");
        // The profile comes before the edition in this setting, so the edition index is applied
        // last.
        EXPECT_GE(tableSize(threshold.get("pen").at(e)), 20u);
        EXPECT_GE(tableSize(threshold.get("touch").get("JX").at(e)), 20u);
        EXPECT_GE(tableSize(threshold.get("touch").get("ZAN").at(e)), 20u);
    }
    // Editions 6 and 12 share their hardware and are told apart by the FPGA main version.
    EXPECT_EQ(pids[6].integer(), pids[12].integer());
    // The two editions have the same pid, so if both held 4 here nothing in this pair of values
    // would separate them.
    EXPECT_EQ(vq.get("fpgaVerMain").at(6).integer(), 4);
    EXPECT_NE(vq.get("fpgaVerMain").at(12).integer(), 4);
}

TEST_F(EditionListsCheck, PanelLayoutAndSystemSettingHaveEveryEntry)
{
    const PropertyList panel = load("PanelLayout.plist");
    for (const char* widget :
         {"LightPanel", "TroubleshootingViewer1", "TroubleshootingViewer2", "calibration_imag", "S1_3_1", "Chelp3",
          "CalibrationPnambur", "StartCalibration", "StartCalibration2", "Chelp5", "S2_2", "Chelp1", "S2_2_1",
          "OperationPnambur", "S4_2", "S4_2_1", "Chelp4", "Chelp_A_8", "Chelp8", "S3_2", "S3_2_1", "Chelp6",
          "S5_3", "S5_3_1", "Chelp2", "win_close_s_r"}) {
        expectPerEdition(panel, {widget});
        // Runs over the array's own length, not the edition count, so an array already reported as
        // too short is not indexed past its end.
        for (std::size_t e = 0; e < panel.get(widget).size(); ++e) {
            const auto& f = panel.get(widget).at(e);
            // The position only has to be present, since zero is a valid coordinate, but a width
            // or height must be positive.
            EXPECT_TRUE(f.get("origin").contains("x") && f.get("origin").contains("y")) << widget;
            EXPECT_GT(f.get("size").integer("width"), 0) << widget;
            EXPECT_GT(f.get("size").integer("height"), 0) << widget;
        }
    }
    // These three groups are keyed by letter, not by edition, so expectPerEdition does not apply
    // to them.
    for (const char* letter : {"a", "b", "c"}) {
        EXPECT_TRUE(panel.get("AboutLogo").get(letter).contains("size")) << letter;
        EXPECT_TRUE(panel.get("AboutName").get(letter).contains("origin")) << letter;
        const auto level = panel.get("MainPanel").get(letter).get("Background");
        EXPECT_EQ(level.type(), PropertyList::Type::Integer) << letter;
        EXPECT_GE(level.integer(), 0);
        EXPECT_LE(level.integer(), 10);
    }

    const PropertyList system = load("System Setting.plist");
    for (const char* key : {"Supported Language", "Language - 2", "Klanguage", "LanguagePanelHight"})
        expectPerEdition(system, {key});
    for (std::size_t e = 0; e < editions; ++e) {
        SCOPED_TRACE(e);
        const auto& languages = system.get("Supported Language").at(e);
        ASSERT_GE(languages.size(), 1u);
        EXPECT_LE(languages.size(), 18u);
        // The first language is exempt from the comparison below: "en" has index 0, and 0 > 0
        // would reject it.
        std::size_t last = 0;
        for (std::size_t i = 0; i < languages.size(); ++i) {
            const auto code = languages.at(i).string();
            auto it = std::find(kLanguageCodes.begin(), kLanguageCodes.end(), code);
            // Fatal, because an unknown code has no index to compare.
            ASSERT_NE(it, kLanguageCodes.end()) << code;
            const auto index = static_cast<std::size_t>(it - kLanguageCodes.begin());
            // Strictly rising, which also rules out duplicates: en, fr, ja have the indexes 0, 2,
            // 9 and pass; fr followed by de (2, then 1) or by fr again fails.
            EXPECT_TRUE(i == 0 || index > last) << "codes in code order";
            last = index;
            // The entry under each code has to be that same code.
            EXPECT_EQ(system.get("Language - 2").at(e).string(code), code);
        }
        const auto& buttons = system.get("Klanguage").at(e);
        // Buttons and languages are matched by position, so the counts must agree.
        EXPECT_EQ(buttons.size(), languages.size());
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (const char* k : {"x", "y", "width", "Heigth"})
                EXPECT_TRUE(buttons.at(i).contains(k)) << k;
        // The languages read top-down in rows, left to right: the first at the top left (y
        // counts up from the window's bottom edge), each next one right of or below the last,
        // and every button inside the window.
        const double height = system.get("LanguagePanelHight").at(e).real();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& b = buttons.at(i);
            // As y is the button's lower edge, its upper edge is y plus its height: in a window
            // 300 high, a button 30 high fits up to y = 270.
            EXPECT_LE(b.real("y") + b.real("Heigth"), height);
            EXPECT_GE(b.real("y"), 0);
            if (i == 0)
                continue;
            // The first button was skipped above, as i - 1 would wrap around for an unsigned 0.
            const auto& before = buttons.at(i - 1);
            const bool sameRow = b.real("y") == before.real("y");
            // After a button at (100, 200), one at (220, 200) continues the row and one at (100,
            // 160) starts the next; (50, 200) or anything higher up fails.
            EXPECT_TRUE((sameRow && b.real("x") > before.real("x")) || b.real("y") < before.real("y"));
        }
        EXPECT_GT(system.get("LanguagePanelHight").at(e).real(), 0);
    }
    // The registered user defaults.
    for (const char* key : {"Language Setting", "Touch Sensitivity", "Operation Mode", "Touch Mode", "Calibration",
                            "Touch Area Setting", "StartMode", "Extended", "Trouble-shooting Viewer", "touchAndPen",
                            "CurtainType", "Debug Window", "LogMessage", "OS8Type", "OS9Type", "OS10Type",
                            "DeviceModeOS89"})
        EXPECT_TRUE(system.contains(key)) << key;
    // A non-zero "OS10Type" would put the device into driverless mode.
    EXPECT_EQ(system.integer("OS10Type"), 0);
}

TEST_F(EditionListsCheck, CalibrationListsHaveAnEntryPerEdition)
{
    for (const char* name : {"checkImagePoints.plist", "CalibrationAndCurtainEnergy.plist", "AutoForm_9.plist",
                             "AutoCalibView.plist"}) {
        const PropertyList list = load(name);
        // An empty list would pass the loop below without a single check.
        ASSERT_GT(list.size(), 0u) << name;
        // Walks the keys found in the list, so a key added later is checked without being named
        // here.
        for (const auto& [key, value] : list.dictionary())
            expectPerEdition(list, {key});
    }
    const PropertyList view = load("AutoCalibView.plist");
    for (const char* key : {"CalibrationCDSize", "Irsffall", "OffsetCalibrationX", "OffsetCalibrationY"})
        for (std::size_t e = 0; e < editions; ++e) {
            // The nesting is edition, then mounting, then target. Fatal, because the next line
            // reads the second mounting entry.
            ASSERT_EQ(view.get(key).at(e).size(), 2u) << key;          // by mounting
            EXPECT_EQ(view.get(key).at(e).at(1).size(), 25u) << key;   // by target
        }
    const PropertyList points = load("checkImagePoints.plist");
    // Sixteen keys, from "Am0T1" to "Am7T1" and from "Am0T3" to "Am7T3".
    for (int mounting : {1, 3})
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(points.contains("Am" + std::to_string(k) + "T" + std::to_string(mounting)));
    // Presence is enough here, as the loop over all keys above has already checked their lengths.
    for (const char* key : {"stT0", "st1T0", "Trunm1T0", "st2T0", "st3T0", "nteT0", "sd1T0", "rtenvalueT1",
                            "divisorT1", "MultiplyByT1", "nsAdjvalueT1", "TvalueT1"})
        EXPECT_TRUE(points.contains(key)) << key;
    const PropertyList energy = load("CalibrationAndCurtainEnergy.plist");
    for (const char* key : {"eXposuretime1", "potgain1", "yte1", "overValue1", "eXposuretime2", "overValue2"})
        EXPECT_TRUE(energy.contains(key)) << key;
    const PropertyList form = load("AutoForm_9.plist");
    for (const char* key : {"yte1", "vuen1", "nte1", "ton1", "ton2", "pTurn1"})
        EXPECT_TRUE(form.contains(key)) << key;
}

} // namespace

namespace {

// The shipped extrapolation factors of the newer models' automatic touch area carry the nine
// dots of the automatic pattern, as a camera that sees the screen squarely measures them, out
// to the screen's corners and the middles of its edges, for every edition and mounting.
TEST_F(EditionListsCheck, TheAutomaticTouchAreasFactorsCarryTheDotsToTheScreensEdges)
{
    const PropertyList view = load("AutoCalibView.plist");
    constexpr double W = 1000, H = 800;
    // Grid order again, index = row * 3 + column: point 5 is row 1, column 2, the middle of the
    // right edge at (1000, 400).
    const std::array<tessivane::calib::CameraPx, 9> edges{{{0, 0}, {W / 2, 0}, {W, 0}, {0, H / 2}, {W / 2, H / 2},
                                                           {W, H / 2}, {0, H}, {W / 2, H}, {W, H}}};
    for (std::size_t e = 0; e < editions; ++e)
        for (std::size_t m = 0; m < 2; ++m) {
            SCOPED_TRACE("edition " + std::to_string(e) + ", mounting entry " + std::to_string(m));
            // The automatic pattern says where the measured dots lie; the manual pattern supplies
            // the targets handed to the calibrator.
            const auto dots = tessivane::calib::nineTargets(vq.get("autoPatternXY").at(e).real());
            const auto targets = tessivane::calib::nineTargets(vq.get("manuPatternXY").at(e).real());
            tessivane::calib::TargetTable table{};
            std::copy(targets.begin(), targets.end(), table.begin());
            tessivane::calib::NinePoints measured{};
            tessivane::ExtrapolationFactors factors{};
            for (std::size_t i = 0; i < 9; ++i) {
                // Grid order, y down: rows from the top, each from the left.
                const std::size_t row = i / 3, column = i % 3;
                // The inset of the first dot is mirrored for the last one and used for columns and
                // rows alike. With an inset of 10 the steps are 10, 50 and 90 percent, and point 5
                // is measured at (900, 400).
                const std::array<double, 3> percent{dots[0].x, 50, 100 - dots[0].x};
                measured[i] = {percent[column] / 100 * W, percent[row] / 100 * H};
                // Only the first nine of the 25 factors per mounting are used, one pair for each
                // dot.
                factors[i] = {view.get("OffsetCalibrationX").at(e).at(m).at(i).real(),
                              view.get("OffsetCalibrationY").at(e).at(m).at(i).real()};
            }
            const auto derived = tessivane::NewCalibrator::NewCalibrationEvent().EventCalibrationData(
                measured, 640, 480, factors, table, 1, 1);
            for (std::size_t i = 0; i < 9; ++i) {
                // The tolerance leaves room for floating-point rounding only, so factors shortened
                // to a few decimals in the list can fail here.
                EXPECT_NEAR(derived[i].x, edges[i].x, 1e-6) << "point " << i;
                EXPECT_NEAR(derived[i].y, edges[i].y, 1e-6) << "point " << i;
            }
        }
}

} // namespace
