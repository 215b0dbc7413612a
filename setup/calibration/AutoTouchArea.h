#pragma once
// The automatic touch area: the touch-area points derived from the nine points the automatic
// calibration found, for the older models (the corners pushed out by fixed distances, in
// editor units with y down) and the newer ones (the nine extrapolated points, in camera
// pixels). The extrapolation itself is NewCalibrator's.
#include "setup/device/TouchAreaTypes.h"

#include <array>
#include <optional>

namespace tessivane::calib {

// Nine points in a 3 x 3 grid, row by row from the top left: 0 top left, 1 top middle,
// 2 top right, 3 middle left, 4 centre, 5 middle right, 6 bottom left, 7 bottom middle,
// 8 bottom right.
using NinePoints = std::array<CameraPx, 9>;

// Older models: P1, P3, P5, P7 from the corners q0, q2, q8, q6, each pushed outwards by the
// mounting's fixed offsets in camera pixels and divided by (fx, fy), the camera pixels per
// editor unit; each coordinate held within 0..editor width and 0..editor height (a value that
// is no number gives 0). The other points are kept.
PointSet<EditorPtDown> olderAutomaticCorners(const NinePoints& q, int mountingMode, float fx, float fy,
                                             double editorWidth, double editorHeight, PointSet<EditorPtDown> points);

// Newer models: the derived points S as the touch-area points, clockwise from the top left,
// held within the sensor. Hardware variant 5 takes the corners S0, S2, S8, S6 as P1 to P4 and
// zeroes P5 to P8, whatever inPixels says; other variants take S0, S1, S2, S5, S8, S7, S6, S3
// when inPixels is 1, and nothing otherwise.
std::optional<PointSet<CameraPx>> newerAutomaticPoints(const NinePoints& s, int hardwareVariant, int inPixels,
                                                       double sensorWidth, double sensorHeight);

// v held within 0..high; a value that is no number gives 0.
double withinOrZero(double v, double high);

} // namespace tessivane::calib
