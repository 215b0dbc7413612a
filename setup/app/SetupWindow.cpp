#include "setup/app/SetupWindow.h"

namespace tessivane {

SetupWindow::SetupWindow(const QString& outletName, QSize size)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(outletName);
    setWindowTitle(outletName);
    resize(size);
}

} // namespace tessivane
