#pragma once
// The gain tables the setup program computes for an upload: the combined table from the
// bundle's table files, the older models' shaping of it, the region writer's table from the
// 24 region gains, and the byte form the device takes.
//
// Tables are 64 x 128 cells, index row x 128 + column (GainTableFiles.h). File tables come as
// the 16,384 integers a table file reads into.
#include "setup/calibration/GainTableFiles.h"
#include "setup/device/TouchAreaTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessivane::calib {

using GainBytes = std::array<std::uint8_t, kGainCells>;

// ---- Combined table -------------------------------------------------------------------------

// Newer models: the base file's cells held to 0..240.
std::vector<std::uint32_t> newerCombinedTable(const std::vector<std::int32_t>& base);
// Older models, one cell of the plain combination of the base cell D and the adjustment cell
// A: 0 when D is not above 0, else trunc(1.15 A + D) held to 15..230.
std::uint32_t olderPlainCell(std::int32_t base, std::int32_t adjustment);
std::vector<std::uint32_t> olderPlainTable(const std::vector<std::int32_t>& base,
                                           const std::vector<std::int32_t>& adjustment);

// A region cell of the camera-side touch mask: its corners top-left, top-right, bottom-right,
// bottom-left, in sensor pixels (the camera state's cell type, CameraState.h).
using RegionCell = std::array<CameraPx, 4>;
using RegionCells = std::array<RegionCell, 9>;
using RegionFactors = std::array<double, 9>;

// Older models weighted by the region brightness factors: three horizontal bands (from region
// cells 0-2 and 6-8), each with a left, middle and right factor, interpolated across the
// sensor's width; cells outside the bands are 0.
std::vector<std::uint32_t> olderRegionWeightedTable(const std::vector<std::int32_t>& base,
                                                    const std::vector<std::int32_t>& adjustment,
                                                    const RegionCells& cells, const RegionFactors& factors,
                                                    int sensorWidth, int mountingMode);

// The low byte of each cell.
GainBytes lowBytes(const std::vector<std::uint32_t>& table);

// ---- Older writer -----------------------------------------------------------------------------

// A used row is one whose cell 63 is not 0.
bool usedRow(const GainBytes& table, int row);
// The edge fill of every used row: each half's zero cells are filled from the values next to
// them, moving the half's values towards its edge; other rows are 0.
GainBytes olderEdgeFill(const GainBytes& table);
// The upload table: the edge fill, then each used row smoothed once (the integer ninth of the
// cell's 3 x 3 neighbourhood, held inside the table), the rows around the first and last used
// ones copied from further in, and every row from two above the first used one to the last used
// one made never to fall from its centre towards its ends.
GainBytes olderUploadTable(const GainBytes& table);

// ---- Region writer ----------------------------------------------------------------------------

// A device-side touch-area point (8 units per cell).
struct GainPoint {
    double x = 0;
    double y = 0;
};
using TouchAreaOutline = std::array<GainPoint, 8>;

// The region writer's table: the 24 region gains (band x 6 + column, already reversed for
// mounting mode 1) spread over the touch area P1..P8 (clockwise from the top left, y down),
// held to 0..240.
GainBytes regionWriterTable(const std::array<int, 24>& values, const TouchAreaOutline& points, int mountingMode);

// ---- Region fields ------------------------------------------------------------------------------

// The region gains of an edition text: value n is the sum of the character codes 2n and 2n + 1.
// Only whole pairs count; values the text does not reach are 0.
std::array<int, 24> regionValuesFromText(const std::vector<int>& characterCodes, int count);

// ---- Upload -------------------------------------------------------------------------------------

// What the older and newer writers send of a byte: 0 stays 0, anything else is at least 15.
inline std::uint8_t raisedGain(std::uint8_t value) { return value != 0 && value < 15 ? 15 : value; }

} // namespace tessivane::calib
