#pragma once
// The hint beside the first calibration target. It draws only while the first target is on
// screen: "ins-stp-6-1" in pen operation (the user default "Operation Mode" not 0), else
// "ins-stp-6". Keys go past it.
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <string>

namespace tessivane {

class EventGeneratorVQ3;

class MenuCalibrationView final : public QWidget {
public:
    // `link` answers the "Operation Mode" question; null: the shared one.
    explicit MenuCalibrationView(EventGeneratorVQ3* link = nullptr, QWidget* parent = nullptr);

    // The picture drawn last ("" before the first drawing).
    const std::string& imageName() const { return imageName_; }
    QColor color() const { return color_; }
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EventGeneratorVQ3* link_;
    QColor color_ = Qt::white;
    double radius_ = 5;
    std::string imageName_;
    QPixmap image_;
};

} // namespace tessivane
