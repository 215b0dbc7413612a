/*
 * Turns the nine calibration points into touch-area points, one way for older models and another
 * for newer ones. Both pick grid points through index tables and pass every coordinate they write
 * through withinOrZero. No state is kept between calls.
 */
#include "setup/calibration/AutoTouchArea.h"

namespace tessivane::calib {

namespace {

struct Offset {
    double dx, dy;
};
// Outward offsets of P1, P3, P5, P7 in camera pixels, from q0, q2, q8, q6.
constexpr std::array<std::size_t, 4> kCornerSource{0, 2, 8, 6};
// Read in step with kCornerSource and the offsets: at k = 2, q8 gives points[4], which is P5.
constexpr std::array<std::size_t, 4> kCornerPoint{0, 2, 4, 6};
constexpr std::array<Offset, 4> kCeilingOffsets{{{-25, -15}, {30, -15}, {70, 30}, {-70, 30}}};
constexpr std::array<Offset, 4> kOtherOffsets{{{-70, -30}, {70, -30}, {25, 14.5}, {-25, 14.5}}};

} // namespace

double withinOrZero(double v, double high)
{
    // Comparisons with a value that is no number are false, so the negated test sends it to 0
    // along with negatives.
    if (!(v > 0))
        return 0;
    return v > high ? high : v;
}

PointSet<EditorPtDown> olderAutomaticCorners(const NinePoints& q, int mountingMode, float fx, float fy,
                                             double editorWidth, double editorHeight, PointSet<EditorPtDown> points)
{
    const auto& offsets = mountingMode == 1 ? kCeilingOffsets : kOtherOffsets;
    for (std::size_t k = 0; k < kCornerSource.size(); ++k) {
        const CameraPx& from = q[kCornerSource[k]];
        // With mounting mode 1, q0 = (100, 50) and fx = fy = 2, P1 becomes ((100 - 25) / 2, (50 -
        // 15) / 2) = (37.5, 17.5).
        const double x = (from.x + offsets[k].dx) / fx;
        const double y = (from.y + offsets[k].dy) / fy;
        points[kCornerPoint[k]] = {withinOrZero(x, editorWidth), withinOrZero(y, editorHeight)};
    }
    return points;
}

std::optional<PointSet<CameraPx>> newerAutomaticPoints(const NinePoints& s, int hardwareVariant, int inPixels,
                                                       double sensorWidth, double sensorHeight)
{
    PointSet<CameraPx> p{};
    // Tested before inPixels, so this variant gets its corners in either case; the other four
    // points keep the zeros from the initialisation.
    if (hardwareVariant == 5) {
        p[0] = s[0];
        p[1] = s[2];
        p[2] = s[8];
        p[3] = s[6];
    } else if (inPixels == 1) {
        constexpr std::array<std::size_t, kTouchAreaPointCount> kClockwise{0, 1, 2, 5, 8, 7, 6, 3};
        for (std::size_t k = 0; k < kClockwise.size(); ++k)
            p[k] = s[kClockwise[k]];
    } else {
        return std::nullopt;
    }
    for (auto& point : p)
        point = {withinOrZero(point.x, sensorWidth), withinOrZero(point.y, sensorHeight)};
    return p;
}

} // namespace tessivane::calib
