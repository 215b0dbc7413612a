#pragma once
// The program's status item: an icon that opens the program's menu. In the desktop's system
// tray when there is one; else a small always-on-top window near the bottom right corner of the
// main screen that shows the same icon and opens the same menu when clicked (so the menu is
// always reachable).
#include <QIcon>
#include <QString>

#include <memory>
#include <string_view>

class QMenu;
class QWidget;

namespace platform {

class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The menu a click opens. Not owned; the item forgets a menu that is destroyed.
    virtual void setMenu(QMenu* menu) = 0;
    virtual QMenu* menu() const = 0;

    // Whether the item is in the system tray (else it is the stand-in window).
    virtual bool inSystemTray() const = 0;
    // The stand-in window, for placing it; null for an item in the tray.
    virtual QWidget* standInWindow() const = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;

    // A new status item, shown at once (with an empty icon until one is set).
    virtual std::unique_ptr<StatusItem> makeStatusItem() = 0;

    // Qt's system tray when the desktop has one, else the stand-in window. Needs a
    // QApplication; main thread only.
    static std::unique_ptr<StatusBar> makeDefault();
};

} // namespace platform
