#pragma once
// The message popup: a warning picture, two texts and two buttons (OK and Cancel/Exit), each
// button a picture with a title over it. The controller fills it per code (TmessageInfo) and
// wires the buttons (InfoOk, InfoExit).
#include "setup/app/SetupWindow.h"

#include <QFont>
#include <QString>

#include <functional>

namespace tessivane {

class InfoWindow : public SetupWindow {
public:
    InfoWindow();

    // Shows the named picture of the resource root on the icon or a button ("" shows none).
    void setPicture(const QString& outletName, const QString& imageName);
    // The name of the picture last set on the control ("" when none).
    QString pictureOf(const QString& outletName) const;
    // A control's frame with the origin at the window's bottom left, y up.
    platform::Rect frameOf(const QString& outletName) const;

    // The font a button draws its title in: its own, made smaller (down to 8 points) until the
    // title fits the button with a margin of 3 on each side. The buttons keep their frames.
    static constexpr int kTitleMargin = 3;
    static constexpr double kSmallestTitle = 8;
    static QFont fittedFont(const QFont& font, const QString& title, int width);
    QFont titleFont(const QString& outletName) const;

    // The code of the popup last filled in (0: none); the controller sets it.
    int shownCode = 0;

    // What the buttons send.
    std::function<void()> okAction;
    std::function<void()> exitAction;
};

} // namespace tessivane
