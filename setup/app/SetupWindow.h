#pragma once
// The base of the setup program's windows: a frameless top-level window that does not show in
// the task bar. Its controls are children whose object name is the control's outlet name, so
// the controller and the tests find them by that name.
#include <QString>
#include <QWidget>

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

protected:
    // A child of the given type, named after its outlet.
    template <class T>
    T* add(const QString& outletName)
    {
        auto* child = new T(this);
        child->setObjectName(outletName);
        return child;
    }
};

} // namespace tessivane
