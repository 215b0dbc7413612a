#include "setup/app/LanguageWindow.h"

namespace tessivane {

LanguageWindow::LanguageWindow() : SetupWindow("LanguageWindow", QSize(380, 300))
{
}

} // namespace tessivane
