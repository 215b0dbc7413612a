#include "setup/app/Coordwindow.h"

namespace tessivane {

Coordwindow::Coordwindow() : SetupWindow("Coordwindow", QSize(400, 300))
{
}

} // namespace tessivane
