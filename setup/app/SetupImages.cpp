/*
 * Looks up picture files through the shared Bundle service and paints the status dots in code, so
 * the dots need no file. The path functions return only a path; loading the picture is left to the
 * caller.
 */
#include "setup/app/SetupImages.h"

#include "setup/device/EditionConfig.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include <QPainter>

namespace tessivane::images {

std::string skinImagePath(std::string_view letter, std::string_view name, std::string_view type)
{
    return platform::Services::get<platform::Bundle>().pathForResource(
        std::string(name), std::string(type), std::string(EditionConfig::kFolder) + "/" + std::string(letter));
}

std::string namedImagePath(std::string_view name, std::string_view type)
{
    return platform::Services::get<platform::Bundle>().pathForResource(std::string(name), std::string(type));
}

QPixmap systemImage(std::string_view name)
{
    const bool available = name == StatusAvailable;
    QPixmap dot(16, 16);
    // A new QPixmap starts with undefined contents, so it must be cleared before painting; the
    // area around the circle stays transparent.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(available ? QColor(40, 190, 60) : QColor(Qt::transparent));
    // The one-unit pen is centred on the outline, so at 2.5 it covers 2 to 3 and at 13.5 it covers
    // 13 to 14, leaving two pixels free on each side.
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return dot;
}

} // namespace tessivane::images
