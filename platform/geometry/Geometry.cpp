/*
 * Implements the rectangle rules and the brace text forms of the geometry types. The rectangle
 * functions work on edges taken from minX to maxY and let isEmpty decide first where an empty
 * rectangle needs its own answer. Text is written through braced and read back by a Scanner, a
 * cursor that moves left to right and must reach the end of the text. The lenient look-ups are the
 * strict parsers with a zero default.
 */
#include "platform/geometry/Geometry.h"

#include "platform/foundation/NumberText.h"

#include <cmath>
#include <ostream>

#include <string_view>

namespace platform {

bool isEmpty(const Rect& r)
{
    // Written as a negated test because comparisons with NaN are false: asking for width <= 0
    // instead would let a NaN side pass as not empty.
    return !(r.size.width > 0 && r.size.height > 0);
}

bool intersects(const Rect& a, const Rect& b)
{
    // The edge tests alone are not enough: a zero-width rectangle at x = 5 lies strictly between
    // the edges 0 and 10 and would pass them.
    if (isEmpty(a) || isEmpty(b))
        return false;
    return minX(a) < maxX(b) && minX(b) < maxX(a) && minY(a) < maxY(b) && minY(b) < maxY(a);
}

Rect intersection(const Rect& a, const Rect& b)
{
    if (!intersects(a, b))
        return Rect{};
    const float x0 = std::max(minX(a), minX(b));
    const float y0 = std::max(minY(a), minY(b));
    const float x1 = std::min(maxX(a), maxX(b));
    const float y1 = std::min(maxY(a), maxY(b));
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}

Rect unionRect(const Rect& a, const Rect& b)
{
    const bool aEmpty = isEmpty(a);
    const bool bEmpty = isEmpty(b);
    if (aEmpty && bEmpty)
        return Rect{};
    // Ignoring the empty side matters: a zero rectangle would otherwise pull the union out to the
    // origin.
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    const float x0 = std::min(minX(a), minX(b));
    const float y0 = std::min(minY(a), minY(b));
    const float x1 = std::max(maxX(a), maxX(b));
    const float y1 = std::max(maxY(a), maxY(b));
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}

bool containsPoint(const Rect& r, Point p)
{
    return p.x >= minX(r) && p.x < maxX(r) && p.y >= minY(r) && p.y < maxY(r);
}

bool containsRect(const Rect& a, const Rect& b)
{
    return !isEmpty(b) && minX(a) <= minX(b) && minY(a) <= minY(b) && maxX(a) >= maxX(b)
        && maxY(a) >= maxY(b);
}

Rect insetBy(const Rect& r, float dx, float dy)
{
    // The size shrinks by both edges, and nothing stops it below zero: a width of 10 with dx = 6
    // becomes -2, which isEmpty then reports as empty.
    return makeRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx,
                    r.size.height - 2 * dy);
}

Rect offsetBy(const Rect& r, float dx, float dy)
{
    return makeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

Rect integral(const Rect& r)
{
    if (isEmpty(r))
        return Rect{};
    // Rounds the edges, not the size: x = -0.5 with width 1 spans -0.5 to 0.5, which grows to -1
    // to 1, a width of 2.
    const float x0 = std::floor(minX(r));
    const float y0 = std::floor(minY(r));
    const float x1 = std::ceil(maxX(r));
    const float y1 = std::ceil(maxY(r));
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}

namespace {

// "{a, b}", built by appending: GCC 12 at -O2 gives a false -Wrestrict warning from inside the
// library's inlined string code for "{" + a temporary string.
std::string braced(std::string_view a, std::string_view b)
{
    std::string out;
    // The 4 extra characters are the two braces, the comma and the space.
    out.reserve(a.size() + b.size() + 4);
    out += '{';
    out += a;
    out += ", ";
    out += b;
    out += '}';
    return out;
}

std::string pair(float a, float b)
{
    return braced(numbers::shortest(a), numbers::shortest(b));
}

// A cursor over the text of a brace form; every step skips blanks first.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool literal(char c)
    {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        // On a mismatch the character is not consumed; only the blanks before it are gone.
        return false;
    }

    // A number runs up to the next ',' or '}'.
    std::optional<float> number()
    {
        skipBlanks();
        const std::size_t start = pos_;
        // Blanks after the number stay in the token: "{1 , 2}" yields "1 " with its space, so
        // parseFloat has to accept that for the blanks rule to hold. The token is empty when a
        // delimiter comes at once, as in "{, 2}".
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}'
               && text_[pos_] != '{')
            ++pos_;
        return numbers::parseFloat(text_.substr(start, pos_ - start));
    }

    bool pair(float& a, float& b)
    {
        if (!literal('{'))
            return false;
        const auto first = number();
        if (!first || !literal(','))
            return false;
        const auto second = number();
        if (!second || !literal('}'))
            return false;
        // Both outputs are written only once the closing brace has matched, so a failed pair
        // leaves them untouched.
        a = *first;
        b = *second;
        return true;
    }

    bool atEnd()
    {
        skipBlanks();
        return pos_ == text_.size();
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size()
               && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n'
                   || text_[pos_] == '\r'))
            ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::string toString(Point p) { return pair(p.x, p.y); }
std::string toString(Size s) { return pair(s.width, s.height); }

std::string toString(const Rect& r)
{
    return braced(toString(r.origin), toString(r.size));
}

std::optional<Point> parsePoint(std::string_view text)
{
    Scanner scan(text);
    Point p;
    if (!scan.pair(p.x, p.y) || !scan.atEnd())
        return std::nullopt;
    return p;
}

std::optional<Size> parseSize(std::string_view text)
{
    Scanner scan(text);
    Size s;
    if (!scan.pair(s.width, s.height) || !scan.atEnd())
        return std::nullopt;
    return s;
}

std::optional<Rect> parseRect(std::string_view text)
{
    Scanner scan(text);
    Rect r;
    // The short-circuit order is the grammar: each step consumes its part of the text before the
    // next one runs, and the first mismatch ends the parse.
    if (!scan.literal('{') || !scan.pair(r.origin.x, r.origin.y) || !scan.literal(',')
        || !scan.pair(r.size.width, r.size.height) || !scan.literal('}') || !scan.atEnd())
        return std::nullopt;
    return r;
}

std::ostream& operator<<(std::ostream& out, Point p) { return out << toString(p); }
std::ostream& operator<<(std::ostream& out, Size s) { return out << toString(s); }
std::ostream& operator<<(std::ostream& out, const Rect& r) { return out << toString(r); }

// Malformed text and "{0, 0}" look the same here; callers that must tell them apart need
// parsePoint.
Point pointFromString(std::string_view text) { return parsePoint(text).value_or(Point{}); }
Size sizeFromString(std::string_view text) { return parseSize(text).value_or(Size{}); }
Rect rectFromString(std::string_view text) { return parseRect(text).value_or(Rect{}); }

} // namespace platform
