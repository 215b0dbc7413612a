#pragma once
// The touch-area editor: a transparent view over the camera image of the touch-area window.
// It draws the outline, the hit boxes and the selected point of the touch-area points, moves
// points with the mouse and reports keys to the link and the controller (MenuMaskModel has
// the rules). Its size is the editing space, so one pixel is one editor unit; y is flipped
// here and nowhere else. The points thread redraws it in live mode; the mouse handlers redraw
// it too, so that a drag shows at once however busy that thread is.
#include "setup/calibration/MenuMaskModel.h"

#include <QWidget>

namespace tessivane {

class EventGeneratorVQ3;

class MenuMaskView final : public QWidget {
public:
    // `link` is the link the keys drive (null: the shared one).
    explicit MenuMaskView(QWidget* parent, EventGeneratorVQ3* link = nullptr);

    calib::MenuMaskModel& model() { return model_; }
    // A widget point as editor units with y up, and back.
    calib::EditorPtUp toEditor(QPointF widgetPoint) const;
    QPointF toWidget(calib::EditorPtUp p) const;
    // The key of a key event, with the digit for MaskKey::Digit.
    static calib::MaskKey maskKey(const QKeyEvent& event, int& digit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    EventGeneratorVQ3& link() const;
    void perform(const calib::MaskKeyAction& action);

    EventGeneratorVQ3* link_;
    calib::MenuMaskModel model_;
};

} // namespace tessivane
