#pragma once
// A projective map (a plane homography) from a quadrilateral of device points onto a screen
// rectangle. The calibration centre keeps one per cell of its target grid.
//
// The eight coefficients a..h map (x, y) to ((a x + b y + c) / D, (d x + e y + f) / D) with
// D = g x + h y + 1. They are solved in single precision from the four corner
// correspondences. A quad that gives no map (three corners on a line, two corners equal: a
// zero pivot) leaves the calibrator without coefficients; calibratorWithSourceQuadPoints
// then gives none.
#include "setup/device/EventGeneratorVQ3Protocols.h"

#include <array>
#include <memory>

namespace tessivane {

// The four source corners in the order the calibrator keeps them.
struct KVLQuadPoints {
    CalibrationMapPoint topLeft;
    CalibrationMapPoint topRight;
    CalibrationMapPoint bottomRight;
    CalibrationMapPoint bottomLeft;
    bool operator==(const KVLQuadPoints&) const = default;
};

// A rectangle: origin and size.
struct CalibrationRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const CalibrationRect&) const = default;
};

class Calibrator final : public KVLCalibrationProtocol {
public:
    using Coefficients = std::array<float, 8>;

    // A calibrator for the quad and the rectangle; null when the quad gives no map.
    static std::shared_ptr<Calibrator> calibratorWithSourceQuadPoints(const KVLQuadPoints& quad,
                                                                      const CalibrationRect& rect);
    // Stores both and computes the coefficients (see hasMap()).
    Calibrator(const KVLQuadPoints& quad, const CalibrationRect& rect);
    static std::shared_ptr<Calibrator> initWithSourceQuadPoints(const KVLQuadPoints& quad, const CalibrationRect& rect)
    {
        return calibratorWithSourceQuadPoints(quad, rect);
    }

    // Solves the 8 x 9 system by Gaussian elimination with partial pivoting; answers false
    // (and keeps the coefficients zero) when a pivot is zero or the result is not finite.
    bool calculateConstant();
    bool hasMap() const { return hasMap_; }

    CalibrationMapPoint mapPointFrom(CalibrationMapPoint point) override;
    // Every point is inside.
    bool pointInside(CalibrationMapPoint) const { return true; }

    // The setters do not recompute the coefficients.
    const KVLQuadPoints& sourcePoints() const { return sourcePoints_; }
    void setSourcePoints(const KVLQuadPoints& quad) { sourcePoints_ = quad; }
    const CalibrationRect& destinationRect() const { return destinationRect_; }
    void setDestinationRect(const CalibrationRect& rect) { destinationRect_ = rect; }
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    const Coefficients& vector() const { return vector_; }

private:
    CalibrationRect destinationRect_;
    KVLQuadPoints sourcePoints_;
    int mode_ = 0;
    Coefficients vector_{};
    bool hasMap_ = false;
};

} // namespace tessivane
