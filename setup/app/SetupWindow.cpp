/*
 * Finds controls by name, places them, keeps their titles translated, paints the background and
 * lets a drag move the window. Frames are measured from the bottom and converted with the window's
 * current height, so the window needs its size before anything is placed. Each title's English
 * text stays on its control as a dynamic property, so a change of language translates from that
 * key and not from the text on screen. A drag is held in one optional point, set on press, read on
 * move and cleared on release.
 */
#include "setup/app/SetupWindow.h"

#include "setup/app/PanelLayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace tessivane {

SetupWindow::SetupWindow(const QString& outletName, QSize size)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(outletName);
    setWindowTitle(outletName);
    // The key panel holds the keyboard while the module is attached: the tool tips show in
    // every window all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    resize(size);
}

// The search reaches nested children too. For a rectangle of 120 by 40, a picture button without
// text gets a 120 by 40 icon, and one with text gets 32 by 32.
bool SetupWindow::place(const QString& outletName, const platform::Rect& frame)
{
    auto* child = findChild<QWidget*>(outletName);
    if (!child)
        return false;
    // The height of this moment is used: after a later resize the control must be placed again.
    const QRect rect = panel::widgetRect(frame, float(height()));
    child->setGeometry(rect);
    // A picture button shows its picture at the frame's size; one with a title too keeps
    // room for the title.
    if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->icon().isNull())
        button->setIconSize(button->text().isEmpty() ? rect.size() : QSize(rect.height() - 8, rect.height() - 8));
    return true;
}

void SetupWindow::placeFixedControls()
{
    const std::string window = objectName().toStdString();
    for (const panel::FixedFrame& f : panel::fixedFrames())
        if (f.window == window)
            place(QString::fromUtf8(f.control.data(), qsizetype(f.control.size())), f.frame);
}

namespace {

const char* const kTitleKey = "titleKey";
const char* const kItemTitleKeys = "itemTitleKeys";

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

QString SetupWindow::translated(const QString& english) const
{
    if (!translation_)
        return english;
    // The view handed to the translation points into this local array, so it is valid only during
    // the call.
    const QByteArray key = english.toUtf8();
    return translation_(std::string_view(key.constData(), std::size_t(key.size())));
}

void SetupWindow::showTitle(QWidget& control) const
{
    if (auto* list = qobject_cast<QComboBox*>(&control)) {
        const QStringList keys = list->property(kItemTitleKeys).toStringList();
        // Renaming the items in place keeps the selection, which clearing the list would lose.
        // Items beyond the stored keys keep their text.
        for (int i = 0; i < keys.size() && i < list->count(); ++i)
            list->setItemText(i, translated(keys[i]));
        return;
    }
    const QVariant key = control.property(kTitleKey);
    // Without a key the control was never titled here, so its text is left alone.
    if (!key.isValid())
        return;
    const QString text = translated(key.toString());
    if (auto* button = qobject_cast<QAbstractButton*>(&control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(&control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(&control))
        group->setTitle(text);
}

void SetupWindow::setTitle(QWidget* control, std::string_view english)
{
    if (!control)
        return;
    control->setProperty(kTitleKey, fromView(english));
    showTitle(*control);
}

void SetupWindow::setItemTitles(QComboBox* list, std::initializer_list<std::string_view> english)
{
    if (!list)
        return;
    QStringList keys;
    for (std::string_view e : english)
        keys.append(fromView(e));
    // The English items go in first, because showTitle only renames items that already exist.
    list->clear();
    list->addItems(keys);
    list->setProperty(kItemTitleKeys, keys);
    showTitle(*list);
}

void SetupWindow::retitle(Translation translation)
{
    // Stored before the loop, since showTitle reads it for each control.
    translation_ = std::move(translation);
    for (QWidget* control : findChildren<QWidget*>())
        showTitle(*control);
}

void SetupWindow::setBackgroundColour(std::optional<QColor> colour)
{
    background_ = colour;
    // A colour that is not opaque needs the window's own alpha channel.
    setAttribute(Qt::WA_TranslucentBackground, colour && colour->alpha() < 255);
    update();
}

void SetupWindow::paintEvent(QPaintEvent* event)
{
    if (background_) {
        QPainter painter(this);
        // Source mode replaces the pixels instead of blending: an alpha of 128 is written as 128.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), *background_);
    }
    QWidget::paintEvent(event);
}

void SetupWindow::mousePressEvent(QMouseEvent* event)
{
    if (movable_ && event->button() == Qt::LeftButton) {
        dragOffset_ = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SetupWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the held buttons are tested. With the window at
    // (100, 100), grabbed at (10, 10) and the mouse now at (15, 12) inside it, the window moves to
    // (105, 102).
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
        // The point grabbed stays under the mouse.
        move(pos() + event->position().toPoint() - *dragOffset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SetupWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragOffset_ && event->button() == Qt::LeftButton) {
        dragOffset_.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tessivane
