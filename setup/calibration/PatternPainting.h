#pragma once
// Painting a pattern's shapes (setup/calibration/PatternModel.h, y upwards) with Qt, and the
// view both pattern views are: it paints its pattern as the program holds it when it paints.
// Its keys go to the panel it is in.
#include "setup/calibration/PatternModel.h"

#include <QWidget>

#include <vector>

class QPainter;

namespace tessivane::calib {

// On a painter of a view `height` points high (y downwards).
void paintPattern(QPainter& painter, const std::vector<PatternShape>& shapes, double height);

class PatternView : public QWidget {
public:
    // One painting pass: the shapes for a view of w x h points, with its writes.
    using Pass = std::vector<PatternShape> (*)(EventGeneratorVQ3& link, double width, double height);

protected:
    // `link` is the link whose pattern state it paints (null: the shared one).
    PatternView(EventGeneratorVQ3* link, Pass pass, const char* name);
    void paintEvent(QPaintEvent* event) override;

private:
    EventGeneratorVQ3* link_;
    Pass pass_;
};

} // namespace tessivane::calib
