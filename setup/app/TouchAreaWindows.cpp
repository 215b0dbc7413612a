#include "setup/app/TouchAreaWindows.h"

namespace tessivane {

TouchAreaWindows::TouchAreaWindows() : SetupWindow("TouchAreaWindows", QSize(960, 600))
{
}

} // namespace tessivane
