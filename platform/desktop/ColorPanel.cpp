#include "platform/desktop/ColorPanel.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <QColorDialog>
#include <QWindow>

namespace platform {

ColorPanel::ColorPanel() : dialog_(new QColorDialog())
{
    dialog_->setObjectName(QStringLiteral("colorPanel"));
    // Flags are given once, before the window first shows.
    dialog_->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel
                        | QColorDialog::DontUseNativeDialog);
    dialog_->setModal(false);
    dialog_->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog_->setWindowTitle(QStringLiteral("Colours"));
    setColor(color_);
    // The size it shows at, so that it can be placed on the screen before it first shows.
    dialog_->adjustSize();
    QObject::connect(dialog_, &QColorDialog::currentColorChanged, dialog_, [this](const QColor& chosen) {
        const Color colour = Color::fromQColor(chosen);
        if (!settingFromCode_ && colour != color_)
            picked(colour);
    });
}

ColorPanel::~ColorPanel()
{
    delete dialog_;
}

ColorPanel& ColorPanel::shared()
{
    // Kept until the process ends: widgets must not be destroyed after the application object.
    static ColorPanel* panel = new ColorPanel();
    return *panel;
}

void ColorPanel::setColor(const Color& color)
{
    color_ = color;
    settingFromCode_ = true;
    dialog_->setCurrentColor(color.toQColor());
    settingFromCode_ = false;
}

QWidget& ColorPanel::window()
{
    return *dialog_;
}

QRect ColorPanel::frame() const
{
    QRect frame = dialog_->frameGeometry();
    // Until the window manager has framed the panel, room for a title bar above it.
    if (frame == dialog_->geometry() && !dialog_->isVisible())
        frame.setTop(frame.top() - titleBarAllowance);
    return frame;
}

void ColorPanel::setFrameOrigin(const QPoint& topLeft)
{
    dialog_->move(topLeft);
}

void ColorPanel::setLevel(WindowLevel level)
{
    WindowStack::shared().setLevel(*dialog_, level);
}

void ColorPanel::setTransientParent(QWindow* parent)
{
    dialog_->winId();
    if (QWindow* handle = dialog_->windowHandle())
        handle->setTransientParent(parent);
}

void ColorPanel::orderFront()
{
    WindowStack::shared().orderFront(*dialog_);
}

void ColorPanel::orderOut()
{
    WindowStack::shared().orderOut(*dialog_);
}

bool ColorPanel::isVisible() const
{
    return dialog_->isVisible();
}

void ColorPanel::simulatePick(const Color& color)
{
    setColor(color);
    picked(color);
}

void ColorPanel::picked(const Color& color)
{
    color_ = color;
    Services::get<NotificationCenter>().post(kColorDidChangeNotification, this);
}

} // namespace platform
