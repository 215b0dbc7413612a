#pragma once
// Grey camera frames drawn in code for the analysis tests: filled rectangles, quads with
// straight left and right edges (keystones) and discs on a uniform background.
#include "setup/calibration/PatternAnalysis.h"

#include "platform/camera/CameraFrames.h"

#include <cstdint>

namespace tessivane::testing {

struct GreyCanvas {
    GreyCanvas(int width, int height, int background = 0) : frame(width, height)
    {
        std::fill(frame.pixels.begin(), frame.pixels.end(), static_cast<std::uint8_t>(background));
    }

    void set(int x, int y, int value)
    {
        if (x >= 0 && y >= 0 && x < frame.width && y < frame.height)
            frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(value);
    }
    // Columns x0..x1 and rows y0..y1, both ends included.
    void rect(int x0, int y0, int x1, int y1, int value)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y, value);
    }
    // The quad from its top corners (on one row) to its bottom corners (on one row): each row
    // between holds the pixels from its left edge to its right edge, both edges straight lines
    // between the corners (a pixel x is inside when left <= x <= right).
    void keystone(calib::CameraPx tl, calib::CameraPx tr, calib::CameraPx br, calib::CameraPx bl, int value)
    {
        const int top = static_cast<int>(tl.y), bottom = static_cast<int>(bl.y);
        for (int y = top; y <= bottom; ++y) {
            const double t = bottom == top ? 0.0 : static_cast<double>(y - top) / (bottom - top);
            const double left = tl.x + (bl.x - tl.x) * t;
            const double right = tr.x + (br.x - tr.x) * t;
            for (int x = 0; x < frame.width; ++x)
                if (x >= left && x <= right)
                    set(x, y, value);
        }
    }
    // The pixels within radius r of (cx, cy).
    void disc(int cx, int cy, int r, int value)
    {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    set(x, y, value);
    }

    calib::FrameView view() const { return {frame.width, frame.height, frame.pixels.data()}; }

    platform::GreyFrame frame;
};

} // namespace tessivane::testing
