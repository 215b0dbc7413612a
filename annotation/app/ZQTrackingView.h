#pragma once
// The program has no caller for this class; only its tests use it.
// A plain view: filled (white at first), framed by a one-point black line, and handing every
// drag of the mouse inside it to its handler.
#include "platform/geometry/Color.h"

#include <QWidget>

#include <functional>

class QMouseEvent;

namespace quillray {

class ZQTrackingView : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(const QMouseEvent& event)>;

    explicit ZQTrackingView(QWidget* parent = nullptr);
    // A new view sending its drags to the handler.
    static ZQTrackingView* trackingView(Handler handler, QWidget* parent = nullptr);

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    const platform::Color& fillColor() const { return fillColor_; }
    // Redraws only when the colour changes.
    void setFillColor(const platform::Color& color);

    bool mouseDownCanMoveWindow() const { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Handler handler_;
    platform::Color fillColor_ = platform::Color::white();
};

} // namespace quillray
