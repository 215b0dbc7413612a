#pragma once
// The program has no caller for this class; only its tests use it.
// A borderless panel that may take the keyboard, with a remembered initial location.
#include <QPointF>
#include <QWidget>

namespace quillray {

class CustomWindow : public QWidget {
    Q_OBJECT
public:
    explicit CustomWindow(const QRect& frame, QWidget* parent = nullptr);

    bool canBecomeKeyWindow() const { return true; }

    QPointF initialLocation() const { return initialLocation_; }
    void setInitialLocation(QPointF location) { initialLocation_ = location; }

private:
    QPointF initialLocation_;
};

} // namespace quillray
