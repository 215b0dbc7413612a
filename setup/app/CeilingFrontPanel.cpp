#include "setup/app/CeilingFrontPanel.h"

namespace tessivane {

CeilingFrontPanel::CeilingFrontPanel() : SetupWindow("CeilingFrontPanel", QSize(400, 240))
{
}

} // namespace tessivane
