/*
 * Converts between Qt's character formats and the small set of attributes that RTF can carry. The
 * reader changes an Attributes value as control words arrive and turns it into a format when it
 * inserts text; the other direction takes a format apart. An unset member leaves its property out
 * of the format, which differs from setting it to false.
 */
#pragma once
// The character attributes the RTF reader and writer share.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <cstdint>
#include <optional>

namespace platform::rtf::detail {

// ============================================================================================
// Formats
// ============================================================================================

// The character attributes RTF carries, each unset unless the format sets it.
struct Attributes {
    std::optional<QString> family;
    // Set only where the family is not installed and the system's substitution finds none.
    std::optional<QFont::StyleHint> styleHint;
    std::optional<double> pointSize;
    std::optional<bool> bold, italic, underline, strike;
    std::optional<QColor> foreground, background;

    static Attributes of(const QTextCharFormat& format)
    {
        Attributes a;
        // The first family alone is taken; there is no place here for the fallbacks that may
        // follow it.
        if (format.hasProperty(QTextFormat::FontFamilies)) {
            const QStringList families = format.fontFamilies().toStringList();
            if (!families.isEmpty() && !families.first().isEmpty())
                a.family = families.first();
        }
        if (format.hasProperty(QTextFormat::FontStyleHint) && format.fontStyleHint() != QFont::AnyStyle)
            a.styleHint = format.fontStyleHint();
        if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
            a.pointSize = format.fontPointSize();
        // Weight becomes yes or no, and format() gives back Bold or Normal: a DemiBold run returns
        // as Bold, a Medium one as Normal.
        if (format.hasProperty(QTextFormat::FontWeight))
            a.bold = format.fontWeight() >= QFont::DemiBold;
        if (format.hasProperty(QTextFormat::FontItalic))
            a.italic = format.fontItalic();
        if (format.hasProperty(QTextFormat::TextUnderlineStyle)
            || format.hasProperty(QTextFormat::FontUnderline))
            a.underline = format.fontUnderline();
        if (format.hasProperty(QTextFormat::FontStrikeOut))
            a.strike = format.fontStrikeOut();
        // A NoBrush brush paints nothing and counts as no colour. toRgb() brings a colour held in
        // another model, such as HSV, to red, green and blue.
        if (format.hasProperty(QTextFormat::ForegroundBrush)
            && format.foreground().style() != Qt::NoBrush)
            a.foreground = format.foreground().color().toRgb();
        if (format.hasProperty(QTextFormat::BackgroundBrush)
            && format.background().style() != Qt::NoBrush)
            a.background = format.background().color().toRgb();
        return a;
    }

    // The reverse of of(): bold = false writes the Normal weight, while an unset bold writes
    // nothing and leaves the weight to the default.
    QTextCharFormat format() const
    {
        QTextCharFormat f;
        if (family)
            f.setFontFamilies(QStringList{*family});
        if (styleHint)
            f.setFontStyleHint(*styleHint);
        if (pointSize)
            f.setFontPointSize(*pointSize);
        if (bold)
            f.setFontWeight(*bold ? QFont::Bold : QFont::Normal);
        if (italic)
            f.setFontItalic(*italic);
        if (underline)
            f.setFontUnderline(*underline);
        if (strike)
            f.setFontStrikeOut(*strike);
        if (foreground)
            f.setForeground(*foreground);
        if (background)
            f.setBackground(*background);
        return f;
    }
};

// Colour table entries compare by their 8-bit components.
inline std::uint32_t colorKey(const QColor& c)
{
    // Packs the components as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. Alpha is left
    // out, so colours that differ only in alpha share a key.
    return (static_cast<std::uint32_t>(c.red()) << 16) | (static_cast<std::uint32_t>(c.green()) << 8)
        | static_cast<std::uint32_t>(c.blue());
}

} // namespace platform::rtf::detail
