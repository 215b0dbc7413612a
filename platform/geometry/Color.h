#pragma once
// A colour of the drawing model: four float components (r, g, b, a) in 0..1, device RGB.
// QColor keeps 16-bit channels, so it is used for painting only: a component of 0.5 would
// not come back as 0.5. "No colour" is std::optional<Color>.
#include <QColor>

#include <iosfwd>

namespace platform {

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static Color fromWhite(float white, float alpha = 1) { return Color{white, white, white, alpha}; }

    // The named colours.
    static Color clear() { return Color{0, 0, 0, 0}; }
    static Color black() { return Color{0, 0, 0, 1}; }
    static Color white() { return Color{1, 1, 1, 1}; }
    static Color gray() { return Color{0.5f, 0.5f, 0.5f, 1}; }
    static Color lightGray() { return Color{2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1}; }
    static Color darkGray() { return Color{1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1}; }
    static Color red() { return Color{1, 0, 0, 1}; }
    static Color green() { return Color{0, 1, 0, 1}; }
    static Color blue() { return Color{0, 0, 1, 1}; }
    static Color yellow() { return Color{1, 1, 0, 1}; }
    static Color cyan() { return Color{0, 1, 1, 1}; }
    static Color magenta() { return Color{1, 0, 1, 1}; }
    static Color orange() { return Color{1, 0.5f, 0, 1}; }
    static Color purple() { return Color{0.5f, 0, 0.5f, 1}; }
    static Color brown() { return Color{0.6f, 0.4f, 0.2f, 1}; }

    Color withAlpha(float alpha) const { return Color{r, g, b, alpha}; }

    // Components clamped to 0..1 (NaN as 0).
    QColor toQColor() const;
    static Color fromQColor(const QColor& color);

    friend bool operator==(const Color&, const Color&) = default;
};

// "{r, g, b, a}" on a stream (test failure messages, logs).
std::ostream& operator<<(std::ostream& out, const Color& c);

} // namespace platform
