#include "setup/app/CurtainTouch.h"

namespace tessivane {

CurtainTouch::CurtainTouch() : SetupWindow("CurtainTouch", QSize(400, 300))
{
}

} // namespace tessivane
