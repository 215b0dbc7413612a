#pragma once
// What the end-to-end drivers of the setup program's windows share: a copy of the shipped
// resources that starts as a chosen edition, the program's windows and controls by outlet
// name, the status icon's stand-in window, and how much of a screen rectangle shows a colour.
// Include it last but one, before XTestScript.h (which it needs).
#include "platform/desktop/QtStatusBar.h"
#include "platform/foundation/Bundle.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <cstdlib>

namespace e2e {

// Copies the shipped resources and makes the copy's "VQ.plist" start as the edition.
inline bool prepareResources(const QString& into, int edition)
{
    const QString from = QString::fromStdString(platform::Bundle::defaultResourcePath("Tessivane"));
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = into + "/" + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    QFile vq(into + "/icon/Tessivane/VQ.plist");
    if (!vq.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(vq.readAll());
    vq.close();
    const QRegularExpression key(QStringLiteral("(<key>ControlNumberType</key>\\s*<integer>)\\d+(</integer>)"));
    if (!key.match(text).hasMatch())
        return false;
    text.replace(key, QStringLiteral("\\1%1\\2").arg(edition));
    return vq.open(QIODevice::WriteOnly | QIODevice::Truncate) && vq.write(text.toUtf8()) > 0;
}

inline QWidget* window(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

inline QWidget* control(const char* windowName, const char* name)
{
    QWidget* w = window(windowName);
    return w ? w->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

inline bool shown(const char* name)
{
    QWidget* w = window(name);
    return w && w->isVisible();
}

inline QWidget* statusIconWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && dynamic_cast<platform::StandInStatusWindow*>(w))
            return w;
    return nullptr;
}

// The share of the screen's pixels in the rectangle that are within 32 of the colour.
inline double shareNear(const QRect& r, const QColor& colour)
{
    const QImage shot = grabScreen(r);
    if (shot.isNull() || shot.width() * shot.height() == 0)
        return 0;
    int near = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            near += std::abs(c.red() - colour.red()) <= 32 && std::abs(c.green() - colour.green()) <= 32 &&
                    std::abs(c.blue() - colour.blue()) <= 32;
        }
    return double(near) / double(shot.width() * shot.height());
}

} // namespace e2e
