/*
 * Builds, combines, inverts and applies 2-D affine transforms held as six doubles. Rotation,
 * append and prepend go through one matrix product, whose argument order decides which map runs
 * first, while translate and scale write the same kind of result straight into the fields.
 * Inversion rests on the determinant of the four linear fields. Mapped points and sizes are
 * narrowed to float only at the end.
 */
#include "platform/geometry/AffineTransform.h"

#include "platform/geometry/BezierPath.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Matrix product a x b in row-vector form: the result maps p to b(a(p)).
AffineTransform multiply(const AffineTransform& a, const AffineTransform& b)
{
    return AffineTransform(a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
                           a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
                           a.tx * b.m11 + a.ty * b.m21 + b.tx, a.tx * b.m12 + a.ty * b.m22 + b.ty);
}

double determinant(const AffineTransform& t)
{
    return t.m11 * t.m22 - t.m12 * t.m21;
}

} // namespace

AffineTransform::AffineTransform(double m11_, double m12_, double m21_, double m22_, double tx_,
                                 double ty_)
    : m11(m11_), m12(m12_), m21(m21_), m22(m22_), tx(tx_), ty(ty_)
{
}

bool AffineTransform::isIdentity() const
{
    return *this == AffineTransform();
}

void AffineTransform::translate(double dx, double dy)
{
    // The offset goes through the linear part because it applies before the current map: under a
    // scale of 2, translate(5, 0) adds 10 to tx.
    tx += m11 * dx + m21 * dy;
    ty += m12 * dx + m22 * dy;
}

void AffineTransform::rotate(double degrees)
{
    double c = 0;
    double s = 0;
    const double turns = degrees / 90.0;
    if (std::isfinite(turns) && turns == std::round(turns)) {
        // Whole quarter turns are exact, so a rectangle turned by 90 degrees keeps clean
        // coordinates.
        const long quarter = static_cast<long>(std::fmod(std::round(turns), 4.0) + 4) % 4;
        // Adding 4 before the last remainder keeps the index from going negative: -90 degrees
        // gives -1, then 3, so c = 0 and s = -1.
        static constexpr double cosines[4] = {1, 0, -1, 0};
        static constexpr double sines[4] = {0, 1, 0, -1};
        c = cosines[quarter];
        s = sines[quarter];
    } else {
        const double radians = degrees * std::numbers::pi / 180.0;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    prepend(AffineTransform(c, s, -s, c, 0, 0));
}

void AffineTransform::scale(double sx, double sy)
{
    // Equals prepending a scale matrix; tx and ty stay as they are because the scale acts first.
    m11 *= sx;
    m12 *= sx;
    m21 *= sy;
    m22 *= sy;
}

void AffineTransform::append(const AffineTransform& other)
{
    *this = multiply(*this, other);
}

void AffineTransform::prepend(const AffineTransform& other)
{
    *this = multiply(other, *this);
}

bool AffineTransform::isInvertible() const
{
    const double det = determinant(*this);
    // A NaN or infinite determinant counts as singular; the translation plays no part.
    return std::isfinite(det) && det != 0;
}

bool AffineTransform::invert()
{
    if (!isInvertible())
        return false;
    const double det = determinant(*this);
    const double a = m22 / det;
    const double b = -m12 / det;
    const double c = -m21 / det;
    const double d = m11 / det;
    // The old translation is taken back through the inverted linear part: a scale of 2 with tx =
    // 10 gives a = 0.5 and x = -5.
    const double x = -(tx * a + ty * c);
    const double y = -(tx * b + ty * d);
    *this = AffineTransform(a, b, c, d, x, y);
    return true;
}

Point AffineTransform::transformPoint(Point p) const
{
    return Point{static_cast<float>(m11 * p.x + m21 * p.y + tx),
                 static_cast<float>(m12 * p.x + m22 * p.y + ty)};
}

Size AffineTransform::transformSize(Size s) const
{
    return Size{static_cast<float>(m11 * s.width + m21 * s.height),
                static_cast<float>(m12 * s.width + m22 * s.height)};
}

BezierPath AffineTransform::transformPath(const BezierPath& path) const
{
    return path.transformed(*this);
}

} // namespace platform
