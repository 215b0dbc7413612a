/*
 * Simulates a camera pointed at a screen. The frame source made by screenCamera grabs the screen
 * on the main thread, then photographScreen renders the frame on the calling thread by mapping
 * each camera pixel back onto the picture through a Keystone. A failed grab or an unusable quad
 * gives a frame of ambient light only.
 */
#include "platform/testing/ScreenCamera.h"

#include "platform/desktop/ScreenCapture.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace platform::testing {

namespace {

using Matrix = std::array<double, 9>;

// Row-major product; as a map it applies b first, then a.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[static_cast<std::size_t>(r * 3 + c)] += a[static_cast<std::size_t>(r * 3 + k)] * b[static_cast<std::size_t>(k * 3 + c)];
    return m;
}

// The inverse by the adjugate; false for a singular matrix.
bool invert(const Matrix& m, Matrix& out)
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // NaN and infinity would pass the comparison with 1e-12, hence the separate finite test.
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return false;
    out = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
           (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
           (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    return true;
}

// The map of the unit square's corners (0, 0), (1, 0), (1, 1), (0, 1) onto the quad.
bool squareTo(const std::array<QPointF, 4>& q, Matrix& out)
{
    const double x0 = q[0].x(), y0 = q[0].y(), x1 = q[1].x(), y1 = q[1].y();
    const double x2 = q[2].x(), y2 = q[2].y(), x3 = q[3].x(), y3 = q[3].y();
    // Both are zero for a parallelogram, whose map is affine, so g and h stay 0.
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double g = 0, h = 0;
    if (std::abs(sx) > 1e-12 || std::abs(sy) > 1e-12) {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double det = dx1 * dy2 - dx2 * dy1;
        // Zero when the two edges meeting at the third corner lie on one line.
        if (std::abs(det) < 1e-12)
            return false;
        g = (sx * dy2 - dx2 * sy) / det;
        h = (dx1 * sy - sx * dy1) / det;
    }
    // For (0, 0), (4, 0), (3, 2), (1, 2): sx = -2, sy = 0, det = -4, so g = 0 and h = 1. The
    // corner (1, 1) then gets the divisor 2 and lands on (6 / 2, 4 / 2) = (3, 2).
    out = {x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1};
    return true;
}

// Rounds, then clamps: 254.6 gives 255, -3 gives 0 and 300 gives 255.
std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

QImage grab(int screenIndex)
{
    const CaptureResult shot = Services::get<ScreenCapture>().captureScreen(screenIndex);
    if (!shot.ok()) {
        log::warning("screen camera: no picture of screen " + std::to_string(screenIndex) + ": " + shot.error);
        return {};
    }
    return shot.image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

Keystone Keystone::between(const std::array<QPointF, 4>& from, const std::array<QPointF, 4>& to)
{
    Keystone k;
    Matrix a, b, aInverse;
    // The map goes through the unit square: back from the first quad, then on to the second.
    if (!squareTo(from, a) || !squareTo(to, b) || !invert(a, aInverse)) {
        k.valid_ = false;
        return k;
    }
    k.h_ = multiply(b, aInverse);
    return k;
}

QPointF Keystone::map(QPointF p) const
{
    const double w = h_[6] * p.x() + h_[7] * p.y() + h_[8];
    // A point on the horizon has no image; NaN marks it, and it fails the range test in
    // photographScreen.
    if (std::abs(w) < 1e-12)
        return {std::nan(""), std::nan("")};
    return {(h_[0] * p.x() + h_[1] * p.y() + h_[2]) / w, (h_[3] * p.x() + h_[4] * p.y() + h_[5]) / w};
}

RgbFrame photographScreen(const QImage& screen, const ScreenCameraSetup& setup, int width, int height)
{
    RgbFrame frame;
    frame.width = width;
    frame.height = height;
    // Early returns and pixels outside the screen keep this ambient value.
    frame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3,
                        clampByte(setup.ambient));
    if (screen.isNull() || width <= 0 || height <= 0)
        return frame;
    const QImage picture = screen.convertToFormat(QImage::Format_RGB32);
    const int sw = picture.width(), sh = picture.height();
    // setup.quad must list its corners in this same order.
    const std::array<QPointF, 4> corners{{{0, 0}, {double(sw), 0}, {double(sw), double(sh)}, {0, double(sh)}}};
    // Mapping from camera to screen gives each camera pixel one source point, so the frame has no
    // holes.
    const Keystone toScreen = Keystone::between(setup.quad, corners);
    if (!toScreen.valid())
        return frame;
    // Clamping repeats the border pixels for neighbours that fall outside the picture.
    const auto at = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(picture.constScanLine(std::clamp(y, 0, sh - 1)))[std::clamp(x, 0, sw - 1)];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QPointF s = toScreen.map({x + 0.5, y + 0.5});
            // Written as a negated conjunction so that NaN coordinates are skipped too.
            if (!(s.x() >= 0 && s.x() < sw && s.y() >= 0 && s.y() < sh))
                continue;
            // Bilinear between the four picture pixels around the point (centres at + 0.5).
            const double u = s.x() - 0.5, v = s.y() - 0.5;
            // floor, not truncation: s.x() = 0.25 gives u = -0.25, ix = -1 and fx = 0.75, which
            // keeps the weights between 0 and 1.
            const int ix = static_cast<int>(std::floor(u)), iy = static_cast<int>(std::floor(v));
            const double fx = u - ix, fy = v - iy;
            const QRgb p00 = at(ix, iy), p10 = at(ix + 1, iy), p01 = at(ix, iy + 1), p11 = at(ix + 1, iy + 1);
            const auto mix = [&](int (*channel)(QRgb)) {
                return (channel(p00) * (1 - fx) + channel(p10) * fx) * (1 - fy)
                       + (channel(p01) * (1 - fx) + channel(p11) * fx) * fy;
            };
            std::uint8_t* out = &frame.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            // Ambient light adds to the picture and saturates: 20 + 250 gives 255.
            out[0] = clampByte(setup.ambient + mix(qRed));
            out[1] = clampByte(setup.ambient + mix(qGreen));
            out[2] = clampByte(setup.ambient + mix(qBlue));
        }
    return frame;
}

SimulatedCaptureDevices::FrameSource screenCamera(ScreenCameraSetup setup)
{
    return [setup = std::move(setup)](int width, int height) {
        QImage shot;
        // Capturing shot by reference works because both paths below finish the call before going
        // on.
        const auto take = [&] {
            shot = grab(setup.screenIndex);
            // The callback gets the flat screen picture, before the perspective and ambient light
            // are applied.
            if (setup.photographed && !shot.isNull())
                setup.photographed(shot);
        };
        if (isMainThread()) {
            take();
        } else {
            // The pause is taken before the grab and only off the main thread, which stays free
            // meanwhile.
            std::this_thread::sleep_for(setup.settle);
            postToMainThreadAndWait(take);
        }
        return photographScreen(shot, setup, width, height);
    };
}

} // namespace platform::testing
