#pragma once
// Painting a pattern's shapes (setup/calibration/PatternModel.h, y upwards) with Qt, and the
// view both pattern views are: it paints its pattern as the program holds it when it paints.
// Its keys go to the panel it is in.
//
// While an automatic form runs (its set-up included), the dot pattern's plain fields (all black
// or all white, for seconds at a time) carry a one-line hint on their bottom edge, the link's
// instruction text, so that the user sees that the program works. The camera's analysis leaves
// the bottom edge alone: the lit region in which it measures the gain table and looks for dots
// ends 8 camera rows above it, its saturation counts 20 rows above it, its search for the
// bottom edge needs a single lit pixel per row in the middle of the picture, and its side scans
// run on through thin dark strokes near the middle. A short line of thin text centred on the
// edge, no higher than those rows, therefore changes neither the outline, nor the lit region,
// nor the gain table, nor the dots.
#include "setup/calibration/PatternModel.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace tessivane::calib {

// On a painter of a view `height` points high (y downwards).
void paintPattern(QPainter& painter, const std::vector<PatternShape>& shapes, double height);

// The grey of the field when the shapes are a plain field (every one fills the whole w x h
// view), nothing otherwise.
std::optional<float> plainFieldGrey(const std::vector<PatternShape>& shapes, double width, double height);

// Where the hint goes on a view of w x h points (y downwards) whose screen a camera of
// `sensorHeight` rows photographs: at most a quarter of the width, centred, its bottom
// kHintMargin above the bottom edge; its text is cut to fit. Its height keeps it within the rows
// the analysis leaves out (kHintCameraRows camera rows above the bottom edge) as long as the
// screen fills at most seven tenths of the camera's height, but never below a readable size.
inline constexpr int kHintMargin = 1;
inline constexpr int kHintCameraRows = 8;
int hintPixelSize(double height, int sensorHeight);
QRect hintRect(double width, double height, int sensorHeight);
// The hint on a plain field of that grey: dark text on a light field, light text on a dark one.
void paintHint(QPainter& painter, const QString& text, double width, double height, int sensorHeight, float fieldGrey);

class PatternView : public QWidget {
public:
    // One painting pass: the shapes for a view of w x h points, with its writes.
    using Pass = std::vector<PatternShape> (*)(EventGeneratorVQ3& link, double width, double height);

protected:
    // `link` is the link whose pattern state it paints (null: the shared one); `withHint`: its
    // plain fields carry the link's instruction text while a form runs.
    PatternView(EventGeneratorVQ3* link, Pass pass, const char* name, bool withHint = false);
    void paintEvent(QPaintEvent* event) override;

private:
    EventGeneratorVQ3* link_;
    Pass pass_;
    bool withHint_;
};

} // namespace tessivane::calib
