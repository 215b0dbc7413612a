#pragma once
// StatusBar backends: QSystemTrayIcon, and the stand-in window when the desktop has no tray.
#include "platform/desktop/StatusBar.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace platform {

class TrayStatusItem final : public StatusItem {
public:
    TrayStatusItem();
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setMenu(QMenu* menu) override;
    QMenu* menu() const override { return menu_; }
    bool inSystemTray() const override { return true; }
    QWidget* standInWindow() const override { return nullptr; }
    // Whether the item is in the tray: from its first icon on.
    bool shown() const { return tray_.isVisible(); }

private:
    QSystemTrayIcon tray_;
    QPointer<QMenu> menu_;
};

// A small frameless window, above the others and on every desktop, showing the icon; a press
// opens the menu beside it. It sits at the cursor level of the program's window stack, so it
// stays above the program's overlay, and at the bottom right corner, clear of the title bars
// (and their buttons) of other windows.
class StandInStatusWindow final : public QWidget {
public:
    StandInStatusWindow();
    void setIcon(const QIcon& icon);
    void setMenu(QMenu* menu) { menu_ = menu; }
    QMenu* menu() const { return menu_; }
    // Opens the menu below the window (what a click does).
    void openMenu();
    // Puts the window at the bottom right corner of the main screen's available area.
    void placeAtCorner();

    static constexpr int side = 32;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QIcon icon_;
    QPointer<QMenu> menu_;
};

class StandInStatusItem final : public StatusItem {
public:
    StandInStatusItem();
    void setIcon(const QIcon& icon) override { window_.setIcon(icon); }
    void setToolTip(const QString& text) override { window_.setToolTip(text); }
    void setMenu(QMenu* menu) override { window_.setMenu(menu); }
    QMenu* menu() const override { return window_.menu(); }
    bool inSystemTray() const override { return false; }
    QWidget* standInWindow() const override { return const_cast<StandInStatusWindow*>(&window_); }

private:
    StandInStatusWindow window_;
};

} // namespace platform
