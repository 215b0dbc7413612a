#pragma once
// The target button of the calibration window. With bezel style 0 it draws itself: a square
// of its background colour with a green frame 2 points wide and a green cross. With any
// other style it shows the picture the controller sets, centred, and nothing around it.
#include <QColor>
#include <QPushButton>

namespace tessivane {

class KVLCalibrationTarget final : public QPushButton {
public:
    KVLCalibrationTarget(unsigned bezelStyle, QWidget* parent = nullptr);

    unsigned bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(unsigned style);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& colour);
    // Where the icon sits; kept for the controller's styling.
    int imagePosition() const { return imagePosition_; }
    void setImagePosition(int position) { imagePosition_ = position; }
    // The picture, shown as drawn also while the button is disabled.
    void setImage(const QPixmap& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    unsigned bezelStyle_;
    QColor backgroundColor_ = Qt::white;
    int imagePosition_ = 0;
};

} // namespace tessivane
