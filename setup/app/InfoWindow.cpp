/*
 * Builds the message popup and lets its pictures be exchanged by outlet name. setPicture() loads
 * the image, hands it to the button or label and keeps the name as a property of the control,
 * which pictureOf() reads back. Painting a button and titleFont() both go through fittedFont(), so
 * the font reported is the one drawn. The click handlers look at okAction and exitAction when the
 * click comes, so these may be set or changed after construction.
 */
#include "setup/app/InfoWindow.h"

#include "setup/app/SetupImages.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tessivane {

namespace {

// A button drawn as its picture, scaled to the button, with its title centred over it.
class PictureButton final : public QPushButton {
public:
    explicit PictureButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }
    void setPicture(const QPixmap& picture)
    {
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!picture_.isNull())
            painter.drawPixmap(rect(), picture_);
        // The base class does not paint here, so the pressed look is drawn by hand: a translucent
        // black over the picture but under the title.
        if (isDown())
            painter.fillRect(rect(), QColor(0, 0, 0, 60));
        painter.setFont(InfoWindow::fittedFont(font(), text(), width()));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QPixmap picture_;
};

QPixmap namedPicture(const QString& name)
{
    // A null pixmap stands both for no name and for a name without a file; setting it clears the
    // earlier picture.
    if (name.isEmpty())
        return {};
    const std::string path = images::namedImagePath(name.toStdString());
    return path.empty() ? QPixmap() : QPixmap(QString::fromStdString(path));
}

} // namespace

InfoWindow::InfoWindow() : SetupWindow("InfoWindow", QSize(460, 169))
{
    setBackgroundColour(QColor(51, 51, 51));
    auto* icon = add<QLabel>("icon_popup_warning1");
    icon->setScaledContents(true);
    for (const char* name : {"Info1TextField", "Info2TextField"}) {
        auto* text = add<QLabel>(name);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(palette);
    }
    auto* ok = new PictureButton(this);
    ok->setObjectName("InfoOKButton");
    auto* cancel = new PictureButton(this);
    cancel->setObjectName("InfoCancelButton");
    QObject::connect(ok, &QPushButton::clicked, this, [this] {
        if (okAction)
            okAction();
    });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] {
        if (exitAction)
            exitAction();
    });
}

void InfoWindow::setPicture(const QString& outletName, const QString& imageName)
{
    QWidget* control = findChild<QWidget*>(outletName);
    if (!control)
        return;
    const QPixmap picture = namedPicture(imageName);
    if (auto* button = dynamic_cast<PictureButton*>(control))
        button->setPicture(picture);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setPixmap(picture);
    // The name is kept even when no file was found for it, so pictureOf() tells what was asked
    // for.
    control->setProperty("imageName", imageName);
}

// Goes down from the font's own size in half-point steps and returns the first size at which the
// title fits. A button 80 wide leaves 80 - 2 * 3 = 74 for the title. When no size above 8 points
// fits, or the font starts at 8 or below, the result is 8 points without measuring.
QFont InfoWindow::fittedFont(const QFont& font, const QString& title, int width)
{
    QFont fitted = font;
    const double room = width - 2 * kTitleMargin;
    for (double size = font.pointSizeF(); size > kSmallestTitle; size -= 0.5) {
        fitted.setPointSizeF(size);
        if (QFontMetricsF(fitted).horizontalAdvance(title) <= room)
            return fitted;
    }
    fitted.setPointSizeF(kSmallestTitle);
    return fitted;
}

QFont InfoWindow::titleFont(const QString& outletName) const
{
    const auto* button = findChild<QPushButton*>(outletName);
    return button ? fittedFont(button->font(), button->text(), button->width()) : QFont();
}

QString InfoWindow::pictureOf(const QString& outletName) const
{
    const QWidget* control = findChild<QWidget*>(outletName);
    return control ? control->property("imageName").toString() : QString();
}

platform::Rect InfoWindow::frameOf(const QString& outletName) const
{
    const QWidget* control = findChild<QWidget*>(outletName);
    if (!control)
        return {};
    const QRect r = control->geometry();
    // Qt counts y downwards, so the control's bottom edge is turned over: in a window 169 high, a
    // control at y 20 with height 30 gets y 169 - 20 - 30 = 119.
    return platform::makeRect(float(r.x()), float(height() - r.y() - r.height()), float(r.width()),
                              float(r.height()));
}

} // namespace tessivane
