/*
 * Turns camera frames into the nine dot centres of a 3 x 3 grid and then into calibration record
 * slots. Frames are first folded and measured; dotMask keeps the pixels that brighten enough
 * against the dark frame, assignSlots groups them into slots, and centres() reduces each slot to a
 * point that recordFromCentres scales and reorders, on older models after a correction. The newer
 * and older parameter builders feed the same mask and slot searches. Frames or masks of the wrong
 * size give a false, zero or empty result, not an error.
 */
#include "setup/calibration/DotPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tessivane::calib {

namespace {

// Larger than the coordinates of ordinary frames, so the first real hit replaces it in a "smaller
// than" test and a distance to it fails the tolerance tests.
constexpr double kNotFound = 10000;
constexpr int kBorder = 5;           // dot pixels stay this far inside the frame
constexpr int kSaturationRowLimit = 470;

std::size_t at(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

bool keepsRunning(const Running& running) { return !running || running(); }

// Sums of a 0/1 map over rectangles: entry (x, y) is the sum over columns < x and rows < y.
class Integral {
public:
    template <class Pass>
    Integral(int width, int height, Pass&& pass) : w_(width + 1), sums_(static_cast<std::size_t>(w_) * static_cast<std::size_t>(height + 1), 0)
    {
        // Each entry is the entry above it plus the passing pixels of this row so far, so one pass
        // fills the table. Row 0 and column 0 stay 0, which spares the look-ups a border case.
        for (int y = 0; y < height; ++y) {
            int row = 0;
            for (int x = 0; x < width; ++x) {
                row += pass(x, y) ? 1 : 0;
                sums_[idx(x + 1, y + 1)] = sums_[idx(x + 1, y)] + row;
            }
        }
    }
    // The window at (x, y), which must lie inside the frame.
    int window(int x, int y) const
    {
        // Four look-ups count a 10 x 10 window, at most 100 pixels. x must be 5 to width - 5 and y
        // 5 to height - 5, or the index leaves the table.
        return sums_[idx(x + 5, y + 5)] - sums_[idx(x - 5, y + 5)] - sums_[idx(x + 5, y - 5)] + sums_[idx(x - 5, y - 5)];
    }

private:
    std::size_t idx(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x); }
    int w_;
    std::vector<int> sums_;
};

// The slope of an outline side per row, 0 when the band has no height or the value is no number.
double slope(double dx, double dy)
{
    // Written as a negated comparison so that a NaN height also gives 0; the outline side is then
    // treated as vertical.
    if (!(dy > 0))
        return 0;
    const double s = dx / dy;
    return std::isfinite(s) ? s : 0;
}

} // namespace

bool foldFrame(GreyBytes& buffer, const FrameView& frame, bool first)
{
    if (!frame.valid())
        return false;
    const std::size_t n = frame.pixelCount();
    // Only the first frame may set the buffer's size; a later one of another size leaves the
    // buffer as it was.
    if (first || buffer.size() != n) {
        if (!first)
            return false;
        buffer.assign(frame.bytes, frame.bytes + n);
        return true;
    }
    // The newest frame always weighs half, so this is not an even mean: 100, 200, 50 gives 150,
    // then 100. The sum is made in int and cannot overflow a byte.
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<std::uint8_t>((buffer[i] + frame.bytes[i]) / 2);
    return true;
}

int saturatedCount(const FrameView& frame, int mountingMode, int above, bool equal255)
{
    if (!frame.valid())
        return 0;
    const int w = frame.width, h = frame.height;
    const int half = h / 2;
    // For a 640 x 480 frame, mounting 3 looks at rows 240 to 459 and the others at rows 20 to 239,
    // in columns 160 to 479. The row limit of 470 cuts in for mounting 3 once the frame is higher
    // than 490.
    const int firstRow = mountingMode == 3 ? half : 20;
    const int endRow = std::min(mountingMode == 3 ? h - 20 : half, kSaturationRowLimit);
    const int x0 = static_cast<int>(w * 0.25), x1 = static_cast<int>(w * 0.25 * 3);
    int count = 0;
    for (int y = std::max(firstRow, 0); y < endRow; ++y)
        for (int x = x0; x < x1; ++x) {
            const int v = frame.bytes[at(x, y, w)];
            count += equal255 ? (v == 255) : (v > above);
        }
    return count;
}

HalfSums mountingBandSums(const FrameView& dark, const FrameView& bright)
{
    HalfSums s;
    if (!dark.valid() || !bright.valid() || dark.width != bright.width || dark.height != bright.height)
        return s;
    const int w = bright.width, h = bright.height, half = h / 2;
    const int x0 = static_cast<int>(w * 0.25), x1 = static_cast<int>(w * 0.25 * 3);
    // Differences are signed, so pixels darker in the bright frame lower the total.
    auto sum = [&](int from, int to) {
        long long total = 0;
        for (int y = std::max(from, 0); y < to; ++y)
            for (int x = x0; x < x1; ++x)
                total += static_cast<int>(bright.bytes[at(x, y, w)]) - static_cast<int>(dark.bytes[at(x, y, w)]);
        return total;
    };
    s.top = sum(20, half);
    s.bottom = sum(half, h - 20);
    return s;
}

DotMaskParameters newerDotMask(double nte1, double vuen1, int mountingMode)
{
    DotMaskParameters p;
    p.nte1 = nte1;
    p.vuen1 = vuen1;
    // The window holds 100 pixels, so vuen1 = 1 asks for more than half of them.
    p.minCount = 50 * vuen1;
    p.mountingMode = mountingMode;
    return p;
}

DotMaskParameters olderDotMask(int productId, bool shortFocal, int mountingMode)
{
    DotMaskParameters p;
    // A threshold above 0 is also what makes dotMask take the fixed-step path.
    p.fixedThreshold = productId > 1279 ? 40 : 60;
    p.minCount = shortFocal ? 30 : 33.3;
    p.mountingMode = mountingMode;
    return p;
}

GreyBytes dotMask(const FrameView& dot, const FrameView& dark, const std::vector<std::uint8_t>& regionMap,
                  const PatternOutline& o, const DotMaskParameters& p, const Running& running)
{
    GreyBytes mask;
    if (!dot.valid() || !dark.valid() || dot.width != dark.width || dot.height != dark.height)
        return mask;
    const int w = dot.width, h = dot.height;
    // From here on the caller gets a full-size mask. A region map of another size leaves it all 0,
    // while unusable frames gave an empty one above.
    mask.assign(dot.pixelCount(), 0);
    if (regionMap.size() != dot.pixelCount())
        return mask;

    auto diff = [&](int x, int y) {
        const std::size_t i = at(x, y, w);
        return static_cast<int>(dot.bytes[i]) - static_cast<int>(dark.bytes[i]);
    };
    // The step a pixel must rise at (x, y): fixed on older models, falling with the distance
    // from the frame's centre on newer ones.
    const int cx = w / 2, cy = h / 2;
    // The distance is |dx| + |dy|, not the straight line. Up to 120 the step is 100 / 1.5, about
    // 66.7; with nte1 = 80, a distance of 160 gives q = 2 and a step of 50. An nte1 of 0 or less
    // keeps the step flat and avoids the division.
    auto step = [&](int x, int y) -> double {
        if (p.fixedThreshold > 0)
            return p.fixedThreshold;
        const double d = std::abs(x - cx) + std::abs(y - cy);
        const double q = (d / 80 <= 1.5 || !(p.nte1 > 0)) ? 1.5 : d / p.nte1;
        return 100 / q;
    };
    // The smallest step anywhere: a window with no more passing pixels at that step than
    // needed cannot pass at its own, which skips most of the frame at one look-up. The step is
    // flat around the centre and falls with the distance beyond it, so the smallest is either
    // the centre's or the farthest corner's (with a large divisor the centre's is the lower).
    double lowest = step(cx, cy);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
        lowest = std::min(lowest, step(x, y));
    const Integral atLowest(w, h, [&](int x, int y) { return diff(x, y) >= lowest; });

    const int y0 = truncatedOrZero(o[1].y), y1 = truncatedOrZero(o[7].y);
    const double dy = o[7].y - o[1].y;
    const double sL = p.mountingMode == 1 ? slope(o[0].x - o[6].x, dy) : slope(o[6].x - o[0].x, dy);
    const double sR = p.mountingMode == 1 ? slope(o[8].x - o[2].x, dy) : slope(o[2].x - o[8].x, dy);
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
        if (!keepsRunning(running))
            break;
        // Together with the column limits below, this keeps y within 6 to h - 6 and x within 6 to
        // w - 6, so the windows read here stay inside the frame.
        if (y <= kBorder || y >= h - kBorder)
            continue;
        const int from = std::max(truncatedOrZero(o[0].x - sL * (y - y0)), kBorder + 1);
        const int to = std::min(truncatedOrZero((y - y0) * sR + o[2].x), w - kBorder);
        for (int x = from; x < to; ++x) {
            if (regionMap[at(x, y, w)] < 127 || atLowest.window(x, y) <= p.minCount)
                continue;
            int count = 0;
            // With a fixed threshold the lowest step is the pixel's own step, so the table already
            // holds the exact count. Otherwise the step is that of the window's centre, applied to
            // all 100 pixels, and they must be counted again.
            if (p.fixedThreshold > 0) {
                count = atLowest.window(x, y);
            } else {
                const double t = step(x, y);
                for (int r = y - 5; r < y + 5; ++r)
                    for (int c = x - 5; c < x + 5; ++c)
                        count += diff(c, r) >= t;
            }
            if (count > p.minCount)
                mask[at(x, y, w)] = kDotPixel;
        }
    }
    return mask;
}

SlotRules newerSlotRules(int width, double pTurn1, double ton1, double ton2)
{
    SlotRules r;
    r.tolerance = truncatedOrZero(pTurn1);
    // A sixth of the width is the unit: at width 640 and ton1 = 2 the limit is about 213.3.
    r.leftLimit = width / 6.0 * ton1;
    r.rightLimit = width / 6.0 * ton2;
    return r;
}

SlotRules olderSlotRules(int width)
{
    SlotRules r;
    r.reach = 50;
    r.tolerance = 150;
    r.gap = 50;
    r.below = 62.5;
    // The limits are not symmetric about the middle: width 640 gives 200 and 470. The division is
    // done in whole pixels.
    r.leftLimit = width / 2 - 120;
    r.rightLimit = width / 2 + 150;
    r.widen = 50;
    r.span = 75;
    return r;
}

// The start values are inverted on purpose: left and top too large, right and bottom 0. The first
// widening hit then replaces them without a special case, and a slot without one still has left >
// right.
DotSlots::DotSlots()
{
    first.fill({kNotFound, kNotFound});
    top.fill({kNotFound, kNotFound});
    left.fill({kNotFound, kNotFound});
    right.fill({0, 0});
    bottom.fill({0, 0});
    found.fill(false);
}

std::array<CameraPx, 9> DotSlots::centres() const
{
    std::array<CameraPx, 9> c{};
    // Left 100 and right 112 give x = 106. The middle of the extent is used, not the mean of the
    // pixels, so the dot's filling does not shift it.
    for (std::size_t k = 0; k < 9; ++k)
        c[k] = {(left[k].x + right[k].x) / 2, (top[k].y + bottom[k].y) / 2};
    return c;
}

bool DotSlots::complete(int k) const
{
    const auto i = static_cast<std::size_t>(k);
    // A first hit alone is not enough: without widening, left is still 10000 and right 0, so the
    // comparison fails.
    return found[i] && left[i].x <= right[i].x && top[i].y <= bottom[i].y;
}

int DotSlots::completeCount() const
{
    int n = 0;
    for (int k = 0; k < 9; ++k)
        n += complete(k);
    return n;
}

// Each dot pixel of the band opens a neighbourhood, and each dot pixel in it runs through a chain
// of rules. The first rule that fits either starts a new slot or widens the slot started last. The
// result therefore depends on the visiting order: band rows, then x, then neighbour column, then
// neighbour row. The caching below only skips visits that could change nothing and must not alter
// that order.
DotSlots assignSlots(const std::vector<std::uint8_t>& mask, int width, int height, int y0, int y1, const SlotRules& rules,
                     const Running& running)
{
    DotSlots s;
    if (width <= 0 || height <= 0 || mask.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return s;
    auto& P = s.first;
    auto& F = s.found;
    std::size_t cur = 0;
    // Counts the changes of the search's state. A pixel looked at again in the same state, for
    // an outer pixel of the same column class (the rules' only other input), would change
    // nothing, as it changed nothing the last time: it is passed over, and so is a column whose
    // rows in reach were all looked at in that state and class.
    std::uint64_t version = 0;
    // Starting a slot does not widen it. Because the version changes, the same pixel can be looked
    // at again later and then count towards the slot's extent.
    auto take = [&](std::size_t k, int c, int r) {
        P[k] = {static_cast<double>(c), static_cast<double>(r)};
        F[k] = true;
        cur = k;
        ++version;
    };
    auto near = [&](std::size_t k, int c) { return std::abs(c - P[k].x) < rules.tolerance; };
    // A dot below slot `above` (by its bottom) goes to slot `k`.
    auto belowOf = [&](std::size_t above, std::size_t k, int c, int r) {
        // A bottom of 0 means the slot above has not been widened yet, so nothing can hang below
        // it. With a bottom at 100 and below = 31.25, row 132 is the first that fits.
        return !F[k] && s.bottom[above].y != 0 && r > s.bottom[above].y + rules.below && near(above, c);
    };
    // The dot pixels of each column in row order, over the rows the neighbourhoods reach: the
    // walk below visits the same pixels in the same order as one over every pixel of each
    // neighbourhood column, without reading the empty ones.
    const int rowFrom = std::max(std::max(y0, 0) - rules.reach, 0);
    // The end is exclusive: band rows 100 to 299 with a reach of 25 give rows 75 to 324.
    const int rowTo = std::min(std::min(y1, height) + rules.reach, height);
    std::vector<int> columnStart(static_cast<std::size_t>(width) + 1, 0);
    for (int r = rowFrom; r < rowTo; ++r)
        for (int c = 0; c < width; ++c)
            columnStart[static_cast<std::size_t>(c) + 1] += mask[at(c, r, width)] == kDotPixel;
    // Running totals turn counts into start positions: columns with 2, 0 and 3 dot pixels give 0,
    // 2, 2, 5. Column c owns the entries from columnStart[c] up to, but not including,
    // columnStart[c + 1].
    for (std::size_t c = 0; c < static_cast<std::size_t>(width); ++c)
        columnStart[c + 1] += columnStart[c];
    std::vector<int> dotRows(static_cast<std::size_t>(columnStart.back()));
    {
        // A copy serves as the write position of each column, since columnStart is still needed.
        // Rows are the outer loop so that each column's list comes out ascending, which the binary
        // search below relies on.
        std::vector<int> filled(columnStart.begin(), columnStart.end() - 1);
        for (int r = rowFrom; r < rowTo; ++r)
            for (int c = 0; c < width; ++c)
                if (mask[at(c, r, width)] == kDotPixel)
                    dotRows[static_cast<std::size_t>(filled[static_cast<std::size_t>(c)]++)] = r;
    }
    // All bits set cannot be a real key: x cannot be both below leftLimit and above it, so the
    // three class bits are not all 1 together.
    std::vector<std::uint64_t> lookedAt(dotRows.size(), ~std::uint64_t{0});
    // Per column, rows from..to - 1 were all looked at in the state and class of `key`.
    struct Passed {
        std::uint64_t key = ~std::uint64_t{0};
        int from = 0, to = 0;
    };
    std::vector<Passed> passed(static_cast<std::size_t>(width));
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        if (!keepsRunning(running))
            break;
        for (int x = 0; x < width; ++x) {
            if (mask[at(x, y, width)] != kDotPixel)
                continue;
            const int cEnd = std::min(x + rules.reach, width), rStart = std::max(y - rules.reach, 0),
                      rEnd = std::min(y + rules.reach, height);
            // The rules for slots 0, 1 and 2 test the outer pixel's x, not the neighbour's column,
            // so the class has to be part of the key. A new rule that reads x in another way needs
            // its own bit here.
            const std::uint64_t columnClass = (x < rules.leftLimit ? 1u : 0u) | (x > rules.rightLimit ? 2u : 0u)
                                              | (rules.leftLimit < x && x < rules.rightLimit ? 4u : 0u);
            for (int c = std::max(x - rules.reach, 0); c < cEnd; ++c) {
                Passed& column = passed[static_cast<std::size_t>(c)];
                // The class fills the low three bits: version 5 with class 1 gives 41.
                const std::uint64_t before = version << 3 | columnClass;
                if (column.key == before && column.from <= rStart && rEnd <= column.to)
                    continue;
                const auto first = dotRows.begin() + columnStart[static_cast<std::size_t>(c)];
                const auto last = dotRows.begin() + columnStart[static_cast<std::size_t>(c) + 1];
                // Jumps to the first dot row within reach; the list is ascending, so the loop can
                // stop at the first row past it.
                for (auto it = std::lower_bound(first, last, rStart); it != last && *it < rEnd; ++it) {
                    const int r = *it;
                    std::uint64_t& seen = lookedAt[static_cast<std::size_t>(it - dotRows.begin())];
                    // Worked out anew for each pixel, because the one before may have started or
                    // widened a slot.
                    const std::uint64_t now = version << 3 | columnClass;
                    if (seen == now)
                        continue;
                    seen = now;
                    // The order decides when several rules fit. Slots 3 and 6 need only the first
                    // hit of the slot above: with P[0].y = 100 and gap = 25, row 125 can start
                    // slot 3 if its column is near. Slots 4, 5, 7 and 8 wait for a widened bottom
                    // above them. Widening comes last, so a pixel that can start a slot does not
                    // widen another.
                    if (F[0] && F[3] && !F[6] && near(3, c) && r >= P[3].y + rules.gap)
                        take(6, c, r);
                    else if (F[0] && !F[3] && near(0, c) && r >= P[0].y + rules.gap)
                        take(3, c, r);
                    else if (!F[0] && x < rules.leftLimit)
                        take(0, c, r);
                    else if (belowOf(4, 7, c, r))
                        take(7, c, r);
                    else if (belowOf(5, 8, c, r))
                        take(8, c, r);
                    else if (belowOf(1, 4, c, r))
                        take(4, c, r);
                    else if (belowOf(2, 5, c, r))
                        take(5, c, r);
                    else if (!F[1] && rules.leftLimit < x && x < rules.rightLimit)
                        take(1, c, r);
                    else if (!F[2] && x > rules.rightLimit)
                        take(2, c, r);
                    else if (std::abs(c - P[cur].x) <= rules.widen && std::abs(r - P[cur].y) <= rules.widen) {
                        const CameraPx hit{static_cast<double>(c), static_cast<double>(r)};
                        // Extents are input to later rules, so each change must raise the version
                        // or pixels skipped as already seen would miss it.
                        const auto widen = [&](CameraPx& p) {
                            p = hit;
                            ++version;
                        };
                        // Only the slot started last can widen, so its extent is final once
                        // another one starts. The span caps its size: with top 190 and span 37.5,
                        // the bottom can be set from rows up to 227.
                        if (r < s.top[cur].y)
                            widen(s.top[cur]);
                        if (c < s.left[cur].x)
                            widen(s.left[cur]);
                        if (c <= s.left[cur].x + rules.span && c > s.right[cur].x)
                            widen(s.right[cur]);
                        if (r <= s.top[cur].y + rules.span && r > s.bottom[cur].y)
                            widen(s.bottom[cur]);
                    }
                }
                // If the state changed within this column, its earlier rows were judged under an
                // older state, so the column must not be recorded as passed.
                const std::uint64_t after = version << 3 | columnClass;
                if (after != before)
                    continue;
                // Ranges that overlap or touch are joined: rows 75 to 124 and 76 to 125 become 75
                // to 125. Across a gap only the newer range is kept, as the rows between were not
                // looked at.
                if (column.key == before && column.from <= rEnd && rStart <= column.to) {
                    column.from = std::min(column.from, rStart);
                    column.to = std::max(column.to, rEnd);
                } else {
                    column = {before, rStart, rEnd};
                }
            }
        }
    }
    return s;
}

void markDotCentres(GreyBytes& mask, int width, int height, const std::array<CameraPx, 9>& centres)
{
    if (width <= 0 || height <= 0 || mask.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    const auto placeless = [](double v) { return v == 0 || v == kNotFound / 2; };   // 5000: never widened
    for (const CameraPx& c : centres) {
        if (placeless(c.x) || placeless(c.y))
            continue;
        const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
        // The square is clipped at the image edge, so a centre in a corner marks fewer pixels.
        for (int y = std::max(cy - 2, 0); y <= std::min(cy + 2, height - 1); ++y)
            for (int x = std::max(cx - 2, 0); x <= std::min(cx + 2, width - 1); ++x) {
                std::uint8_t& v = mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                // Background pixels stay 0, and a pixel already marked by a nearby centre is below
                // 200 and stays as it is.
                if (v >= 200)
                    v = kCentreMark;
            }
    }
}

bool outlineIsWideEnough(const PatternOutline& o)
{
    // The comparisons are strict: a span of exactly 50 fails, and so does a NaN coordinate.
    return o[2].x > o[0].x + 50 && o[8].x > o[6].x + 50 && o[5].x > o[3].x + 50 && o[6].y > o[0].y + 50
        && o[7].y > o[1].y + 50 && o[8].y > o[2].y + 50;
}

std::array<CalibrationRecordSlot, 9> recordFromCentres(const std::array<CameraPx, 9>& points,
                                                        const std::array<PercentPoint, kMaxTargets>& targets,
                                                        CameraPx* last)
{
    std::array<CalibrationRecordSlot, 9> record{};
    for (std::size_t i = 0; i < 9; ++i) {
        // Two tables reorder the points: target 1 reads grid slot 3 and is stored in record slot
        // 4. Both tables must stay permutations with matching entries, or a point is paired with
        // the wrong target.
        const CameraPx p = points[static_cast<std::size_t>(kGridSlotOfTarget[i])];
        // A camera x of 106.5 becomes 1704. After the loop, last holds the scaled point of target
        // 8, which is grid slot 8.
        const double x = truncatedOrZero(p.x * 16), y = truncatedOrZero(p.y * 16);
        record[static_cast<std::size_t>(kRecordSlotOfTarget[i])] = recordEntry(x, y, targets[i]);
        if (last)
            *last = {x, y};
    }
    return record;
}

double olderCorrectionFactor(const DotSlots& dotSlots, int mountingMode)
{
    const int narrower = mountingMode == 3 ? std::min(dotSlots.width(6), dotSlots.width(8)) : std::min(dotSlots.width(0), dotSlots.width(2));
    // Also keeps the division below from a zero width, which a slot without an extent could cause.
    if (narrower <= 0)
        return 1;
    // A centre dot 24 wide over a corner dot 16 wide gives q = 1.5 and a factor of about 1.103;
    // the factor falls below 1 once q exceeds 1.705882.
    const double q = static_cast<double>(dotSlots.width(4)) / narrower;
    return 1 + (1.705882 - q) / 2;
}

std::array<CameraPx, 9> olderCorrectedPoints(const std::array<CameraPx, 9>& centres, int mountingMode, double f,
                                             bool withX)
{
    static constexpr std::array<CameraPx, 9> kMode3{{{0, 0}, {0, 0}, {-0.1, 0.3}, {-0.6, 0.5}, {0, 0.2},
                                                     {0.5, 0.15}, {-0.75, 1.7}, {-0.12, 1.5}, {0.5, 1.7}}};
    static constexpr std::array<CameraPx, 9> kOther{{{-0.5, 0.25}, {-0.25, 0.25}, {1.0, 0.14}, {-0.2, -0.2}, {0, 0},
                                                     {0.5, 0.08}, {0, 0}, {0, 0}, {0, 0}}};
    const auto& table = mountingMode == 3 ? kMode3 : kOther;
    std::array<CameraPx, 9> a{};
    // The y part is applied in either case. For mounting 3 and f = 1.1, slot 6 moves down by 1.87
    // pixels and, when withX is set, left by 0.825.
    for (std::size_t k = 0; k < 9; ++k)
        a[k] = {centres[k].x + (withX ? table[k].x * f : 0.0), centres[k].y + table[k].y * f};
    return a;
}

} // namespace tessivane::calib
