#include "setup/calibration/PatternAnalysis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <type_traits>

namespace tessivane::calib {

namespace {

// The most pixels a window may hold for its pixel to count as an edge pixel.
constexpr int kWindowMinimum = 25;
// How far the side scans and the corner scans look.
constexpr int kScanReach = 200;
// A corner scan stops at this edge pixel.
constexpr int kEdgePixelsForValue = 3;
constexpr std::uint8_t kSaturated = 250;
constexpr std::uint8_t kInside = 127;
constexpr int kGainCellRows = 8;
constexpr std::uint8_t kMinGain = 15;
constexpr std::uint8_t kMaxGain = 255;

// Reads of the two frames: a pixel outside the image reads 0.
class Frames {
public:
    Frames(const FrameView& dark, const FrameView& bright) : d_(dark.bytes), s_(bright.bytes), w_(dark.width), h_(dark.height) {}
    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x); }
    int bright(int x, int y) const { return inside(x, y) ? s_[index(x, y)] : 0; }
    // lit = S - D, signed.
    int lit(int x, int y) const { return inside(x, y) ? int{s_[index(x, y)]} - int{d_[index(x, y)]} : 0; }
    int brightAt(std::size_t i) const { return s_[i]; }
    int litAt(std::size_t i) const { return int{s_[i]} - int{d_[i]}; }

private:
    const std::uint8_t* d_;
    const std::uint8_t* s_;
    int w_, h_;
};

// "value >= threshold" for the integer values of a frame (grey 0..255, lit -255..255) is
// "value >= ceil(threshold)"; a threshold that is no number passes nothing, as the comparison does.
int integerThreshold(double t)
{
    constexpr double kBeyond = 1000;   // beyond every value
    if (std::isnan(t) || t > kBeyond)
        return static_cast<int>(kBeyond);
    if (t < -kBeyond)
        return -static_cast<int>(kBeyond);
    return static_cast<int>(std::ceil(t));
}

// Window counts of the pixels that pass a test, from a summed-area table over a rectangle of
// the image. A window counts only its pixels inside both the image and the rectangle, which
// the caller makes large enough for every window it asks about.
class WindowCounts {
public:
    template <class Passes>
    WindowCounts(int x0, int x1, int y0, int y1, Passes passes)
        : x0_(x0), y0_(y0), x1_(std::max(x0, x1)), y1_(std::max(y0, y1)), stride_(static_cast<std::size_t>(x1_ - x0_) + 1),
          sums_(stride_ * (static_cast<std::size_t>(y1_ - y0_) + 1), 0)
    {
        for (int y = y0_; y < y1_; ++y) {
            std::uint32_t rowSum = 0;
            const std::size_t above = static_cast<std::size_t>(y - y0_) * stride_;
            const std::size_t here = above + stride_;
            for (int x = x0_; x < x1_; ++x) {
                rowSum += passes(x, y) ? 1u : 0u;
                const std::size_t col = static_cast<std::size_t>(x - x0_) + 1;
                sums_[here + col] = sums_[above + col] + rowSum;
            }
        }
    }

    int count(int x, int y) const
    {
        const int xa = std::max(x - 5, x0_), xb = std::min(x + 5, x1_);
        const int ya = std::max(y - 5, y0_), yb = std::min(y + 5, y1_);
        if (xa >= xb || ya >= yb)
            return 0;
        const auto at = [&](int xx, int yy) {
            return sums_[static_cast<std::size_t>(yy - y0_) * stride_ + static_cast<std::size_t>(xx - x0_)];
        };
        return static_cast<int>(at(xb, yb) - at(xa, yb) - at(xb, ya) + at(xa, ya));
    }

private:
    int x0_, y0_, x1_, y1_;
    std::size_t stride_;
    std::vector<std::uint32_t> sums_;
};

// Window counts of the pixels with lit >= a threshold along one row at a time, for rows taken
// in increasing order: per column the count over the window's ten rows, kept as the row moves
// on, and their running sum along the row. Only pixels inside the image count.
class RowWindowCounts {
public:
    RowWindowCounts(const std::uint8_t* dark, const std::uint8_t* bright, int width, int height, int threshold)
        : d_(dark), s_(bright), w_(width), h_(height), threshold_(threshold),
          columns_(static_cast<std::size_t>(width), 0), sums_(static_cast<std::size_t>(width) + 1, 0)
    {
    }

    void moveTo(int r)
    {
        if (moved_ && r == row_ + 1) {
            addRow(r + 4, true);
            addRow(r - 6, false);
        } else {
            std::fill(columns_.begin(), columns_.end(), 0);
            for (int y = r - 5; y <= r + 4; ++y)
                addRow(y, true);
        }
        moved_ = true;
        row_ = r;
        for (std::size_t x = 0; x < columns_.size(); ++x)
            sums_[x + 1] = sums_[x] + columns_[x];
    }

    int count(int x) const
    {
        const int xa = std::max(x - 5, 0), xb = std::min(x + 5, w_);
        return xa < xb ? sums_[static_cast<std::size_t>(xb)] - sums_[static_cast<std::size_t>(xa)] : 0;
    }

private:
    void addRow(int y, bool add)
    {
        if (y < 0 || y >= h_)
            return;
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(w_);
        const std::uint8_t* d = d_ + start;
        const std::uint8_t* s = s_ + start;
        const std::size_t n = columns_.size();
        std::int16_t* c = columns_.data();
        if (add)
            for (std::size_t x = 0; x < n; ++x)
                c[x] = static_cast<std::int16_t>(c[x] + (int{s[x]} - int{d[x]} >= threshold_));
        else
            for (std::size_t x = 0; x < n; ++x)
                c[x] = static_cast<std::int16_t>(c[x] - (int{s[x]} - int{d[x]} >= threshold_));
    }

    const std::uint8_t* d_;
    const std::uint8_t* s_;
    int w_, h_, threshold_;
    std::vector<std::int16_t> columns_;   // at most 10 each
    std::vector<int> sums_;
    bool moved_ = false;
    int row_ = 0;
};

// The value and row a corner scan last recorded on one side.
struct SideRecord {
    bool recorded = false;
    double value = 0;
    double row = 0;
    bool finished = false;
};

// The third pixel of 127 or more of the edge map in row r, from column `start` in steps of
// `step` while `inReach` holds; -1 when there is none.
template <class InReach>
int thirdEdgePixel(const std::vector<std::uint8_t>& edge, int width, int height, int r, int start, int step, InReach inReach)
{
    if (r < 0 || r >= height)
        return -1;
    int seen = 0;
    for (int x = start; inReach(x); x += step) {
        if (x < 0 || x >= width) {
            if ((step > 0 && x >= width) || (step < 0 && x < 0))
                break;
            continue;
        }
        if (edge[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] >= kInside
            && ++seen == kEdgePixelsForValue)
            return x;
    }
    return -1;
}

// x on the line through a and b at row r; a horizontal line gives a's x.
double lineX(const CameraPx& a, const CameraPx& b, double r)
{
    if (b.y == a.y)
        return a.x;
    return a.x + (b.x - a.x) * (r - a.y) / (b.y - a.y);
}

} // namespace

int truncatedOrZero(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

PatternOutline initialPatternOutline()
{
    PatternOutline o{};
    o[0] = {1000, 1000};
    o[1] = {0, 1000};
    o[2] = {0, 1000};
    o[3] = {1000, 0};
    o[6] = {1000, 0};
    return o;
}

OutlineResult findPatternOutline(const FrameView& dark, const FrameView& bright, const OutlineParameters& p)
{
    OutlineResult result;
    if (!dark.valid() || !bright.valid() || dark.width != bright.width || dark.height != bright.height)
        return result;
    const Frames f(dark, bright);
    const int W = f.width(), H = f.height();
    const int cx = W / 2, cy = H / 2;
    result.edgeMap.assign(dark.pixelCount(), 0);
    result.regionMap.assign(dark.pixelCount(), 0);
    auto& edge = result.edgeMap;
    auto& region = result.regionMap;
    auto& O = result.outline;

    // The two edge searches look at the columns cx - 100 .. cx + 99; their windows reach 5 further.
    const int bandX0 = std::max(cx - 105, 0), bandX1 = std::min(cx + 105, W);

    // Top edge: upwards from the middle row, until four rows in a row hold no lit pixel.
    const int limit = truncatedOrZero(H / 3.0 - truncatedOrZero(p.stT0));
    const double t1 = std::max(f.bright(cx, truncatedOrZero(p.st1T0)) / p.Trunm1T0, 20.0);
    {
        const int pass = integerThreshold(t1);
        // Rows cy down to limit + 1, and their windows.
        const WindowCounts counts(bandX0, bandX1, std::clamp(limit - 4, 0, H), std::clamp(cy + 5, 0, H),
                                  [&](int x, int y) { return f.bright(x, y) >= pass; });
        int j = 0;
        for (int y = cy; y > limit;) {
            ++j;
            for (int x = cx - 100; x < cx + 100; ++x)
                if (f.inside(x, y) && f.lit(x, y) >= t1 && counts.count(x, y) >= kWindowMinimum) {
                    j = 0;
                    break;
                }
            --y;
            if (y <= limit)
                break;
            if (j >= 4) {
                O[1] = {static_cast<double>(cx), static_cast<double>(y)};
                break;
            }
        }
    }

    // Bottom edge: downwards from 50 rows below the top edge, to the first row without a lit pixel.
    {
        const double ref = f.bright(cx, truncatedOrZero(p.st2T0)) * 0.5;
        const double t2 = ref > 20 ? ref / p.st3T0 : 20.0;
        const int pass = integerThreshold(t2);
        const int from = truncatedOrZero(O[1].y + 50);
        // Rows from `from` down to H - 11, and their windows.
        const WindowCounts counts(bandX0, bandX1, std::clamp(from - 5, 0, H), std::clamp(H - 6, 0, H),
                                  [&](int x, int y) { return f.bright(x, y) >= pass; });
        int j = 0;
        for (int y = from; y < H - 10;) {
            ++j;
            for (int x = cx - 100; x < cx + 100; ++x)
                if (f.inside(x, y) && f.lit(x, y) >= t2 && counts.count(x, y) > kWindowMinimum) {
                    j = 0;
                    break;
                }
            ++y;
            if (y >= H - 10)
                break;
            if (j > 0) {
                O[7] = {O[1].x, static_cast<double>(y)};
                break;
            }
        }
    }

    // Side edges: each row between the two edges, outwards from the middle column.
    const double m = f.bright(truncatedOrZero(O[7].x), truncatedOrZero((O[1].y + O[7].y) / 2));
    const double tLeft = p.nteT0 * m, tRight = p.sd1T0 * m;
    const int firstRow = truncatedOrZero(O[1].y);
    int minX = W, maxX = 0, minRow = H, maxRow = H;
    {
        const int lastRow = std::min(truncatedOrZero(std::ceil(O[7].y)), H) - 1;
        const int thresholdLeft = integerThreshold(tLeft), thresholdRight = integerThreshold(tRight);
        RowWindowCounts left(dark.bytes, bright.bytes, W, H, thresholdLeft);
        std::optional<RowWindowCounts> rightOwn;
        if (thresholdRight != thresholdLeft)
            rightOwn.emplace(dark.bytes, bright.bytes, W, H, thresholdRight);
        RowWindowCounts& right = rightOwn ? *rightOwn : left;
        const int startX = truncatedOrZero(O[1].x);
        // One row's scan from the middle column, leftwards (dir -1, down to column 2) or
        // rightwards (dir 1, up to column W - 2). A lit pixel with too few lit pixels around it
        // ends the scan; an unlit one only beyond 200 px from the middle. The extreme column is
        // kept with the first row that reached it.
        const auto scan = [&](auto direction, int r, const RowWindowCounts& counts, int threshold, int& extreme,
                              int& extremeRow) {
            constexpr int dir = decltype(direction)::value;
            const std::size_t rowStart = static_cast<std::size_t>(r) * static_cast<std::size_t>(W);
            const double end = O[1].x + dir * kScanReach;
            for (int x = dir < 0 ? std::min(startX, W - 1) : std::max(startX, 0); dir < 0 ? x >= 2 : x <= W - 2; x += dir) {
                const std::size_t i = rowStart + static_cast<std::size_t>(x);
                if (f.litAt(i) >= threshold) {
                    if (counts.count(x) <= kWindowMinimum) {
                        edge[i] = 0;
                        break;
                    }
                    edge[i] = f.brightAt(i) > 250 ? kSaturated : kInside;
                    if (dir < 0 ? x < extreme : x > extreme) {
                        extreme = x;
                        extremeRow = r;
                    }
                } else {
                    edge[i] = 0;
                    if (dir < 0 ? x < end : x > end)
                        break;
                }
            }
        };
        for (int r = std::max(firstRow, 0); r <= lastRow; ++r) {
            left.moveTo(r);
            if (rightOwn)
                rightOwn->moveTo(r);
            scan(std::integral_constant<int, -1>{}, r, left, thresholdLeft, minX, minRow);
            scan(std::integral_constant<int, 1>{}, r, right, thresholdRight, maxX, maxRow);
        }
    }

    // Corners: per row, the third edge pixel inwards from the extreme columns; a corner is where
    // the edge jumps inwards near the far edge, a middle point where the scan passes the middle.
    const double mid = (O[1].y + O[7].y) / 2;
    SideRecord l, rt;
    const auto leftValue = [&](int r) {
        return thirdEdgePixel(edge, W, H, r, minX, 1, [&](int x) { return x < minX + kScanReach; });
    };
    const auto rightValue = [&](int r) {
        return thirdEdgePixel(edge, W, H, r, maxX, -1, [&](int x) { return x >= maxX - kScanReach; });
    };
    const auto record = [](SideRecord& side, int x3, int r) {
        side.recorded = true;
        side.value = x3 - 2;
        side.row = r;
    };
    // A fix-up after the rows without a recorded row finds no corner: (0, 0).
    const auto fixUp = [](const SideRecord& side, double row) {
        return side.recorded ? CameraPx{side.value, row} : CameraPx{0, 0};
    };
    // One side's step at row r with its third edge pixel x3 (none: -1). Past the middle the
    // middle point takes the previous row's value less 3; near the far edge an inward jump of 5
    // or more (`inward` gives its sign) makes the previous row the corner and ends the side.
    const auto step = [&](SideRecord& side, int x3, int r, bool pastMiddle, CameraPx& middle, bool nearFarEdge,
                          int inward, CameraPx& corner) {
        if (x3 < 0)
            return;
        if (pastMiddle && middle.y == 0) {
            if (side.recorded)
                middle = {side.value - 3, side.row};
        } else if (nearFarEdge && side.recorded && inward * (x3 - side.value) >= 5) {
            corner = {side.value, side.row};
            side.finished = true;
        }
        record(side, x3, r);
    };
    if (p.mountingMode == 3) {
        O[0] = {static_cast<double>(minX), static_cast<double>(minRow)};
        O[2] = {static_cast<double>(maxX), static_cast<double>(maxRow)};
        for (int r = firstRow; r < O[7].y; ++r) {
            const bool nearBottom = r >= O[7].y - 20;
            if (!l.finished && r >= O[0].y + 5)
                step(l, leftValue(r), r, r >= mid, O[3], nearBottom, 1, O[6]);
            if (!rt.finished && r >= O[2].y + 5)
                step(rt, rightValue(r), r, r >= mid, O[5], nearBottom, -1, O[8]);
        }
        if (O[6].x == 1000)
            O[6] = fixUp(l, O[7].y);
        if (O[8].x == 0)
            O[8] = fixUp(rt, O[7].y);
    } else {
        O[6] = {static_cast<double>(minX), static_cast<double>(minRow)};
        O[8] = {static_cast<double>(maxX), static_cast<double>(maxRow)};
        for (int r = truncatedOrZero(O[7].y); r >= O[1].y; --r) {
            const bool nearTop = r <= O[1].y + 20;
            if (!l.finished && r <= O[6].y - 5)
                step(l, leftValue(r), r, r <= mid, O[3], nearTop, 1, O[0]);
            if (!rt.finished && r <= O[8].y - 5)
                step(rt, rightValue(r), r, r <= mid, O[5], nearTop, -1, O[2]);
        }
        if (O[0].x == 1000)
            O[0] = fixUp(l, O[1].y);
        if (O[2].x == 0)
            O[2] = fixUp(rt, O[1].y);
    }

    O[1].x = (O[0].x + O[2].x) / 2;
    O[7].x = (O[6].x + O[8].x) / 2;
    O[4] = {(O[1].x + O[7].x) / 2, (O[1].y + O[7].y) / 2};

    if (p.subtractOffsets) {
        constexpr std::array<int, 8> kOffsetOrder{0, 1, 2, 5, 8, 7, 6, 3};
        for (std::size_t k = 0; k < kOffsetOrder.size(); ++k) {
            CameraPx& point = O[static_cast<std::size_t>(kOffsetOrder[k])];
            point.x -= p.offsets[k].x;
            point.y -= p.offsets[k].y;
        }
    }

    // Region map: between the left edge O0-O3-O6 and the right edge O2-O5-O8, split at O4.y.
    const double inward = p.mountingMode == 1 ? 1 : -1;
    const int x4 = truncatedOrZero(O[4].x);
    for (int r = truncatedOrZero(O[1].y) + (p.mountingMode != 1 ? 8 : 0); r < O[7].y - 8; ++r) {
        if (r < 0 || r >= H)
            continue;
        const bool upper = r <= O[4].y;
        const int xl = truncatedOrZero((upper ? lineX(O[0], O[3], r) : lineX(O[3], O[6], r)) + inward);
        const int xr = truncatedOrZero((upper ? lineX(O[2], O[5], r) : lineX(O[5], O[8], r)) - inward);
        // The map is zero-filled: only the inside spans left and right of O4's column are written.
        const std::size_t rowStart = static_cast<std::size_t>(r) * static_cast<std::size_t>(W);
        const auto fill = [&](int from, int to) {
            for (int x = std::max(from, 0); x <= std::min(to, W - 1); ++x) {
                const std::size_t i = rowStart + static_cast<std::size_t>(x);
                region[i] = edge[i] > 249 ? kSaturated : kInside;
            }
        };
        fill(xl, std::min(x4, W - 1));
        fill(std::max(x4, 0), xr);
        // O4's column lies in both spans' scans: the right one decides.
        if (x4 >= 0 && x4 < W && x4 > xr)
            region[rowStart + static_cast<std::size_t>(x4)] = 0;
    }
    return result;
}

GainMeasurement measureGainTable(const FrameView& dark, const FrameView& bright, const PatternOutline& O,
                                 const std::vector<std::uint8_t>& regionMap, const GainParameters& p)
{
    GainMeasurement result;
    if (!dark.valid() || !bright.valid() || dark.width != bright.width || dark.height != bright.height)
        return result;
    const int w = truncatedOrZero(p.rtenvalueT1);
    if (w <= 0 || regionMap.size() != dark.pixelCount())
        return result;
    const Frames f(dark, bright);
    const int W = f.width(), H = f.height();
    auto& table = result.table;
    const std::size_t size = table.size();

    const double c = (O[0].x + O[2].x) / 2;
    const double top = std::max({O[0].y, O[1].y, O[2].y});
    // A zero divisor makes its distance term 0.
    const auto term = [](double distance, double divisor, double factor) {
        return divisor == 0 ? 0.0 : distance / divisor * factor;
    };

    std::size_t entry = 0;
    int lowest = 300;
    std::size_t u = 0;
    std::size_t v = 0;
    for (int by = 0; by < H; by += kGainCellRows) {
        const int yEnd = std::min(by + kGainCellRows, H);
        for (int bx = 0; bx < W; bx += w) {
            const int xEnd = bx + std::min(w, W - bx);
            long long sum = 0;
            int n = 0;
            for (int y = by; y < yEnd; ++y) {
                const double ty = term(std::abs(y - top), p.divisorT1.y, p.MultiplyByT1.y);
                for (int x = bx; x < xEnd; ++x) {
                    const std::size_t i = f.index(x, y);
                    if (regionMap[i] < kInside)
                        continue;
                    const double gainTerm = term(std::abs(x - c), p.divisorT1.x, p.MultiplyByT1.x) * ty / 300 * p.nsAdjvalueT1;
                    sum += std::clamp(truncatedOrZero(p.TvalueT1 + gainTerm - f.litAt(i)), int{kMinGain}, int{kMaxGain});
                    ++n;
                }
            }
            const int mean = n > 0 ? static_cast<int>(sum / n) : 0;
            if (entry < size)
                table[entry] = static_cast<std::uint8_t>(mean);
            // Only cells with pattern pixels take part in the row search: an empty cell's 0
            // would make the first row the lowest at once.
            if (n > 0) {
                if (mean < lowest) {
                    lowest = mean;
                    if (u == 0)
                        u = entry / kGainTableColumns;
                }
                v = entry / kGainTableColumns;
                result.measured = true;
            }
            ++entry;
        }
        if (p.bandsOnNewRows)
            entry += 48;
    }

    // Edge repair: the first row takes the next row's values; the rows around the last one are
    // averaged with the row above, in increasing order, so that they fade out. Without any
    // measured cell there is no row to repair.
    if (!result.measured)
        return result;
    const std::size_t cols = kGainTableColumns;
    if ((u + 2) * cols <= size)
        std::copy_n(table.begin() + static_cast<std::ptrdiff_t>((u + 1) * cols), cols,
                    table.begin() + static_cast<std::ptrdiff_t>(u * cols));
    const std::size_t from = std::max(v >= 1 ? (v - 1) * cols : 0, cols);
    const std::size_t to = std::min((v + 2) * cols, size);
    for (std::size_t i = from; i < to; ++i)
        table[i] = static_cast<std::uint8_t>((table[i - cols] + table[i]) / 2);
    return result;
}

} // namespace tessivane::calib
