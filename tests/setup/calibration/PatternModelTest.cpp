// The pattern model: the shapes the dot pattern and the touch-area pattern paint for each state,
// fill flag, white level, mode and target table, and the writes a painting pass makes.
#include "setup/calibration/PatternModel.h"

#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/PatternState.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/setup/device/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <variant>

namespace tessivane::testing {
namespace {

using calib::PatternInputs;
using calib::PatternRect;
using calib::PatternShape;
using calib::PercentPoint;
using Kind = PatternShape::Kind;
using platform::Color;

// One percent is 10 units across and 8 up, which keeps the expected positions easy to work out by
// hand. Width and height differ so that a mix-up of the two would show.
constexpr double kW = 1000, kH = 800;

// Nine targets at the inset 10 on a 1000 x 800 screen, spots of 40 x 50, factor 1, offset 0.
PatternInputs nineDots(int state)
{
    PatternInputs in;
    in.state = state;
    in.targetCount = 9;
    in.screenSize = {kW, kH};
    in.spotSize = {40, 50};
    const auto targets = calib::nineTargets(10);
    std::copy(targets.begin(), targets.end(), in.targets.begin());
    // The factors of the whole table are set, not only those of the nine targets, because a factor
    // of 0 makes a dot vanish.
    in.spotFactors.fill(1.0);
    return in;
}

// Builds an expected shape for comparison as a whole. Line width and path keep their defaults, so
// it suits the filled kinds only.
PatternShape shape(Kind kind, PatternRect r, Color c)
{
    PatternShape s;
    s.kind = kind;
    s.rect = r;
    s.colour = c;
    return s;
}
// The black field is the first shape in both patterns, and everything else is painted over it.
const PatternShape kBlack = shape(Kind::FillRect, {0, 0, kW, kH}, Color::black());
const PatternShape kWhiteField = shape(Kind::FillRect, {0, 0, kW, kH}, Color::white());

int count(const std::vector<PatternShape>& shapes, Kind kind)
{
    return static_cast<int>(std::count_if(shapes.begin(), shapes.end(), [&](const PatternShape& s) { return s.kind == kind; }));
}

TEST(CalibrationPatternModel, StatesFillFlagAndTargetCountGiveTheirShapes)
{
    struct Case {
        const char* name;
        int state, fill, count;
        bool field;
        int ovals;
        bool band;
    };
    // The fill flag adds a white field as the second shape in states 0 and 1 but not in state 2.
    // Dots need state 1 and at least one target.
    const Case cases[] = {
        {"no targets: no dots", 1, 0, 0, false, 0, false},
        {"no targets, filled: white only", 1, 1, 0, true, 0, false},
        {"dots: white on black", 1, 0, 9, false, 9, false},
        {"dots with the fill flag: white on white", 1, 1, 9, true, 9, false},
        {"blank", 0, 0, 9, false, 0, false},
        {"blank with the fill flag", 0, 1, 9, true, 0, false},
        {"band, the fill flag ignored", 2, 1, 9, false, 0, true},
        {"state 3: black", 3, 0, 9, false, 0, false},
    };
    for (const Case& c : cases) {
        PatternInputs in = nineDots(c.state);
        in.fillFlag = c.fill;
        in.targetCount = c.count;
        const auto p = calib::calibrationPattern(in, kW, kH);
        // An assertion that stops the test, because the first and last elements of an empty list
        // must not be read below.
        ASSERT_FALSE(p.shapes.empty()) << c.name;
        EXPECT_EQ(p.shapes[0], kBlack) << c.name;
        EXPECT_EQ(p.shapes.size() > 1 && p.shapes[1] == kWhiteField, c.field) << c.name;
        EXPECT_EQ(count(p.shapes, Kind::FillOval), c.ovals) << c.name;
        // Heights count upwards, so 0 to 160 is the bottom fifth. Where only black was painted,
        // the last shape is the black field, and its height and colour keep it from passing as the
        // band.
        const bool band = p.shapes.back() == shape(Kind::FillRect, {0, 0, kW, kH / 5}, Color::white());
        EXPECT_EQ(band, c.band) << c.name;
    }
}

TEST(CalibrationPatternModel, DotsSitAtTheTargetsAndTheirSizeAndOffsetEntriesMoveAndSizeThem)
{
    PatternInputs in = nineDots(1);
    auto p = calib::calibrationPattern(in, kW, kH);
    // Target 0 at (10, 90) percent: corner (100 - 20, 800 - 720 - 25), y counted from the top
    // but drawn upwards.
    EXPECT_EQ(p.spots[0], (PercentPoint{80, 55}));
    // Without the fill flag there is no white field, so the first dot follows the black one
    // directly.
    EXPECT_EQ(p.shapes[1], shape(Kind::FillOval, {80, 55, 40, 50}, Color::white()));
    // The centre target (50, 50).
    EXPECT_EQ(p.dots[4], (PatternRect{480, 375, 40, 50}));

    // Factor 2 makes the spot 80 x 100 and keeps it centred on its target: the corner is (100 -
    // 40, 80 - 50) = (60, 30). The offset then moves only the drawn dot, 5 to the right and 7 down
    // in upward coordinates, to (65, 23).
    in.spotFactors[0] = 2;
    in.spotOffsets[0] = {5, 7};
    p = calib::calibrationPattern(in, kW, kH);
    EXPECT_EQ(p.spots[0], (PercentPoint{60, 30}));
    EXPECT_EQ(p.dots[0], (PatternRect{65, 23, 80, 100}));
    // Target 1 keeps factor 1 and offset 0, so its dot stays in place. The entries count for their
    // own target only.
    EXPECT_EQ(p.dots[1], (PatternRect{80, 375, 40, 50}));

    // A missing list reads as factor 0: the dots have no area and none is drawn.
    in.spotFactors.fill(0);
    EXPECT_EQ(count(calib::calibrationPattern(in, kW, kH).shapes, Kind::FillOval), 0);
}

TEST(CalibrationPatternModel, TheWhiteLevelIsTheGreyOfEveryWhiteArea)
{
    PatternInputs in = nineDots(1);
    in.fillFlag = 1;
    // The level counts tenths, so 7 gives the grey 0.7. It must reach the field and the dots
    // alike, and the band in state 2.
    in.whiteLevel = 7;
    for (const PatternShape& s : calib::calibrationPattern(in, kW, kH).shapes)
        if (!(s == kBlack)) {
            EXPECT_EQ(s.colour, Color::fromWhite(0.7f));
        }
    in.state = 2;
    EXPECT_EQ(calib::calibrationPattern(in, kW, kH).shapes.back().colour, Color::fromWhite(0.7f));
    // Lowered by a tenth seven times from white it ends at 0.3 exactly.
    int level = calib::kPatternWhiteFull;
    // The level is lowered as a whole number and turned into a grey afterwards. Subtracting 0.1
    // from a float again and again could end just above 0.3 and need an eighth step.
    int steps = 0;
    while (calib::patternGrey(level) > 0.3f) {
        --level;
        ++steps;
    }
    EXPECT_EQ(steps, 7);
}

// ---- The touch-area pattern ------------------------------------------------------------------

PatternInputs touchArea(int state, int mode, int targets)
{
    PatternInputs in;
    in.state = state;
    in.mode = mode;
    in.targetCount = targets;
    in.spotSize = {40, 50};
    // Spot i lies at (10 i, 5 i), which lets ovalSpots recover the index from x. Spot 24, for
    // example, is at (240, 120).
    for (int i = 0; i < calib::kMaxTargets; ++i)
        in.spots[static_cast<std::size_t>(i)] = {10.0 * i, 5.0 * i};
    return in;
}

std::vector<int> ovalSpots(const std::vector<PatternShape>& shapes)
{
    std::vector<int> out;
    for (const auto& s : shapes)
        if (s.kind == Kind::FillOval)
            out.push_back(static_cast<int>(s.rect.x / 10));
    return out;
}

TEST(TouchAreaPatternModel, StateTwoAndStatesAboveFourDrawOnlyBlack)
{
    // The fill flag is set to show that it adds no white field here. In mode 2 the states 0 and 4
    // do have a frame and diagonals, so the state alone accounts for the empty picture.
    for (int state : {2, 5, 6}) {
        PatternInputs in = touchArea(state, 2, 9);
        in.fillFlag = 1;
        const auto p = calib::touchAreaPattern(in, kW, kH);
        EXPECT_EQ(p.shapes, std::vector<PatternShape>{kBlack}) << state;
        EXPECT_FALSE(p.cornersToView) << state;
    }
}

TEST(TouchAreaPatternModel, FramesDiagonalsAndCornerDotsByModeAndState)
{
    // Line widths grow with the view, measured against a width of 1280. At 1000 the factor is
    // 0.78125, which makes the frame 15.625 and the diagonals 7.8125 wide.
    const double k = kW / 1280;
    struct Case {
        int state, mode, targets;
        Color frame;
        bool diagonals;
        std::vector<int> dots;
    };
    // The dots are the corners of a square grid: 0, 2, 6, 8 for 3 x 3 and 0, 4, 20, 24 for 5 x 5,
    // while 16 targets get none. Mode 4 has diagonals in state 0 but not in state 3, and the frame
    // is white in states 3 and 4.
    const Case cases[] = {
        {1, 4, 9, Color::red(), false, {0, 2, 6, 8}},
        {1, 4, 25, Color::red(), false, {0, 4, 20, 24}},
        {1, 4, 16, Color::red(), false, {}},
        {0, 2, 9, Color::red(), true, {}},
        {3, 3, 9, Color::white(), true, {}},
        {4, 2, 9, Color::white(), true, {}},
        {0, 4, 9, Color::red(), true, {}},
        {3, 4, 9, Color::white(), false, {}},
        {0, 1, 9, Color::red(), false, {}},
    };
    for (const Case& c : cases) {
        const auto p = calib::touchAreaPattern(touchArea(c.state, c.mode, c.targets), kW, kH);
        const std::string name = "state " + std::to_string(c.state) + " mode " + std::to_string(c.mode);
        ASSERT_GE(p.shapes.size(), 2u) << name;
        const PatternShape& frame = p.shapes[1];
        EXPECT_EQ(frame.kind, Kind::StrokePath) << name;
        EXPECT_EQ(frame.colour, c.frame) << name;
        EXPECT_DOUBLE_EQ(frame.lineWidth, 20 * k) << name;
        // The path returns to its first point, since the outline is closed by its points.
        EXPECT_EQ(frame.path, (std::vector<PercentPoint>{{0, 0}, {kW, 0}, {kW, kH}, {0, kH}, {0, 0}})) << name;
        const bool diagonals = p.shapes.size() > 2 && p.shapes[2].kind == Kind::StrokePath;
        EXPECT_EQ(diagonals, c.diagonals) << name;
        // The corner points are handed on exactly when the diagonals are drawn.
        EXPECT_EQ(p.cornersToView, c.diagonals) << name;
        if (diagonals) {
            EXPECT_DOUBLE_EQ(p.shapes[2].lineWidth, 10 * k) << name;
            // One unbroken line of eight points runs round the edges and crosses twice, from (0,
            // 800) to (1000, 0) and from (1000, 800) to (0, 0).
            EXPECT_EQ(p.shapes[2].path, (std::vector<PercentPoint>{{0, kH}, {kW, kH}, {kW, 0}, {0, 0}, {0, kH}, {kW, 0}, {kW, kH}, {0, 0}}))
                << name;
        }
        EXPECT_EQ(ovalSpots(p.shapes), c.dots) << name;
        EXPECT_EQ(p.whiteLevelToFull, c.state == 1) << name;
    }
    // The corner dots are the spots with the spot size, in white.
    const auto dots = calib::touchAreaPattern(touchArea(1, 4, 25), kW, kH).shapes;
    EXPECT_EQ(dots.back(), shape(Kind::FillOval, {240, 120, 40, 50}, Color::white()));
}

// ---- Painting passes over the program's state -------------------------------------------------

class PatternPaintingPass : public LinkEnvironment {
protected:
    PatternPaintingPass()
    {
        // The same nine targets as in the model tests go into the program's tables, so a painting
        // pass can be checked against numbers already worked out above.
        calib::calibrationTables().with([](calib::CalibrationTables& t) {
            const PatternInputs in = nineDots(1);
            t.calibrationPointCount = 9;
            t.selectedScreenSize = in.screenSize;
            t.autoTargetSpotSize = in.spotSize;
            t.autoTargetTable = in.targets;
        });
        link::device.linkEditionIndex = 0;
        link::device.mountingMode = 3;
        using PL = platform::PropertyList;
        // The two mounting lists differ on purpose: factor 0 would give no dots and factor 2
        // doubles them, so the result shows which list was read.
        const PL::Array zeros(25, PL(0.0)), sizes(25, PL(2.0));
        const PL::Array offsets(25, PL(PL::Dictionary{{"x", PL(5.0)}, {"y", PL(7.0)}}));
        // Edition 0: the first list for ceiling mounting, the second for the other.
        const PL::Dictionary view{{"CalibrationCDSize", PL(PL::Array{PL(PL::Array{PL(zeros), PL(sizes)})})},
                                  {"Irsffall", PL(PL::Array{PL(PL::Array{PL(zeros), PL(offsets)})})}};
        link::tables().with([&](link::Tables& t) { t.autoCalibView = platform::PropertyList(view); });
    }
    EventGeneratorVQ3 linkObject;
};

TEST_F(PatternPaintingPass, TheDotPatternTakesTheEditionsListForTheMountingAndStoresTheSpots)
{
    // The state has to be set before the pass, which reads it from the link to choose its shapes.
    linkObject.AutoPointOpen(1);
    const auto shapes = calib::paintCalibrationPattern(linkObject, kW, kH);
    EXPECT_EQ(shapes[1], shape(Kind::FillOval, {65, 23, 80, 100}, Color::white()));
    // The stored spot is the corner before the offset, (60, 30), while the dot was drawn at (65,
    // 23).
    EXPECT_EQ(calib::calibrationSnapshot().autoTargetSpots[0], (PercentPoint{60, 30}));

    // Ceiling mounting takes the first list: factor 0, no dots; the spots are stored all the same.
    link::device.mountingMode = 1;
    EXPECT_EQ(count(calib::paintCalibrationPattern(linkObject, kW, kH), Kind::FillOval), 0);
    // With factor 0 there is no half size to subtract, so the corner is the target itself, (100,
    // 80).
    EXPECT_EQ(calib::calibrationSnapshot().autoTargetSpots[0], (PercentPoint{100, 80}));
}

// Supplies the mode of the touch-area pattern through the link's device delegate.
class MaskModeController final : public EventGeneratorVQ3DeviceCallbackProtocol {
public:
    int MashAuto(EventGeneratorVQ3&) override { return mode; }
    int mode = 0;
};

TEST_F(PatternPaintingPass, TheTouchAreaPatternSetsTheCornersOnlyWithItsDiagonalsAndTheWhiteLevelInStateOne)
{
    MaskModeController controller;
    linkObject.setDeviceDelegate(unowned(controller));
    calib::PointSet<calib::EditorPtUp> before{};
    // The points are all different, so an entry that was overwritten or moved by mistake shows up
    // in the comparison.
    for (std::size_t i = 0; i < before.size(); ++i)
        before[i] = {double(i), double(2 * i)};
    calib::setTouchAreaPoints(before);
    calib::patternWhiteLevel = 6;

    // Mode 4 in state 1 draws no diagonals, so the points stay as they were, but the white level
    // goes from 6 to full.
    controller.mode = 4;
    linkObject.AutoPointOpen(1);
    calib::paintTouchAreaPattern(linkObject, kW, kH);
    EXPECT_EQ(std::get<calib::PointSet<calib::EditorPtUp>>(calib::touchAreaSnapshot().touchAreaPoints), before);
    EXPECT_EQ(calib::patternWhiteLevel.load(), 10);

    controller.mode = 2;
    linkObject.AutoPointOpen(0);
    calib::paintTouchAreaPattern(linkObject, kW, kH);
    auto after = before;
    // Only the even entries up to 6 take the view's corners, starting at (0, 800) and going round
    // by (1000, 800) and (1000, 0) to (0, 0). The others keep their values.
    after[0] = {0, kH};
    after[2] = {kW, kH};
    after[4] = {kW, 0};
    after[6] = {0, 0};
    EXPECT_EQ(std::get<calib::PointSet<calib::EditorPtUp>>(calib::touchAreaSnapshot().touchAreaPoints), after);
    // The controller is a local and ends before the fixture's link, which holds it without owning
    // it, so the pointer is cleared first.
    linkObject.setDeviceDelegate(nullptr);
}

} // namespace
} // namespace tessivane::testing
