/*
 * Turns a picture into the bytes of a GIF in two stages. quantize() reduces it to a palette and
 * one index per pixel: it collects the distinct colours and, on meeting a 257th, gives up the
 * exact palette and lets MedianCut build one from a histogram, together with a table from
 * histogram cell to palette index. encode() then pads the palette to a colour table and hands the
 * rows to giflib, whose output writeToBytes() gathers in a QByteArray. Failures come back as text
 * in the EncodedImage.
 */
#include "platform/desktop/GifEncoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace platform::gif {

namespace {

constexpr int maxColours = 256;
constexpr int maxSide = 65535; // the file format's 16-bit sizes

// Median cut over a histogram of 5 bits per channel: boxes of occupied histogram cells are
// split at the median of their pixel counts along their longest side until there are 256
// boxes or none can be split; each box's colour is the mean of the pixels in it.
class MedianCut {
public:
    explicit MedianCut(const QImage& rgb)
    {
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb c = line[x];
                Cell& cell = cells_[key(c)];
                ++cell.count;
                cell.r += static_cast<std::uint64_t>(qRed(c));
                cell.g += static_cast<std::uint64_t>(qGreen(c));
                cell.b += static_cast<std::uint64_t>(qBlue(c));
            }
        }
    }

    // Packs the top five bits of each channel, red highest. The colour (255, 128, 8) becomes 31,
    // 16 and 1, so its cell is 31 * 1024 + 16 * 32 + 1 = 32257; component() takes the three
    // numbers out again.
    static int key(QRgb c) { return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3); }

    // The palette, and the palette index of every histogram cell.
    std::vector<QRgb> run(std::vector<std::uint8_t>& cellIndex)
    {
        std::vector<Box> boxes(1);
        for (int k = 0; k < cellCount; ++k)
            if (cells_[static_cast<std::size_t>(k)].count > 0) {
                boxes[0].cells.push_back(k);
                boxes[0].count += cells_[static_cast<std::size_t>(k)].count;
            }
        while (static_cast<int>(boxes.size()) < maxColours) {
            // The pick is the box with the most pixels among those of two or more cells, whatever
            // its extent. Boxes of a single cell rank below these, so when the pick itself has
            // fewer than two cells, no box can be split and the loop ends early.
            auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
                const bool aSplits = a.cells.size() > 1, bSplits = b.cells.size() > 1;
                if (aSplits != bSplits)
                    return !aSplits;
                return a.count < b.count;
            });
            if (widest->cells.size() < 2)
                break;
            // The split is finished before push_back(), which may reallocate the vector and
            // invalidate the iterator.
            Box other = split(*widest);
            boxes.push_back(std::move(other));
        }
        // Cells without pixels keep index 0. They are not looked up as long as the table is used
        // for the picture the histogram was built from.
        cellIndex.assign(cellCount, 0);
        std::vector<QRgb> palette;
        palette.reserve(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            std::uint64_t r = 0, g = 0, b = 0, n = 0;
            for (const int k : boxes[i].cells) {
                const Cell& cell = cells_[static_cast<std::size_t>(k)];
                r += cell.r;
                g += cell.g;
                b += cell.b;
                n += cell.count;
                cellIndex[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i);
            }
            // Keeps the division defined for a box without pixels. Adding n / 2 rounds to the
            // nearest value: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
            n = std::max<std::uint64_t>(n, 1);
            palette.push_back(qRgb(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n),
                                   static_cast<int>((b + n / 2) / n)));
        }
        return palette;
    }

private:
    static constexpr int cellCount = 1 << 15;

    // The sums take the full 8-bit channel values, so a box's mean is finer than the 5-bit grid.
    // They need 64 bits: 65535 * 65535 pixels of value 255 add up to about 1.1e12.
    struct Cell {
        std::uint64_t count = 0;
        std::uint64_t r = 0, g = 0, b = 0;
    };
    struct Box {
        std::vector<int> cells;
        std::uint64_t count = 0;
    };

    static int component(int k, int axis) { return (k >> (10 - 5 * axis)) & 31; }

    // Splits the box in place; answers the upper half.
    Box split(Box& box)
    {
        std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
        for (const int k : box.cells)
            for (int axis = 0; axis < 3; ++axis) {
                lo[static_cast<std::size_t>(axis)] = std::min(lo[static_cast<std::size_t>(axis)], component(k, axis));
                hi[static_cast<std::size_t>(axis)] = std::max(hi[static_cast<std::size_t>(axis)], component(k, axis));
            }
        // On equal extents the earlier axis wins: red, then green, then blue.
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[static_cast<std::size_t>(a)] - lo[static_cast<std::size_t>(a)] >
                hi[static_cast<std::size_t>(axis)] - lo[static_cast<std::size_t>(axis)])
                axis = a;
        std::sort(box.cells.begin(), box.cells.end(),
                  [axis](int a, int b) { return component(a, axis) < component(b, axis); });
        // The first cell at which half of the pixels lie below; both halves keep a cell.
        std::uint64_t below = 0;
        std::size_t cut = 1;
        // Needs a box of at least two cells. Stopping before the last cell leaves one for the
        // upper half, and the cell that reaches the middle stays in the lower. Counts of 10, 50
        // and 40 give below = 10, then 60; 120 >= 100 ends the loop with cut = 2, so the halves
        // hold 60 and 40 pixels.
        for (std::size_t i = 0; i + 1 < box.cells.size(); ++i) {
            below += cells_[static_cast<std::size_t>(box.cells[i])].count;
            cut = i + 1;
            if (below * 2 >= box.count)
                break;
        }
        Box upper;
        // The upper cells are copied out before resize() drops them, and the upper count is taken
        // before box.count is overwritten.
        upper.cells.assign(box.cells.begin() + static_cast<std::ptrdiff_t>(cut), box.cells.end());
        box.cells.resize(cut);
        upper.count = box.count - below;
        box.count = below;
        return upper;
    }

    std::vector<Cell> cells_ = std::vector<Cell>(cellCount);
};

// giflib's output callback. UserData is the QByteArray given to EGifOpen(), and giflib takes a
// return value other than the length as a failed write.
int writeToBytes(GifFileType* file, const GifByteType* data, int length)
{
    auto* out = static_cast<QByteArray*>(file->UserData);
    out->append(reinterpret_cast<const char*>(data), length);
    return length;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::string gifError(const char* step, int code)
{
    // giflib answers null for a code it does not know; the message then names the step alone.
    const char* text = GifErrorString(code);
    return std::string("GIF encoder: ") + step + " failed" + (text ? std::string(" (") + text + ")" : std::string());
}

} // namespace

IndexedImage quantize(const QImage& image)
{
    IndexedImage out;
    if (image.isNull())
        return out;
    // RGB32 stores each pixel as one 32-bit QRgb, which the casts of the scan lines below rely on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    out.width = rgb.width();
    out.height = rgb.height();
    out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));

    // Exact palette when the picture has few colours (screens usually do not, drawings may).
    std::unordered_map<QRgb, std::uint8_t> exact;
    bool fits = true;
    for (int y = 0; y < rgb.height() && fits; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = line[x] | 0xff000000u;
            if (exact.find(c) != exact.end())
                continue;
            // Tested before inserting, so the highest index given out is 255 and fits the byte.
            if (exact.size() == maxColours) {
                fits = false;
                break;
            }
            exact.emplace(c, static_cast<std::uint8_t>(exact.size()));
        }
    }
    if (fits) {
        out.palette.resize(exact.size());
        for (const auto& [colour, index] : exact)
            out.palette[index] = colour;
        std::size_t i = 0;
        // Neighbouring pixels are often equal, so a run of one colour costs a single hash lookup.
        QRgb last = 0;
        std::uint8_t lastIndex = 0;
        bool haveLast = false;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x, ++i) {
                const QRgb c = line[x] | 0xff000000u;
                if (!haveLast || c != last) {
                    last = c;
                    lastIndex = exact.at(c);
                    haveLast = true;
                }
                out.indices[i] = lastIndex;
            }
        }
        return out;
    }

    MedianCut cut(rgb);
    std::vector<std::uint8_t> cellIndex;
    out.palette = cut.run(cellIndex);
    std::size_t i = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x, ++i)
            out.indices[i] = cellIndex[static_cast<std::size_t>(MedianCut::key(line[x]))];
    }
    return out;
}

EncodedImage encode(const QImage& image)
{
    if (image.isNull())
        return {{}, "GIF encoder: the picture is empty"};
    if (image.width() > maxSide || image.height() > maxSide)
        return {{}, "GIF encoder: the picture is larger than 65535 pixels on a side"};
    const IndexedImage indexed = quantize(image);

    // The colour table's size must be a power of two (at least 2).
    int tableSize = 2;
    // 5 colours give a table of 8, a single colour one of 2, and 256 stay 256. The spare entries
    // are black and no pixel refers to them.
    while (tableSize < static_cast<int>(indexed.palette.size()))
        tableSize *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < indexed.palette.size(); ++i)
        colours[i] = GifColorType{static_cast<GifByteType>(qRed(indexed.palette[i])),
                                  static_cast<GifByteType>(qGreen(indexed.palette[i])),
                                  static_cast<GifByteType>(qBlue(indexed.palette[i]))};
    const std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(tableSize, colours.data()));
    if (!map)
        return {{}, "GIF encoder: out of memory for the colour table"};

    // giflib keeps this array's address until the file is closed, so the array is moved out only
    // after that.
    QByteArray bytes;
    int error = 0;
    GifFileType* file = EGifOpen(&bytes, &writeToBytes, &error);
    if (!file)
        return {{}, gifError("opening", error)};
    // Must precede the screen descriptor, since that call writes the file header with the version
    // in it.
    EGifSetGifVersion(file, true);
    std::string failure;
    if (EGifPutScreenDesc(file, indexed.width, indexed.height, 8, 0, map.get()) == GIF_ERROR)
        failure = gifError("the screen descriptor", file->Error);
    else if (EGifPutImageDesc(file, 0, 0, indexed.width, indexed.height, false, nullptr) == GIF_ERROR)
        failure = gifError("the image descriptor", file->Error);
    else {
        std::vector<GifPixelType> line(static_cast<std::size_t>(indexed.width));
        for (int y = 0; y < indexed.height; ++y) {
            // The offset is computed as ptrdiff_t because y * width can exceed an int in a large
            // picture.
            std::copy_n(indexed.indices.begin() + static_cast<std::ptrdiff_t>(y) * indexed.width, indexed.width,
                        line.begin());
            if (EGifPutLine(file, line.data(), indexed.width) == GIF_ERROR) {
                failure = gifError("writing the pixels", file->Error);
                break;
            }
        }
    }
    // Closing comes first in the condition, so the file is closed and giflib's memory released
    // after a failed step too. The message of that earlier step is kept over one from closing.
    if (EGifCloseFile(file, &error) == GIF_ERROR && failure.empty())
        failure = gifError("closing", error);
    if (!failure.empty())
        return {{}, failure};
    return {std::move(bytes), {}};
}

} // namespace platform::gif
