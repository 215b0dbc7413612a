#pragma once
// The program's own panels (settings, widths, shapes): frameless top-level tool windows at the
// cursor level, kept when the program is not active. While not movable, the program's own
// origin changes are ignored; the placement code makes them movable just while it places them.
#include "platform/geometry/Geometry.h"

#include <QRect>
#include <QWidget>

namespace quillray {

class UWPanel : public QWidget {
    Q_OBJECT
public:
    explicit UWPanel(QWidget* parent = nullptr);

    // Moves the panel's top-left corner to the point (desktop coordinates, y down); does
    // nothing while the panel is not movable.
    void setFrameOrigin(const QPoint& topLeft);
    void setFrameOrigin(const platform::Point& topLeft);
    // The panel's frame on the desktop (a frameless window: its geometry).
    QRect frame() const { return geometry(); }

    bool isMovable() const { return isMovable_; }
    void setIsMovable(bool movable) { isMovable_ = movable; }

private:
    bool isMovable_ = true;
};

// The window flags every frameless tool window of the shell is made with.
Qt::WindowFlags shellPanelWindowFlags();

} // namespace quillray
