#pragma once
// What the simulated touch device keeps, as a real module does: the camera registers, the
// processing and system settings, the mask table and the gain table the program writes, each
// answered on the next read. A value never written is answered as the command carried it (the
// echo of an unwritten module).
//
//   03 code ...             camera register (code >> 4); a write (odd code) keeps bytes 2..9
//   04 rw f ...             processing setting f (01, 0C, 10, 12, 1C); a write keeps bytes 3..63
//   04 rw 04 a + 60 cells   the mask table; a read answers r2 = 4 and the 60 cells from r4
//   FE rw f ...             system setting f (05, 10, 28); a write keeps bytes 3..63
//   12 01 off + 32 bytes    gain-table cells off..off+31; 12 00 off reads them back from r4;
//                           12 02 commits (counted)
//
// Not thread-safe: the device guards it with its own lock.
#include "platform/usb/HidReportQueue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tessivane::testing {

class SimulatedVQ3Memory {
public:
    static constexpr std::size_t kMaskCells = 60;
    static constexpr std::size_t kGainCells = 8192;
    using MaskCells = std::array<std::uint8_t, kMaskCells>;

    // Eight points in sixteenths of a pixel, P1 top left, clockwise, inside the sensor.
    static MaskCells eightPointMask(int sensorWidth, int sensorHeight)
    {
        const int w = sensorWidth * 16, h = sensorHeight * 16;
        const int xs[8] = {w / 8, w / 2, w * 7 / 8, w * 7 / 8, w * 7 / 8, w / 2, w / 8, w / 8};
        const int ys[8] = {h / 8, h / 8, h / 8, h / 2, h * 7 / 8, h * 7 / 8, h * 7 / 8, h / 2};
        MaskCells cells{};
        for (int k = 0; k < 8; ++k)
            putPoint(cells, k, xs[k], ys[k]);
        return cells;
    }

    // Four corners (top left, top right, bottom right, bottom left), points 5 to 8 zero: what
    // a four-corner model keeps.
    static MaskCells fourCornerMask(int sensorWidth, int sensorHeight)
    {
        const int w = sensorWidth * 16, h = sensorHeight * 16;
        MaskCells cells{};
        putPoint(cells, 0, w / 8, h / 8);
        putPoint(cells, 1, w * 7 / 8, h / 8);
        putPoint(cells, 2, w * 7 / 8, h * 7 / 8);
        putPoint(cells, 3, w / 8, h * 7 / 8);
        return cells;
    }

    void setMask(const MaskCells& cells)
    {
        mask_ = cells;
        maskChosen_ = true;
    }
    // The mask a module of that sensor starts with, unless one was set or written.
    void setSensorSize(int width, int height)
    {
        if (!maskChosen_)
            mask_ = eightPointMask(width, height);
    }
    const MaskCells& mask() const { return mask_; }
    int maskWrites() const { return maskWrites_; }

    const std::vector<std::uint8_t>& gainTable() const { return gain_; }
    int gainCommits() const { return gainCommits_; }

    // The bytes a camera register holds (bytes 2..9 of its last write); empty when never
    // written.
    std::vector<std::uint8_t> cameraRegister(int reg) const
    {
        const auto it = kept_.find(key(0x03, reg));
        return it == kept_.end() ? std::vector<std::uint8_t>{} : it->second;
    }

    // The bytes a system setting holds (bytes 3..63 of its last write); empty when never
    // written.
    std::vector<std::uint8_t> systemSetting(int f) const
    {
        const auto it = kept_.find(key(0xFE, f));
        return it == kept_.end() ? std::vector<std::uint8_t>{} : it->second;
    }

    // Keeps what a command writes.
    void store(const platform::HidReport& c)
    {
        const bool write = (c[1] & 1) != 0;
        if (c[0] == 0x03 && write) {
            keep(key(0x03, c[1] >> 4), c, 2, 10);
        } else if (c[0] == 0x04 && c[1] == 0x01 && c[2] == 0x04) {
            std::copy(c.begin() + 4, c.begin() + 4 + kMaskCells, mask_.begin());
            maskChosen_ = true;
            ++maskWrites_;
        } else if (c[0] == 0x04 && c[1] == 0x01 && keptProcessing(c[2])) {
            keep(key(0x04, c[2]), c, 3, 64);
        } else if (c[0] == 0xFE && c[1] == 0x01 && keptSystem(c[2])) {
            keep(key(0xFE, c[2]), c, 3, 64);
        } else if (c[0] == 0x12 && c[1] == 0x01) {
            const std::size_t offset = static_cast<std::size_t>(c[2] | (c[3] << 8));
            for (std::size_t i = 0; i < 32 && offset + i < kGainCells; ++i)
                gain_[offset + i] = c[4 + i];
        } else if (c[0] == 0x12 && c[1] == 0x02) {
            ++gainCommits_;
        }
    }

    // Fills a read's reply with what is kept.
    void answer(const platform::HidReport& c, platform::HidReport& r) const
    {
        const bool read = (c[1] & 1) == 0;
        if (!read)
            return;
        if (c[0] == 0x03) {
            recall(key(0x03, c[1] >> 4), r, 2);
        } else if (c[0] == 0x04 && c[2] == 0x04) {
            r[2] = 4;
            std::copy(mask_.begin(), mask_.end(), r.begin() + 4);
        } else if (c[0] == 0x04 && keptProcessing(c[2])) {
            recall(key(0x04, c[2]), r, 3);
        } else if (c[0] == 0xFE && keptSystem(c[2])) {
            recall(key(0xFE, c[2]), r, 3);
        } else if (c[0] == 0x12 && c[1] == 0x00) {
            const std::size_t offset = static_cast<std::size_t>(c[2] | (c[3] << 8));
            for (std::size_t i = 0; i < 32; ++i)
                r[4 + i] = offset + i < kGainCells ? gain_[offset + i] : 0;
        }
    }

private:
    static int key(int group, int function) { return group << 8 | function; }
    static bool keptProcessing(int f) { return f == 0x01 || f == 0x0C || f == 0x10 || f == 0x12 || f == 0x1C; }
    static bool keptSystem(int f) { return f == 0x05 || f == 0x10 || f == 0x28; }

    static void putPoint(MaskCells& cells, int k, int x, int y)
    {
        const auto at = static_cast<std::size_t>(4 * k);
        cells[at] = static_cast<std::uint8_t>(x & 0xFF);
        cells[at + 1] = static_cast<std::uint8_t>((x >> 8) & 0xFF);
        cells[at + 2] = static_cast<std::uint8_t>(y & 0xFF);
        cells[at + 3] = static_cast<std::uint8_t>((y >> 8) & 0xFF);
    }

    void keep(int k, const platform::HidReport& c, std::size_t from, std::size_t to)
    {
        kept_[k] = std::vector<std::uint8_t>(c.begin() + static_cast<std::ptrdiff_t>(from),
                                             c.begin() + static_cast<std::ptrdiff_t>(to));
    }

    void recall(int k, platform::HidReport& r, std::size_t from) const
    {
        const auto it = kept_.find(k);
        if (it != kept_.end())
            std::copy(it->second.begin(), it->second.end(), r.begin() + static_cast<std::ptrdiff_t>(from));
    }

    MaskCells mask_ = eightPointMask(1280, 720);
    bool maskChosen_ = false;
    int maskWrites_ = 0;
    std::map<int, std::vector<std::uint8_t>> kept_;
    std::vector<std::uint8_t> gain_ = std::vector<std::uint8_t>(kGainCells, 0);
    int gainCommits_ = 0;
};

} // namespace tessivane::testing
