/*
 * Computes and applies a projective map from four device corners to a rectangle's corners.
 * Construction sets up two linear equations per corner and solves them by elimination and back
 * substitution; mapPointFrom then only evaluates the eight stored coefficients. For example, the
 * square from (0, 0) to (2, 2) mapped onto a 100 by 100 rectangle at the origin sends (1, 1) to
 * (50, 50).
 */
#include "setup/calibration/Calibrator.h"

#include <cmath>
#include <utility>

namespace tessivane {

std::shared_ptr<Calibrator> Calibrator::calibratorWithSourceQuadPoints(const KVLQuadPoints& quad,
                                                                       const CalibrationRect& rect)
{
    auto calibrator = std::make_shared<Calibrator>(quad, rect);
    // The constructor cannot report failure, so a quad without a map is turned into null here.
    if (!calibrator->hasMap())
        return nullptr;
    return calibrator;
}

Calibrator::Calibrator(const KVLQuadPoints& quad, const CalibrationRect& rect)
    : destinationRect_(rect), sourcePoints_(quad)
{
    hasMap_ = calculateConstant();
}

bool Calibrator::calculateConstant()
{
    constexpr int kUnknowns = 8;
    constexpr int kColumns = kUnknowns + 1;
    const CalibrationRect& r = destinationRect_;
    struct Correspondence {
        CalibrationMapPoint from;
        double toX;
        double toY;
    };
    const std::array<Correspondence, 4> pairs{{
        {sourcePoints_.topLeft, r.x, r.y},
        {sourcePoints_.topRight, r.x + r.width, r.y},
        {sourcePoints_.bottomLeft, r.x, r.y + r.height},
        {sourcePoints_.bottomRight, r.x + r.width, r.y + r.height},
    }};

    std::array<std::array<float, kColumns>, kUnknowns> m{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const float x = static_cast<float>(pairs[i].from.x);
        const float y = static_cast<float>(pairs[i].from.y);
        const float X = static_cast<float>(pairs[i].toX);
        const float Y = static_cast<float>(pairs[i].toY);
        // Multiplying X = (a x + b y + c) / (g x + h y + 1) by its denominator makes it linear in
        // the unknowns: a x + b y + c - g x X - h y X = X. The next row does the same for Y with
        // d, e and f.
        m[2 * i] = {x, y, 1, 0, 0, 0, -x * X, -y * X, X};
        m[2 * i + 1] = {0, 0, 0, x, y, 1, -x * Y, -y * Y, Y};
    }

    // Cleared first and assigned only after a full solve, so a failure leaves zeros rather than a
    // partial result.
    vector_ = {};
    for (int col = 0; col < kUnknowns; ++col) {
        // Row swaps are needed even for a good quad: a corner at x = 0 puts a zero on the
        // diagonal. Taking the largest entry also limits rounding error in single precision.
        int pivot = col;
        for (int row = col + 1; row < kUnknowns; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col]))
                pivot = row;
        const float p = m[pivot][col];
        // A zero pivot: the quad is degenerate and no map exists.
        if (p == 0.0f || !std::isfinite(p))
            return false;
        std::swap(m[pivot], m[col]);
        for (int row = col + 1; row < kUnknowns; ++row) {
            const float factor = m[row][col] / m[col][col];
            for (int k = col; k < kColumns; ++k)
                m[row][k] -= factor * m[col][k];
        }
    }

    Coefficients solved{};
    // Runs from the last unknown upwards, because each row depends on the unknowns after it.
    for (int i = kUnknowns - 1; i >= 0; --i) {
        float sum = m[i][kUnknowns];
        for (int k = i + 1; k < kUnknowns; ++k)
            sum -= m[i][k] * solved[k];
        solved[i] = sum / m[i][i];
        if (!std::isfinite(solved[i]))
            return false;
    }
    vector_ = solved;
    return true;
}

CalibrationMapPoint Calibrator::mapPointFrom(CalibrationMapPoint point)
{
    const auto& [a, b, c, d, e, f, g, h] = vector_;
    // Points where this is zero have no finite image. With the zero coefficients of a failed solve
    // it is 1, and every finite point maps to (0, 0).
    const float denominator = static_cast<float>(g * point.x + h * point.y + 1.0);
    return {(a * point.x + b * point.y + c) / denominator, (d * point.x + e * point.y + f) / denominator};
}

} // namespace tessivane
