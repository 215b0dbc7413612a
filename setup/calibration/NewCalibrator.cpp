/*
 * Pushes nine measured points outwards from the centre point P[4], then rescales them to 640 x
 * 480. The work runs on local arrays, and both the pushed points and the rescaled ones are kept
 * for the two getters. The mutex guards only those stored sets, not the caller's array, which may
 * be changed in place.
 */
#include "setup/calibration/NewCalibrator.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"

#include <cmath>
#include <string>

namespace tessivane {

namespace {

std::string pair(double x, double y)
{
    return "{" + platform::numbers::fixed6(x) + " " + platform::numbers::fixed6(y) + "}";
}

// The coordinate along an edge, scaled away from the centre's line.
double along(double p, double centre, double k) { return p < centre ? p * (1 - k) : p * (1 + k); }

} // namespace

NewCalibrator& NewCalibrator::NewCalibrationEvent()
{
    static std::mutex classLock;
    static NewCalibrator* shared = nullptr;
    std::lock_guard lock(classLock);
    if (!shared)
        shared = new NewCalibrator();
    return *shared;
}

calib::NinePoints NewCalibrator::EventCalibrationData(calib::NinePoints& P, double width, double height,
                                                      const ExtrapolationFactors& K, const calib::TargetTable& T,
                                                      int, int inPixels)
{
    if (inPixels == 0)
        for (std::size_t i = 0; i < P.size(); ++i) {
            platform::log::debug("RegionPoint: " + std::to_string(i) + " nspoint:" + pair(P[i].x, P[i].y));
            // Dividing in place means a second call with inPixels 0 on the same array would divide
            // again.
            P[i] = {P[i].x / 16, P[i].y / 16};
        }

    const double ratio = T[0].x / (T[4].x - T[0].x);
    // With T[0].x = 64 and T[4].x = 320, s is 64 / 256 = 0.25; a corner at x 100 with centre 320
    // and kx 1 moves to 100 - 220 * 0.25 = 45.
    const double s = std::isfinite(ratio) ? ratio : 0.0;
    const calib::CameraPx C = P[4];
    calib::NinePoints S{};
    for (std::size_t i : {0u, 2u, 6u, 8u})
        S[i] = {P[i].x + K[i].kx * (P[i].x - C.x) * s, P[i].y + K[i].ky * (P[i].y - C.y) * s};
    // Edge midpoints use s only across their edge; the shift along it depends on the factor alone,
    // so it remains when s is 0.
    for (std::size_t i : {1u, 7u})
        S[i] = {along(P[i].x, C.x, K[i].kx), P[i].y + K[i].ky * (P[i].y - C.y) * s};
    for (std::size_t i : {3u, 5u})
        S[i] = {P[i].x + K[i].kx * (P[i].x - C.x) * s, along(P[i].y, C.y, K[i].ky)};
    S[4] = C;

    calib::NinePoints result{};
    for (std::size_t i = 0; i < S.size(); ++i) {
        platform::log::debug("setRegionPoint: " + std::to_string(i) + " " + pair(S[i].x, S[i].y) + "  nspoint:"
                             + pair(P[i].x, P[i].y) + " " + pair(K[i].kx, K[i].ky));
        result[i] = {640 / width * S[i].x, 480 / height * S[i].y};
        platform::log::debug("ageRegionPoint: " + std::to_string(i) + " " + pair(result[i].x, result[i].y));
    }
    // Both sets change under one lock, but separate getter calls may still straddle another
    // calculation.
    std::lock_guard lock(mutex_);
    setRegionPoint_ = S;
    agvRegionPoint_ = result;
    return result;
}

calib::NinePoints NewCalibrator::setRegionPoint() const
{
    std::lock_guard lock(mutex_);
    return setRegionPoint_;
}

calib::NinePoints NewCalibrator::agvRegionPoint() const
{
    std::lock_guard lock(mutex_);
    return agvRegionPoint_;
}

} // namespace tessivane
