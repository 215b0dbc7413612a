#include "setup/app/AboutWindows.h"

namespace tessivane {

AboutWindows::AboutWindows() : SetupWindow("AboutWindows", QSize(380, 300))
{
}

} // namespace tessivane
