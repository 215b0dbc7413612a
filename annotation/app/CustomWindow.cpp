/*
 * Makes a frameless tool window and places it at the given frame.
 */
#include "annotation/app/CustomWindow.h"

namespace quillray {

CustomWindow::CustomWindow(const QRect& frame, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setGeometry(frame);
}

} // namespace quillray
