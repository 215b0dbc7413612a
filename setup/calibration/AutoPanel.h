#pragma once
// The panel that hosts the automatic forms' patterns and the touch-area editor: borderless,
// above everything at the shielding level, white unless told otherwise, shown without taking
// the activation from the application that has it. When it is made key it takes the keyboard,
// so that Escape reaches it while the pen drives the pointer.
//
// Escape ends the display: the camera goes back to normal (the link's closeTouchPriview 0), the
// controller closes its touch-area windows, and a pattern panel is ordered out. Its views take
// no keys of their own: their keys reach the panel. Other keys do nothing.
#include <QWidget>

namespace tessivane {

class EventGeneratorVQ3;

class AutoPanel final : public QWidget {
public:
    // `contentRect` in desktop coordinates (y down); `link` is the link Escape drives (null: the
    // shared one).
    explicit AutoPanel(const QRect& contentRect, EventGeneratorVQ3* link = nullptr);

    void setBackgroundColour(const QColor& colour);
    // The view fills the panel, which owns it; the previous view goes.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return contentView_; }

    // Shows the panel on top of every window (full screen when its rectangle is a screen's)
    // and takes the keyboard.
    void makeKeyAndOrderFront();
    void orderOut();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void escape();
    EventGeneratorVQ3& link() const;

    EventGeneratorVQ3* link_;
    QRect contentRect_;
    QWidget* contentView_ = nullptr;
};

} // namespace tessivane
