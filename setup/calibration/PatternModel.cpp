/*
 * Turns the pattern state into lists of shapes in back-to-front painting order. The two compute
 * functions depend on their inputs alone and write no program state; what has to be written back
 * they return beside the shapes, as spot corners or flags. The two painting passes gather the
 * inputs from the link, the atomics and the calibration tables, call the matching compute function
 * and then carry out those writes. The passes share state: the spot corners the dot pattern stores
 * are where the touch-area pattern later draws its corner dots.
 */
#include "setup/calibration/PatternModel.h"

#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

namespace tessivane::calib {

namespace {

PatternShape fill(PatternRect r, platform::Color c)
{
    PatternShape s;
    s.kind = PatternShape::Kind::FillRect;
    s.colour = c;
    s.rect = r;
    return s;
}

PatternShape oval(PatternRect r, platform::Color c)
{
    PatternShape s = fill(r, c);
    s.kind = PatternShape::Kind::FillOval;
    return s;
}

PatternShape stroke(std::vector<PercentPoint> path, double width, platform::Color c)
{
    PatternShape s;
    s.kind = PatternShape::Kind::StrokePath;
    s.colour = c;
    s.path = std::move(path);
    s.lineWidth = width;
    return s;
}

// Targets without a table entry have factor 0 and so a dot of zero width and height, which this
// filters out.
bool hasArea(const PatternRect& r) { return r.width > 0 && r.height > 0; }

// The count comes from the tables and is used as an index bound, so it is held to the size of the
// fixed per-target arrays.
int spotCountOf(const PatternInputs& in) { return std::clamp(in.targetCount, 0, kMaxTargets); }

// The per-target entries of "AutoCalibView.plist" for the edition and the mounting (the first
// set for mounting 1, the second otherwise); missing entries read as factor 0 and offset 0.
void readSpotTables(PatternInputs& in)
{
    // A negative index selects no edition: factors and offsets stay 0, and state 1 then shows no
    // dots.
    const int edition = link::device.linkEditionIndex.load();
    if (edition < 0)
        return;
    const std::size_t m = link::device.mountingMode.load() == 1 ? 0 : 1;
    link::tables().with([&](const link::Tables& t) {
        const auto& sizes = t.autoCalibView.get("CalibrationCDSize").at(static_cast<std::size_t>(edition)).at(m);
        const auto& offsets = t.autoCalibView.get("Irsffall").at(static_cast<std::size_t>(edition)).at(m);
        for (std::size_t i = 0; i < kMaxTargets; ++i) {
            in.spotFactors[i] = sizes.at(i).real();
            in.spotOffsets[i] = {offsets.at(i).real("x"), offsets.at(i).real("y")};
        }
    });
}

void takeTables(PatternInputs& in, const CalibrationTables& t)
{
    in.targetCount = t.calibrationPointCount;
    in.screenSize = t.selectedScreenSize;
    in.spotSize = t.autoTargetSpotSize;
    in.targets = t.autoTargetTable;
    in.spots = t.autoTargetSpots;
}

// Reads only the link's state and the two pattern atomics. The mode, the spot tables and the
// calibration tables are left at their defaults for the caller to fill in.
PatternInputs stateInputs(EventGeneratorVQ3& link)
{
    PatternInputs in;
    in.state = link.startPointOpen();
    in.fillFlag = patternFillFlag.load();
    in.whiteLevel = patternWhiteLevel.load();
    return in;
}

// The touch-area corners P1, P3, P5, P7 at the view's corners, y up; the other points are kept,
// taken into the same space.
void setCornersToView(double w, double h)
{
    // The view's size stands in for the screen's size here, so the points land in the space of the
    // view being painted.
    const MaskScale scale = maskScale(link::device.sensorWidth.load(), link::device.sensorHeight.load(), w, h);
    PointSet<EditorPtUp> points{};
    std::visit([&](const auto& set) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            using Space = std::decay_t<decltype(set[i])>;
            // The visited set may be in any of the touch area's spaces. Points with y up are
            // copied, points with y down only flipped, and the rest go through mask units, then y
            // down, then y up.
            if constexpr (std::is_same_v<Space, EditorPtUp>)
                points[i] = set[i];
            else if constexpr (std::is_same_v<Space, EditorPtDown>)
                points[i] = flipUp(set[i], scale);
            else
                points[i] = flipUp(editorFromMask(toMask(set[i]), scale), scale);
        }
    }, touchAreaSnapshot().touchAreaPoints);
    // Index i holds point i + 1, so these four are P1, P3, P5 and P7, clockwise from the top left.
    // They overwrite the converted values, while P2, P4, P6 and P8 keep theirs.
    points[0] = {0, h};
    points[2] = {w, h};
    points[4] = {w, 0};
    points[6] = {0, 0};
    setTouchAreaPoints(points);
}

void traceSpots(const PatternInputs& in, const CalibrationPattern& p)
{
    using platform::numbers::fixed6;
    for (int i = 0; i < p.spotCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        platform::log::debug("anuto make Point " + std::to_string(i) + " size:" + fixed6(in.spotFactors[k]) + " ("
                             + fixed6(in.spotOffsets[k].x) + " , " + fixed6(in.spotOffsets[k].y) + ")");
        platform::log::debug("anuto make Point 1->" + std::to_string(i) + " (" + fixed6(p.dots[k].x) + " , "
                             + fixed6(p.dots[k].y) + ")");
        if (in.state == 1)
            platform::log::debug("AutoCalibView PointOpen anuto make Point 2->" + std::to_string(i) + " ("
                                 + fixed6(p.dots[k].x) + " , " + fixed6(p.dots[k].y) + ")");
    }
}

} // namespace

// Builds the list from the back: black first, then the white field, then the dots or the band. The
// spots are computed in state 0 too, although only state 1 draws them, so a painting in any of the
// states 0 to 2 refreshes the stored corners.
CalibrationPattern calibrationPattern(const PatternInputs& in, double w, double h)
{
    CalibrationPattern p;
    const platform::Color white = platform::Color::fromWhite(patternGrey(in.whiteLevel));
    p.shapes.push_back(fill({0, 0, w, h}, platform::Color::black()));
    if (in.state != 2 && in.fillFlag == 1)
        p.shapes.push_back(fill({0, 0, w, h}, white));
    // Leaving here keeps spotCount at 0, so the painting pass copies no corners and the stored
    // ones stay as they were.
    if (in.state < 0 || in.state > 2)
        return p;

    // The spots are placed from the screen's size with y from the top, as the targets' record
    // entries count it, but drawn in the view's y-up coordinates: the pattern is the targets'
    // mirror image top to bottom. The record still comes out right for the symmetric grid of
    // nine, because the camera's grid position decides each target's slot.
    p.spotCount = spotCountOf(in);
    for (int i = 0; i < p.spotCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double size = in.spotFactors[k];
        const PercentPoint& t = in.targets[k];
        // The percentages give the spot's centre, and half the scaled size is taken off to get its
        // corner. With a 1920 x 1080 screen, a 100 x 100 spot, factor 1 and a target at (50, 10),
        // the corner is (960 - 50, 1080 - 108 - 50) = (910, 922).
        const PercentPoint corner{t.x * in.screenSize.x / 100 - in.spotSize.x * size / 2,
                                  in.screenSize.y - t.y * in.screenSize.y / 100 - in.spotSize.y * size / 2};
        p.spots[k] = corner;
        // The offset moves only the drawn dot; the corner kept in spots stays without it.
        p.dots[k] = {corner.x + in.spotOffsets[k].x, corner.y - in.spotOffsets[k].y, in.spotSize.x * size,
                     in.spotSize.y * size};
    }
    if (in.state == 1) {
        for (int i = 0; i < p.spotCount; ++i)
            if (hasArea(p.dots[static_cast<std::size_t>(i)]))
                p.shapes.push_back(oval(p.dots[static_cast<std::size_t>(i)], white));
    } else if (in.state == 2) {
        p.shapes.push_back(fill({0, 0, w, h / 5}, white));
    }
    return p;
}

// Decides the two writes of a painting but only reports them as flags, so the shapes can be
// computed without changing the touch area or the white level.
TouchAreaPattern touchAreaPattern(const PatternInputs& in, double w, double h)
{
    TouchAreaPattern p;
    p.shapes.push_back(fill({0, 0, w, h}, platform::Color::black()));
    if ((in.state == 0 || in.state == 1) && in.fillFlag == 1)
        p.shapes.push_back(fill({0, 0, w, h}, platform::Color::fromWhite(patternGrey(in.whiteLevel))));
    if (in.state == 2 || in.state > 4)
        return p;

    // Line widths grow with the view: at w = 1920, k is 1.5 and the frame's line is 30 wide. The
    // line is centred on the view's edge, so half of it, 15, lies inside.
    const double k = w / 1280;
    constexpr double kRadius = 20;
    const platform::Color frame = in.state == 3 || in.state == 4 ? platform::Color::white() : platform::Color::red();
    p.shapes.push_back(stroke({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}, kRadius * k, frame));

    if (in.mode == 2 || in.mode == 3 || (in.mode >= 4 && in.state == 0)) {
        p.cornersToView = true;
        const PercentPoint p1{0, h}, p3{w, h}, p5{w, 0}, p7{0, 0};
        // One unbroken line draws it all: P1, P3, P5, P7 and back to P1 is the outline, P1 to P5
        // the first diagonal, P5 to P3 goes over the right side again, and P3 to P7 is the second
        // diagonal.
        p.shapes.push_back(stroke({p1, p3, p5, p7, p1, p5, p3, p7}, kRadius / 2 * k, frame));
    }

    if (in.state == 1) {
        p.whiteLevelToFull = true;
        // Indices of the corners in a grid counted row by row, 3 x 3 or 5 x 5. With another target
        // count the list stays empty and no dots are drawn.
        std::vector<int> corners;
        if (in.targetCount == kNineTargets)
            corners = {0, 2, 6, 8};
        else if (in.targetCount == kMaxTargets)
            corners = {0, 4, 20, 24};
        for (int i : corners) {
            // These are the corners stored by the dot pattern's last pass, without the offset. The
            // dots take the plain spot size, without the per-target factor, and full white
            // whatever the white level.
            const PercentPoint& s = in.spots[static_cast<std::size_t>(i)];
            p.shapes.push_back(oval({s.x, s.y, in.spotSize.x, in.spotSize.y}, platform::Color::white()));
        }
    }
    return p;
}

PatternInputs currentPatternInputs(EventGeneratorVQ3& link, bool askMode)
{
    PatternInputs in = stateInputs(link);
    if (askMode)
        in.mode = link.MashAutoID();
    readSpotTables(in);
    takeTables(in, calibrationSnapshot());
    return in;
}

// The targets are read and the spots written inside one call on the tables, so both belong to the
// same table contents. Only the first spotCount corners are replaced; later entries keep their
// values.
std::vector<PatternShape> paintCalibrationPattern(EventGeneratorVQ3& link, double w, double h)
{
    PatternInputs in = stateInputs(link);
    readSpotTables(in);
    const CalibrationPattern p = calibrationTables().with([&](CalibrationTables& t) {
        takeTables(in, t);
        CalibrationPattern pattern = calibrationPattern(in, w, h);
        std::copy_n(pattern.spots.begin(), pattern.spotCount, t.autoTargetSpots.begin());
        return pattern;
    });
    if (link::device.linkLogLevel.load() == 1)
        traceSpots(in, p);
    return p.shapes;
}

// The writes come after the shapes are computed, so this painting still uses the old white level
// and the next one gets full white.
std::vector<PatternShape> paintTouchAreaPattern(EventGeneratorVQ3& link, double w, double h)
{
    TouchAreaPattern p = touchAreaPattern(currentPatternInputs(link, true), w, h);
    if (p.cornersToView)
        setCornersToView(w, h);
    if (p.whiteLevelToFull)
        patternWhiteLevel = kPatternWhiteFull;
    // A member of a local object is not moved implicitly on return, so without the move the list
    // would be copied.
    return std::move(p.shapes);
}

} // namespace tessivane::calib
