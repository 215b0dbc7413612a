#pragma once
// Float points, sizes and rectangles of the drawing model, with the classic rectangle rules:
// sizes are never normalised (a negative width stays negative), a rectangle is empty when a
// side is not positive, and rectangles that only touch do not overlap. Qt's QRectF normalises
// and intersects differently, so it is used for painting only (see the conversions below).
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect makeRect(float x, float y, float width, float height)
{
    return Rect{{x, y}, {width, height}};
}

inline float minX(const Rect& r) { return r.origin.x; }
inline float minY(const Rect& r) { return r.origin.y; }
inline float maxX(const Rect& r) { return r.origin.x + r.size.width; }
inline float maxY(const Rect& r) { return r.origin.y + r.size.height; }
inline float midX(const Rect& r) { return r.origin.x + r.size.width * 0.5f; }
inline float midY(const Rect& r) { return r.origin.y + r.size.height * 0.5f; }
inline float width(const Rect& r) { return r.size.width; }
inline float height(const Rect& r) { return r.size.height; }

// Empty when the width or the height is not positive (NaN counts as empty).
bool isEmpty(const Rect& r);
// True when the two rectangles share an area: an empty rectangle intersects nothing, and
// rectangles that only touch along an edge do not intersect.
bool intersects(const Rect& a, const Rect& b);
// The common area, or the zero rectangle when the rectangles do not intersect.
Rect intersection(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty rectangle is ignored, and two empty ones
// give the zero rectangle.
Rect unionRect(const Rect& a, const Rect& b);
// Half-open: the minimum edges are inside, the maximum edges are not.
bool containsPoint(const Rect& r, Point p);
// True when b is not empty and lies wholly inside a (edges may coincide).
bool containsRect(const Rect& a, const Rect& b);
// Moves every edge inwards by dx and dy (negative values grow the rectangle).
Rect insetBy(const Rect& r, float dx, float dy);
Rect offsetBy(const Rect& r, float dx, float dy);
// The smallest rectangle with whole-number edges holding r; the zero rectangle when r is empty.
Rect integral(const Rect& r);

// Text forms "{x, y}", "{w, h}" and "{{x, y}, {w, h}}", each number in the shortest form
// that reads back to exactly the same float.
std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);

// Strict parsers: the whole text must be the form above (blanks around numbers, braces and
// commas are allowed); anything else gives nullopt. Infinity and NaN are refused.
std::optional<Point> parsePoint(std::string_view text);
std::optional<Size> parseSize(std::string_view text);
std::optional<Rect> parseRect(std::string_view text);
// The classic look-ups: the parsed value, or the zero value when the text does not parse.
Point pointFromString(std::string_view text);
Size sizeFromString(std::string_view text);
Rect rectFromString(std::string_view text);

// The text forms on a stream (test failure messages, logs).
std::ostream& operator<<(std::ostream& out, Point p);
std::ostream& operator<<(std::ostream& out, Size s);
std::ostream& operator<<(std::ostream& out, const Rect& r);

// Conversions to and from Qt, for painting and events only.
inline QPointF toQPointF(Point p) { return QPointF(p.x, p.y); }
inline QSizeF toQSizeF(Size s) { return QSizeF(s.width, s.height); }
// Keeps a negative size as it is (QRectF does not normalise on construction).
inline QRectF toQRectF(const Rect& r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}
inline Point fromQPointF(const QPointF& p)
{
    return Point{static_cast<float>(p.x()), static_cast<float>(p.y())};
}
inline Size fromQSizeF(const QSizeF& s)
{
    return Size{static_cast<float>(s.width()), static_cast<float>(s.height())};
}
inline Rect fromQRectF(const QRectF& r)
{
    return makeRect(static_cast<float>(r.x()), static_cast<float>(r.y()),
                    static_cast<float>(r.width()), static_cast<float>(r.height()));
}

} // namespace platform
