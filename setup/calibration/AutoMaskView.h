#pragma once
// The touch-area pattern of the automatic touch area, in the pattern panel: black, the frame,
// the outline with its diagonals and the corner dots, as the pattern state and the automatic
// mode ask (setup/calibration/PatternModel.h). It paints the pattern as the program holds it
// when it paints; its keys go to the panel.
#include <QWidget>

namespace tessivane {

class EventGeneratorVQ3;

class AutoMaskView final : public QWidget {
public:
    // `link` is the link whose pattern state it paints (null: the shared one).
    explicit AutoMaskView(EventGeneratorVQ3* link = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EventGeneratorVQ3* link_;
};

} // namespace tessivane
