/*
 * Plays a projector and the camera that watches its screen, producing the grey frames a
 * calibration run would receive. The mapping from camera to screen is solved once at construction;
 * each frame then reads the link's state, the pattern values and the calibration tables, and
 * colours every camera pixel from the screen point it sees. Commands caught at the simulated
 * device set the exposure and the register ceiling, so they change later frames and replies. The
 * controller turns frames into pictures: taking one stores it, and the sum and buffer calls read
 * the stored one.
 */
#include "tests/setup/calibration/support/SimProjectorCamera.h"

#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/PatternState.h"
#include "setup/device/LinkState.h"

#include "tests/setup/device/SimulatedVQ3Device.h"

#include <algorithm>
#include <cmath>

namespace tessivane::testing {

// Solves eight linear equations, two for each corner pair, by Gauss-Jordan elimination. Both
// corner lists must run in the same order, and no three corners may lie on one line, or the
// equations have no single solution.
Homography Homography::between(const std::array<calib::CameraPx, 4>& from, const std::array<calib::CameraPx, 4>& to)
{
    // h0..h7 with h8 = 1: u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), v likewise with h3..h5.
    double a[8][9] = {};
    for (int k = 0; k < 4; ++k) {
        const double x = from[static_cast<std::size_t>(k)].x, y = from[static_cast<std::size_t>(k)].y;
        const double u = to[static_cast<std::size_t>(k)].x, v = to[static_cast<std::size_t>(k)].y;
        double* r1 = a[2 * k];
        double* r2 = a[2 * k + 1];
        // Multiplying u = (...) / (h6 x + h7 y + 1) by its denominator makes it linear: h0 x + h1
        // y + h2 - u x h6 - u y h7 = u. The last column holds the right side.
        const double row1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double row2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(row1, row1 + 9, r1);
        std::copy(row2, row2 + 9, r2);
    }
    for (int c = 0; c < 8; ++c) {
        // The largest entry becomes the pivot. Without the swap a corner at x = 0 would put a zero
        // on the diagonal in the first column.
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                pivot = r;
        std::swap(a[c], a[pivot]);
        for (int r = 0; r < 8; ++r) {
            if (r == c || a[c][c] == 0)
                continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    Homography h;
    // Only the diagonal is left of the eight columns, so each unknown is its right side over its
    // diagonal entry.
    for (int k = 0; k < 8; ++k)
        h.h_[static_cast<std::size_t>(k)] = a[k][8] / a[k][k];
    h.h_[8] = 1;
    return h;
}

calib::CameraPx Homography::map(calib::CameraPx p) const
{
    // The perspective divisor. It is 1 everywhere when both quads are upright rectangles, and the
    // map is then a plain scale and shift.
    const double w = h_[6] * p.x + h_[7] * p.y + h_[8];
    return {(h_[0] * p.x + h_[1] * p.y + h_[2]) / w, (h_[3] * p.x + h_[4] * p.y + h_[5]) / w};
}

SimProjectorCamera::SimProjectorCamera(EventGeneratorVQ3& link, const SimProjectorCameraSetup& setup)
    : link_(link), setup_(setup), registerCeiling_(setup.registerCeiling), noise_(setup.seed)
{
    const double w = setup.screenWidth, h = setup.screenHeight;
    // Maps from camera to screen, not the other way, so that each camera pixel gets a value and no
    // holes appear. The quad's corners go top left, top right, bottom right, bottom left.
    cameraToScreen_ = Homography::between(setup.quad, {{{0, 0}, {w, 0}, {w, h}, {0, h}}});
}

void SimProjectorCamera::attach(SimulatedVQ3Device& device)
{
    // The callbacks hold this, so the object has to live as long as the device may call them.
    device.setOnCommand([this](const platform::HidReport& c) {
        if (c[0] != 0x03)
            return;
        if (c[1] == 0xF1) {
            // The three values change together under the lock, so a frame cannot mix the exposure
            // of one command with the gain of another.
            std::lock_guard lock(mutex_);
            photo_ = {c[2], c[3], c[4]};
        } else if (c[1] == 0x41) {
            registerCeiling_ = c[2];
        }
    });
    device.setReplyEdit([this](const platform::HidReport& c, platform::HidReport& reply) {
        if (c[0] == 0x03 && c[1] == 0x40)
            reply[2] = static_cast<std::uint8_t>(registerCeiling_.load());
    });
}

SimProjectorCamera::Photo SimProjectorCamera::photo() const
{
    std::lock_guard lock(mutex_);
    return photo_;
}

std::vector<SimProjectorCamera::Oval> SimProjectorCamera::dots() const
{
    std::vector<Oval> ovals;
    const auto t = calib::calibrationSnapshot();
    const int edition = link::device.linkEditionIndex.load();
    // The view settings have two sets for each edition: the first for mounting mode 1, the second
    // for any other mode.
    const std::size_t m = link::device.mountingMode.load() == 1 ? 0 : 1;
    const auto view = link::tables().with([](const link::Tables& tables) { return tables.autoCalibView; });
    const double W = setup_.screenWidth, H = setup_.screenHeight;
    for (int i = 0; i < t.calibrationPointCount && i < calib::kMaxTargets; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const double size = view.get("CalibrationCDSize").at(static_cast<std::size_t>(edition)).at(m).at(index).real();
        const auto& offset = view.get("Irsffall").at(static_cast<std::size_t>(edition)).at(m).at(index);
        const auto target = t.autoTargetTable[index];
        const double sw = t.autoTargetSpotSize.x * size, sh = t.autoTargetSpotSize.y * size;
        // The view's corner, y up, moved by the dot's offset; then into screen rows (y down).
        const double x = target.x * W / 100 - sw / 2 + offset.get("x").real();
        // With H = 1080, target y 10, height 100 and no offset, yUp = 1080 - 108 - 50 = 922 and
        // top = 1080 - 1022 = 58, so the centre lies at row 108, 10 % down. A positive y offset
        // moves the dot down.
        const double yUp = H - target.y * H / 100 - sh / 2 - offset.get("y").real();
        const double top = H - (yUp + sh);
        ovals.push_back({x + sw / 2, top + sh / 2, sw / 2, sh / 2});
    }
    return ovals;
}

platform::GreyFrame SimProjectorCamera::frame()
{
    const Photo p = photo();
    const double response = p.enable ? setup_.responsePerExposureGain * p.exposure * p.gain : setup_.responseWithoutPhotoMode;
    // The screen's content once per frame (the dots are looked up once, not per pixel).
    const int sw = setup_.screenWidth, sh = setup_.screenHeight;
    const int state = link_.startPointOpen();
    const double level = calib::patternWhiteLevel.load() / 10.0;
    const bool fill = state != 2 && calib::patternFillFlag.load() == 1;
    const auto ovals = state == 1 ? dots() : std::vector<Oval>{};
    auto screen = [&](int x, int y) {
        double grey = fill ? level : 0;
        // State 2 lights only the bottom fifth: rows 864 to 1079 of 1080.
        if (state == 2 && y >= sh - sh / 5)
            grey = level;
        const double px = x + 0.5, py = y + 0.5;
        for (const auto& o : ovals) {
            // An oval without size would divide by zero below.
            if (o.rx <= 0 || o.ry <= 0)
                continue;
            const double dx = (px - o.cx) / o.rx, dy = (py - o.cy) / o.ry;
            if (dx * dx + dy * dy <= 1)
                grey = level;
        }
        return grey;
    };

    platform::GreyFrame f(setup_.cameraWidth, setup_.cameraHeight);
    std::uniform_int_distribution<int> spread(-setup_.noise, setup_.noise);
    const bool flip = flipped();
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const auto s = cameraToScreen_.map({x + 0.5, y + 0.5});
            double v = setup_.ambient;
            // Tested before the casts, because -0.5 would be cut to 0 and count as on the screen.
            // Points off the screen get the ambient light only.
            if (s.x >= 0 && s.y >= 0 && s.x < sw && s.y < sh)
                v += screen(static_cast<int>(s.x), static_cast<int>(s.y)) * response;
            if (setup_.noise > 0)
                v += spread(noise_);
            const int row = flip ? f.height - 1 - y : y;
            // Clamped before the cast to a byte: 300 has to become 255 and not run over.
            f.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0));
        }
    return f;
}

signed char SimCameraController::starttakePicture()
{
    const int n = ++pictures;
    // Called before the frame is drawn, so a test can change the state that picture n will show.
    if (beforePicture)
        beforePicture(n);
    std::shared_ptr<platform::GreyFrame> frame;
    if (!failing.load()) {
        frame = std::make_shared<platform::GreyFrame>(camera_.frame());
        if (edit)
            edit(*frame);
    }
    // Only the exchange is locked, not the drawing. A failed picture replaces the last one with
    // null, and the return value is 1 either way; the failure shows as a sum of 0.
    std::lock_guard lock(mutex_);
    last_ = frame;
    return 1;
}

std::uint32_t SimCameraController::sumImagedata()
{
    std::lock_guard lock(mutex_);
    if (!last_)
        return 0;
    std::uint32_t sum = 1;   // a dark picture still counts as taken
    for (auto v : last_->pixels)
        sum += v;
    return sum;
}

std::shared_ptr<const platform::GreyFrame> SimCameraController::GetimageBuffer()
{
    // The caller shares ownership, so its frame stays valid after the next picture replaces the
    // stored one.
    std::lock_guard lock(mutex_);
    return last_;
}

} // namespace tessivane::testing
