#pragma once
// The base of the setup program's windows: a frameless top-level window that does not show in
// the task bar. Its controls are children whose object name is the control's outlet name, so
// the controller and the tests find them by that name.
#include "platform/geometry/Geometry.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

class QComboBox;

namespace tessivane {

class SetupWindow : public QWidget {
public:
    SetupWindow(const QString& outletName, QSize size);

    // The child control of that outlet name; null when the window has none of that type.
    template <class T>
    T* control(const QString& outletName) const
    {
        return findChild<T*>(outletName);
    }

    // Puts a control at a frame given with the origin at the window's bottom left, y up. A
    // button showing a picture gets the picture at the frame's size. Answers false when the
    // window has no such control.
    bool place(const QString& outletName, const platform::Rect& frame);
    // Every control the fixed-frame table lists for this window, at its frame.
    void placeFixedControls();

    // The window's background: filled with this colour (its alpha kept where a compositor
    // runs); none gives the style's own.
    void setBackgroundColour(std::optional<QColor> colour);
    std::optional<QColor> backgroundColour() const { return background_; }

    // ---- Titles in the chosen language
    // The translation of an English text, the string tables' key.
    using Translation = std::function<QString(std::string_view english)>;
    // Titles a control with the translation of an English text, now and at every retitle: a
    // button's or a label's text, a group box's title.
    void setTitle(QWidget* control, std::string_view english);
    // The items of a pop-up list, likewise.
    void setItemTitles(QComboBox* list, std::initializer_list<std::string_view> english);
    // Every titled control again, in the language of `translation`, which titles the later ones
    // too (until then the English texts show).
    void retitle(Translation translation);

    // Whether a drag on the window's background (not on a button) moves the window.
    void setMovableByBackground(bool movable) { movable_ = movable; }
    bool movableByBackground() const { return movable_; }

protected:
    // A child of the given type, named after its outlet.
    template <class T>
    T* add(const QString& outletName)
    {
        auto* child = new T(this);
        child->setObjectName(outletName);
        return child;
    }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString translated(const QString& english) const;
    void showTitle(QWidget& control) const;

    Translation translation_;
    std::optional<QColor> background_;
    bool movable_ = false;
    std::optional<QPoint> dragOffset_;   // the point grabbed, in the window
};

} // namespace tessivane
