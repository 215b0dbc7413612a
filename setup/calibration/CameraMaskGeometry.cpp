/*
 * Turns the device's camera mask into the outline, nine windows, nine cells and fifteen test
 * points used in calibration, and tests points and grey values against them. derive does the work
 * in steps that build on each other: outline, then windows and cells, then test points from the
 * cells. aTmask_valueArrey stores the result as the shared geometry and feeds it into the next
 * derivation. Two directions of y are in use: derive flips the mask so that y grows upwards,
 * standardScanPass turns cells back into image rows, and insideEightPoints works on the unflipped
 * mask.
 */
#include "setup/calibration/CameraMaskGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

using calib::CameraPx;
using camera::MaskGeometry;
using camera::RegionCell;
using camera::RoiWindow;

namespace {

CameraPx mid(CameraPx a, CameraPx b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
// The middle of the diagonal from the top left to the bottom right corner; the other two corners
// have no influence.
CameraPx centre(const RegionCell& c) { return mid(c[0], c[2]); }

// x of the straight line through a and b at height y (a's x when the line is level).
double xAt(CameraPx a, CameraPx b, double y)
{
    // Like yAt, it extends the line beyond a and b, so callers limit the range themselves.
    return b.y == a.y ? a.x : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}
// y of the straight line through a and b at column x (a's y when the line is upright).
double yAt(CameraPx a, CameraPx b, double x)
{
    return b.x == a.x ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

// The window origins before clamping, by the table of the four model and mounting forms.
std::array<CameraPx, 9> windowOrigins(const std::array<CameraPx, 8>& o, bool newer, int mounting)
{
    // The nine windows run down the left side (points 1, 8, 7), up the middle (6, centre, 2) and
    // down the right side (3, 4, 5), in the same order as the cells. As y grows upwards here, a
    // positive y offset moves a window up.
    const auto &o1 = o[0], &o2 = o[1], &o3 = o[2], &o4 = o[3], &o5 = o[4], &o6 = o[5], &o7 = o[6], &o8 = o[7];
    const CameraPx centreLine = mid(o4, o8);
    // The factors 0.05 and 0.95 set a window in from the sides by a twentieth of the width. With
    // o1.x 100 and o3.x 900, the first origin is 100 + 40 - 64 = 76.
    if (newer && mounting == 3)
        return {{{o1.x + 0.05 * (o3.x - o1.x) - 64, o1.y},
                 {o8.x + 0.05 * (o4.x - o8.x) - 64, o8.y},
                 {o7.x - 64, o7.y + 64},
                 {o6.x - 96, o6.y + 64},
                 {centreLine.x - 96, centreLine.y},
                 {o2.x - 96, o2.y},
                 {o1.x + 0.95 * (o3.x - o1.x) - 96, o3.y},
                 {o8.x + 0.95 * (o4.x - o8.x) - 96, o4.y},
                 {o5.x - 96, o5.y + 64}}};
    if (newer)
        return {{{o1.x - 32, o1.y},
                 {o8.x + 0.05 * (o4.x - o8.x) - 64, o8.y + 64},
                 {o7.x + 0.05 * (o5.x - o7.x) - 96, o7.y + 96},
                 {o6.x - 96, o6.y + 96},
                 {centreLine.x - 96, centreLine.y + 64},
                 {o2.x - 96, o2.y},
                 {o1.x + 0.95 * (o3.x - o1.x) - 96, o3.y},
                 {o8.x + 0.95 * (o4.x - o8.x) - 128, o4.y + 64},
                 {o5.x - 160, o5.y + 96}}};
    if (mounting == 3)
        return {{{o1.x, o1.y},
                 {o8.x, o8.y + 32},
                 {o7.x - 32, o7.y + 128},
                 {o6.x - 96, o6.y + 128},
                 {centreLine.x - 96, centreLine.y + 32},
                 {o2.x - 96, o2.y},
                 {o3.x - 128, o3.y},
                 {o4.x - 128, o4.y + 32},
                 {o5.x - 96, o5.y + 128}}};
    // Origins may lie outside the picture at this stage; derive clamps them afterwards.
    return {{{o1.x, o1.y},
             {o8.x, o8.y + 64},
             {o7.x, o7.y + 128},
             {o6.x - 96, o6.y + 128},
             {centreLine.x - 96, centreLine.y + 64},
             {o2.x - 96, o2.y},
             {o3.x - 128, o3.y},
             {o4.x - 128, o4.y + 64},
             {o5.x - 128, o5.y + 128}}};
}

// Cells by position: the band (0 top, 1 middle, 2 bottom) and the column of each.
constexpr std::array<int, 9> kBand{0, 1, 2, 2, 1, 0, 0, 1, 2};
// Read together with kBand: index 3 is band 2, column 1, the bottom middle cell. Changing one
// table without the other moves cells to wrong places.
constexpr std::array<int, 9> kColumn{0, 0, 0, 1, 1, 1, 2, 2, 2};
// The band edges in sixths of the mask's height.
constexpr std::array<double, 4> kBandEdge{0, 2, 4.5, 6};

std::array<RegionCell, 9> regionCells(const std::array<CameraPx, 8>& o, bool newer, double width)
{
    const auto &o1 = o[0], &o2 = o[1], &o3 = o[2], &o5 = o[4], &o6 = o[5], &o7 = o[6], &o8 = o[7], &o4 = o[3];
    // A sixth of the mask's width at the top, the middle and the bottom, so the inner column
    // boundaries follow a mask whose width changes with height.
    const double t = (o3.x - o1.x) / 6, m = (o4.x - o8.x) / 6, u = (o5.x - o7.x) / 6;
    // The column boundaries of each band: left, inner a, inner b, right.
    std::array<std::array<double, 4>, 3> bounds{};
    // Newer models divide the width 1 : 4 : 1, older ones 1.5 : 3 : 1.5.
    const double inner = newer ? 1 : 1.5, outer = newer ? 5 : 4.5;
    // For newer models the outer cells end 8 pixels outside points 1 and 3 (o1.x + 6t is o3.x).
    // For older models they reach the picture's sides.
    const double left = newer ? o1.x - 8 : 0, right = newer ? o1.x + 6 * t + 8 : width;
    bounds[0] = {left, o1.x + inner * t, o1.x + outer * t, right};
    bounds[1] = {left, o8.x + inner * m, o8.x + outer * m, right};
    bounds[2] = {left, o7.x + inner * u, o7.x + outer * u, right};
    // The y of a band edge on a boundary.
    auto line = [&](int boundary, int edge) {
        if (newer) {
            // Edges are level for newer models, whatever the boundary. With o2.y 700 and o6.y 100,
            // d is -100 and the four edges lie at 708, 500, 250 and 92; the 8 pixels push the
            // outer two outwards.
            const double d = (o6.y - o2.y) / 6;
            const double offset = edge == 0 ? 8 : edge == 3 ? -8 : 0;
            return o2.y + kBandEdge[static_cast<std::size_t>(edge)] * d + offset;
        }
        const double k = kBandEdge[static_cast<std::size_t>(edge)];
        // For older models each side follows its own corners and the inner boundaries follow
        // points 2 and 6, so the edges can slope with a tilted mask.
        if (boundary == 0)
            return o1.y + k * (o7.y - o1.y) / 6;
        if (boundary == 3)
            return o3.y + k * (o5.y - o3.y) / 6;
        return o2.y + k * (o6.y - o2.y) / 6;
    };
    std::array<RegionCell, 9> cells{};
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const int band = kBand[c], column = kColumn[c];
        const auto& b = bounds[static_cast<std::size_t>(band)];
        const double xl = b[static_cast<std::size_t>(column)], xr = b[static_cast<std::size_t>(column + 1)];
        // Corners go clockwise from the top left. testPoints and standardScanPass pick corners by
        // index and rely on this order.
        cells[c] = {CameraPx{xl, line(column, band)}, CameraPx{xr, line(column + 1, band)},
                    CameraPx{xr, line(column + 1, band + 1)}, CameraPx{xl, line(column, band + 1)}};
    }
    return cells;
}

std::array<CameraPx, 15> testPoints(const std::array<RegionCell, 9>& c)
{
    auto rightEdge = [](const RegionCell& cell) { return mid(cell[1], cell[2]); };
    // The centres of cells 0 to 7, the right edge middles of cells 0, 2, 4 and 6, and three
    // midpoints between other corners, mixed in a fixed order.
    return {centre(c[0]),          rightEdge(c[0]),       centre(c[1]),     centre(c[2]),
            rightEdge(c[2]),       centre(c[3]),          mid(c[1][0], c[1][1]), mid(c[4][3], c[5][1]),
            mid(c[8][3], c[7][1]), centre(c[4]),          rightEdge(c[4]),  centre(c[5]),
            centre(c[6]),          rightEdge(c[6]),       centre(c[7])};
}

} // namespace

MaskGeometry CameraMaskGeometry::derive(const MaskInput& in, const MaskGeometry& previous)
{
    const double w = in.width, h = in.height;
    auto clampX = [w](double v) { return std::min(w, std::max(0.0, v)); };
    auto clampY = [h](double v) { return std::max(0.0, std::min(h, v)); };
    // A newer model that keeps four corners is outlined by its corners, as the older models
    // are: its unused points 5 to 8 are no corners of the area.
    const std::array<CameraPx, 8> mask = in.newerModel ? eightPointMask(in) : in.cameraMask;
    // Flips y, so that from here on a larger y is higher in the picture. At height 720, a mask
    // point at y 20 becomes 700.
    std::array<CameraPx, 8> v{};
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = {mask[k].x, h - mask[k].y};

    // Starts from the previous geometry, because an older model with a mounting mode other than 1
    // or 3 renews just the four corners of the outline. Its side points, cells and test points are
    // carried over.
    MaskGeometry g = previous;
    auto& o = g.cameraMaskOutline;
    const bool fullRecompute = in.newerModel || in.mountingMode == 1 || in.mountingMode == 3;
    if (in.newerModel) {
        o = v;
    } else {
        const CameraPx up{0, 12};
        auto plus = [](CameraPx a, CameraPx b) { return CameraPx{a.x + b.x, a.y + b.y}; };
        auto minus = [](CameraPx a, CameraPx b) { return CameraPx{a.x - b.x, a.y - b.y}; };
        // The four corners go to the even places of the outline, the top ones moved up and the
        // bottom ones down by 12 pixels, so the outline is 24 pixels higher than the mask.
        o[0] = plus(v[0], up);
        o[2] = plus(v[1], up);
        o[4] = minus(v[2], up);
        o[6] = minus(v[3], up);
        if (fullRecompute) {
            o[1] = plus(mid(v[0], v[1]), up);
            // Needs no shift: the corner above moves up 12 and the corner below moves down 12,
            // which leaves the middle of the side where it was.
            o[3] = mid(v[1], v[2]);
            o[5] = minus(mid(v[2], v[3]), up);
            o[7] = mid(v[3], v[0]);
            // The margin can push a point out of the picture. At height 720, a corner at 712
            // becomes 724 and is brought back to 720.
            for (auto& p : o)
                p = {clampX(p.x), clampY(p.y)};
        }
    }
    if (fullRecompute) {
        // Windows and cells are taken from the finished outline, and the test points from the new
        // cells, so these steps must keep their order.
        const auto origins = windowOrigins(o, in.newerModel, in.mountingMode);
        for (std::size_t k = 0; k < origins.size(); ++k)
            g.roiWindows[k] = RoiWindow{origins[k].x, origins[k].y};
        g.regionCells = regionCells(o, in.newerModel, w);
        g.curtainTestPoints = testPoints(g.regionCells);
    }
    // Runs for carried-over windows too, so they fit the present picture size. The origin is
    // clamped, not the window's far side.
    for (auto& window : g.roiWindows) {
        window.x = clampX(window.x);
        window.y = clampY(window.y);
    }
    return g;
}

MaskGeometry CameraMaskGeometry::aTmask_valueArrey(const MaskInput& input)
{
    // The shared geometry is both input and output: what derive does not recompute comes from the
    // last call.
    const MaskGeometry g = derive(input, camera::maskGeometry());
    camera::setMaskGeometry(g);
    return g;
}

std::array<CameraPx, 8> CameraMaskGeometry::cornersAsEightPoints(const std::array<CameraPx, 8>& c)
{
    // Corners take places 1, 3, 5 and 7, side middles the places between. Corners (0,0), (100,0),
    // (100,80), (0,80) give M4 (100,40), M6 (50,80) and M8 (0,40). Entries past the fourth are not
    // read.
    return {c[0], mid(c[0], c[1]), c[1], mid(c[1], c[2]), c[2], mid(c[2], c[3]), c[3], mid(c[3], c[0])};
}

std::array<CameraPx, 8> CameraMaskGeometry::eightPointMask(const MaskInput& input)
{
    return input.fourCorners ? cornersAsEightPoints(input.cameraMask) : input.cameraMask;
}

bool CameraMaskGeometry::insideEightPoints(const std::array<CameraPx, 8>& m, double x, double y)
{
    const auto &m1 = m[0], &m2 = m[1], &m3 = m[2], &m4 = m[3], &m5 = m[4], &m6 = m[5], &m7 = m[6], &m8 = m[7];
    // The octagon is tested in four quarters, split at M2's column and M4's row. These are the
    // limits at the given point: left, top and right lines for the quarters that need them.
    const double xL1 = xAt(m1, m8, y), yT1 = yAt(m1, m2, x), xR1 = xAt(m3, m4, y);
    const double yT2 = yAt(m2, m3, x), xR2 = xAt(m4, m5, y), xL2 = xAt(m8, m7, y);
    // The lower edge right of M6, taken to rise towards M5. With M6 (50, 90) and M5 (100, 80), x =
    // 75 gives 90 - 25 * 10 / 50 = 85. Above both points, or when they share a column, the limit
    // is y itself, so the lower edge does not exclude the point.
    const double yB1 = y < std::min(m6.y, m5.y) || m5.x == m6.x
                           ? y
                           : std::max(m6.y, m5.y) - (x - m6.x) * std::abs(m5.y - m6.y) / (m5.x - m6.x);
    // The left counterpart starts from the smaller y and goes down towards M6, so the two halves
    // meet at M6 when it is the lowest point.
    const double yB2 = y < std::min(m7.y, m6.y) || m6.x == m7.x
                           ? y
                           : std::min(m7.y, m6.y) + (x - m7.x) * std::abs(m6.y - m7.y) / (m6.x - m7.x);
    const double X = std::trunc(x), Y = std::trunc(y);
    // Comparisons include their limits, so the column and the row where the quarters meet belong
    // to both sides and leave no gap.
    return (X >= xL1 && Y >= yT1 && X <= m2.x && Y <= m4.y) || (X <= xR1 && X >= m2.x && Y >= yT2 && Y <= m4.y) ||
           (X <= xR2 && Y >= m4.y && X >= m2.x && Y <= yB1) || (X >= xL2 && Y >= m4.y && X <= m2.x && Y <= yB2);
}

int CameraMaskGeometry::maskToallPoint(const MaskInput& input, unsigned x, unsigned y)
{
    // Older models get 0 for any point; their inside test is not made here.
    if (!input.newerModel)
        return 0;
    return insideEightPoints(eightPointMask(input), x, y) ? 1 : 0;
}

std::array<int, 9> CameraMaskGeometry::standardScanPass(const camera::GreyMap& gainView, int width, int height,
                                                        const std::array<RegionCell, 9>& cells, unsigned threshold,
                                                        std::atomic<int>& count,
                                                        std::array<CameraPx, 15>& results)
{
    std::array<int, 9> maxima{};
    // Clears the nine entries that belong to cells; the other six of the fifteen keep their
    // values.
    for (std::size_t c = 0; c < 9; ++c)
        results[c] = {0, 0};
    const std::size_t need = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    // An empty picture or a map shorter than width times height gives nine zeros, and count is
    // left as it was.
    if (width <= 0 || height <= 0 || gainView.size() < need)
        return maxima;
    // Cell corners come from the device's mask and are not clamped: the rows and columns a
    // cell covers are clipped to the image (an infinite edge reaches the image's edge); a
    // cell with a corner that is not a number covers nothing.
    auto clipped = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit))); };
    for (std::size_t c = 0; c < 9; ++c) {
        const RegionCell& cell = cells[c];
        if (std::any_of(cell.begin(), cell.end(), [](CameraPx p) { return std::isnan(p.x) || std::isnan(p.y); }))
            continue;
        // Cells have y upwards, so height minus y gives the image row. For sloping edges the inner
        // limits are used: upper corners at 708 and 700 in a picture of 720 rows start the scan at
        // row 20.
        const double top = height - std::min(std::trunc(cell[0].y), std::trunc(cell[1].y));
        const double bottom = height - std::max(std::trunc(cell[2].y), std::trunc(cell[3].y));
        const int firstRow = clipped(top, height), endRow = clipped(bottom, height);
        const int firstColumn = clipped(std::trunc(cell[0].x), width), endColumn = clipped(std::trunc(cell[1].x), width);
        int& maximum = maxima[c];
        for (int row = firstRow; row < endRow; ++row) {
            const std::uint8_t* line = gainView.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            for (int x = firstColumn; x < endColumn; ++x) {
                const int v = line[x];
                maximum = std::max(maximum, v);
                // A position is stored only while count stands at exactly 1000, and later hits
                // overwrite earlier ones. If columns 10 and 14 of row 50 reach the threshold then,
                // the result is (14, 50).
                if (static_cast<unsigned>(v) >= threshold && count.load(std::memory_order_relaxed) == 1000)
                    results[c] = {double(x), double(row)};
            }
            // maximum belongs to the whole cell so far, so once a cell has reached the threshold,
            // its remaining rows are counted too. count goes on across cells and calls; it returns
            // to 0 from 2500 on, at a row of a cell still below the threshold.
            if (static_cast<unsigned>(maximum) >= threshold)
                count.fetch_add(1, std::memory_order_relaxed);
            else if (count.load(std::memory_order_relaxed) >= 2500)
                count.store(0, std::memory_order_relaxed);
        }
    }
    return maxima;
}

double CameraMaskGeometry::brightnessFactor(const BrightnessInput& in, int cell, int value)
{
    // A region without a spot value (the region-of-interest analysis answers 0 for some
    // targets) keeps its gain: its factor is 1, not a division by zero.
    if (value <= 0)
        return 1.0;
    const double v = value;
    // Aims at a value of 300: a spot of 150 gets factor 2. The threshold and the curtain type play
    // no part for newer models.
    if (in.newerModel)
        return 300.0 / v;
    const double t = 2.0 * in.fixedThreshold;
    if (in.curtainTypeCode == 192 && !in.lcdProjector) {
        // The factor is largest, 1, when the value equals t + 90, and falls on both sides. With
        // fixedThreshold 50 the target is 190: a value of 95 gives 0.5 and 380 gives 0.75.
        const double q = (t + 90) / v;
        return 1 - std::abs(q - 1) / 2;
    }
    // Cells 3 to 5 are the middle column in the cell order of kColumn, and they have a lower
    // target than the sides.
    const bool middleColumn = cell == 3 || cell == 4 || cell == 5;
    const double q = (t + (middleColumn ? 40 : 140)) / v;
    // Goes half the way to the full correction. With t = 100, a middle cell of value 70 has q = 2
    // and gets 1.5 rather than 2.
    return (1 + q) / 2;
}

void CameraMaskGeometry::BrightnessAdjustment(const BrightnessInput& input, int cell, int value, int)
{
    // Stores the factor in the shared state under the cell's index; the last parameter has no
    // influence.
    camera::setRegionFactor(cell, brightnessFactor(input, cell, value));
}

} // namespace tessivane
