#pragma once
// The dot pattern of the automatic calibration, in the pattern panel: black, the white field, the
// white dots at the automatic targets or the band over the bottom fifth, as the pattern state
// asks (setup/calibration/PatternModel.h). It paints the pattern as the program holds it when
// it paints; its keys go to the panel.
#include <QWidget>

namespace tessivane {

class EventGeneratorVQ3;

class AutoCalibView final : public QWidget {
public:
    // `link` is the link whose pattern state it paints (null: the shared one).
    explicit AutoCalibView(EventGeneratorVQ3* link = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EventGeneratorVQ3* link_;
};

} // namespace tessivane
