/*
 * Turns stored gain values and touch-area geometry into tables of one gain per grid cell, working
 * on its arguments alone with no shared state. One path combines a base table with an adjustment
 * table, optionally weighted by region, and lowBytes narrows the result to the byte form that
 * olderUploadTable takes. That function fills the edges, smooths, repairs the outer rows and then
 * makes gains rise outwards, in that order. A separate path interpolates 24 region values over the
 * touch-area polygon. In both, a cell of 0 means no gain there, and the older path relies on it to
 * recognise unused rows.
 */
#include "setup/calibration/GainTableComputation.h"

#include <algorithm>
#include <cmath>

namespace tessivane::calib {

namespace {

constexpr int kHalf = kGainColumns / 2;

std::size_t at(int row, int column) { return static_cast<std::size_t>(row * kGainColumns + column); }

// A base or adjustment table shorter than the grid reads as zeros past its end, so a short table
// leaves its tail unused instead of reading out of bounds.
std::int32_t fileCell(const std::vector<std::int32_t>& file, std::size_t i) { return i < file.size() ? file[i] : 0; }

// What the older models' combination gives for a cell before its bounds.
double olderCombination(std::int32_t base, std::int32_t adjustment) { return adjustment * 1.15 + base; }

} // namespace

// ---- Combined table ---------------------------------------------------------------------------

std::vector<std::uint32_t> newerCombinedTable(const std::vector<std::int32_t>& base)
{
    std::vector<std::uint32_t> table(kGainCells, 0);
    // The clamp comes before the unsigned cast, so -5 becomes 0 instead of wrapping to a huge
    // value, and 300 becomes 240.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint32_t>(std::clamp(fileCell(base, i), 0, 240));
    return table;
}

std::uint32_t olderPlainCell(std::int32_t base, std::int32_t adjustment)
{
    // An unused cell has to stay 0 whatever its adjustment: the floor below would otherwise lift
    // it to 15 and make it look used.
    if (base <= 0)
        return 0;
    // Base 100 with adjustment 10 gives 111.5, stored as 111; base 5 with adjustment 0 is raised
    // to 15. Used cells therefore end between 15 and 230.
    const double v = std::max(olderCombination(base, adjustment), 15.0);
    return static_cast<std::uint32_t>(std::min(std::trunc(v), 230.0));
}

std::vector<std::uint32_t> olderPlainTable(const std::vector<std::int32_t>& base,
                                           const std::vector<std::int32_t>& adjustment)
{
    std::vector<std::uint32_t> table(kGainCells, 0);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = olderPlainCell(fileCell(base, i), fileCell(adjustment, i));
    return table;
}

// Fills three bands of rows, each with its own left, middle and right factor blended along the
// columns. Cells outside the bands stay 0, and where two bands overlap the later one overwrites
// the earlier.
std::vector<std::uint32_t> olderRegionWeightedTable(const std::vector<std::int32_t>& base,
                                                    const std::vector<std::int32_t>& adjustment,
                                                    const RegionCells& cells, const RegionFactors& factors,
                                                    int sensorWidth, int mountingMode)
{
    // Left, middle and right factor of each band, by mounting.
    static constexpr int kCeiling[3][3] = {{0, 5, 6}, {1, 4, 7}, {2, 3, 8}};
    // The same nine factors as the ceiling layout turned by 180 degrees: both the bands and their
    // left-right order are reversed.
    static constexpr int kOther[3][3] = {{8, 3, 2}, {7, 4, 1}, {6, 5, 0}};
    const auto& bands = mountingMode == 3 ? kCeiling : kOther;
    // Outside mounting 3 this starts each band four rows earlier (32 / 8), before the start is
    // held at row 0.
    const double g = mountingMode == 3 ? 0 : 32;
    const int h = sensorWidth / 2;

    std::vector<std::uint32_t> table(kGainCells, 0);
    for (int b = 0; b < 3; ++b) {
        const double left = factors[static_cast<std::size_t>(bands[b][0])];
        const double middle = factors[static_cast<std::size_t>(bands[b][1])];
        const double right = factors[static_cast<std::size_t>(bands[b][2])];
        // A band reaches from cell b to cell 6 + b: the first gives the left edge and both row
        // limits, the last gives the right edge.
        const RegionCell& first = cells[static_cast<std::size_t>(b)];
        const RegionCell& last = cells[static_cast<std::size_t>(6 + b)];
        const double columnEnd = std::min(static_cast<double>(sensorWidth), last[1].x) / 10;
        // Rows run against y, eight units to a row, so the larger y gives the smaller row. With y
        // 400 at the start and 104 at the end, and no shift, the band covers rows 13 to 49; the
        // end row is excluded.
        const double rowEnd = 63 - first[2].y / 8;
        const int columnStart = static_cast<int>(std::trunc(std::max(0.0, first[0].x) / 10));
        const int rowStart = std::max(0, static_cast<int>(std::trunc(63 - (first[0].y + g) / 8)));
        for (int row = rowStart; row < rowEnd && row < kGainRows; ++row)
            for (int column = std::max(columnStart, 0); column < columnEnd && column < kGainColumns; ++column) {
                const std::size_t i = at(row, column);
                const std::int32_t d = fileCell(base, i);
                if (d <= 0) {
                    table[i] = 0;
                    continue;
                }
                const int x = column * 10;
                double factor = middle;
                // Linear from left at x = 0 to middle at h, then on to right at 2h. With h 640,
                // left 1.2 and middle 1.0, x = 320 gives 1.1. A zero h keeps the middle factor and
                // avoids the division.
                if (h > 0)
                    factor = x < h ? left - x * (left - middle) / h : middle + (x - h) * (right - middle) / h;
                const double v = olderCombination(d, fileCell(adjustment, i)) * factor;
                // NaN passes through a clamp and cannot be cast to an integer, so it is caught
                // first and takes the floor value.
                table[i] = std::isnan(v) ? 15 : static_cast<std::uint32_t>(std::trunc(std::clamp(v, 15.0, 230.0)));
            }
    }
    return table;
}

// Keeps the low eight bits, so 256 would become 0; the combined tables built above stop at 240 or
// less and lose nothing. Cells missing from a short table stay 0.
GainBytes lowBytes(const std::vector<std::uint32_t>& table)
{
    GainBytes bytes{};
    for (std::size_t i = 0; i < bytes.size() && i < table.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(table[i] & 0xFF);
    return bytes;
}

// ---- Older writer -------------------------------------------------------------------------------

bool usedRow(const GainBytes& table, int row) { return table[at(row, kHalf - 1)] != 0; }

// Reads from t and writes to u, so a copied value is not copied onwards. Unused rows stay 0.
GainBytes olderEdgeFill(const GainBytes& t)
{
    GainBytes u{};
    for (int r = 0; r < kGainRows; ++r) {
        if (!usedRow(t, r))
            continue;
        // Position p counts from the half's outer edge: p = column on the left, 127 - column on
        // the right. Of a half with z zero cells, positions below z take the cell at z, positions
        // z to 2z - 2 the next one in, the rest their own; the pass ends at position 62.
        for (int side = 0; side < 2; ++side) {
            const auto column = [side](int p) { return side == 0 ? p : kGainColumns - 1 - p; };
            int zeros = 0;
            // Counts the zeros of the whole half, not just the run at its outer edge.
            for (int p = 0; p < kHalf; ++p)
                zeros += t[at(r, column(p))] == 0;
            for (int p = 0; p < kHalf; ++p) {
                int from = p;
                // With three zeros, positions 0 to 2 take the cell at 3, positions 3 and 4 take
                // those at 4 and 5, and from 5 on each keeps its own.
                if (zeros > 0)
                    from = p < zeros ? zeros : p <= 2 * zeros - 2 ? p + 1 : p;
                // A right half that is all zero would ask for position 64, which lies in the other
                // half; the limit holds it at 63.
                u[at(r, column(p))] = t[at(r, column(std::min(from, kHalf - 1)))];
                // The innermost column of such a half stays 0 in the result. Used rows must
                // therefore be looked up in the original table, as olderUploadTable does, and not
                // in the filled one.
                if (zeros > 0 && p >= kHalf - 2)
                    break;
            }
        }
    }
    return u;
}

GainBytes olderUploadTable(const GainBytes& table)
{
    GainBytes u = olderEdgeFill(table);
    int first = -1, last = -1;
    for (int r = 0; r < kGainRows; ++r)
        if (usedRow(table, r)) {
            if (first <= 0)
                first = r;   // a used row 0 stays the first only when no later row is used
            last = r;
        }
    if (first < 0)
        return u;

    // Smoothing, from the edge-filled table: nine cells around each cell of a used row, the
    // neighbourhood held inside the table.
    const GainBytes filled = u;
    const auto clampRow = [](int r) { return std::clamp(r, 0, kGainRows - 1); };
    // Holding the indexes repeats border cells, so there are always nine terms and the divisor
    // stays 9; a corner cell counts itself four times.
    const auto clampColumn = [](int c) { return std::clamp(c, 0, kGainColumns - 1); };
    for (int r = 0; r < kGainRows; ++r) {
        if (!usedRow(table, r))
            continue;
        for (int c = 0; c < kGainColumns; ++c) {
            int sum = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    sum += filled[at(clampRow(r + dr), clampColumn(c + dc))];
            // An unused row next to a used one adds zeros: with 90 all around, the first used row
            // drops to 6 * 90 / 9 = 60. The row copies below replace such weakened rows.
            u[at(r, c)] = static_cast<std::uint8_t>(sum / 9);
        }
    }

    // Rows around the first and the last used row, copied from two rows further in.
    const auto copyRow = [&u, &clampRow](int to, int from) {
        if (to < 0 || to >= kGainRows)
            return;
        const int source = clampRow(from);
        std::copy_n(u.begin() + static_cast<std::ptrdiff_t>(at(source, 0)), kGainColumns,
                    u.begin() + static_cast<std::ptrdiff_t>(at(to, 0)));
    };
    // With fewer than five used rows the source stays among them.
    for (int r = first - 2; r <= first + 1; ++r)
        copyRow(r, std::min(first + 2, last));
    // With used rows 10 to 50, the loop above copies row 12 into rows 8 to 11, and this one copies
    // row 48 into rows 49 to 51.
    for (int r = last - 1; r <= last + 1; ++r)
        copyRow(r, std::max(last - 2, first));

    // From the centre outwards a row never falls.
    for (int r = std::max(first - 2, 0); r <= last; ++r) {
        // A running maximum outwards: 100, 90, 120 becomes 100, 100, 120. The left pass goes
        // first, so the right pass starts from an already raised column beside the centre.
        for (int c = kHalf; c >= 0; --c)
            u[at(r, c)] = std::max(u[at(r, c)], u[at(r, c + 1)]);
        for (int c = kHalf; c < kGainColumns; ++c)
            u[at(r, c)] = std::max(u[at(r, c)], u[at(r, c - 1)]);
    }
    return u;
}

// ---- Region writer ------------------------------------------------------------------------------

namespace {

// The touch-area polygon, each point moved 16 units outwards.
class Outline {
public:
    explicit Outline(const TouchAreaOutline& p)
    {
        // The offsets fix the expected order of the points: clockwise from the upper left corner,
        // corners and edge midpoints in turn, with y growing downwards.
        static constexpr double kOut[8][2] = {{-16, -16}, {0, -16}, {16, -16}, {16, 0},
                                              {16, 16},   {0, 16},  {-16, 16}, {-16, 0}};
        for (std::size_t i = 0; i < p.size(); ++i)
            p_[i] = {p[i].x + kOut[i][0], p[i].y + kOut[i][1]};
        top_ = std::max(0.0, std::min({p_[0].y, p_[1].y, p_[2].y}));
    }
    double top() const { return top_; }
    // The upper edge in halves at P2's x, the lower edge in halves at P6's x.
    double topAt(double x) const { return x < p_[1].x ? yOn(p_[0], p_[1], x) : yOn(p_[1], p_[2], x); }
    double bottomAt(double x) const { return x < p_[5].x ? yOn(p_[6], p_[5], x) : yOn(p_[5], p_[4], x); }
    // The left edge down to P8's y and below, the right edge down to P4's y and below.
    double leftAt(double y) const { return y < p_[7].y ? xOn(p_[0], p_[7], y) : xOn(p_[7], p_[6], y); }
    double rightAt(double y) const { return y < p_[3].y ? xOn(p_[2], p_[3], y) : xOn(p_[3], p_[4], y); }
    // The edge lines run on past their end points, so a pixel must satisfy all four edges; points
    // exactly on an edge count as inside.
    bool inside(double x, double y) const
    {
        return y >= topAt(x) && y <= bottomAt(x) && x >= leftAt(y) && x <= rightAt(y);
    }

private:
    static double yOn(const GainPoint& a, const GainPoint& b, double x)
    {
        // A vertical segment has no single y at x, so the smaller one is used and the division by
        // zero avoided.
        return b.x == a.x ? std::min(a.y, b.y) : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
    static double xOn(const GainPoint& a, const GainPoint& b, double y)
    {
        return b.y == a.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
    }
    std::array<GainPoint, 8> p_{};
    double top_ = 0;
};

// Nothing limits t to the span, so values outside it are extrapolated; a zero span gives the start
// value.
double interp(double p, double q, double span, double t) { return span == 0 ? p : p + (q - p) * t / span; }
double ratio(double t, double span) { return span == 0 ? 0 : t / span; }

} // namespace

// Each table cell stands for an 8 x 8 block of the outline's units. The 24 values form four bands
// of six columns, and a cell blends its region's value with those of the next column and the next
// band. Blocks that do not touch the polygon stay 0.
GainBytes regionWriterTable(const std::array<int, 24>& values, const TouchAreaOutline& points, int mountingMode)
{
    // Where the vertical bands end (in quarters of the local height, from the polygon's top)
    // and the horizontal ones (in quarters of the local width, from the left edge).
    static constexpr double kBandsCeilingOther[4] = {1.75, 2.75, 3.5, 4};
    static constexpr double kBandsMode1[4] = {0.75, 1.75, 2.75, 4};
    static constexpr double kColumns[6] = {0.5, 1.25, 2, 2.75, 3.5, 4};
    const double* bandEnds = mountingMode == 1 ? kBandsMode1 : kBandsCeilingOther;
    const auto v = [&values](int band, int column) { return static_cast<double>(values[static_cast<std::size_t>(band * 6 + column)]); };

    // The reference of one region: the far corner of the first cell met in it and the distances
    // from there to the region's lower and right ends. The row-by-row scan decides which cell that
    // is, so changing the loop order changes the gains.
    struct Origin {
        bool set = false;
        double x0 = 0, y0 = 0, hb = 0, wb = 0;
    };
    std::array<Origin, 24> origins{};
    const Outline outline(points);
    GainBytes table{};
    for (int r = 0; r < kGainRows; ++r)
        for (int c = 0; c < kGainColumns; ++c) {
            bool any = false;
            double px = 0, py = 0;
            for (int y = 8 * r; y < 8 * r + 8; ++y)
                for (int x = 8 * c; x < 8 * c + 8; ++x)
                    if (outline.inside(x, y)) {
                        // There is no early exit because the last inside pixel is the one kept;
                        // the local height and width are measured at it.
                        any = true;
                        px = x;
                        py = y;
                    }
            if (!any)
                continue;
            const double heightQuarter = std::trunc((outline.bottomAt(px) - outline.top()) / 4);
            const double left = outline.leftAt(py);
            const double widthQuarter = std::trunc((outline.rightAt(py) - left) / 4);
            const double farX = 8.0 * c + 8, farY = 8.0 * r + 8;
            // The last band is also the fallback for cells past the final limit, which truncating
            // the quarters makes possible. With top 0, a quarter of 100 and the limits 175, 275,
            // 350 and 400, a far edge at 200 falls in band 1.
            int band = 3;
            for (int i = 0; i < 4; ++i)
                if (farY < outline.top() + bandEnds[i] * heightQuarter) {
                    band = i;
                    break;
                }
            int column = 5;
            for (int k = 0; k < 6; ++k)
                if (farX < left + kColumns[k] * widthQuarter) {
                    column = k;
                    break;
                }
            Origin& o = origins[static_cast<std::size_t>(band * 6 + column)];
            if (!o.set) {
                // These spans come from the first cell's local size and serve the whole region,
                // even where the polygon's width or height changes.
                o = {true, farX, farY, outline.top() + bandEnds[band] * heightQuarter - farY,
                     left + kColumns[column] * widthQuarter - farX};
            }
            const double t = farY - o.y0;
            // The gains on the region's left and right sides at this height; the final step blends
            // between them by x.
            double a = 0, b = 0;
            const int k = column;
            if (band < 3 && k < 5) {
                a = interp(v(band, k), v(band + 1, k), o.hb, t);
                b = interp(v(band, k + 1), v(band + 1, k + 1), o.hb, t);
            } else if (band < 3) {
                // No column lies further right, so the right side is made up: it starts at here +
                // 20 and ends at below + 60 when the gain rises, or below - 20 otherwise. From 100
                // to 140 it runs from 120 to 200.
                const double here = v(band, 5), below = v(band + 1, 5);
                a = interp(here, below, o.hb, t);
                b = here < below ? here + 20 + (below - here + 40) * ratio(t, o.hb)
                                 : here + 20 - (here - below + 40) * ratio(t, o.hb);
            } else if (k < 5) {
                // No band lies below, so both sides simply gain 20 over the region's height.
                a = v(3, k) + 20 * ratio(t, o.hb);
                b = v(3, k + 1) + 20 * ratio(t, o.hb);
            } else {
                // The last region has no neighbour either way: with a value of 100 the left side
                // runs from 160 to 220 and the right from 160 to 240.
                a = v(3, 5) + 60 + 60 * ratio(t, o.hb);
                b = v(3, 5) + 60 + 80 * ratio(t, o.hb);
            }
            // Cells left of or above their region's origin can fall below 0: held at 0 rather
            // than wrapped into a large gain.
            const double value = interp(a, b, o.wb, farX - o.x0);
            table[at(r, c)] = static_cast<std::uint8_t>(std::isnan(value) ? 0 : std::trunc(std::clamp(value, 0.0, 240.0)));
        }
    return table;
}

// ---- Region fields ------------------------------------------------------------------------------

std::array<int, 24> regionValuesFromText(const std::vector<int>& codes, int count)
{
    // Each value is the sum of two neighbouring codes: 100, 20, 90, 5 with count 2 gives 120 and
    // 95. Values without a complete pair stay 0, and a count outside 0 to 24 is held to that
    // range.
    std::array<int, 24> values{};
    const int n = std::clamp(count, 0, 24);
    for (int i = 0; i < n; ++i) {
        const std::size_t a = static_cast<std::size_t>(2 * i);
        if (a + 1 >= codes.size())
            break;
        values[static_cast<std::size_t>(i)] = codes[a] + codes[a + 1];
    }
    return values;
}

} // namespace tessivane::calib
