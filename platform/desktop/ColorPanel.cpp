#include "platform/desktop/ColorPanel.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <QColorDialog>
#include <QWindow>

namespace platform {

ColorPanel::ColorPanel() = default;

QSize ColorPanel::windowSize()
{
    // What the chooser asks for with these options in the program's style (its laid-out size
    // is also its smallest); a test compares it with a chooser made for the purpose.
    return QSize(529, 404);
}

QMargins ColorPanel::unshownFrameMargins()
{
    static const QMargins margins = [] {
        QWindow probe;
        probe.setFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        probe.create();
        return probe.frameMargins();
    }();
    return margins;
}

QColorDialog& ColorPanel::dialog()
{
    if (dialog_)
        return *dialog_;
    dialog_ = new QColorDialog();
    dialog_->setObjectName(QStringLiteral("colorPanel"));
    // Flags are given once, before the window first shows.
    dialog_->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel
                        | QColorDialog::DontUseNativeDialog);
    dialog_->setModal(false);
    dialog_->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog_->setWindowTitle(QStringLiteral("Colours"));
    settingFromCode_ = true;
    dialog_->setCurrentColor(color_.toQColor());
    settingFromCode_ = false;
    dialog_->adjustSize();
    dialog_->move(origin_);
    QObject::connect(dialog_, &QColorDialog::currentColorChanged, dialog_, [this](const QColor& chosen) {
        const Color colour = Color::fromQColor(chosen);
        if (!settingFromCode_ && colour != color_)
            picked(colour);
    });
    if (level_)
        WindowStack::shared().setLevel(*dialog_, *level_);
    if (ownerGiven_) {
        dialog_->winId();
        if (QWindow* handle = dialog_->windowHandle())
            handle->setTransientParent(transientParent_);
    }
    return *dialog_;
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
    if (!dialog_)
        return;
    settingFromCode_ = true;
    dialog_->setCurrentColor(color.toQColor());
    settingFromCode_ = false;
}

QWidget& ColorPanel::window()
{
    return dialog();
}

QRect ColorPanel::frame() const
{
    QRect frame;
    bool framed = false;
    if (dialog_) {
        frame = dialog_->frameGeometry();
        framed = frame != dialog_->geometry() || dialog_->isVisible();
    } else {
        // As the window would be: placed by its frame's corner, and framed as soon as it exists
        // where the window system frames windows before they show. It exists from when it is
        // given an owner window.
        const QMargins margins = ownerGiven_ ? unshownFrameMargins() : QMargins();
        frame = QRect(origin_, windowSize().grownBy(margins));
        framed = !margins.isNull();
    }
    // Until the window manager has framed the panel, room for a title bar above it.
    if (!framed)
        frame.setTop(frame.top() - titleBarAllowance);
    return frame;
}

void ColorPanel::setFrameOrigin(const QPoint& topLeft)
{
    if (dialog_)
        dialog_->move(topLeft);
    else
        origin_ = topLeft;
}

void ColorPanel::setLevel(WindowLevel level)
{
    if (dialog_)
        WindowStack::shared().setLevel(*dialog_, level);
    else
        level_ = level;
}

void ColorPanel::setTransientParent(QWindow* parent)
{
    transientParent_ = parent;
    ownerGiven_ = true;
    if (!dialog_)
        return;
    dialog_->winId();
    if (QWindow* handle = dialog_->windowHandle())
        handle->setTransientParent(parent);
}

void ColorPanel::orderFront()
{
    WindowStack::shared().orderFront(dialog());
}

void ColorPanel::orderOut()
{
    // A panel never made was never shown.
    if (dialog_)
        WindowStack::shared().orderOut(*dialog_);
}

bool ColorPanel::isVisible() const
{
    return dialog_ && dialog_->isVisible();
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
