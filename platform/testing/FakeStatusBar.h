#pragma once
// Test backend of StatusBar: items that keep their icon, tool tip and menu, in the tray or as
// the stand-in window as the test chooses, and open their menu when the test clicks them.
#include "platform/desktop/StatusBar.h"

#include <QMenu>
#include <QPointer>

#include <vector>

namespace platform::testing {

class FakeStatusItem final : public StatusItem {
public:
    explicit FakeStatusItem(bool inTray) : inTray_(inTray) {}
    void setIcon(const QIcon& icon) override
    {
        icon_ = icon;
        ++iconChanges_;
    }
    void setToolTip(const QString& text) override { toolTip_ = text; }
    void setMenu(QMenu* menu) override { menu_ = menu; }
    QMenu* menu() const override { return menu_; }
    bool inSystemTray() const override { return inTray_; }
    QWidget* standInWindow() const override { return nullptr; }

    const QIcon& icon() const { return icon_; }
    int iconChanges() const { return iconChanges_; }
    const QString& toolTip() const { return toolTip_; }

private:
    bool inTray_;
    QIcon icon_;
    int iconChanges_ = 0;
    QString toolTip_;
    QPointer<QMenu> menu_;
};

class FakeStatusBar final : public StatusBar {
public:
    std::unique_ptr<StatusItem> makeStatusItem() override;

    void setHasSystemTray(bool tray) { tray_ = tray; }
    // The item made last (valid while the caller keeps it).
    FakeStatusItem* lastItem() const { return items_.empty() ? nullptr : items_.back(); }
    int itemsMade() const { return static_cast<int>(items_.size()); }

private:
    bool tray_ = true;
    std::vector<FakeStatusItem*> items_;
};

} // namespace platform::testing
