#pragma once
// ScreenAreaChooser: a window over the whole of one screen on which the user drags out the
// part of the screen to capture. The screen is dimmed and the area being dragged shows clear
// with a thin outline; the release ends the choice. Escape, or a release that has dragged
// out nothing, cancels it.
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

namespace quillray {

class ScreenAreaChooser : public QWidget {
    Q_OBJECT

public:
    // A chooser covering the screen frame (global coordinates); it is not shown yet.
    explicit ScreenAreaChooser(const QRect& screenFrame);

    // The area between the press and the pointer, whichever way the drag went: its corners
    // are the two points, so a drag of (dx, dy) gives a size of (|dx|, |dy|).
    static QRect areaFromDrag(QPoint from, QPoint to);

    // Shows a chooser above every other window of the program over the screen and runs the
    // event loop until the user has chosen; the area in global coordinates (inside the
    // screen), none when cancelled.
    static std::optional<QRect> chooseArea(const QRect& screenFrame);

    bool isFinished() const { return finished_; }
    const std::optional<QRect>& chosenArea() const { return area_; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPoint globalPoint(const QMouseEvent& event) const;
    // The area dragged so far, in the chooser's own coordinates.
    QRect localArea() const;
    void finish(std::optional<QRect> area);

    QRect screenFrame_;
    std::optional<QPoint> from_;
    QPoint to_;
    bool finished_ = false;
    std::optional<QRect> area_;
};

} // namespace quillray
