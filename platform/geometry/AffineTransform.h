#pragma once
// A 2-D affine transform in the classic row-vector form: a point (x, y) maps to
// (m11 x + m21 y + tx, m12 x + m22 y + ty). The matrix is kept in double; the points and
// sizes it maps are the model's floats. translate, rotate and scale apply their change
// before the current transform (the classic "by" operations): after t.translate(5, 0),
// t maps p to t_old(p + (5, 0)).
#include "platform/geometry/Geometry.h"

#include <QTransform>

namespace platform {

class BezierPath;

class AffineTransform {
public:
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, tx = 0, ty = 0;

    AffineTransform() = default;
    AffineTransform(double m11, double m12, double m21, double m22, double tx, double ty);

    static AffineTransform identity() { return AffineTransform(); }

    bool isIdentity() const;

    void translate(double dx, double dy);
    // Turns by the angle from the +x axis towards the +y axis. Whole multiples of 90 degrees
    // are exact.
    void rotate(double degrees);
    void scale(double factor) { scale(factor, factor); }
    void scale(double sx, double sy);

    // The result maps p to other(this(p)).
    void append(const AffineTransform& other);
    // The result maps p to this(other(p)).
    void prepend(const AffineTransform& other);

    // Inverts in place; a singular transform (no inverse) is left unchanged and gives false.
    bool invert();
    bool isInvertible() const;

    Point transformPoint(Point p) const;
    // The linear part only (no translation): a component may come out negative.
    Size transformSize(Size s) const;
    BezierPath transformPath(const BezierPath& path) const;

    QTransform toQTransform() const { return QTransform(m11, m12, m21, m22, tx, ty); }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace platform
