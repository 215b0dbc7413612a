/*
 * Ties a colour to a button's title by storing both as dynamic properties next to the palette
 * change. Reading compares the stored title with the current one, so a colour stops counting once
 * the text changes.
 */
#include "annotation/app/TextColor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QVariant>

namespace quillray {

namespace {
constexpr const char* kColorProperty = "quillrayTextColor";
constexpr const char* kTitleProperty = "quillrayTextColorTitle";
} // namespace

std::optional<platform::Color> textColor(const QAbstractButton& button)
{
    if (button.text().isEmpty())
        return platform::Color::fromQColor(QApplication::palette(&button).color(QPalette::ButtonText));
    const QVariant title = button.property(kTitleProperty);
    const QVariant color = button.property(kColorProperty);
    // If "04" was coloured and the title is now "06", the record no longer applies and the answer
    // is empty.
    if (!title.isValid() || !color.isValid() || title.toString() != button.text())
        return std::nullopt;
    const QList<QVariant> parts = color.toList();
    // The components must be the four that setTextColor wrote, in the order r, g, b, a.
    if (parts.size() != 4)
        return std::nullopt;
    return platform::Color{parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat()};
}

void setTextColor(QAbstractButton& button, const platform::Color& color)
{
    if (button.text().isEmpty())
        return;
    // The exact components are kept beside the palette, which holds 16-bit channels only.
    button.setProperty(kColorProperty, QList<QVariant>{color.r, color.g, color.b, color.a});
    button.setProperty(kTitleProperty, button.text());
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, color.toQColor());
    button.setPalette(palette);
}

} // namespace quillray
